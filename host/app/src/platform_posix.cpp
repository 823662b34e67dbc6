#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "mhost/app/platform.h"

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

std::FILE* StartProgram(const std::string& commandLine) {
  return popen(commandLine.c_str(), "r");
}

int FinishProgram(std::FILE* output) {
  const int status = pclose(output);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool EndedAtBreakpoint(int status) {
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGTRAP;
}

}  // namespace mhost
