#!/usr/bin/env bash
# Installs what is missing, builds the game runtime alone and runs the sample
# game with it. Headless by default: it draws 180 frames and saves the last
# one as build/kite-game.png. Arguments go to kite-app instead (--window opens
# an X11 window, --frames N, --screenshot FILE, --help for the rest).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
cmake --build build --target kite-app -j"$(nproc)"
if [ $# -eq 0 ]; then
  set -- --frames 180 --screenshot build/kite-game.png
fi
exec build/app/kite-app "$@"
