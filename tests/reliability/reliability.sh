#!/usr/bin/env bash
# make reliability: one line per figure, "NAME: A of B ...", from the builds the Makefile made. Each step
# names the figures it must print before it runs; the run answers 1 when any of them is missing, counted
# nothing, or has A below B.
# Usage: reliability.sh FUZZ_SECONDS
set -uo pipefail
cd "$(dirname "$0")/../.."
fuzz_seconds="$1"
lines=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$lines" "$work"' EXIT
expected=()

# step "FIGURE NAME"... -- COMMAND...: runs the command, shows its output and keeps its figure lines.
step() {
  while [ "$1" != "--" ]; do
    expected+=("$1")
    shift
  done
  shift
  "$@" 2>&1 | tee -a "$lines"
}

# The figures of the stand-in host's sweeps, by the table mrv_reliability keeps.
sweep_figures() {
  local label="$1" only="$2" names=()
  while IFS=$'\t' read -r key name _; do
    if [ -z "$only" ] || [ "$key" = "$only" ]; then names+=("$name ($label)"); fi
  done < <("$3" --list)
  printf '%s\n' "${names[@]}"
}
mapfile -t normal < <(sweep_figures "normal build" "" build/bin/mrv_reliability)
step "${normal[@]}" -- build/bin/mrv_reliability --label "normal build"
mapfile -t sanitized < <(sweep_figures "sanitizer build" allocation build-sanitize/bin/mrv_reliability)
step "${sanitized[@]}" -- build-sanitize/bin/mrv_reliability --only allocation --label "sanitizer build"

for build in build build-sanitize; do
  label=$([ "$build" = build ] && echo "normal build" || echo "sanitizer build")
  step "hostile scenes ($label)" -- python3 tests/hostile/run_hostile.py --host "$build/bin/morvane-host" \
    --plugin "$build/bin/tarrowtool.so" --label "$label"
done

step "validator probes" -- python3 tests/reliability/validator_probes.py --host build/bin/morvane-host \
  --fixtures build/fixtures --plugin build/bin/tarrowtool.so

step "server probes" -- build/bin/mrv_server_probes build/bin/morvane-host

step "fuzzing" -- tests/reliability/fuzz.sh build-fuzz/bin "$fuzz_seconds"

# ThreadSanitizer over every test that runs threads, each on its own; the line names them.
tsan_tests=$(build-tsan/bin/unit_tests --gtest_list_tests --gtest_filter='*Concurrent*' |
             awk '/^[^ ]/{suite=$1} /^  /{print suite $1}')
tsan_held=0
tsan_total=0
tsan_names=""
for test in $tsan_tests; do
  tsan_total=$((tsan_total + 1))
  tsan_names="$tsan_names${tsan_names:+, }$test"
  if TSAN_OPTIONS=halt_on_error=1:exitcode=66 build-tsan/bin/unit_tests --gtest_filter="$test" >/dev/null 2>&1; then
    tsan_held=$((tsan_held + 1))
  else
    echo "  reported by ThreadSanitizer: $test"
  fi
done
step "threadsanitizer" -- echo "threadsanitizer: $tsan_held of $tsan_total threaded tests without a report (${tsan_names:-none found})"

# memcheck, every leak counted, over the plug-in tests, the story on every example scene, the validator
# (with the children it starts) and a scripted live-view session.
vg_held=0
vg_total=0
memcheck=(valgrind -q --leak-check=full --error-exitcode=99)
counted() {
  vg_total=$((vg_total + 1))
  if "$@" >"$work/memcheck.log" 2>&1; then
    vg_held=$((vg_held + 1))
  else
    echo "  memcheck found errors: $*"
    tail -20 "$work/memcheck.log" | sed 's/^/    /'
  fi
}
counted "${memcheck[@]}" build/bin/plugin_tests
for scene in examples/*.json; do
  counted "${memcheck[@]}" build/bin/morvane-host --quiet --scene "$scene" --png "$work/view.png"
done
counted "${memcheck[@]}" --trace-children=yes build/bin/morvane-host validate build/bin/tarrowtool.so --quick
counted python3 tests/reliability/serve_session.py -- "${memcheck[@]}" build/bin/morvane-host serve
step "valgrind memcheck" -- echo "valgrind memcheck: $vg_held of $vg_total runs with 0 errors and 0 leaks" \
  "(plugin_tests, morvane-host on every example scene, validate, a serve session)"

printf '%s\n' "${expected[@]}" >"$work/expected"
tests/reliability/check_figures.sh "$work/expected" "$lines"
