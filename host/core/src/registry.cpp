#include "mhost/core/registry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>

#include "mhost/core/allocator.h"
#include "mhost/core/context.h"
#include "mhost/core/options.h"
#include "mhost/core/runtime.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

constexpr int64_t SLOT_GET_INTERNED_ID = 25, SLOT_FREE_INTERNED_ID = 26;
constexpr uint32_t FLAG_HIDDEN = 0x80, FLAG_PROXY = 0x4000;
constexpr char UNRESOLVED_ERROR[] = "net.zarnu.error.unresolved";
constexpr char OUT_OF_MEMORY_ERROR[] = "net.zarnu.error.outofmemory";

constexpr const char* KIND_NAMES[] = {"INVALID_0",
                                      "INTERFACE",
                                      "INTERFACE_NVMTABLE",
                                      "NONVIRTUAL_INTERFACE",
                                      "DECLARATION",
                                      "COMPONENT",
                                      "CLASS",
                                      "TRANSLATION_UNIT",
                                      "MODULE",
                                      "INITIALIZATION",
                                      "DEPENDENCY",
                                      "REGISTRY",
                                      "REGISTRY_MODULE",
                                      "GLOBAL"};

std::string KindName(int32_t kind) {
  if (kind < 0 || static_cast<size_t>(kind) >= std::size(KIND_NAMES)) return "kind " + std::to_string(kind);
  return KIND_NAMES[kind];
}

bool IsPublishedKind(int32_t kind) {
  return kind == wire::kind::DECLARATION || kind == wire::kind::COMPONENT || kind == wire::kind::CLASS ||
         kind == wire::kind::REGISTRY;
}

// Answers of the library's initialisation steps: one word, the error object or null.
struct StepResult {
  void* error;
};
using InitFunction = StepResult (*)();
using FreeFunction = void (*)();

// Answered as the error when no context is left to ask: any non-null word says nothing was initialised.
char g_noHost;

void* HostInitializer(void* result, void* handle, const void* id) {
  CoreContext* context = CoreContext::Current();
  if (context == nullptr) {
    wire::Write<void*>(result, 0, &g_noHost);
    return result;
  }
  return context->Core().Registry().Initialize(result, handle, id);
}

CoreRegistry::Interned HostGetInternedId(const void* id) {
  CoreContext* context = CoreContext::Current();
  return context != nullptr ? context->Core().Registry().Intern(id)
                            : CoreRegistry::Interned{nullptr, nullptr};
}

void HostFreeInternedId(void* block) {
  if (CoreContext* context = CoreContext::Current()) context->Core().Registry().FreeInterned(block);
}

std::vector<void*> Children(void* unit) {
  std::vector<void*> children;
  for (void* child = wire::ReadPointer(unit, wire::unit::FIRST_CHILD); child != nullptr;
       child = wire::ReadPointer(child, wire::entity::NEXT)) {
    children.push_back(child);
  }
  return children;
}

std::vector<std::string> Dependencies(void* module) {
  std::vector<std::string> ids;
  const auto* array = static_cast<const char*>(wire::ReadPointer(module, wire::module::DEPENDENCIES));
  const auto count = wire::Read<int64_t>(module, wire::module::DEPENDENCY_COUNT);
  for (int64_t i = 0; array != nullptr && i < count; ++i) {
    ids.push_back(wire::ReadText(array + i * wire::id::SIZE, wire::id::TEXT));
  }
  return ids;
}

// Where an identifier sits in a record.
struct IdSite {
  const void* base;
  size_t offset;
};

std::string CheckId(IdSite site, const std::string& what) {
  const auto* text = wire::Read<const char*>(site.base, site.offset + wire::id::TEXT);
  const auto value = wire::Read<uint64_t>(site.base, site.offset + wire::id::VALUE);
  const uint64_t expected = text != nullptr ? wire::IdValue(text) : 0;
  if (value == expected) return {};
  char line[160];
  std::snprintf(line, sizeof(line), "id word of %s \"%s\" is 0x%llx, expected 0x%llx", what.c_str(),
                text != nullptr ? text : "", static_cast<unsigned long long>(value),
                static_cast<unsigned long long>(expected));
  return line;
}

}  // namespace

