#!/usr/bin/env bash
# Installs what is missing, builds the sample alone and runs it: a scene shown
# by the engine's frame loop. Headless by default (it saves the last frame as
# kite-sample.png in the writable folder); --window opens an X11 window.
# Extra arguments go to kite-sample (--frames N, --window, --screenshot FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
cmake --build build --target kite-sample -j"$(nproc)"
exec build/samples/kite-sample "$@"
