#!/bin/sh
# A scripted run with relaunches is recorded whole: the events output goes on across relaunches
# with a "launch" line where each begins, and the summary line counts every launch.
# usage: whole_run_recorded.sh HUSHWING CONTENT WORK
set -eu
game=$1 content=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
"$game" --headless --content "$content" --data-dir "$work/data" --script "$content/scripts/campaign.txt" \
  --events-out "$work/events.jsonl" --log-file "$work/run.log" >/dev/null 2>&1
fail() {
  echo "whole run: $1"
  exit 1
}
launches=$(grep '"kind":"launch"' "$work/events.jsonl" | grep -o '"launch":[0-9]*' | tr -d '"launch:' | tr '\n' ' ')
[ "$launches" = "1 2 3 4 " ] || fail "launch lines numbered '$launches', not '1 2 3 4 '"
# Every launch recorded its own events: the victories of the levels it played.
awk '/"kind":"launch"/ { n++ } /"name":"level_victory"/ { won[n]++ }
     END { for (i = 1; i <= 4; i++) if (!won[i]) { print "launch " i " recorded no victory"; bad = 1 } exit bad }' \
  "$work/events.jsonl" || fail "events of a launch are missing"
grep -q "headless run ended after [0-9]* frames, [0-9.]* s of game time, 4 launches," "$work/run.log" ||
  fail "summary line: $(grep 'run ended' "$work/run.log")"
echo "whole run: 4 launches recorded, each with its victories"