CoreRegistry::~CoreRegistry() {
  Clear();
}

void CoreRegistry::Publish(const std::string& id, Publisher publisher) {
  std::lock_guard lock(mutex_);
  publishers_[id] = std::move(publisher);
}

void CoreRegistry::PublishBlock(const std::string& id, bool eager) {
  Publish(id,
          {[this] { return NewBlock(16, __LINE__); }, [this](void* block) { ReleaseBlock(block); }, eager});
}

void CoreRegistry::Unpublish(const std::string& id) {
  std::lock_guard lock(mutex_);
  publishers_.erase(id);
}

void CoreRegistry::AddInitializerHandler(InitializerHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_.push_back(std::move(handler));
}

void* CoreRegistry::NewBlock(int64_t size, int64_t line) {
  void* block = context_.Memory().Alloc(size, true, "core_registry", line);
  if (block != nullptr) wire::CountWordOf(block).store(wire::ONE_REFERENCE);
  return block;
}

void CoreRegistry::ReleaseBlock(void* block) {
  if (block != nullptr && wire::DropReference(block)) context_.Memory().Free(block);
}

void CoreRegistry::WriteWord(void* base, size_t offset, void* value) {
  core_.WriteSlot(static_cast<void**>(base), static_cast<int64_t>(offset / sizeof(void*)), value);
}

bool CoreRegistry::CheckRecords(std::string* error) {
  std::vector<std::string> faults;
  auto check = [&faults](IdSite site, const std::string& what) {
    if (std::string fault = CheckId(site, what); !fault.empty()) faults.push_back(std::move(fault));
  };
  for (const ModuleView& module : core_.Modules()) {
    check({module.record, wire::entity::ID_TEXT}, "module");
    if (wire::ReadPointer(module.record, wire::module::ROOT) != core_.Root()) {
      *error = "module " + module.id + " does not point back to the root record";
      return false;
    }
    const auto* dependencies =
        static_cast<const char*>(wire::ReadPointer(module.record, wire::module::DEPENDENCIES));
    const auto count = wire::Read<int64_t>(module.record, wire::module::DEPENDENCY_COUNT);
    for (int64_t i = 0; dependencies != nullptr && i < count; ++i) {
      check({dependencies, static_cast<size_t>(i) * wire::id::SIZE}, "dependency of " + module.id);
    }
    for (void* unit : module.unitRecords) {
      check({unit, wire::entity::ID_TEXT}, "unit");
      if (wire::ReadPointer(unit, wire::entity::OWNER) != unit ||
          wire::ReadPointer(unit, wire::unit::MODULE) != module.record) {
        *error = "unit " + wire::ReadText(unit, wire::entity::ID_TEXT) + " of " + module.id +
                 " is not its own owner";
        return false;
      }
      for (void* child : Children(unit)) {
        check({child, wire::entity::ID_TEXT}, KindName(wire::Read<int32_t>(child, wire::entity::KIND)));
      }
    }
    for (void* entity : module.entities) {
      const auto kind = wire::Read<int32_t>(entity, wire::entity::KIND);
      check({entity, wire::entity::ID_TEXT}, KindName(kind));
      const auto flags = wire::Read<uint32_t>(entity, wire::entity::FLAGS);
      if (wire::ReadText(entity, wire::entity::ID_TEXT).empty() &&
          (flags & (FLAG_HIDDEN | FLAG_PROXY)) == 0) {
        faults.push_back(KindName(kind) + " record of " + module.id + " has no id");
      }
    }
  }
  for (auto& fault : faults) CoreContext::RecordFault(fault);
  return true;
}

