#!/usr/bin/env bash
# The host operations' shapes and a call through a plain pointer, each on the path a call takes when the
# host has the entry: the instructions up to its tail jump. Prints "shape FUNCTION N: MNEMONICS" for
# each; fails when a path has no tail jump, or when the library operation's holds anything beyond its
# steps: the cache slot's load and null test, the size check, the entry's load and null test, the jump.
set -euo pipefail
source "$(dirname "$0")/disassembly.sh"
object="$1"
status=0
for function in ProbeForward ProbeDirectForward ProbeCached ProbeDirectCached; do
  path=$(hot_path "$object" "$function")
  if ! echo "$path" | grep -q -E '^jmp +\*'; then
    echo "$function has no tail jump:"
    echo "$path"
    status=1
  fi
  # The mnemonics on one line, for the benchmark table to show.
  echo "shape $function $(echo "$path" | grep -c . || true): $(echo "$path" | awk '{print $1}' | paste -sd ' ')"
done

path=$(hot_path "$object" ProbeCached)
conditional='^j(a|ae|b|be|e|g|ge|l|le|ne|ns|s) '
tests=$(echo "$path" | grep -c -E '^(test|cmp)[blwq]? ' || true)
branches=$(echo "$path" | grep -c -E "$conditional" || true)
loads=$(echo "$path" | grep -c -E '^mov[a-z]* ' || true)
others=$(echo "$path" | grep -v -E "^(test|cmp)[blwq]? |$conditional|^mov[a-z]* |^jmp +\*" | grep -c . || true)
if [ "$tests" != 3 ] || [ "$branches" != 3 ] || [ "$loads" -lt 2 ] || [ "$loads" -gt 3 ] || [ "$others" != 0 ]; then
  echo "ProbeCached is not the slot, the size check and the entry before its jump:"
  echo "$path"
  status=1
fi
exit $status
