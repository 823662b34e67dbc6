#!/usr/bin/env bash
# A plug-in author's whole road: install the frameworks from this build, build the example plug-in
# from the installed package alone in a fresh folder outside the tree, and run it in the stand-in host.
# Arguments: build folder, example source folder, morvane-host, then CMake arguments for the plug-in's
# build (compilers, flags).
set -euo pipefail
build="$1"
example="$2"
host="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/sdk" > "$work/install.log"
cp -r "$example" "$work/plugin"
# Nothing but a compiler and CMake: the configure must not look for Python or image libraries.
cmake -S "$work/plugin" -B "$work/plugin/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/sdk" "$@" > "$work/configure.log"
if grep -E '^(Python|TIFF|PNG|Python3)_' "$work/plugin/build/CMakeCache.txt"; then
  echo "the plug-in's build looked for packages it must not need"
  exit 1
fi
cmake --build "$work/plugin/build" > "$work/build.log" || { cat "$work/build.log"; exit 1; }

module="$work/plugin/build/selectionreport.so"
"$here/../module/check_exports.sh" "$module"
test -f "$work/plugin/build/res/strings.mres"
test -f "$work/plugin/build/res/selection_report.tif"

# The host's core runtime reads the module record that MODULE_ID declared.
"$host" --plugin "$module" --list > "$work/list.log" 2>&1 || true
if ! grep -q 'module net.zarnuexample.selectionreport ' "$work/list.log"; then
  echo "the host does not find the plug-in's module record:"
  cat "$work/list.log"
  exit 1
fi
# The default scene selects three objects; each press of the story's drags reports them.
if ! "$host" --plugin "$module" --png "$work/view.png" > "$work/story.log" 2>&1; then
  cat "$work/story.log"
  exit 1
fi
for expected in 'registered: tool 1059001 "Selection Report", icon 32x32' \
                '| Selection Report: 3 selected, centre ('; do
  grep -qF "$expected" "$work/story.log" || {
    echo "the story does not show: $expected"
    cat "$work/story.log"
    exit 1
  }
done
# And it keeps the host's rules.
"$host" validate "$module" > "$work/validate.log" 2>&1 || { cat "$work/validate.log"; exit 1; }
echo "example plug-in built from the installed frameworks, run and validated in the stand-in host"
