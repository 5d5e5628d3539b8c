#!/usr/bin/env bash
# Builds everything with warnings as errors and runs the whole test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" build -DHUSHWING_WERROR=ON
cd "$here"
ctest --test-dir build --output-on-failure -j "$(nproc)"
if [[ -d "$here/tests/tsan" ]]; then
  "$here/scripts/setup.sh" build-tsan -DHUSHWING_WERROR=ON -DHUSHWING_TSAN=ON -DHUSHWING_DESKTOP=OFF
  ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -L tsan
fi
