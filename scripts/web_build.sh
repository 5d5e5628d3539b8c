#!/usr/bin/env bash
# Builds the browser version into BUILD_DIR/web (default build-web/web): the third-party libraries
# once (scripts/web_setup.sh), then the game, its page and its data file.
# usage: scripts/web_build.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-web}
"$here/scripts/web_setup.sh" "$build"
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
cache=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
  cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUSHWING_WERROR=ON -DHUSHWING_TESTS=OFF \
  -DHUSHWING_BENCH=OFF -DHUSHWING_DESKTOP=OFF "${cache[@]}" >/dev/null
cmake --build "$build" --target hushwing_web -j "${WEB_JOBS:-$(nproc)}"
echo "web build: $build/web"
