#!/usr/bin/env bash
# Builds the game and plays it: in a window when a display is available, headless otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" build
cd "$here"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec build/hushwing "$@"
fi
echo "no display found: running headless (pass --seconds N to stop sooner)"
exec build/hushwing --headless --seconds 60 "$@"
