#!/usr/bin/env bash
# Fails on every C++ file of the tree that clang-format would change (`make format` changes them),
# naming each place. The files are the ones git tracks, or every .cpp and .h outside build folders
# where the tree is no git checkout.
set -euo pipefail
cd "$1"
formatter="${CLANG_FORMAT:-clang-format}"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h')
else
  files=$(find . \( -path './build*' -o -path './dist' \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if ! echo "$files" | xargs "$formatter" --dry-run --Werror; then
  echo "these places are not as clang-format writes them: run make format"
  exit 1
fi
