#!/usr/bin/env bash
# A plug-in author's whole road: install the frameworks from this build, build each example plug-in
# from the installed package alone in a fresh folder outside the tree, and run it in the stand-in host.
# Arguments: build folder, the examples' folder, morvane-host, then CMake arguments for the plug-ins'
# builds (compilers, flags).
set -euo pipefail
build="$1"
examples="$2"
host="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/sdk" > "$work/install.log"

# check_example FOLDER MODULE_NAME MODULE_ID RESOURCE... -- EXPECTED_LINE...
check_example() {
  local name="$1" module_name="$2" module_id="$3"
  shift 3
  local plugin="$work/$name" resources=()
  while [ "$1" != "--" ]; do resources+=("$1"); shift; done
  shift
  cp -r "$examples/$name" "$plugin"
  # Nothing but a compiler and CMake: the configure must not look for Python or image libraries.
  cmake -S "$plugin" -B "$plugin/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/sdk" "${cmake_arguments[@]}" \
    > "$plugin/configure.log"
  if grep -E '^(Python|TIFF|PNG|Python3)_' "$plugin/build/CMakeCache.txt"; then
    echo "$name: the plug-in's build looked for packages it must not need"
    exit 1
  fi
  cmake --build "$plugin/build" > "$plugin/build.log" || { cat "$plugin/build.log"; exit 1; }

  local module="$plugin/build/$module_name.so"
  "$here/../module/check_exports.sh" "$module"
  for resource in "${resources[@]}"; do test -f "$plugin/build/res/$resource"; done

  # The host's core runtime reads the module record that MODULE_ID declared.
  "$host" --plugin "$module" --list > "$plugin/list.log" 2>&1 || true
  if ! grep -q "module $module_id " "$plugin/list.log"; then
    echo "$name: the host does not find the plug-in's module record:"
    cat "$plugin/list.log"
    exit 1
  fi
  # The default scene selects three objects; each press of the story's drags reaches the tool.
  if ! "$host" --plugin "$module" --png "$plugin/view.png" > "$plugin/story.log" 2>&1; then
    cat "$plugin/story.log"
    exit 1
  fi
  for expected in "$@"; do
    grep -qF "$expected" "$plugin/story.log" || {
      echo "$name: the story does not show: $expected"
      cat "$plugin/story.log"
      exit 1
    }
  done
  # And it keeps the host's rules.
  "$host" validate "$module" > "$plugin/validate.log" 2>&1 || { cat "$plugin/validate.log"; exit 1; }
  echo "$name: built from the installed frameworks, run and validated in the stand-in host"
}

cmake_arguments=("$@")
check_example gather gather net.zarnuexample.gather -- \
  'registered: tool 1059002 "Gather Tool"' '| moved 3 objects to (1, 2, 3)'
check_example selection_report selectionreport net.zarnuexample.selectionreport \
  strings.mres selection_report.tif -- \
  'registered: tool 1059001 "Selection Report", icon 32x32' '| Selection Report: 3 selected, centre ('
check_example drag_move dragmove net.zarnuexample.dragmove -- \
  'registered: tool 1059003 "Drag Move Tool"' 'snapped onto Anchor at' 'Escape: every position restored'
