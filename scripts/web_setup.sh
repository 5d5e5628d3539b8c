#!/usr/bin/env bash
# Prepares the web build: installs emscripten (and the browser and node for the browser tests) when
# missing, then builds the third-party libraries the game links (Bullet's collision, dynamics and
# math libraries, SDL2, SDL2_mixer without codecs) from Debian's own source packages with
# emcmake, into BUILD_DIR/third_party. Each library is built once: a stamp file marks it done, so
# a rebuild does not redo it. Dear ImGui's sources come the same way and are compiled by the game's
# build itself. glm, nlohmann-json, CLI11, stb, {fmt} and fast_float are headers, taken from the
# host. cctz is not built: the browser keeps its calendar without it (services/date_time.cpp).
#
# usage: scripts/web_setup.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:?usage: scripts/web_setup.sh BUILD_DIR}" && cd "$1" && pwd)
third=$build/third_party
prefix=$third/prefix
mkdir -p "$third/src" "$prefix"

# emcc's tools run on node and need Debian's node modules (acorn) and Debian's python3, whatever
# else comes first on PATH.
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
jobs=${WEB_JOBS:-$(nproc)}

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
apt_get() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

packages=(emscripten dpkg-dev chromium libglm-dev nlohmann-json3-dev libcli11-dev libstb-dev
          libfast-float-dev libfmt-dev fonts-dejavu-core python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from elsewhere than Debian (their own packages conflict with Debian's npm).
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
updated=0
if ((${#missing[@]})); then
  echo "web_setup: installing: ${missing[*]}"
  apt_get update -q && updated=1
  apt_get install -y -q "${missing[@]}"
fi

# The unpacked tree of a Debian source package already fetched ("libsdl2-2.26.5+dfsg", never
# "libsdl2-mixer-..." for libsdl2).
unpacked() { find "$third/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -n1; }
sources=(bullet libsdl2 libsdl2-mixer imgui)
need_sources=0
for src in "${sources[@]}"; do [[ -n $(unpacked "$src") ]] || need_sources=1; done

# Source packages need a deb-src line for the archive the machine already uses: one is derived
# from the deb lines when none is there (the same URIs, suites and keys).
have_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
if ((need_sources)); then
  if ! have_deb_src; then
    list=/etc/apt/sources.list.d/hushwing-deb-src.sources
    echo "web_setup: adding source lines in $list"
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      sed -n '/^Types:/s/.*/Types: deb-src/p; /^Types:/!p' /etc/apt/sources.list.d/debian.sources |
        "${sudo_cmd[@]}" tee "$list" >/dev/null
    else
      grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
        "${sudo_cmd[@]}" tee "${list%.sources}.list" >/dev/null
    fi
    updated=0
  fi
  ((updated)) || apt_get update -q || echo "web_setup: apt-get update failed; trying the lists there are" >&2
fi

# fetch SOURCE_PACKAGE: the unpacked source tree of a Debian source package, fetched once. Called
# as $(fetch ...), so a failure prints nothing and the caller stops.
fetch() {
  local dir
  dir=$(unpacked "$1")
  if [[ -z $dir ]]; then
    (cd "$third/src" && apt-get source -q "$1" >"$third/src/$1.log" 2>&1) ||
      { cat "$third/src/$1.log" >&2; echo "web_setup: apt-get source $1 failed" >&2; exit 1; }
    dir=$(unpacked "$1")
  fi
  echo "$dir"
}

# build NAME SOURCE_DIR CMAKE_ARGS...: configure, build and install one library into the prefix.
build_lib() {
  local name=$1 src=$2
  shift 2
  [[ -f $third/$name.done ]] && return 0
  echo "web_setup: building $name from $(basename "$src")"
  local start=$SECONDS
  rm -rf "$third/build-$name"
  emcmake cmake -S "$src" -B "$third/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$third/$name.log" 2>&1 ||
    { tail -n 40 "$third/$name.log" >&2; exit 1; }
  cmake --build "$third/build-$name" -j "$jobs" >>"$third/$name.log" 2>&1 &&
    cmake --install "$third/build-$name" >>"$third/$name.log" 2>&1 ||
    { tail -n 40 "$third/$name.log" >&2; exit 1; }
  touch "$third/$name.done"
  echo "web_setup: $name took $((SECONDS - start)) s"
}

src_bullet=$(fetch bullet) && src_sdl2=$(fetch libsdl2) && src_mixer=$(fetch libsdl2-mixer) && src_imgui=$(fetch imgui) ||
  exit 1

build_lib bullet "$src_bullet" \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON -DBUILD_BULLET3=OFF -DBUILD_SOFTBODY=OFF \
  -DBUILD_INVERSE_DYNAMICS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET_ROBOTICS_GUI_EXTRA=OFF

build_lib sdl2 "$src_sdl2" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF

build_lib sdl2_mixer "$src_mixer" \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_WAVPACK=OFF \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2"

# Dear ImGui: its sources, with the SDL2 and OpenGL 3 back-ends, are compiled by the game's build.
ln -sfn "$src_imgui" "$third/imgui"
echo "web_setup: third-party libraries ready in $third"
