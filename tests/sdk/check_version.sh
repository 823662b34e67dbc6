#!/usr/bin/env bash
# The frameworks' version as an author meets it, from the installed package: mrv_version.h, the
# package's own version and morvane-host --version give one number; including the deprecated
# mrv_forward.h warns in the author's build and, being a warning, does not stop a -Werror build.
# Arguments: build folder, morvane-host, then CMake arguments for the author's build (compilers).
set -euo pipefail
build="$1"
host="$2"
shift 2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/sdk" > "$work/install.log"

mkdir "$work/author"
cat > "$work/author/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(VersionProbe LANGUAGES CXX)
find_package(MorvaneFrameworks CONFIG REQUIRED)
file(WRITE ${CMAKE_BINARY_DIR}/package_version "${MorvaneFrameworks_VERSION}")
add_library(probe OBJECT probe.cpp)
target_link_libraries(probe PRIVATE Morvane::framework Morvane::plugin_options)
target_compile_options(probe PRIVATE -Wall -Wextra -Werror)
target_compile_definitions(probe PRIVATE PACKAGE_MAJOR=${MorvaneFrameworks_VERSION_MAJOR}
                                         PACKAGE_MINOR=${MorvaneFrameworks_VERSION_MINOR}
                                         PACKAGE_PATCH=${MorvaneFrameworks_VERSION_PATCH}
                                         PACKAGE_VERSION="${MorvaneFrameworks_VERSION}")
CMAKE
cat > "$work/author/probe.cpp" <<'CPP'
#include <string_view>

#include "mrv.h"
#include "mrv_forward.h"

static_assert(MORVANE_FRAMEWORKS_VERSION == MORVANE_FRAMEWORKS_VERSION_OF(PACKAGE_MAJOR, PACKAGE_MINOR, PACKAGE_PATCH));
static_assert(std::string_view(MORVANE_FRAMEWORKS_VERSION_STRING) == PACKAGE_VERSION);
static_assert(MORVANE_FRAMEWORKS_VERSION > MORVANE_FRAMEWORKS_VERSION_OF(1, 1, 999));
CPP
cmake -S "$work/author" -B "$work/author/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/sdk" "$@" \
  > "$work/configure.log" || { cat "$work/configure.log"; exit 1; }
if ! cmake --build "$work/author/build" > "$work/build.log" 2>&1; then
  echo "the author's -Werror build of mrv_version.h and mrv_forward.h failed:"
  cat "$work/build.log"
  exit 1
fi
if ! grep -q "mrv_forward.h is deprecated and goes in 2.0" "$work/build.log"; then
  echo "including mrv_forward.h warned nobody:"
  cat "$work/build.log"
  exit 1
fi
version="$(cat "$work/author/build/package_version")"
told="$("$host" --version)"
if [ "$told" != "morvane-host $version" ]; then
  echo "morvane-host --version says \"$told\", the installed package is $version"
  exit 1
fi
echo "the package, mrv_version.h and morvane-host say $version; mrv_forward.h warns"
