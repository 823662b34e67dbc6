#!/usr/bin/env bash
# make reliability cannot pass with a figure missing, counted twice, counting nothing or short of its
# total: the judge of its lines against runs of each kind.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
failed=0
# case, status, the line it must say
while IFS='|' read -r name want said; do
  output=$("$here/check_figures.sh" "$here/figures/expected.txt" "$here/figures/$name.txt")
  status=$?
  if [ "$status" -ne "$want" ] || [ "$output" != "$said" ]; then
    echo "$name: status $status, said \"$output\"; expected $want, \"$said\""
    failed=1
  fi
done <<'CASES'
held|0|
missing|1|reliability: the figure "hostile scenes (sanitizer build)" is missing
twice|1|reliability: the figure "load cycles (normal build)" is missing
nothing_counted|1|reliability: the figure "threadsanitizer" is below its total or counted nothing
short|1|reliability: the figure "load cycles (normal build)" is below its total or counted nothing
CASES
exit "$failed"
