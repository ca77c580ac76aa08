#!/usr/bin/env bash
# Runs each libFuzzer target for a while over its seed corpus
# (fuzz/corpus/<target>/). The targets are built in the AddressSanitizer tree
# (build-asan/, clang) from the objects its tests link. Fails when a target
# crashes or an input runs longer than a minute (a frame that never ends);
# the input that did it is kept in build-asan/fuzz/crashes/<target>/.
#   scripts/fuzz.sh [seconds per target, default 10] [target ...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_image fuzz_plist fuzz_zip fuzz_wire fuzz_cmsgpack fuzz_pack fuzz_serialize fuzz_crypto fuzz_fnt fuzz_audio fuzz_tmx fuzz_manifest fuzz_particle fuzz_bones fuzz_obj fuzz_c3b fuzz_c3t fuzz_fxscript fuzz_fxtranslate fuzz_fxtypes fuzz_websocket fuzz_video fuzz_text_cut)
tree="$root/build-asan"
build="$tree/fuzz"

bash "$root/scripts/setup.sh" build-asan >/dev/null
cmake --build "$tree" -j"$(nproc)" --target "${targets[@]}"

# One target a core at a time; each reports when all have run.
run_target()
{
    local target="$1"
    local seeds="$root/fuzz/corpus/$target"
    local work="$build/corpus/$target"
    local crashes="$build/crashes/$target"
    mkdir -p "$work" "$crashes"
    local rc=0
    # New inputs go to the scratch corpus; the committed seeds stay as they are.
    # intercept_tls_get_addr=0, as for the tests: glibc allocates a library's
    # dynamic TLS block with malloc, and where the block lands 16 bytes into a
    # page the leak scan takes the allocator's chunk header for an old glibc's
    # TLS header and scans the range it seems to name, crashing its tracer
    # in some heap layouts. The blocks stay reachable through
    # the thread's own TLS, so no leak goes unseen.
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:intercept_tls_get_addr=0}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
        "$build/$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "$seeds" >"$build/$target.log" 2>&1 || rc=$?
    echo "$rc" >"$build/$target.rc"
}

jobs="$(nproc)"
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    rm -f "$build/$target.rc"
    run_target "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
    echo "== $target: ${seconds}s"
    if [ "$(cat "$build/$target.rc" 2>/dev/null)" != 0 ]; then
        echo "FAILED: $target (see $build/$target.log, inputs in $build/crashes/$target)"
        tail -n 40 "$build/$target.log"
        status=1
    else
        grep -E "^stat::number_of_executed_units|^Done" "$build/$target.log" || true
    fi
done
exit $status
