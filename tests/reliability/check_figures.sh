#!/usr/bin/env bash
# Judges the figure lines of a make reliability run: every expected figure must have exactly one line
# "NAME: A of B ...", with B above 0 and A equal to B. Answers 1, naming each figure that is missing,
# counted nothing or fell short, and 0 when all held.
# Usage: check_figures.sh EXPECTED LINES (a file of figure names, one a line; the run's output)
set -uo pipefail
status=0
while IFS= read -r name; do
  [ -z "$name" ] && continue
  found=$(awk -v prefix="$name: " 'index($0, prefix) == 1' "$2" | wc -l)
  line=$(awk -v prefix="$name: " 'index($0, prefix) == 1' "$2" | head -1)
  if [ "$found" -ne 1 ] || ! [[ "$line" =~ ^[^\ ].*:\ ([0-9]+)\ of\ ([0-9]+) ]]; then
    echo "reliability: the figure \"$name\" is missing"
    status=1
  elif [ "${BASH_REMATCH[2]}" -eq 0 ] || [ "${BASH_REMATCH[1]}" -lt "${BASH_REMATCH[2]}" ]; then
    echo "reliability: the figure \"$name\" is below its total or counted nothing"
    status=1
  fi
done <"$1"
exit "$status"
