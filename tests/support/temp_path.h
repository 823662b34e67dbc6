// A path in the temporary folder that no other test process uses: builds of the tree run their suites
// side by side on one machine.
#pragma once

#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace testsupport {

// "view.png" becomes <temp>/view_<process id>.png.
inline std::filesystem::path TempPath(const std::string& name) {
  const std::filesystem::path given(name);
  return std::filesystem::temp_directory_path() /
         (given.stem().string() + "_" + std::to_string(getpid()) + given.extension().string());
}

}  // namespace testsupport
