#!/usr/bin/env bash
# Runs each libFuzzer target of a -DHUSHWING_FUZZ=ON build for a fixed time, seeded from content/
# and fuzz/seeds/, as many at once as there are cores. An input that breaks a reader is kept as
# tests/fuzz/TARGET/crash-... (the regression test replays those folders) and fails the run.
# usage: fuzz/run.sh BUILD_DIR [SECONDS [TARGET...]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

declare -A seeds=(
  [save_file]="fuzz/seeds/save_file"
  [prefs]="fuzz/seeds/prefs"
  [content]="content/scenes content/prefabs"
  [device_profile]="content/profiles"
  [deployment_settings]="content/settings"
  [input_asset]="content/input"
  [remote_values]="fuzz/seeds/remote_values"
  [script]="content/scripts"
  [relaunch]="fuzz/seeds/relaunch"
  [large_input]="fuzz/seeds/large_input"
)
json=fuzz/json.dict
declare -A dict=([save_file]=$json [prefs]=$json [content]=$json [device_profile]=$json
                 [deployment_settings]=$json [input_asset]=$json [large_input]=$json)
# Targets that need less than the full time, so the stage's length stays about the same: relaunch
# runs for half of it; each run of large_input reads a megabyte, and a quarter of the time finds a
# reader that grows faster than its file (a timeout).
declare -A share=([relaunch]=2 [large_input]=4)
targets=("$@")
((${#targets[@]})) || targets=(save_file prefs content device_profile deployment_settings input_asset remote_values script
                               relaunch large_input)

run_one() {
  local t=$1 corpus=$build/fuzz-corpus/$1 found=$here/tests/fuzz/$1
  mkdir -p "$corpus" "$found"
  local dirs=()
  for d in ${seeds[$t]}; do dirs+=("$here/$d"); done
  # The new corpus goes first: libFuzzer writes into the first folder only, so content/ stays as it is.
  local rc=0
  "$build/fuzz/fuzz_$t" "$corpus" "${dirs[@]}" ${dict[$t]:+-dict="$here/${dict[$t]}"} -max_total_time="$((seconds / ${share[$t]:-1}))" -seed=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$found/" -print_final_stats=1 >"$build/fuzz-$t.log" 2>&1 || rc=$?
  echo "$rc" >"$build/fuzz-$t.status"
}

cd "$here"
failed=()
for t in "${targets[@]}"; do
  [[ -x $build/fuzz/fuzz_$t ]] || { echo "fuzz: no $build/fuzz/fuzz_$t"; exit 1; }
  rm -f "$build/fuzz-$t.status"
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  run_one "$t" &
done
wait
for t in "${targets[@]}"; do
  if [[ $(cat "$build/fuzz-$t.status") == 0 ]]; then
    echo "fuzz $t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$t.log" | grep -o '[0-9]*$') runs, no fault"
  else
    failed+=("$t")
    echo "fuzz $t: FAULT"
    grep -E 'ERROR|Test unit written|FuzzCheckFailed|what\(\)|SUMMARY' "$build/fuzz-$t.log" | head -8
  fi
done
# Only inputs that broke a reader are kept; drop the folders that stayed empty.
find "$here/tests/fuzz" -mindepth 1 -type d -empty -delete
((${#failed[@]} == 0)) || { echo "fuzz: faults in ${failed[*]}; full logs in $build/fuzz-*.log"; exit 1; }
