#!/usr/bin/env bash
# Golden screenshots: renders every shipped scene at a fixed moment in the window (software
# renderer, virtual display, virtual clock, so each run draws the same frame) and compares each
# picture with the one stored in tests/golden/ by a perceptual tolerance.
#
# usage: scripts/golden.sh BUILD_DIR            compare; a difference leaves the picture and a
#                                                map of the cells that differ in BUILD_DIR/golden/
#        scripts/golden.sh BUILD_DIR --update   store the pictures anew, after a change to the look
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: scripts/golden.sh BUILD_DIR [--update]}" && pwd)
mode=${2:-compare}
golden=$here/tests/golden
out=$build/golden
mkdir -p "$out"

# Without a display, run again under a virtual one.
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s '-screen 0 640x640x24' "$0" "$@"
fi
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

# name, build index, seconds of game time, script under tests/golden/scripts ('-' for none)
scenes=(
  "startup          0 0.15 -"
  "flow_level_a     1 1.3  level_start.txt"
  "test_level       2 1.3  level_start.txt"
  "test_level_caught 2 3.2 level_start.txt"
  "level1           3 1.0  -"
  "flow_level_b     4 1.3  level_start.txt"
  "flow_bonus       5 1.3  level_start.txt"
  "flow_shop        6 1.0  -"
  "flow_chest_room  7 1.0  -"
  "flow_box_room    8 1.0  -"
  "demo             9 1.0  -"
)

failed=()
for row in "${scenes[@]}"; do
  read -r name index seconds script <<<"$row"
  data=$(mktemp -d)
  args=(--scene "$index" --seconds "$seconds" --virtual-clock --window 270x480 --data-dir "$data"
        --screenshot "$out/$name.png")
  [[ $script == - ]] || args+=(--script "$golden/scripts/$script")
  if ! "$build/hushwing" "${args[@]}" >"$out/$name.log" 2>&1; then
    echo "golden: $name: the run failed; see $out/$name.log"
    failed+=("$name")
  elif [[ $mode == --update ]]; then
    cp "$out/$name.png" "$golden/$name.png"
    echo "golden: $name stored"
  elif [[ ! -f $golden/$name.png ]]; then
    echo "golden: $name: no stored picture; run scripts/golden.sh $1 --update"
    failed+=("$name")
  elif ! "$build/golden_compare" "$out/$name.png" "$golden/$name.png" "$out/$name.diff.png" | sed "s/^/golden: $name: /"; then
    failed+=("$name")
  fi
  rm -rf "$data"
done
if ((${#failed[@]})); then
  echo "golden: differ or failed: ${failed[*]} (pictures in $out)"
  exit 1
fi
