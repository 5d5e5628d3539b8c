#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing, then configures and builds.
# usage: scripts/setup.sh BUILD_DIR [extra cmake args...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}; shift || true

packages=(build-essential cmake ninja-build pkg-config libbullet-dev libglm-dev nlohmann-json3-dev
          libsdl2-dev libsdl2-mixer-dev libstb-dev libimgui-dev libgl-dev libgles-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev xvfb xauth
          libcctz-dev tzdata clang-14 libclang-rt-14-dev fonts-dejavu-core libfmt-dev libfast-float-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

cd "$here"
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
