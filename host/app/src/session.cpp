#include "mhost/app/session.h"

#include <cstdio>
#include <filesystem>

#include "mhost/app/module_file.h"
#include "mhost/app/registrations.h"
#include "mhost/core/printable.h"
#include "mhost/core/trace.h"

namespace mhost {

Session::Session(HostOptions options)
    : options_(std::move(options)),
      allocator_([](const std::string& fault) { RecordFault(fault); }),
      core_(*this) {
  if (options_.trace != nullptr) {
    Trace::SetActive(options_.trace);
    options_.trace->SetDescriber(
        [this](const void* pointer) { return app_ != nullptr ? app_->Describe(pointer) : std::string(); });
  }
  app_ = std::make_unique<HostApplication>(*this, options_);
  // Counting starts with the plug-in: the host's own start-up objects are not part of a fault sweep.
  allocator_.SetFault(options_.allocationFault);
}

Session::~Session() {
  Unload();
  app_.reset();
  for (Trace* trace : {options_.trace, stoppedTrace_}) {
    if (trace == nullptr) continue;
    trace->SetDescriber({});
    if (Trace::Active() == trace) Trace::SetActive(nullptr);
  }
}

void Session::StopTracing() {
  if (options_.trace == nullptr) return;
  app_->Untrace();
  core_.Binding().Untrace();
  options_.trace->SetRecording(false);
  stoppedTrace_ = options_.trace;
  options_.trace = nullptr;
}

void Session::AddFault(const std::string& fault) {
  std::string told = fault;
  if (options_.trace != nullptr) {
    options_.trace->Fault();
    // While it traces, the host knows which of its entries the plug-in was calling.
    if (const std::string inside = options_.trace->Inside(); !inside.empty() && options_.trace->Recording())
      told += " (in " + inside + ")";
  }
  std::lock_guard lock(faultMutex_);
  faults_.push_back(told);
}

std::string Session::LibraryName(int32_t table) const {
  return app_ != nullptr ? app_->LibraryTrapName(table) : "?";
}

std::vector<std::string> Session::Faults() const {
  std::lock_guard lock(faultMutex_);
  return faults_;
}

void Session::ClearFaults() {
  std::lock_guard lock(faultMutex_);
  faults_.clear();
}

bool Session::Load(const std::string& path) {
  notAPlugin_ = !CheckModuleFile(path, &error_);
  if (notAPlugin_) return false;
  // Unless told otherwise the host names the module it loaded, so that its resources are found beside
  // it. The name is the host's own block, not part of a fault sweep.
  if (options_.pluginFileName.empty()) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    allocator_.SetFault({});
    app_->SetPluginFile(error ? path : absolute.lexically_normal().generic_string());
    allocator_.SetFault(options_.allocationFault);
  }
  std::string reason;
  if (!module_.Open(path, &reason)) {
    error_ = "cannot load " + Printable(path) + ": " + reason;
    return false;
  }
  // The module's records lie in its own segments; one that points elsewhere is refused, not followed.
  core_.SetRecordBounds(RecordBounds(module_.Segments()));
  void* zarnu = module_.Symbol("g_zarnu");
  auto main = reinterpret_cast<MainFunction>(module_.Symbol("mrv_main"));
  if (zarnu == nullptr || main == nullptr) {
    error_ = Printable(path) + " is no plug-in: it does not export g_zarnu and mrv_main";
    notAPlugin_ = true;
    module_.Close();
    return false;
  }
  if (!Bind(zarnu)) {
    Close();
    return false;
  }
  main_ = main;
  return true;
}

bool Session::Attach(void* zarnu, MainFunction main) {
  core_.SetRecordBounds(RecordBounds());
  if (!Bind(zarnu)) {
    Close();
    return false;
  }
  main_ = main;
  return true;
}

bool Session::Bind(void* zarnu) {
  // What the host allocates for itself while binding is not part of a fault sweep.
  allocator_.SetFault({});
  const bool bound = core_.Read(zarnu, &error_) && core_.Bind(&error_) && core_.Registry().Bind(&error_);
  allocator_.SetFault(options_.allocationFault);
  // The library's initialisation steps run before its first entry call.
  return bound && core_.Registry().RunInitializations(&error_);
}

void Session::Close() {
  core_.Registry().RunFrees();
  if (module_.IsOpen()) {
    // The module's exit functions run inside Close and may still release through the hooks.
    module_.Close();
    core_.Discard();
  } else {
    // The image stays: drop what its exit functions would have released, then put its words back.
    core_.Registry().ReleaseForImage();
    core_.Unbind();
  }
  core_.Registry().Clear();
}

void Session::Unload() {
  if (main_ == nullptr) return;
  main_ = nullptr;
  // The host owns the registered data objects and destroys them while the module is still there.
  app_->Registered().DestroyDataObjects();
  Close();
  app_->ReleaseOwnObjects();
  leaks_ = allocator_.LeakReport();
}

int32_t Session::Main(int32_t action, intptr_t first, intptr_t second, void* third) {
  if (main_ == nullptr) {
    RecordFault("entry called with no plug-in loaded");
    return 0;
  }
  Trace* trace = options_.trace;
  if (trace == nullptr || !trace->Recording()) return main_(action, first, second, third);
  Trace::Call call(
      *trace, "action",
      action == ENTRY_MESSAGE ? "message " + std::to_string(first) : "action " + std::to_string(action),
      "main", "");
  call.Argument(static_cast<int64_t>(action));
  // System initialisation hands over the host's table: an address, which differs from run to run.
  if (action == ENTRY_SYSTEM_INIT)
    call.Argument(reinterpret_cast<const void*>(first));
  else
    call.Argument(static_cast<int64_t>(first));
  call.Argument(static_cast<int64_t>(second));
  call.Argument(static_cast<const void*>(third));
  const int32_t answer = main_(action, first, second, third);
  call.Answer(static_cast<int64_t>(answer));
  return answer;
}

int32_t Session::SystemInit() {
  return Main(ENTRY_SYSTEM_INIT, reinterpret_cast<intptr_t>(app_->Table()), 0, app_->PluginFile());
}

}  // namespace mhost
