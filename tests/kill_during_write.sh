#!/usr/bin/env bash
# Kills the game with SIGKILL at random moments of a play-through that rewrites the save file and
# the preferences, and checks after every kill that each file is a complete version: the one from
# before the run byte for byte, or one the game's next start reads without setting it aside (the
# preferences, being seeded, must then equal those of an uninterrupted run).
# usage: tests/kill_during_write.sh HUSHWING_BINARY [KILLS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
game=$(realpath "$1")
kills=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
play=("$game" --headless --content "$here/content" --script "$here/content/scripts/playthrough.txt")

# The old version: the state a third of the way through; the new one: the end of the play-through.
"${play[@]}" --data-dir "$work/old" --seconds 13 >/dev/null 2>&1
for f in prefs.json LocalSave.hwsave; do
  [[ -f $work/old/$f ]] || { echo "kill check: the first part of the play-through wrote no $f"; exit 1; }
done
# The files are written in a moment near the end of the run: time it in a few uninterrupted runs
# (the last of them is the new version) so that half the kills fall around it.
run_ns=0 write_ns=0
for _ in 1 2 3; do
  rm -rf "$work/new"
  cp -r "$work/old" "$work/new"
  start=$(date +%s%N)
  "${play[@]}" --data-dir "$work/new" >/dev/null 2>&1
  run_ns=$(($(date +%s%N) - start))
  write_ns=$(($(stat -c %.9Y "$work/new/prefs.json" | tr -d .) - start))
done
if cmp -s "$work/old/prefs.json" "$work/new/prefs.json"; then
  echo "kill check: the play-through does not change the preferences"
  exit 1
fi

fail() {
  local kept=${TMPDIR:-/tmp}/hushwing-kill-$i
  rm -rf "$kept"
  cp -r "$work/d" "$kept"
  echo "kill check: after kill $i at ${delay_ns} ns: $1 (files kept in $kept)"
  exit 1
}

exec 9<> <(:)  # a pipe nobody writes to, for the waits
killed=0 mid_write=0 new_prefs=0
for ((i = 1; i <= kills; i++)); do
  rm -rf "$work/d"
  cp -r "$work/old" "$work/d"
  # Odd kills fall anywhere in the run, even ones within 3 ms either side of the write.
  if ((i % 2)); then
    delay_ns=$((RANDOM * run_ns / 32768))
  else
    delay_ns=$((write_ns - 3000000 + RANDOM * 6000000 / 32768))
    ((delay_ns > 0)) || delay_ns=0
  fi
  "${play[@]}" --data-dir "$work/d" >/dev/null 2>&1 &
  pid=$!
  # A read that times out waits without starting a process, so the kill comes on time.
  read -r -t "$(printf '%d.%06d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000 / 1000)))" -u 9 || true
  kill -KILL "$pid" 2>/dev/null && killed=$((killed + 1))
  wait "$pid" 2>/dev/null || true
  compgen -G "$work/d/*.tmp" >/dev/null && mid_write=$((mid_write + 1))

  if cmp -s "$work/d/prefs.json" "$work/new/prefs.json"; then
    new_prefs=$((new_prefs + 1))
  else
    cmp -s "$work/d/prefs.json" "$work/old/prefs.json" || fail "prefs.json is neither the old nor the new version"
  fi
  cp "$work/d/LocalSave.hwsave" "$work/save-after-kill"
  "$game" --headless --content "$here/content" --data-dir "$work/d" --frames 1 >"$work/next-start.log" 2>&1 ||
    fail "the next start failed: $(tail -3 "$work/next-start.log")"
  if compgen -G "$work/d/*.corrupt*" >/dev/null; then
    cp "$work/save-after-kill" "$work/d/LocalSave.hwsave.after-kill"
    fail "the next start set a damaged file aside"
  fi
done
echo "kill check: $kills runs, $killed killed, $mid_write of them during a write, $new_prefs left the new preferences;" \
  "every save and preferences file complete"
