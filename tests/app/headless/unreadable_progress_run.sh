#!/bin/sh
# A preferences or save file the game may not read refuses the start, and stays as it was: not set
# aside, not written over. Root reads any file whatever its mode, so as root the game runs without
# the two capabilities that let it (setpriv); without setpriv the test is skipped (exit 77).
# usage: unreadable_progress_run.sh HUSHWING CONTENT WORK
set -eu
game=$1 content=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
fail() {
  echo "unreadable progress: $1"
  exit 1
}
as_player=""
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "unreadable progress: root without setpriv, skipped"; exit 77; }
  as_player="setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search"
fi
for name in prefs.json LocalSave.hwsave; do
  data=$work/$name
  "$game" --headless --content "$content" --data-dir "$data" --frames 5 >/dev/null 2>&1
  echo '{"NumberOfCoins": 190}' >"$data/prefs.json"
  cp "$data/$name" "$work/$name.before"
  chmod 000 "$data/$name"
  if $as_player "$game" --headless --content "$content" --data-dir "$data" --frames 5 >"$work/out" 2>&1; then
    fail "the game started over an unreadable $name"
  fi
  grep -q "'$data/$name' cannot be opened: Permission denied; the game does not start" "$work/out" ||
    fail "no clear refusal for $name: $(tail -2 "$work/out")"
  chmod 600 "$data/$name"
  cmp -s "$data/$name" "$work/$name.before" || fail "$name was changed"
  ! ls "$data" | grep -q corrupt || fail "$name was set aside"
done
echo "unreadable progress: refused to start over an unreadable preferences and save file, both kept"
