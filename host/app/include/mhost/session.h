#pragma once
// One plug-in inside the stand-in host: loading or attaching, binding, driving the entry function,
// unloading, and every fault found on the way. One session is active at a time per process.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mhost/allocator.h"
#include "mhost/core_runtime.h"
#include "mhost/host_application.h"
#include "mhost/options.h"
#include "mhost/platform.h"

namespace mhost {

using MainFunction = int32_t (*)(int32_t action, intptr_t first, intptr_t second, void* third);

class Session {
 public:
  explicit Session(HostOptions options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Loads a plug-in module with immediate binding and binds its core runtime.
  bool Load(const std::string& path);
  // Binds a framework image linked into this program instead of a module.
  bool Attach(void* zarnu, MainFunction main);
  // Unbinds, closes the module and takes the leak report. Called by the destructor if needed.
  void Unload();

  int32_t Main(int32_t action, intptr_t first = 0, intptr_t second = 0, void* third = nullptr);
  // Action 1 with this host's table and its file name of the plug-in.
  int32_t SystemInit();

  const std::string& Error() const { return error_; }
  std::vector<std::string> Faults() const;
  void ClearFaults();
  // Blocks left at unload, one line each.
  const std::vector<std::string>& Leaks() const { return leaks_; }
  bool Loaded() const { return main_ != nullptr; }

  Allocator& Memory() { return allocator_; }
  HostApplication& App() { return *app_; }
  CoreRuntime& Core() { return core_; }
  HostOptions& Options() { return options_; }

  static Session* Current();
  // For a host that keeps two plug-ins side by side: makes next the active session (null: none, so
  // that another can start) and answers the one that was. Host entries always serve the active one.
  static Session* Exchange(Session* next);
  // Records a fault against the active session; with none, it goes to standard error.
  static void RecordFault(const std::string& fault);
  static std::string LibraryTrapName(int32_t table);
  static std::string CoreTrapName(int32_t table);

 private:
  bool Bind(void* zarnu);
  // Runs the free functions, then unloads the module or unbinds the image.
  void Close();

  HostOptions options_;
  mutable std::mutex faultMutex_;
  std::vector<std::string> faults_;
  Allocator allocator_;
  std::unique_ptr<HostApplication> app_;
  CoreRuntime core_;
  LoadedModule module_;
  MainFunction main_ = nullptr;
  std::string error_;
  std::vector<std::string> leaks_;
};

}  // namespace mhost
