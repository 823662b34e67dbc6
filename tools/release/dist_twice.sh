#!/usr/bin/env bash
# make dist in two fresh clones of the current commit, in folders of different names, one after the
# other, then their dist/ folders compared byte for byte.
# usage: dist_twice.sh WORK_FOLDER [JOBS]
set -euo pipefail
work="$1"
jobs="${2:-$(nproc)}"
source="$(git rev-parse --show-toplevel)"
rm -rf "$work"
mkdir -p "$work"
for clone in first second-clone; do
  git clone -q --no-local "$source" "$work/$clone"
  echo "make dist in $work/$clone at $(date -u +%H:%M:%S)"
  make -C "$work/$clone" --no-print-directory dist JOBS="$jobs" > "$work/$clone.log" 2>&1 ||
    { tail -30 "$work/$clone.log"; exit 1; }
done
if diff -r "$work/first/dist" "$work/second-clone/dist"; then
  echo "the same bytes from both clones:"
  cat "$work/first/dist/SHA256SUMS"
else
  echo "dist-twice: the two clones' archives differ" >&2
  exit 1
fi
