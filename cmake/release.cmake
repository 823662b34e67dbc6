# The archive a user of the tool unpacks into the host's plug-in folder, written into dist/ of the
# build folder by the target tarrowtool_archive; tarrowtool_archive_check unpacks it into a fresh
# folder and runs the module as that user would. make dist builds both platforms with
# MRV_REPRODUCIBLE and gathers the archives and their sums.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(MRV_RELEASE_TOOL ${PROJECT_SOURCE_DIR}/tools/release/release.py)
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" MRV_RELEASE_PLATFORM)
string(REPLACE "amd64" "x86_64" MRV_RELEASE_PLATFORM "${MRV_RELEASE_PLATFORM}")
if(WIN32)
  set(MRV_RELEASE_ARCHIVE tarrowtool-${PROJECT_VERSION}-${MRV_RELEASE_PLATFORM}.zip)
else()
  set(MRV_RELEASE_ARCHIVE tarrowtool-${PROJECT_VERSION}-${MRV_RELEASE_PLATFORM}.tar.gz)
endif()
get_target_property(MRV_RELEASE_RESOURCES tarrowtool MORVANE_RESOURCE_DIR)

# The command that packs the module of this build into OUT_DIR.
function(mrv_release_pack_command out_var out_dir)
  set(${out_var}
      ${Python3_EXECUTABLE} ${MRV_RELEASE_TOOL} pack --name tarrowtool --version ${PROJECT_VERSION}
      --platform ${MRV_RELEASE_PLATFORM} --module $<TARGET_FILE:tarrowtool> --resources ${MRV_RELEASE_RESOURCES}
      --source-dir ${PROJECT_SOURCE_DIR} --out ${out_dir}
      PARENT_SCOPE)
endfunction()

mrv_release_pack_command(MRV_PACK ${CMAKE_BINARY_DIR}/dist)
add_custom_target(tarrowtool_archive COMMAND ${MRV_PACK} VERBATIM
                  COMMENT "Writing dist/${MRV_RELEASE_ARCHIVE}")
add_dependencies(tarrowtool_archive tarrowtool tarrowtool_resources)

# The module is checked by the stand-in host of its own platform; for Windows that runs under Wine.
if(NOT WIN32)
  set(MRV_RELEASE_VALIDATE --validate)
endif()
add_custom_target(tarrowtool_archive_check
                  COMMAND ${Python3_EXECUTABLE} ${MRV_RELEASE_TOOL} check ${CMAKE_BINARY_DIR}/dist/${MRV_RELEASE_ARCHIVE}
                          --host $<TARGET_FILE:morvane-host> ${MRV_RELEASE_VALIDATE} --forbid ${PROJECT_SOURCE_DIR}
                          --forbid ${PROJECT_BINARY_DIR} -- ${CMAKE_CROSSCOMPILING_EMULATOR}
                  VERBATIM)
add_dependencies(tarrowtool_archive_check tarrowtool_archive morvane-host)

if(NOT BUILD_TESTING)
  return()
endif()

# Two builds of the archive, from this source folder and from a copy of it elsewhere, give the same
# bytes; the first is then unpacked and its module validated (on Linux) and played. It runs in the
# plain g++ build, whose compiler make dist uses (make test turns it on there), and in the Windows
# build, under Wine.
if(CMAKE_CROSSCOMPILING OR (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT (MRV_SANITIZE OR MRV_FUZZ OR MRV_TSAN)))
  set(MRV_RELEASE_TESTS_DEFAULT ON)
else()
  set(MRV_RELEASE_TESTS_DEFAULT OFF)
endif()
option(MRV_RELEASE_TESTS "Build the release archive twice in two folders and compare the bytes"
       ${MRV_RELEASE_TESTS_DEFAULT})
if(MRV_RELEASE_TESTS)
  if(CMAKE_TOOLCHAIN_FILE)
    get_filename_component(MRV_RELEASE_TOOLCHAIN ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    set(MRV_RELEASE_TOOLCHAIN --toolchain ${MRV_RELEASE_TOOLCHAIN})
  endif()
  add_test(NAME ReleaseArchiveIsTheSameFromTwoFolders
           COMMAND ${Python3_EXECUTABLE} ${MRV_RELEASE_TOOL} twice --source ${PROJECT_SOURCE_DIR}
                   --work ${CMAKE_BINARY_DIR}/release-twice --host $<TARGET_FILE:morvane-host>
                   "--emulator=${CMAKE_CROSSCOMPILING_EMULATOR}" -- ${MRV_RELEASE_TOOLCHAIN}
                   -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
                   -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE})
  set_tests_properties(ReleaseArchiveIsTheSameFromTwoFolders PROPERTIES LABELS plugin TIMEOUT 600)
endif()

# The check itself, against archives broken one way each.
if(MRV_RELEASE_TESTS AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME ReleaseCheckFailsEachBrokenArchive
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/release/check_archive_test.py
                   ${PROJECT_SOURCE_DIR}/tools/release $<TARGET_FILE:tarrowtool> ${MRV_RELEASE_RESOURCES}
                   $<TARGET_FILE:morvane-host>)
endif()
