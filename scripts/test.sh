#!/usr/bin/env bash
# Installs what is missing, builds, checks that every batched source compiles
# beside all the others (tools/check_unity.py) and runs the tests: every test
# in the plain optimised build (build/, what users run), the test files of
# code that owns memory (parsers, containers, lifetimes, network, audio, app,
# scripts: tests/CMakeLists.txt) under AddressSanitizer + UBSan (build-asan/,
# clang), the test files that start threads under
# ThreadSanitizer (build-tsan/), then a few seconds of each fuzz target (built
# in build-asan/ from the same objects). Tests run once: a test that fails now
# and then is a fault to find, not to retry.
# Extra arguments go to every ctest run (e.g. -R Scheduler).
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
stage=$SECONDS
timing=()
lap()
{
  timing+=("$1: $((SECONDS - stage)) s")
  stage=$SECONDS
}

bash scripts/setup.sh build build-asan build-tsan
lap setup
jobs="$(nproc)"

# The plain tree builds everything (sample, runtime, benchmarks) so all of it
# keeps compiling; the sanitizer trees build what their tests run.
cmake --build build -j"$jobs"
lap "build/"
cmake --build build-asan -j"$jobs"
lap "build-asan/"
cmake --build build-tsan -j"$jobs"
lap "build-tsan/"

failed=()
# Sources compile in batches whose neighbours change as files come and go:
# every batched source of a target is compiled beside all the others, in the
# order batches keep, and a name two files both declare fails the run.
# The AddressSanitizer tree builds a share of the test files but has compile
# commands for all of them (kite_tests_batches).
# The three checks run side by side.
checks=()
for target in kite kite_app kite_tests_batches; do
  python3 tools/check_unity.py build-asan "$target" --forward &
  checks+=("$!:$target")
done
for check in "${checks[@]}"; do
  wait "${check%%:*}" || failed+=("batches of ${check#*:}")
done
lap "batch check"

# The window tests need a display server: every run gets its own Xvfb, kept
# from resetting when its last client leaves (a window test connecting during
# the reset would be refused). Every tree runs even when one fails, and the
# script then fails.
run_ctest()
{
  local tree="$1"; shift
  echo "test: $tree"
  (cd "$tree" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --no-tests=error -j"$jobs" "$@") || failed+=("$tree")
  lap "tests in $tree/"
}

run_ctest build "$@"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  run_ctest build-asan "$@"
# tests/tsan.supp: races inside the software GL driver's, openal-soft's and Pango's own threads.
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}" \
  run_ctest build-tsan "$@"

echo "test: fuzz targets"
bash scripts/fuzz.sh || failed+=(fuzz)
lap "fuzz targets"

echo "test: times"
printf '  %s\n' "${timing[@]}" "all: $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "test: failed in ${failed[*]}" >&2
  exit 1
fi