bool CoreRegistry::Bind(std::string* error) {
  std::lock_guard lock(mutex_);
  stepsRun_.clear();
  if (!CheckRecords(error)) return false;
  const InterfaceView* system = core_.FindNonVirtualInterface(SYSTEM_INTERFACE);
  if (system == nullptr || system->methods == nullptr || system->methodCount <= SLOT_FREE_INTERNED_ID) {
    *error = "the library declares no usable system interface";
    return false;
  }
  void* root = core_.Root();
  WriteWord(root, wire::root::INITIALIZER, reinterpret_cast<void*>(&HostInitializer));
  // An owned text: the library resets it at exit, and the release must reach this allocator.
  const size_t length = std::strlen(HOST_ID);
  auto* text = static_cast<char*>(NewBlock(static_cast<int64_t>(length) + 1, __LINE__));
  if (text == nullptr) {
    *error = "out of memory for the host id";
    return false;
  }
  std::memcpy(text, HOST_ID, length + 1);
  WriteWord(root, wire::root::HOST_ID + wire::id::TEXT, text);
  WriteWord(root, wire::root::HOST_ID + wire::id::VALUE,
            reinterpret_cast<void*>(static_cast<uintptr_t>(wire::IdValue(HOST_ID) | wire::id::OWNED)));

  for (const ModuleView& module : core_.Modules()) {
    for (void* record : module.entities) {
      if (!IsPublishedKind(wire::Read<int32_t>(record, wire::entity::KIND))) continue;
      Entity& entity = entities_.emplace_back();
      entity.record = record;
      entity.id = wire::ReadText(record, wire::entity::ID_TEXT);
      byHandle_[&entity] = &entity;
      byId_[entity.id] = &entity;
      WriteWord(record, wire::declaration::HANDLE, &entity);
      auto publisher = publishers_.find(entity.id);
      if (publisher != publishers_.end() && publisher->second.eager) Fill(entity);
    }
  }
  core_.WriteSlot(system->methods, SLOT_GET_INTERNED_ID, reinterpret_cast<void*>(&HostGetInternedId));
  core_.WriteSlot(system->methods, SLOT_FREE_INTERNED_ID, reinterpret_cast<void*>(&HostFreeInternedId));

  for (const ModuleView& module : core_.Modules()) {
    for (void* request = wire::ReadPointer(module.record, wire::module::INTERNED_IDS); request != nullptr;
         request = wire::ReadPointer(request, wire::internedrequest::NEXT)) {
      void* variable = wire::ReadPointer(request, wire::internedrequest::VARIABLE);
      const auto* requested = wire::Read<const char*>(request, wire::internedrequest::TEXT);
      if (variable == nullptr || requested == nullptr) {
        *error = "an interned identifier request of " + module.id + " names no variable or text";
        return false;
      }
      char id[wire::id::SIZE];
      wire::Write(id, wire::id::TEXT, requested);
      wire::Write(id, wire::id::VALUE, wire::IdValue(requested));
      const Interned interned = Intern(id);
      if (interned.error != nullptr) {
        *error = std::string("cannot intern \"") + requested + "\"";
        return false;
      }
      WriteWord(variable, 0, interned.block);
    }
  }
  return true;
}

bool CoreRegistry::RunInitializations(std::string* error) {
  // Modules after the modules of this library they depend on; others keep their list order.
  std::vector<const ModuleView*> pending;
  for (const ModuleView& module : core_.Modules()) pending.push_back(&module);
  std::reverse(pending.begin(), pending.end());
  std::set<std::string> present, done;
  for (const ModuleView* module : pending) present.insert(module->id);
  std::vector<const ModuleView*> order;
  while (!pending.empty()) {
    auto ready = std::find_if(pending.begin(), pending.end(), [&](const ModuleView* module) {
      for (const auto& dependency : Dependencies(module->record)) {
        if (present.count(dependency) != 0 && done.count(dependency) == 0) return false;
      }
      return true;
    });
    if (ready == pending.end()) ready = pending.begin();  // a cycle: take the oldest
    done.insert((*ready)->id);
    order.push_back(*ready);
    pending.erase(ready);
  }
  for (const ModuleView* module : order) {
    // Units oldest first: the list is newest first.
    for (auto unit = module->unitRecords.rbegin(); unit != module->unitRecords.rend(); ++unit) {
      for (void* child : Children(*unit)) {
        if (wire::Read<int32_t>(child, wire::entity::KIND) != wire::kind::INITIALIZATION) continue;
        const auto init = wire::Read<InitFunction>(child, wire::initialization::INIT);
        const std::string id = wire::ReadText(child, wire::entity::ID_TEXT);
        if (init != nullptr && init().error != nullptr) {
          *error = "initialisation step " + id + " of " + module->id + " failed";
          return false;
        }
        std::lock_guard lock(mutex_);
        stepsRun_.push_back({child, id});
      }
    }
  }
  return true;
}

