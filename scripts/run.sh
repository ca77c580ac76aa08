#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game runtime on the bundled sample game.
# Extra arguments go to kite-run (for example --window to open an X11 window).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/app/kite-run "$@"
