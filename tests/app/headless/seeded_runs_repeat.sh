#!/bin/sh
# Two headless runs with the same seed, start time, script and profile write the same events
# file once the wall-clock field, last on every line, is left out. The runs are a second apart,
# so anything that still reads the wall clock shows up as a difference.
# Usage: seeded_runs_repeat.sh HUSHWING SCRIPT PROFILE WORKDIR
set -eu
game=$1 script=$2 profile=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
for run in 1 2; do
  [ "$run" = 1 ] || sleep 1
  "$game" --headless --seed 7 --start-time 2025-06-01T12:00:00 --data-dir "$work/data$run" \
    --profile "$profile" --script "$script" --events-out "$work/events$run.jsonl" >"$work/log$run.txt" 2>&1
  sed 's/,"time":[^,}]*}$/}/' "$work/events$run.jsonl" >"$work/virtual$run.jsonl"
done
test -s "$work/virtual1.jsonl" || { echo "no events written" >&2; exit 1; }
cmp "$work/virtual1.jsonl" "$work/virtual2.jsonl" || { diff "$work/virtual1.jsonl" "$work/virtual2.jsonl" | head -20 >&2; exit 1; }
