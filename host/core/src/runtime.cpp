#include "mhost/core/runtime.h"

#include <atomic>
#include <set>

#include "mhost/core/allocator.h"
#include "mhost/core/context.h"
#include "mhost/core/machine_info.h"
#include "mhost/core/options.h"
#include "mhost/core/runtime.h"
#include "mhost/core/strings.h"
#include "mhost/core/trace.h"
#include "mhost/core/traps.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

constexpr int64_t ZARNU_VERSION = 21014;

}  // namespace

bool CoreRuntime::Read(void* zarnu, std::string* error) {
  zarnu_ = zarnu;
  modules_.clear();
  interfaces_.clear();
  if (std::string outside = bounds_.Walk(zarnu); !outside.empty()) {
    *error = std::move(outside);
    return false;
  }
  const auto version = wire::Read<int64_t>(zarnu, wire::root::VERSION);
  if (version != ZARNU_VERSION) {
    *error =
        "module record version " + std::to_string(version) + ", expected " + std::to_string(ZARNU_VERSION);
    return false;
  }
  std::set<void*> seen;
  for (void* module = wire::ReadPointer(zarnu, wire::root::MODULES); module != nullptr;
       module = wire::ReadPointer(module, wire::module::NEXT_MODULE)) {
    if (!seen.insert(module).second) {
      *error = "module list loops";
      return false;
    }
    if (wire::Read<int32_t>(module, wire::entity::KIND) != wire::kind::MODULE) {
      *error = "module list holds a record that is not a module";
      return false;
    }
    ModuleView view;
    view.record = module;
    view.id = wire::ReadText(module, wire::entity::ID_TEXT);
    view.flags = wire::Read<uint32_t>(module, wire::entity::FLAGS);
    for (void* unit = wire::ReadPointer(module, wire::module::UNITS); unit != nullptr;
         unit = wire::ReadPointer(unit, wire::entity::NEXT)) {
      view.units.push_back(wire::ReadText(unit, wire::entity::ID_TEXT));
      view.unitRecords.push_back(unit);
    }
    for (void* entity = wire::ReadPointer(module, wire::module::ENTITIES); entity != nullptr;
         entity = wire::ReadPointer(entity, wire::entity::NEXT)) {
      view.entities.push_back(entity);
      if (wire::Read<int32_t>(entity, wire::entity::KIND) != wire::kind::NONVIRTUAL_INTERFACE) continue;
      InterfaceView nv;
      nv.record = entity;
      nv.id = wire::ReadText(entity, wire::entity::ID_TEXT);
      nv.methods = static_cast<void**>(wire::ReadPointer(entity, wire::nvinterface::METHODS));
      nv.methodCount = wire::Read<int64_t>(entity, wire::nvinterface::METHOD_COUNT);
      interfaces_.push_back(nv);
    }
    modules_.push_back(std::move(view));
  }
  return true;
}

const InterfaceView* CoreRuntime::FindNonVirtualInterface(const std::string& id) const {
  for (const auto& nv : interfaces_) {
    if (nv.id == id) return &nv;
  }
  return nullptr;
}

void CoreRuntime::WriteSlot(void** table, int64_t slot, void* function) {
  saved_.push_back({table, slot, table[slot]});
  // The plug-in may be reading the slot on another thread while a first resolution binds it.
  std::atomic_ref<void*>(table[slot]).store(function, std::memory_order_release);
}

// The logger belongs to the string core; the cell holds one more reference, dropped at unload.
static void* RetainedLogger() {
  void* logger = DefaultLogger();
  if (logger != nullptr) wire::CountWordOf(logger).fetch_add(wire::ONE_REFERENCE);
  return logger;
}

static void DropLogger(void* logger) {
  if (logger != nullptr) wire::CountWordOf(logger).fetch_sub(wire::ONE_REFERENCE);
}

bool CoreRuntime::Bind(std::string* error) {
  errors_.Bind(binding_, registry_);
  binding_.Implement(SYSTEM_INTERFACE,
                     {{"ConfigurationRegister@0c43770b3722cf85",
                       MHOST_TRACED_AS("ConfigurationRegister", ".-", ConfigurationRegister)}});
  binding_.Implement("net.zarnu.interface.string", StringInterfaceMethods());
  binding_.Implement("net.zarnu.interface.cstring", CStringInterfaceMethods());
  binding_.Implement("net.zarnu.interface.stringconversion", StringConversionMethods());
  binding_.Implement("net.zarnu.interface.logger", LoggerInterfaceMethods());
  binding_.Implement("net.zarnu.interface.application", ApplicationMethods());
  binding_.Implement("net.zarnu.interface.datadictionary", DataDictionaryMethods());
  streams_.Bind(registry_);
  dataTypes_.Bind(binding_, registry_);
  registry_.Publish("net.zarnu.core.logger.default", {&RetainedLogger, &DropLogger});
  if (!binding_.Bind(error)) return false;
  binding_.FillNvMTables();
  // The default instances of the two string interfaces go into their records' host words.
  const std::pair<const char*, void* (*)()> defaults[] = {
      {"net.zarnu.interface.string", &DefaultStringInstance},
      {"net.zarnu.interface.cstring", &DefaultCStringInstance}};
  for (const auto& [id, instance] : defaults) {
    const InterfaceView* nv = FindNonVirtualInterface(id);
    if (nv == nullptr) continue;
    auto* hostWord = static_cast<void**>(wire::ReadPointer(nv->record, wire::nvinterface::HOST_WORD));
    if (hostWord != nullptr) WriteSlot(hostWord, 0, instance());
  }
  return true;
}

int32_t CoreRuntime::AddTrapTable(const std::string& name) {
  trapTables_.push_back(name);
  return static_cast<int32_t>(trapTables_.size() - 1);
}

void CoreRuntime::Unbind() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) it->table[it->slot] = it->previous;
  configuration_.Restore();
  Discard();
}

void CoreRuntime::Discard() {
  saved_.clear();
  trapTables_.clear();
  configuration_.Forget();
  // Current errors are objects of the binding's classes.
  errors_.Clear();
  streams_.Clear();
  // After the library's exit functions (or the image's release) have given back their types.
  dataTypes_.Clear();
  binding_.Clear();
}

std::string CoreRuntime::TrapName(int32_t table) const {
  if (table < 0 || static_cast<size_t>(table) >= trapTables_.size()) return "?";
  return trapTables_[static_cast<size_t>(table)];
}

}  // namespace mhost
