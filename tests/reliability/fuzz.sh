#!/usr/bin/env bash
# Runs every libFuzzer target for the given seconds from a copy of its seed corpus and prints, per
# target, executions, executions per second and findings, then the figure line.
# Usage: fuzz.sh BIN_DIR SECONDS
set -uo pipefail
bin="$(cd "$1" && pwd)"
seconds="$2"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(dirname "$bin")/fuzz-work"
minimum=1000
rm -rf "$work"
mkdir -p "$work"
targets=(scene_reader resource_reader id_ops hashmap_ops formatstatement_ops basearray_ops loadstring
         diagnostic_line session)
held=0
for target in "${targets[@]}"; do
  corpus="$work/$target/corpus"
  mkdir -p "$corpus" "$work/$target/findings"
  cp "$source_dir/fuzz/corpus/$target/"* "$corpus/"
  log="$work/$target/log"
  # From the folder of the programs: the session finds the plug-in's resources beside it.
  (cd "$bin" && timeout $((seconds + 60)) "./fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
     -artifact_prefix="$work/$target/findings/" "$corpus" >"$log" 2>&1)
  status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  findings=$(find "$work/$target/findings" -type f | wc -l)
  if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then findings=1; fi
  echo "  $target: ${executions:-0} executions, ${rate:-0} per second, $findings findings"
  for finding in "$work/$target/findings/"*; do [ -f "$finding" ] && echo "    kept: $finding"; done
  if [ "$findings" -eq 0 ] && [ "${rate:-0}" -ge "$minimum" ]; then held=$((held + 1)); fi
done
echo "fuzzing: $held of ${#targets[@]} targets ran ${seconds} s each with 0 findings and at least $minimum executions per second"
[ "$held" -eq "${#targets[@]}" ]