void CoreRegistry::RunFrees() {
  std::vector<Step> steps;
  {
    std::lock_guard lock(mutex_);
    steps = stepsRun_;
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    const auto free = wire::Read<FreeFunction>(step->record, wire::initialization::FREE);
    if (free != nullptr) free();
  }
}

void CoreRegistry::ReleaseForImage() {
  std::lock_guard lock(mutex_);
  void* root = core_.Root();
  if (root == nullptr) return;
  void* hostText = wire::ReadPointer(root, wire::root::HOST_ID + wire::id::TEXT);
  const auto hostValue = wire::Read<uint64_t>(root, wire::root::HOST_ID + wire::id::VALUE);
  if (hostText != nullptr && (hostValue & wire::id::OWNED) != 0 && context_.Memory().Owns(hostText)) {
    ReleaseBlock(hostText);
  }
  wire::Write<void*>(root, wire::root::HOST_ID + wire::id::TEXT, nullptr);
  wire::Write<uint64_t>(root, wire::root::HOST_ID + wire::id::VALUE, 0);
  for (const ModuleView& module : core_.Modules()) {
    for (void* request = wire::ReadPointer(module.record, wire::module::INTERNED_IDS); request != nullptr;
         request = wire::ReadPointer(request, wire::internedrequest::NEXT)) {
      void* variable = wire::ReadPointer(request, wire::internedrequest::VARIABLE);
      void* block = variable != nullptr ? wire::ReadPointer(variable, 0) : nullptr;
      if (block == nullptr) continue;
      wire::Write<void*>(variable, 0, nullptr);
      if (wire::DropReference(block)) FreeInterned(block);
    }
    // Types the library's registrations cached: the exit functions would release them.
    for (void* node = wire::ReadPointer(module.record, wire::module::DATA_TYPES); node != nullptr;
         node = wire::ReadPointer(node, wire::datatypenode::NEXT)) {
      void* type = wire::ReadPointer(node, wire::datatypenode::TYPE);
      if (type == nullptr) continue;
      wire::Write<void*>(node, wire::datatypenode::TYPE, nullptr);
      wire::CountWordOf(type).fetch_sub(wire::ONE_REFERENCE);
    }
  }
}

void CoreRegistry::Clear() {
  std::lock_guard lock(mutex_);
  for (Entity& entity : entities_) {
    if (!entity.filled) continue;
    auto publisher = publishers_.find(entity.id);
    if (publisher != publishers_.end() && publisher->second.release) publisher->second.release(entity.cell);
  }
  entities_.clear();
  byHandle_.clear();
  byId_.clear();
  // Blocks still here were never released by the library: the leak report names them.
  interned_.clear();
}

bool CoreRegistry::Fill(Entity& entity) {
  if (entity.filled) return true;
  auto publisher = publishers_.find(entity.id);
  if (publisher == publishers_.end() || !publisher->second.make) return false;
  void* object = publisher->second.make();
  if (object == nullptr) return false;
  entity.cell = object;
  entity.filled = true;
  WriteWord(entity.record, wire::declaration::CELL, &entity.cell);
  return true;
}

