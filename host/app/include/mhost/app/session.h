#pragma once
// One plug-in inside the stand-in host: loading or attaching, binding, driving the entry function,
// unloading, and every fault found on the way. It is the context its core runtime works in; one session
// is active at a time per process.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mhost/app/constants.h"
#include "mhost/app/host_application.h"
#include "mhost/app/options.h"
#include "mhost/app/platform.h"
#include "mhost/core/allocator.h"
#include "mhost/core/context.h"
#include "mhost/core/runtime.h"

namespace mhost {

using MainFunction = int32_t (*)(int32_t action, intptr_t first, intptr_t second, void* third);

class Session : public CoreContext {
 public:
  explicit Session(HostOptions options = {});
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Checks the file, loads it as a plug-in module with immediate binding and binds its core runtime.
  bool Load(const std::string& path);
  // Whether the last Load failed because the file is no plug-in module (missing, cut short, another
  // kind of file, without the entry points), not because of what the module did.
  bool NotAPlugin() const { return notAPlugin_; }
  // Binds a framework image linked into this program instead of a module.
  bool Attach(void* zarnu, MainFunction main);
  // Unbinds, closes the module and takes the leak report. Called by the destructor if needed.
  void Unload();

  // The entry function, called with any action: for the host's own actions, the names below.
  int32_t Main(int32_t action, intptr_t first = 0, intptr_t second = 0, void* third = nullptr);
  // Ends tracing for the rest of the session: the tables hold the host's functions themselves again,
  // as in a session made without a trace.
  void StopTracing();
  // System initialisation with this host's table and its file name of the plug-in.
  int32_t SystemInit();
  // The message the host sends once after system initialisation: load the plug-in's resource.
  int32_t LoadResource() { return Message(MESSAGE_LOAD_RESOURCE); }
  // The plug-in's start: it registers what it offers.
  int32_t Start() { return Main(ENTRY_START); }
  int32_t Message(int32_t id, intptr_t data = 0) { return Main(ENTRY_MESSAGE, id, data); }
  int32_t End() { return Main(ENTRY_END); }

  const std::string& Error() const { return error_; }
  std::vector<std::string> Faults() const;
  void ClearFaults();
  // Blocks left at unload, one line each.
  const std::vector<std::string>& Leaks() const { return leaks_; }
  bool Loaded() const { return main_ != nullptr; }

  Allocator& Memory() override { return allocator_; }
  HostApplication& App() { return *app_; }
  CoreRuntime& Core() override { return core_; }
  HostOptions& Options() override { return options_; }

  // The active session; null outside one.
  static Session* Current() { return static_cast<Session*>(CoreContext::Current()); }
  // For a host that keeps two plug-ins side by side: makes next the active session (null: none, so
  // that another can start) and answers the one that was. Host entries always serve the active one.
  static Session* Exchange(Session* next) { return static_cast<Session*>(CoreContext::Exchange(next)); }

 protected:
  void AddFault(const std::string& fault) override;
  std::string LibraryName(int32_t table) const override;

 private:
  bool Bind(void* zarnu);
  // Runs the free functions, then unloads the module or unbinds the image.
  void Close();

  HostOptions options_;
  Trace* stoppedTrace_ = nullptr;  // the trace the session carried until StopTracing
  mutable std::mutex faultMutex_;
  std::vector<std::string> faults_;
  Allocator allocator_;
  std::unique_ptr<HostApplication> app_;
  CoreRuntime core_;
  LoadedModule module_;
  MainFunction main_ = nullptr;
  std::string error_;
  bool notAPlugin_ = false;
  std::vector<std::string> leaks_;
};

// The session a host entry serves: the host calls its entries only inside one.
inline Session& Host() {
  return *Session::Current();
}

}  // namespace mhost
