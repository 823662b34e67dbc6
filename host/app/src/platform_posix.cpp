#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "mhost/app/platform.h"

namespace mhost {

bool LoadedModule::Open(const std::string& path, std::string* error) {
  // The previous module is released first, so it is gone even when the new one fails to load.
  Close();
  // Immediate binding: a symbol the module needs and nobody has fails here, not at first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror may return null, and a std::string must not be assigned from that.
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : "unknown reason";
    return false;
  }
  return true;
}

void* LoadedModule::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

std::vector<MemoryRange> LoadedModule::Segments() const {
  struct Search {
    ElfW(Addr) base;
    std::vector<MemoryRange> ranges;
  } search{};
  link_map* map = nullptr;
  if (handle_ == nullptr || dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  search.base = map->l_addr;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* found = static_cast<Search*>(data);
        if (info->dlpi_addr != found->base || !found->ranges.empty()) return 0;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
          found->ranges.push_back({begin, begin + segment.p_memsz});
        }
        return 1;
      },
      &search);
  return search.ranges;
}

void LoadedModule::Close() {
  if (handle_ == nullptr) return;
  dlclose(handle_);
  handle_ = nullptr;
}

bool LoadedModule::IsMapped(const std::string& path) {
  // RTLD_NOLOAD finds a module already in the process and otherwise returns null without loading
  // anything.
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
  // A program ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes the raw wait status. The result of FinishProgram is already decoded and no longer carries
// the signal.
bool EndedAtBreakpoint(int status) {
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGTRAP;
}

}  // namespace mhost
