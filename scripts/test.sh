#!/usr/bin/env bash
# Builds everything with warnings as errors and runs the whole test suite (the kill-during-write
# check included), then the sanitizer trees: ThreadSanitizer on the stress tests, and
# AddressSanitizer with UBSan on the whole suite, and between them the browser build with its
# tests in headless chromium. With clang 14 installed the ASan tree is a clang
# build that also holds the libFuzzer targets, which then run for FUZZ_SECONDS each (default 60).
# Each stage prints how long it took.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

cache=()
if command -v ccache >/dev/null; then
  # Hits across clones in other folders: paths below the tree are hashed relative to it.
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
  cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# A full run from a clean tree keeps about 5 GB of build trees, and a full disk shows up as odd
# test failures far into the run: the free space is printed first, with a warning when short.
free_gb=$(( $(df -Pk . | awk 'NR == 2 { print $4 }') / 1024 / 1024 ))
echo "test.sh: $free_gb GB free in $here"
if (( free_gb < 6 )); then
  echo "test.sh: warning: a run from a clean tree needs about 6 GB; tests may fail for want of disk" >&2
fi

stage_start=$SECONDS
stage_done() {
  echo "test.sh: $1 took $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}

scripts/setup.sh build -DHUSHWING_WERROR=ON "${cache[@]}"
stage_done "set-up and the main build"
ctest --test-dir build --output-on-failure -j "$jobs"
stage_done "the main suite"

# The browser build (the third-party libraries once, from Debian's sources) and its tests in
# headless chromium; the pictures are compared by the main build's golden_compare.
scripts/web_build.sh build-web
stage_done "the web build"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
HUSHWING_WEB_DIR="$here/build-web/web" HUSHWING_GOLDEN_COMPARE="$here/build/golden_compare" \
  node --test tests/web/serve_test.mjs tests/web/browser_test.mjs
stage_done "the browser tests"

if [[ -d tests/tsan ]]; then
  scripts/setup.sh build-tsan -DHUSHWING_WERROR=ON -DHUSHWING_TSAN=ON -DHUSHWING_DESKTOP=OFF -DHUSHWING_BENCH=OFF \
    "${cache[@]}"
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan
  stage_done "the ThreadSanitizer tree"
fi

asan=(-DHUSHWING_WERROR=ON -DHUSHWING_ASAN=ON -DHUSHWING_DESKTOP=OFF -DHUSHWING_BENCH=OFF "${cache[@]}")
if command -v clang++-14 >/dev/null; then
  CXX=clang++-14 scripts/setup.sh build-asan "${asan[@]}" -DHUSHWING_FUZZ=ON
else
  echo "clang++-14 not installed: the ASan tree is built with gcc and the fuzzers do not run"
  scripts/setup.sh build-asan "${asan[@]}"
fi
stage_done "the ASan+UBSan build"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
stage_done "the ASan+UBSan suite"
if [[ -d build-asan/fuzz ]]; then
  fuzz/run.sh build-asan "${FUZZ_SECONDS:-60}"
  stage_done "fuzzing"
fi
