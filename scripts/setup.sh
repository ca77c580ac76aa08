#!/usr/bin/env bash
# Installs every Debian package Kite builds and runs with (only what is missing),
# then configures the build trees named on the command line (default: build).
# It builds nothing: scripts/run.sh and scripts/test.sh build what they need.
#   scripts/setup.sh                      the plain optimised tree (build/)
#   scripts/setup.sh build build-asan     also the AddressSanitizer + UBSan tree
#   scripts/setup.sh build-tsan           the ThreadSanitizer tree
#   scripts/setup.sh bench                also the benchmarks' peer engine (LÖVE, for
#                                         bench/peers/run_bunnymark.py); names no tree
# Safe to run again: installed packages and configured trees are left as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # toolchain; clang for the fuzz targets and ThreadSanitizer, clang-format for the tree's format
  cmake ninja-build g++ ccache pkg-config git clang libclang-rt-14-dev clang-format lld
  # the package tests write archives with Info-ZIP too
  zip
  # the build generates the shader texts and the Lua bindings with Python
  python3
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the network tests make their TLS certificates with openssl, and talk to a
  # library WebSocket server
  openssl python3-websockets
  # script layer
  libluajit-5.1-dev libtolua++5.1-dev lua-socket-dev lua-cjson-dev lua-filesystem-dev lua-zlib-dev
  # compression, network, crypto
  zlib1g-dev libminizip-dev libcurl4-openssl-dev libssl-dev libwebsockets-dev libboost-dev libboost-system-dev
  # the system's certificate authorities: an https video stream's server is
  # checked against them (FFmpeg's TLS, GnuTLS, reads their bundle)
  ca-certificates
  # images and fonts
  libpng-dev libjpeg-dev libtiff-dev libwebp-dev libfreetype-dev fonts-dejavu-core
  # system-font text: Pango lays it out (fontconfig's per-character fallback,
  # HarfBuzz shaping, line breaking, bidirectional order) and Cairo draws it;
  # the fonts the game's texts need: Chinese, Japanese and Korean, and colour emoji
  libpango1.0-dev libfribidi-dev libcairo2-dev fonts-noto-cjk fonts-wqy-zenhei fonts-noto-color-emoji
  # data formats and hashing
  rapidjson-dev libtinyxml2-dev libxxhash-dev uthash-dev
  # physics and audio; libsndfile decodes the sound files
  libchipmunk-dev libopenal-dev libsndfile1-dev
  # the video player decodes with FFmpeg's libraries; the video tests write
  # their clips with FFmpeg's command line (VP8, H.264, Vorbis, Opus, AAC)
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  # GL: EGL + GLES2 on Mesa (llvmpipe renders headless), X11 window mode
  # (frames shown through MIT-SHM: libXext), Xvfb
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libx11-dev libxext-dev xvfb xauth
)

# Only with 'bench' on the command line: what bench/peers/ compares Kite with.
BENCH_PACKAGES=(love)

SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
APT_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# True while another process holds one of the package manager's locks.
apt_busy()
{
  if command -v fuser >/dev/null 2>&1; then
    $SUDO fuser "${APT_LOCKS[@]}" >/dev/null 2>&1
    return
  fi
  local lock args=()
  for lock in "${APT_LOCKS[@]}"; do
    args+=(${args[@]+-o} -lname "$lock")
  done
  [ -n "$(find /proc/[0-9]*/fd -maxdepth 1 \( "${args[@]}" \) -print -quit 2>/dev/null)" ]
}

# A fresh machine often runs its own package updates at first boot: wait for
# them (up to 10 minutes) instead of failing on the lock. apt waits on the
# dpkg lock itself too, for the moment between two of their steps.
wait_for_apt()
{
  local waited=0
  while apt_busy; do
    if [ "$waited" -ge 600 ]; then
      echo "setup: the package manager is still busy after 10 minutes; try again later" >&2
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "setup: waiting for another package manager run to finish"
    sleep 5
    waited=$((waited + 5))
  done
}

apt_get()
{
  local attempt
  for attempt in 1 2 3; do
    wait_for_apt
    if DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 "$@"; then
      return 0
    fi
    echo "setup: apt-get $1 failed (attempt $attempt of 3)" >&2
    sleep 5
  done
  return 1
}

# 'bench' asks for the peers' packages; the other words name build trees.
trees=()
for word in "$@"; do
  if [ "$word" = bench ]; then
    PACKAGES+=("${BENCH_PACKAGES[@]}")
  else
    trees+=("$word")
  fi
done
# 'bench' alone configures no tree; no words at all configure build/.
[ $# -gt 0 ] || trees=(build)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt_get update -q
  apt_get install -y -q --no-install-recommends "${missing[@]}"
fi

for tree in ${trees[@]+"${trees[@]}"}; do
  case "$tree" in
    build) options=() ;;
    # clang, so that the fuzz targets build from the same objects; only the
    # test files of code that owns memory
    build-asan) options=(-DKITE_SANITIZE=ON -DKITE_FUZZ=ON -DKITE_TESTS_MEMORY_ONLY=ON -DKITE_BUILD_BENCH=OFF
                         -DKITE_BUILD_SAMPLES=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    # only the test files that start threads
    build-tsan) options=(-DKITE_SANITIZE_THREAD=ON -DKITE_TESTS_THREADS_ONLY=ON -DKITE_BUILD_BENCH=OFF
                         -DKITE_BUILD_SAMPLES=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    *) echo "setup: unknown build tree '$tree' (build, build-asan or build-tsan)" >&2; exit 2 ;;
  esac
  # A tree configured with other options (another compiler, say) is made anew.
  stamp="$tree/.kite-options"
  if [ -f "$tree/build.ninja" ] && [ "$(cat "$stamp" 2>/dev/null)" != "${options[*]-}" ]; then
    echo "setup: $tree was configured with other options; configuring it anew"
    rm -rf "$tree"
  fi
  if [ ! -f "$tree/build.ninja" ]; then
    cmake -S . -B "$tree" -G Ninja ${options[@]+"${options[@]}"}
    echo "${options[*]-}" > "$stamp"
  fi
done
