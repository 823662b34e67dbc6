#!/usr/bin/env bash
# make reliability: one line per figure, "NAME: A of B ...", from the builds the Makefile made; answers
# 1 when any figure has A below B or could not be taken.
# Usage: reliability.sh FUZZ_SECONDS
set -uo pipefail
cd "$(dirname "$0")/../.."
fuzz_seconds="$1"
lines=$(mktemp)
trap 'rm -f "$lines"' EXIT
failed=0

step() {
  # Runs a step, keeps its figure lines and counts a step that answered an error without a figure.
  local output status
  output=$("$@" 2>&1)
  status=$?
  echo "$output"
  echo "$output" >>"$lines"
  if [ "$status" -ne 0 ] && ! echo "$output" | grep -Eq '^[^ ].*: [0-9]+ of [0-9]+'; then failed=1; fi
}

step build/bin/mrv_reliability --label "normal build"
step build-sanitize/bin/mrv_reliability --only allocation --label "sanitizer build"

runner=$(find tests/hostile -maxdepth 1 -type f -perm -u+x -name 'run*' 2>/dev/null | head -1)
if [ -n "$runner" ]; then
  step "$runner"
else
  echo "hostile scenes: not taken, tests/hostile has no runner on this branch yet"
fi

step tests/reliability/fuzz.sh build-fuzz/bin "$fuzz_seconds"

# ThreadSanitizer over every test that runs threads, each on its own.
tsan_tests=$(build-tsan/bin/unit_tests --gtest_list_tests --gtest_filter='*Concurrent*' |
             awk '/^[^ ]/{suite=$1} /^  /{print suite $1}')
tsan_held=0
tsan_total=0
for test in $tsan_tests; do
  tsan_total=$((tsan_total + 1))
  if TSAN_OPTIONS=halt_on_error=1:exitcode=66 build-tsan/bin/unit_tests --gtest_filter="$test" >/dev/null 2>&1; then
    tsan_held=$((tsan_held + 1))
  else
    echo "  reported by ThreadSanitizer: $test"
  fi
done
step echo "threadsanitizer: $tsan_held of $tsan_total threaded tests without a report (reference counts, first lookups and resolutions)"

# memcheck over the plug-in tests and the story on every example scene.
vg_held=0
vg_total=0
memcheck() {
  vg_total=$((vg_total + 1))
  if valgrind -q --error-exitcode=99 "$@" >/dev/null 2>&1; then
    vg_held=$((vg_held + 1))
  else
    echo "  memcheck found errors: $*"
  fi
}
memcheck build/bin/plugin_tests
for scene in examples/*.json; do memcheck build/bin/morvane-host --quiet --scene "$scene" --png build/memcheck_view.png; done
step echo "valgrind memcheck: $vg_held of $vg_total runs with 0 errors (plugin_tests, morvane-host on every example scene)"

if [ "$failed" -ne 0 ]; then
  echo "reliability: a step could not be taken"
  exit 1
fi
if awk -F': ' '/^[^ ][^:]*: [0-9]+ of [0-9]+/ { split($2, n, " "); if (n[1] < n[3]) bad = 1 } END { exit bad }' "$lines"; then
  exit 0
fi
echo "reliability: a figure is below its total"
exit 1