void* CoreRegistry::ErrorObject(const std::string& id) {
  auto entity = byId_.find(id);
  if (entity != byId_.end() && Fill(*entity->second)) return entity->second->cell;
  // Without a published error the answer still has to say "failed"; callers only test it for null.
  return &unavailable_;
}

void* CoreRegistry::Published(const std::string& id) {
  std::lock_guard lock(mutex_);
  return ErrorObject(id);
}

void* CoreRegistry::Initialize(void* result, void* handle, const void* id) {
  std::lock_guard lock(mutex_);
  ++initializerCalls_;
  void* error = nullptr;
  auto entity = byHandle_.find(handle);
  if (entity != byHandle_.end()) {
    if (!Fill(*entity->second)) error = ErrorObject(UNRESOLVED_ERROR);
  } else {
    bool handled = false;
    for (auto& handler : handlers_) {
      if ((handled = handler(handle, id, &error))) break;
    }
    if (!handled) error = ErrorObject(UNRESOLVED_ERROR);
  }
  wire::Write(result, 0, error);
  wire::Write<void*>(result, sizeof(void*), nullptr);
  return result;
}

CoreRegistry::Interned CoreRegistry::Intern(const void* id) {
  const auto* text = wire::Read<const char*>(id, wire::id::TEXT);
  if (text == nullptr || wire::Read<uint64_t>(id, wire::id::VALUE) == 0) return {nullptr, nullptr};
  std::lock_guard lock(mutex_);
  const std::string key(text);
  auto found = interned_.find(key);
  // A block whose last reference is going (count below one reference) is not handed out again.
  if (found != interned_.end() && wire::CountWordOf(found->second).load() >= wire::ONE_REFERENCE) {
    wire::CountWordOf(found->second).fetch_add(wire::ONE_REFERENCE);
    return {nullptr, found->second};
  }
  auto* copy = static_cast<char*>(NewBlock(static_cast<int64_t>(key.size()) + 1, __LINE__));
  void* block = copy != nullptr ? NewBlock(static_cast<int64_t>(wire::id::SIZE), __LINE__) : nullptr;
  if (block == nullptr) {
    ReleaseBlock(copy);
    return {ErrorObject(OUT_OF_MEMORY_ERROR), nullptr};
  }
  std::memcpy(copy, key.c_str(), key.size() + 1);
  // The text is owned and shared: an Id assigned from this block holds a reference of its own.
  wire::Write<const char*>(block, wire::id::TEXT, copy);
  wire::Write<uint64_t>(block, wire::id::VALUE, wire::IdValue(key) | wire::id::OWNED);
  interned_[key] = block;
  return {nullptr, block};
}

void CoreRegistry::FreeInterned(void* block) {
  std::lock_guard lock(mutex_);
  if (block == nullptr || !context_.Memory().Owns(block)) {
    CoreContext::RecordFault("PrivateFreeInternedId of a block the host never made");
    return;
  }
  auto* text = wire::Read<char*>(block, wire::id::TEXT);
  auto found = interned_.find(text != nullptr ? text : "");
  if (found != interned_.end() && found->second == block) interned_.erase(found);
  ReleaseBlock(text);
  context_.Memory().Free(block);
}

int64_t CoreRegistry::InitializerCalls() const {
  std::lock_guard lock(mutex_);
  return initializerCalls_;
}

int64_t CoreRegistry::InternedBlocks() const {
  std::lock_guard lock(mutex_);
  return static_cast<int64_t>(interned_.size());
}

std::vector<std::string> CoreRegistry::InitializationsRun() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const Step& step : stepsRun_) ids.push_back(step.id);
  return ids;
}

