#!/usr/bin/env bash
# Installs every Debian package Kite builds and runs with (only what is missing),
# then configures and builds. Safe to run again: a second run only rebuilds.
#   scripts/setup.sh            install + build (build/)
#   KITE_SANITIZE=ON scripts/setup.sh   the AddressSanitizer + UBSan build (build-asan/)
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # toolchain
  cmake ninja-build g++ ccache pkg-config git
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # script layer
  libluajit-5.1-dev libtolua++5.1-dev lua-socket-dev lua-cjson-dev lua-filesystem-dev lua-zlib-dev
  # compression, network, crypto
  zlib1g-dev libminizip-dev libcurl4-openssl-dev libssl-dev libwebsockets-dev libboost-dev libboost-system-dev
  # images and fonts
  libpng-dev libjpeg-dev libtiff-dev libwebp-dev libfreetype-dev fonts-dejavu-core
  # data formats and hashing
  rapidjson-dev libtinyxml2-dev libxxhash-dev uthash-dev
  # physics and audio
  libchipmunk-dev libopenal-dev
  # GL: EGL + GLES2 on Mesa (llvmpipe renders headless), X11 window mode, Xvfb
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libx11-dev xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

SANITIZE="${KITE_SANITIZE:-OFF}"
BUILD_DIR="${KITE_BUILD_DIR:-build}"
[ "$SANITIZE" = "ON" ] && BUILD_DIR="${KITE_BUILD_DIR:-build-asan}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DKITE_SANITIZE="$SANITIZE"
fi
cmake --build "$BUILD_DIR" -j"$(nproc)"
