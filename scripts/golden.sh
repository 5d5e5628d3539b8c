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

# Every scene of the build list, at a moment picked by its kind: a level a second after PLAY with
# the hero walking up the screen, anything else a second in. A few scenes get moments of their own.
moment() {  # NAME -> "seconds steps..." where steps are script lines joined by '|'
  case $1 in
    startup) echo "0.15" ;;  # the loading screen, part way
    demo) echo "0.3" ;;      # before the marker first blinks out
    *)
      if grep -q '"StartPanel"' "$here/content/scenes/$1.json"; then
        echo "1.3 press StartPanel/Start at 0.3 s|stick 0 1 at 0.3 s"
      else
        echo "1.0"
      fi ;;
  esac
}
shots=()
# The shipped list only: the development scenes after it are not part of the game.
shipped=$(sed 's/"development".*//' "$here/content/build.json" | tr -d '\n' | grep -o 'scenes/[A-Za-z0-9_]*\.json')
for scene in $(sed 's#scenes/##; s#\.json##' <<<"$shipped"); do
  shots+=("$scene $scene")
done
shots+=("level_03_caught level_03_live_wires 8.3")  # caught on the live current: the defeat panel a second later

failed=()
for shot in "${shots[@]}"; do
  read -r name scene seconds <<<"$shot"
  read -r at steps <<<"$(moment "$scene")"
  seconds=${seconds:-$at}
  data=$(mktemp -d)
  { echo "start scene $scene"; [[ -z ${steps:-} ]] || tr '|' '\n' <<<"$steps"; } >"$data/script.txt"
  if ! "$build/hushwing" --script "$data/script.txt" --seconds "$seconds" --virtual-clock --window 270x480 \
      --data-dir "$data" --screenshot "$out/$name.png" >"$out/$name.log" 2>&1; then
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
