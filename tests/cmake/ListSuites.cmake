# Run after every link of the test binary: lists its test suites and writes
# one CTest test a suite (one process runs all of a suite's cases).
#   cmake -D EXE=... -D OUT=... -D WORKDIR=... -D TIMEOUT=... -D ENV=... -D ENV_MOD=... -P ListSuites.cmake
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
set(text "# Written by tests/cmake/ListSuites.cmake from ${EXE} --gtest_list_tests\n")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot; a comment
  # (the type or value of a parameterised suite) may follow.
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      continue()
    endif()
    string(APPEND text "add_test([==[${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
    list(APPEND names "[==[${suite}]==]")
  endif()
endforeach()
if(names)
  list(JOIN names " " joined)
  string(APPEND text "set_tests_properties(${joined} PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] TIMEOUT ${TIMEOUT}"
    " ENVIRONMENT [==[${ENV}]==] ENVIRONMENT_MODIFICATION [==[${ENV_MOD}]==])\n")
endif()
file(WRITE "${OUT}.new" "${text}")
file(RENAME "${OUT}.new" "${OUT}")
