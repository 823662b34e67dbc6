#pragma once
// Runs morvane-host as a user does, with standard output and error in one text.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "mhost/app/platform.h"

namespace testsupport {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string output;
};

// Runs one of the build's programs, e.g. MRV_ICON_PROGRAM.
inline ProgramRun RunProgram(const std::string& path, const std::string& arguments) {
  ProgramRun run;
  const std::string program = std::filesystem::path(path).make_preferred().string();
  std::FILE* pipe = mhost::StartProgram(program + " " + arguments + " 2>&1");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
  run.status = mhost::FinishProgram(pipe);
  return run;
}

inline ProgramRun RunHost(const std::string& arguments) {
  return RunProgram(MRV_HOST_PROGRAM, arguments);
}

}  // namespace testsupport
