#!/usr/bin/env bash
# The economy report: every shipped script played headless from a fresh data directory (on the
# default device, or on PROFILE), as coins earned per minute of play by source. Minutes of play are
# real time outside the start-up scene, videos watched included. Exits 1 when a loop through side
# scenes (a content/scripts/loop_*.txt script) earns faster than the campaign, or when the
# campaign does not finish. CONTENT=DIR plays another content folder's scripts and scenes.
#
#   scripts/economy.sh BUILD_DIR [PROFILE]
set -euo pipefail
build=${1:?usage: scripts/economy.sh BUILD_DIR [PROFILE]}
here=$(cd "$(dirname "$0")/.." && pwd)
content=${CONTENT:-$here/content}
profile=${2:-$content/profiles/default.json}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

: >"$work/rows"
for script in "$content"/scripts/*.txt; do
  name=$(basename "$script" .txt)
  if ! "$build/hushwing" --headless --content "$content" --data-dir "$work/$name" --profile "$profile" --script "$script" \
    --report economy >"$work/out" 2>"$work/err"; then
    echo "economy: $name did not finish: $(grep -m1 'script line' "$work/err" || tail -1 "$work/err")" >&2
    [[ $name == campaign ]] && campaign_failed=1
  fi
  grep '^economy: ' "$work/out" | sed 's/^economy: //' >>"$work/rows"
done

# One header (every run prints its own), then the rows in columns; then the loops against the campaign.
awk '
  NR == 1 || $1 != "run" {
    line = ""
    for (i = 1; i <= NF; ++i) line = line sprintf(i == 1 ? "%-28s" : " %s", $i)
    print line
  }
  $1 != "run" { rate[$1] = $(NF - 1) }
  END {
    if (!("campaign" in rate)) { print "economy: no row for the campaign"; exit 1 }
    bad = 0
    for (run in rate)
      if (run ~ /^loop_/ && rate[run] + 0 > rate["campaign"] + 0) {
        printf "economy: %s earns %s coins a minute, faster than the campaign (%s)\n", run, rate[run], rate["campaign"]
        bad = 1
      }
    exit bad
  }' "$work/rows"
[[ -z ${campaign_failed:-} ]]
