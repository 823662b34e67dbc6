#!/usr/bin/env bash
# A plug-in author's whole road: the SDK's .deb (as `make package` writes it) unpacked into a fresh
# root, each example plug-in copied out of that root and built from it alone in a fresh folder, run in
# the unpacked stand-in host and proved by its own morvane_add_plugin_test tests under CTest.
# Arguments: build folder, then CMake arguments for the plug-ins' builds (compilers, flags).
set -euo pipefail
build="$1"
shift
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Its content as make package packs it, left uncompressed: gzip was two thirds of the packing, and
# what is checked here is what the package holds.
cpack -G DEB -D CPACK_DEBIAN_COMPRESSION_TYPE=none -B "$work/package" --config "$build/CPackConfig.cmake" \
  > "$work/package.log" ||
  { cat "$work/package.log"; exit 1; }
deb=("$work"/package/*.deb)
dpkg-deb --field "${deb[0]}" Package Depends
dpkg -x "${deb[0]}" "$work/root"
sdk="$work/root/usr"
host="$sdk/bin/morvane-host"
examples="$sdk/share/morvane-sdk/examples"
# Nothing of the build tree may be reached from the unpacked host, the plug-in it plays by default
# included. Installed, it writes its picture into the working folder, never into its own prefix (which
# is /usr for the .deb).
mkdir "$work/here"
(cd "$work/here" && "$host") > "$work/default.log" 2>&1 || { cat "$work/default.log"; exit 1; }
test -f "$work/here/view.png" || { echo "the unpacked host wrote no view.png in the working folder"; exit 1; }
test ! -e "$sdk/view.png" || { echo "the unpacked host wrote its picture into its prefix"; exit 1; }
grep -q "^load $sdk/lib/morvane-host/tarrowtool.so$" "$work/default.log" ||
  { echo "the unpacked host did not play the plug-in installed with it:"; cat "$work/default.log"; exit 1; }
grep -q 'registered: tool 1030693 "Tarrow Move Tool", icon 32x32' "$work/default.log" ||
  { echo "the installed plug-in did not find its resources:"; cat "$work/default.log"; exit 1; }
test -f "$sdk/share/morvane-host/examples/column.json"
test -f "$sdk/share/doc/morvane-sdk/RESOURCES.md"
test -x "$sdk/bin/morvane-icon"

# check_example FOLDER MODULE_NAME MODULE_ID RESOURCE... -- EXPECTED_LINE...
check_example() {
  local name="$1" module_name="$2" module_id="$3"
  shift 3
  local plugin="$work/$name" resources=()
  while [ "$1" != "--" ]; do resources+=("$1"); shift; done
  shift
  cp -r "$examples/$name" "$plugin"
  # Nothing but a compiler and CMake: the configure must not look for Python or image libraries.
  cmake -S "$plugin" -B "$plugin/build" -G Ninja -DCMAKE_PREFIX_PATH="$sdk" "${cmake_arguments[@]}" \
    > "$plugin/configure.log"
  if grep -E '^(Python|TIFF|PNG|Python3)_' "$plugin/build/CMakeCache.txt"; then
    echo "$name: the plug-in's build looked for packages it must not need"
    exit 1
  fi
  grep -q "^MorvaneFrameworks_DIR:PATH=$sdk/" "$plugin/build/CMakeCache.txt" ||
    { echo "$name: the frameworks were not found in the unpacked package"; exit 1; }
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
  # Its own tests: the story and the validator through the unpacked host.
  ctest --test-dir "$plugin/build" --output-on-failure > "$plugin/ctest.log" 2>&1 ||
    { cat "$plugin/ctest.log"; exit 1; }
  grep -qE '100% tests passed, 0 tests failed out of [2-9]' "$plugin/ctest.log" ||
    { echo "$name: morvane_add_plugin_test added no story and validation:"; cat "$plugin/ctest.log"; exit 1; }
  echo "$name: built from the unpacked SDK, run in its host and proved by its own CTest tests"
}

cmake_arguments=("$@")
check_example gather gather net.zarnuexample.gather -- \
  'registered: tool 1059002 "Gather Tool"' '| moved 3 objects to (1, 2, 3)'
check_example selection_report selectionreport net.zarnuexample.selectionreport \
  strings.mres selection_report.tif -- \
  'registered: tool 1059001 "Selection Report", icon 32x32' '| Selection Report: 3 selected, centre ('
check_example drag_move dragmove net.zarnuexample.dragmove -- \
  'registered: tool 1059003 "Drag Move Tool"' 'snapped onto Anchor at' 'Escape: every position restored'

# The tests morvane_add_plugin_test adds fail when the host does: a scene it cannot read fails its
# story; a scene that is nowhere stops the configure with a line that says so.
broken="$work/broken"
cp -r "$examples/gather" "$broken"
echo '{"objects": [' > "$broken/broken.json"
sed -i 's/^morvane_add_plugin_test(gather)$/morvane_add_plugin_test(gather SCENES broken.json)/' "$broken/CMakeLists.txt"
cmake -S "$broken" -B "$broken/build" -G Ninja -DCMAKE_PREFIX_PATH="$sdk" "${cmake_arguments[@]}" > /dev/null
cmake --build "$broken/build" > /dev/null
if ctest --test-dir "$broken/build" > "$broken/ctest.log" 2>&1; then
  echo "a story on a broken scene passed:"; cat "$broken/ctest.log"; exit 1
fi
grep -q "gather.story.broken .*Failed" "$broken/ctest.log" || { cat "$broken/ctest.log"; exit 1; }
grep -q "gather.validate .*Passed" "$broken/ctest.log" || { cat "$broken/ctest.log"; exit 1; }
sed -i 's/SCENES broken.json/SCENES nowhere.json/' "$broken/CMakeLists.txt"
if cmake -S "$broken" -B "$broken/build2" -G Ninja -DCMAKE_PREFIX_PATH="$sdk" "${cmake_arguments[@]}" \
  > "$broken/configure.log" 2>&1; then
  echo "a scene that is nowhere was accepted"; exit 1
fi
grep -q "no scene nowhere.json" "$broken/configure.log" || { cat "$broken/configure.log"; exit 1; }
echo "morvane_add_plugin_test: a broken scene fails its story, a missing one stops the configure"
