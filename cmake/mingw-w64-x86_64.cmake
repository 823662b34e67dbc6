# Cross build for 64-bit Windows with Debian's MinGW-w64, run under Wine:
#   cmake --preset windows
# The posix thread flavour of the compilers: the stand-in host and GoogleTest use std::thread and
# std::mutex, which the win32 flavour of this compiler generation lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${MINGW_TRIPLE}-objdump)

# Libraries and headers of the target only: the build machine's would not link, and its C headers
# would shadow the target's.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The medium code model, this target's default, reads every global defined elsewhere through a
# pointer of its own, in case it is imported from another DLL. Nothing here imports data that way,
# so a global costs one load, as on ELF with hidden visibility.
set(CMAKE_C_FLAGS_INIT "-mcmodel=small")
set(CMAKE_CXX_FLAGS_INIT "-mcmodel=small")

# Programs carry their C and C++ runtimes, so that Wine needs no DLL beside them; the plug-in module
# links only the C runtime and the system.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs and build-time checks run under Wine, in a prefix of the build's own, quietly, and
# without offering to install the .NET and browser runtimes that no test needs. Wine maps fixed
# addresses at its start, and now and then address randomisation had put something there first
# ("failed to map the shared user data", about one start in a thousand): it runs without.
find_program(MRV_WINE NAMES wine64 wine HINTS /usr/lib/wine)
find_program(MRV_SETARCH setarch)
if(MRV_SETARCH)
  set(MRV_FIXED_LAYOUT ${MRV_SETARCH} x86_64 -R)
endif()
if(MRV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
                                    WINEDLLOVERRIDES=mscoree,mshtml= ${MRV_FIXED_LAYOUT} ${MRV_WINE})
endif()
