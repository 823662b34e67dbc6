#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "mhost/platform.h"

namespace mhost {

bool LoadedModule::Open(const std::string& path, std::string* error) {
  Close();
  // Immediate binding: a symbol the module needs and nobody has fails here, not at first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : "unknown reason";
    return false;
  }
  return true;
}

void* LoadedModule::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void LoadedModule::Close() {
  if (handle_ == nullptr) return;
  dlclose(handle_);
  handle_ = nullptr;
}

bool LoadedModule::IsMapped(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);  // NOLOAD still counted a reference
  return true;
}

const char* LoadedModule::Suffix() {
  return ".so";
}

std::string ExecutablePath() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

int RunProgram(const std::string& commandLine, std::string* output) {
  output->clear();
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> buffer{};
  size_t got = 0;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output->append(buffer.data(), got);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool EndedAtBreakpoint(int status) {
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGTRAP;
}

}  // namespace mhost
