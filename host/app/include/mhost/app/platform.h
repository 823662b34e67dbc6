#pragma once
// The stand-in's few operating-system calls: the module loader, the program's own path, running a
// program. One implementation file per platform; nothing else in the host knows which one it is on.
#include <cstdio>
#include <string>
#include <vector>

#include "mhost/core/record_bounds.h"

namespace mhost {

// A plug-in module mapped by the system's loader, with every import bound at load.
class LoadedModule {
 public:
  LoadedModule() = default;
  ~LoadedModule() { Close(); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // On failure the module stays closed and error says why, in the loader's words.
  bool Open(const std::string& path, std::string* error);
  // The address of an export, or null.
  void* Symbol(const char* name) const;
  // The memory the loader mapped for the module, segment by segment; empty when closed or not known.
  std::vector<MemoryRange> Segments() const;
  // Runs the module's exit functions and unmaps it; nothing when closed.
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // True while the loader keeps the file at path mapped into this process.
  static bool IsMapped(const std::string& path);
  // The file suffix of a module on this platform, with its dot.
  static const char* Suffix();

 private:
  void* handle_ = nullptr;
};

// The running program's own file, with '/' between components; empty when the system does not say.
std::string ExecutablePath();

// Runs a command line through the system's shell and answers a stream of its standard output, or null.
std::FILE* StartProgram(const std::string& commandLine);
// Waits for the program of a stream from StartProgram and closes the stream; answers the program's exit
// status, or -1 when it did not exit normally.
int FinishProgram(std::FILE* output);

// Whether the status of a child that ended, as a death test sees it, says a breakpoint trap ended it.
bool EndedAtBreakpoint(int status);

}  // namespace mhost
