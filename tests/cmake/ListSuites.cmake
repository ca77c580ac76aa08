# Run after every link of the test binary: lists its test suites and writes
# one CTest test a suite (one process runs all of a suite's cases).
#   cmake -D EXE=... -D OUT=... -D WORKDIR=... -D TIMEOUT=... -D ENV=... -D ENV_MOD=...
#         [-D OWN_ENV_SUITES=<regex> -D OWN_ENV_MOD=...] -P ListSuites.cmake
# The suites whose names match OWN_ENV_SUITES get OWN_ENV_MOD in place of ENV_MOD.
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
set(own_names "")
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
    if(DEFINED OWN_ENV_SUITES AND suite MATCHES "${OWN_ENV_SUITES}")
      list(APPEND own_names "[==[${suite}]==]")
    else()
      list(APPEND names "[==[${suite}]==]")
    endif()
  endif()
endforeach()
foreach(kind IN ITEMS "" own)
  if(kind STREQUAL "own")
    set(kind_names "${own_names}")
    set(kind_env_mod "${OWN_ENV_MOD}")
  else()
    set(kind_names "${names}")
    set(kind_env_mod "${ENV_MOD}")
  endif()
  if(kind_names)
    list(JOIN kind_names " " joined)
    string(APPEND text "set_tests_properties(${joined} PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] TIMEOUT ${TIMEOUT}"
      " ENVIRONMENT [==[${ENV}]==] ENVIRONMENT_MODIFICATION [==[${kind_env_mod}]==])\n")
  endif()
endforeach()
file(WRITE "${OUT}.new" "${text}")
file(RENAME "${OUT}.new" "${OUT}")
