#!/usr/bin/env bash
# Kills the game with SIGKILL at random moments of a play-through that rewrites the save file and
# the preferences (at scene changes and every 2 s while they change), and checks after every kill
# that each file is a complete version: one the game's next start reads without setting it aside.
# First, a second game started on the data folder of a running one must be refused, naming the
# folder and the running game, and leave its files alone.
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

# One game per data folder: a second one is refused while the first runs, and the folder is free
# again once the first is killed.
rm -rf "$work/d"
cp -r "$work/old" "$work/d"
"$game" --headless --content "$here/content" --data-dir "$work/d" --seconds 1000000 >/dev/null 2>&1 &
first=$!
for _ in $(seq 100); do
  [[ $(cat "$work/d/hushwing.lock" 2>/dev/null) == "$first" ]] && break
  sleep 0.05
done
if "$game" --headless --content "$here/content" --data-dir "$work/d" --frames 1 >"$work/second.log" 2>&1; then
  kill -KILL "$first"
  echo "kill check: a second game started on the data folder of a running one"
  exit 1
fi
kill -KILL "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true
grep -q "data folder '$work/d' is in use by another game (process $first)" "$work/second.log" || {
  echo "kill check: the second game's refusal does not name the folder and the running game:"
  cat "$work/second.log"
  exit 1
}
"$game" --headless --content "$here/content" --data-dir "$work/d" --frames 1 >"$work/next-start.log" 2>&1 || {
  echo "kill check: the folder stayed locked after the game holding it was killed: $(tail -2 "$work/next-start.log")"
  exit 1
}

fail() {
  local kept=${TMPDIR:-/tmp}/hushwing-kill-$i
  rm -rf "$kept"
  cp -r "$work/d" "$kept"
  echo "kill check: after kill $i at ${delay_ns} ns: $1 (files kept in $kept)"
  exit 1
}

exec 9<> <(:)  # a pipe nobody writes to, for the waits
killed=0 mid_write=0 new_prefs=0 old_prefs=0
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
  compgen -G "$work/d/*.tmp*" >/dev/null && mid_write=$((mid_write + 1))

  # Besides the old and the new version, the preferences may be any the run wrote on its way.
  if cmp -s "$work/d/prefs.json" "$work/new/prefs.json"; then
    new_prefs=$((new_prefs + 1))
  elif cmp -s "$work/d/prefs.json" "$work/old/prefs.json"; then
    old_prefs=$((old_prefs + 1))
  fi
  cp "$work/d/LocalSave.hwsave" "$work/save-after-kill"
  "$game" --headless --content "$here/content" --data-dir "$work/d" --frames 1 >"$work/next-start.log" 2>&1 ||
    fail "the next start failed: $(tail -3 "$work/next-start.log")"
  if compgen -G "$work/d/*.corrupt*" >/dev/null; then
    cp "$work/save-after-kill" "$work/d/LocalSave.hwsave.after-kill"
    fail "the next start set a damaged file aside"
  fi
done
# What a kill loses: the script kills the game at a moment of its own (reporting the frames it
# completed, K), and the preferences left must be those an uninterrupted run holds after one of the
# frames K-121 to K, i.e. at most 2 s (120 frames of 1/60 s) and a frame of play are lost.
worst_lost=0
for at in 12 20.75 25.25 29.5; do
  rm -rf "$work/d"
  cp -r "$work/old" "$work/d"
  { cat "$here/content/scripts/playthrough.txt"; echo "kill at $at s"; } >"$work/kill-script.txt"
  # In a subshell, whose own report of the kill goes nowhere.
  ("$game" --headless --content "$here/content" --data-dir "$work/d" --script "$work/kill-script.txt" \
    >/dev/null 2>"$work/kill.log" || :) 2>/dev/null
  done_frames=$(grep -o 'after frame [0-9]*' "$work/kill.log" | grep -o '[0-9]*$') ||
    { echo "kill check: the scripted kill at $at s did not happen: $(tail -2 "$work/kill.log")"; exit 1; }
  cp "$work/d/prefs.json" "$work/killed-prefs.json"
  lost=-1
  for ((n = done_frames; n >= done_frames - 121 && n >= 0; n--)); do
    rm -rf "$work/r"
    cp -r "$work/old" "$work/r"
    "${play[@]}" --data-dir "$work/r" --frames "$n" >/dev/null 2>&1
    if cmp -s "$work/r/prefs.json" "$work/killed-prefs.json"; then
      lost=$((done_frames - n))
      break
    fi
  done
  ((lost >= 0)) || { echo "kill check: a kill at $at s lost more than 2 s of preferences"; exit 1; }
  ((lost <= worst_lost)) || worst_lost=$lost
done

echo "kill check: a second game refused; $kills runs, $killed killed, $mid_write of them during a write;" \
  "$old_prefs left the old preferences, $new_prefs the new, the rest one written on the way;" \
  "every save and preferences file complete; a scripted kill lost at most $worst_lost frames of preferences"
