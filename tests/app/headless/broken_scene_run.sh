#!/bin/sh
# A level that fails to load while the game runs stops a headless run with the reason and a
# non-zero status, and the loading screen never reports that loading finished.
# usage: broken_scene_run.sh HUSHWING CONTENT_DIR WORK_DIR
set -u
game=$1 content=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$content" "$work/content" || exit 1
# Build index 1, the level start-up opens, becomes a scene with a mistyped field.
printf '%s\n' '{"objects": [{"name": "Broken", "position": "here"}]}' >"$work/content/scenes/broken.json"
sed 's|"scenes/flow_level_a.json"|"scenes/broken.json"|' "$content/build.json" >"$work/content/build.json"
"$game" --headless --content "$work/content" --data-dir "$work/data" --events-out "$work/events.jsonl" \
  --seconds 30 2>"$work/stderr"
status=$?
fail() { echo "broken_scene_run: $*"; cat "$work/stderr"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
grep -q "scenes/broken.json' failed to load" "$work/stderr" || fail "the reason is not on stderr"
grep -q "Broken" "$work/stderr" || fail "the reason does not name the object"
! grep -q '"loading_finished"' "$work/events.jsonl" || fail "loading_finished was sent"
exit 0
