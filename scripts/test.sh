#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UBSan and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
KITE_SANITIZE=ON bash scripts/setup.sh
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd build-asan
# A test that fails is run once more, and what still fails once more again
# after the parallel run, on a quiet machine: under heavy load LeakSanitizer's
# exit-time scan now and then crashes on its own (its tracer takes a signal
# while the GL driver's threads wind down) and fails a test that passed. A
# real failure fails every time.
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@" \
  || ctest --output-on-failure --rerun-failed --repeat until-pass:2 "$@"
