#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ with clang and runs each for a
# while over its seed corpus (fuzz/corpus/<target>/). Fails when a target
# crashes; the input that did it is kept in build-fuzz/crashes/<target>/.
#   scripts/fuzz.sh [seconds per target, default 10] [target ...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_image fuzz_plist fuzz_zip fuzz_wire fuzz_cmsgpack fuzz_pack fuzz_serialize fuzz_crypto fuzz_fnt fuzz_audio fuzz_tmx fuzz_manifest fuzz_particle)
build="$root/build-fuzz"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
    seeds="$root/fuzz/corpus/$target"
    work="$build/corpus/$target"
    crashes="$build/crashes/$target"
    mkdir -p "$work" "$crashes"
    echo "== $target: ${seconds}s"
    # New inputs go to the scratch corpus; the committed seeds stay as they are.
    if ! ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
        "$build/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "$seeds" >"$build/$target.log" 2>&1; then
        echo "FAILED: $target (see $build/$target.log, inputs in $crashes)"
        tail -n 40 "$build/$target.log"
        status=1
    else
        grep -E "^stat::number_of_executed_units|^Done" "$build/$target.log" || true
    fi
done
exit $status