namespace {

std::string Counts(const std::map<int32_t, int>& byKind) {
  std::string text;
  for (const auto& [kind, count] : byKind)
    text += (text.empty() ? "" : ", ") + KindName(kind) + " " + std::to_string(count);
  return text.empty() ? std::string("none") : text;
}

// The module, what it depends on, its units and the kinds of their children and of its entities.
void ListModule(const ModuleView& module, std::vector<std::string>* lines) {
  char flags[16];
  std::snprintf(flags, sizeof(flags), "0x%x", module.flags);
  std::string dependencies;
  for (const auto& dependency : Dependencies(module.record))
    dependencies += (dependencies.empty() ? "" : ", ") + dependency;
  lines->push_back("module " + module.id + " (flags " + flags + "), depends on " +
                   (dependencies.empty() ? std::string("nothing") : dependencies));
  std::string units;
  std::map<int32_t, int> children;
  for (auto unit = module.unitRecords.rbegin(); unit != module.unitRecords.rend(); ++unit) {
    units += (units.empty() ? "" : ", ") + wire::ReadText(*unit, wire::entity::ID_TEXT);
    for (void* child : Children(*unit)) ++children[wire::Read<int32_t>(child, wire::entity::KIND)];
  }
  lines->push_back("  units (" + std::to_string(module.unitRecords.size()) + "): " + units);
  lines->push_back("  unit children: " + Counts(children));
  std::map<int32_t, int> entities;
  for (void* entity : module.entities) ++entities[wire::Read<int32_t>(entity, wire::entity::KIND)];
  lines->push_back("  entities: " + Counts(entities));
}

// The uses of the module's units: how many reach their entity directly, and the dependencies named.
void ListUses(const ModuleView& module, std::vector<std::string>* lines) {
  int direct = 0;
  std::string named;
  for (void* unit : module.unitRecords) {
    for (void* use = wire::ReadPointer(unit, wire::unit::USES); use != nullptr;
         use = wire::ReadPointer(use, wire::usenode::NEXT)) {
      if (wire::ReadPointer(use, wire::usenode::DIRECT_TARGET) != nullptr) ++direct;
      if (const std::string name = wire::ReadText(use, wire::usenode::DEPENDENCY_NAME); !name.empty())
        named += (named.empty() ? "" : ", ") + name;
    }
  }
  if (direct > 0 || !named.empty())
    lines->push_back("  uses: " + std::to_string(direct) + " entities" +
                     (named.empty() ? "" : ", named " + named));
}

// The data types the module declares, how many are computed, and its enumeration types.
void ListDataTypes(const ModuleView& module, std::vector<std::string>* lines) {
  int registered = 0, computed = 0;
  for (void* node = wire::ReadPointer(module.record, wire::module::DATA_TYPES); node != nullptr;
       node = wire::ReadPointer(node, wire::datatypenode::NEXT)) {
    ++registered;
    computed += wire::ReadPointer(node, wire::datatypenode::TYPE) != nullptr ? 1 : 0;
  }
  if (registered > 0)
    lines->push_back("  data types: " + std::to_string(registered) + " declared, " +
                     std::to_string(computed) + " computed so far");
  std::string enumerations;
  for (void* entity : module.entities) {
    const std::string id = wire::ReadText(entity, wire::entity::ID_TEXT);
    if (id.rfind(ENUM_DATATYPE_PREFIX, 0) == 0)
      enumerations += (enumerations.empty() ? "" : ", ") + id.substr(sizeof(ENUM_DATATYPE_PREFIX) - 1);
  }
  if (!enumerations.empty()) lines->push_back("  enumeration data types: " + enumerations);
}

}  // namespace

std::vector<std::string> CoreRegistry::Listing() const {
  std::vector<std::string> lines;
  for (const ModuleView& module : core_.Modules()) {
    ListModule(module, &lines);
    ListUses(module, &lines);
    ListDataTypes(module, &lines);
    for (const auto& table : core_.Binding().NvMTables()) {
      bool own = false;
      for (void* entity : module.entities)
        own = own || wire::ReadText(entity, wire::entity::ID_TEXT) == table.id;
      if (own)
        lines.push_back("  NvMTable " + table.id + ": " +
                        (table.filled ? "filled, " + std::to_string(table.methods) + " methods"
                                      : std::string("not filled")));
    }
  }
  return lines;
}

}  // namespace mhost
