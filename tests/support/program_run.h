#pragma once
// Runs morvane-host as a user does, with standard output and error in one text.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testsupport {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string output;
};

inline ProgramRun RunHost(const std::string& arguments) {
  const std::string command = std::string(MRV_BINARY_DIR) + "/bin/morvane-host " + arguments + " 2>&1";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  size_t got = 0;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace testsupport
