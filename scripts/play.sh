#!/usr/bin/env bash
# Builds the game and plays it: in a window when a display is available, headless otherwise.
# With --web, builds the browser version and serves it on 127.0.0.1 (PORT, default 8080).
# usage: scripts/play.sh [OPTIONS...]      options as for build/hushwing
#        scripts/play.sh --web [PORT]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${1:-} == --web ]]; then
  "$here/scripts/web_build.sh" "$here/build-web"
  echo "page parameters: ?scene=N|NAME ?script=NAME ?seed=N ?profile=NAME (shipped scripts and profiles by name)"
  exec node "$here/tests/web/serve.mjs" "$here/build-web/web" "${2:-8080}"
fi
"$here/scripts/setup.sh" build
cd "$here"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec build/hushwing "$@"
fi
echo "no display found: running headless (pass --seconds N to stop sooner)"
exec build/hushwing --headless --seconds 60 "$@"
