/*
 * Connects the plug-in's interface records to the host's own functions and lays out the method
 * tables of host classes. Bind goes through the loaded modules: it fills each non-virtual
 * interface's table with traps, lets the plug-in's installer put its stubs over them, writes the
 * functions registered through Implement, and then gives the virtual interfaces offsets shared by
 * all class tables. DefineClass, NewObject and FillNvMTables build on those offsets, so they
 * belong after Bind. A new Bind clears the earlier layout, including the classes defined on it.
 */
#include "mhost/core/binding.h"

#include <algorithm>
#include <cstring>

#include "mhost/core/allocator.h"
#include "mhost/core/context.h"
#include "mhost/core/options.h"
#include "mhost/core/runtime.h"
#include "mhost/core/trace.h"
#include "mhost/core/traps.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

// Without an '@', find gives npos and the whole name is kept; "Alloc@ea0e9c2880c712f4" becomes
// "Alloc".
std::string MethodName(const std::string& name) {
  return name.substr(0, name.find('@'));
}

}  // namespace

namespace {

// One entry holds a function pointer at byte 0 and the method's adjustment at byte 8.
constexpr int64_t ENTRY_SIZE = 16;
// Class tables start with entries nobody owns, so that a read that forgot the offset finds zeros.
constexpr int64_t FIRST_OFFSET = 4 * ENTRY_SIZE;
// Room for the methods of an interface whose added methods the library does not name.
constexpr int64_t MIN_VIRTUAL_METHODS = 16;
constexpr uint32_t FLAG_INITIALIZED = 0x4;
constexpr uint32_t OUTPUT_ALL_TYPES = 7;
// The kind an installer has to report for a slot it writes itself; BindInterface records a fault
// for another kind.
constexpr int32_t KIND_OTHER = 6;

// Offsets of an INTERFACE record.
constexpr size_t VIRTUAL_OFFSET = 72, VIRTUAL_METHOD_NAMES = 96;

// The error the initialiser answers for an interface it cannot resolve: the library only tests it
// against null.
void* g_unresolvedPlaceholder = nullptr;

struct SourceSite {
  const char* file = nullptr;
  int64_t line = 0;
};

// Reads a location laid out as a file text pointer at byte 0 and a line at byte 8. A missing file
// becomes "?" and not null, because the allocator takes a null file to mean the host itself.
SourceSite SiteOf(const void* location) {
  if (location == nullptr) return {"?", 0};
  const char* file = wire::Read<const char*>(location, 0);
  return {file != nullptr ? file : "?", wire::Read<int64_t>(location, 8)};
}

// The method table holds plain functions without an object argument, so the hooks find their
// allocator through the current context.
void* HookAlloc(int64_t size, const void* location) {
  const SourceSite site = SiteOf(location);
  return CoreContext::Current()->Memory().Alloc(size, false, site.file, site.line);
}

void* HookAllocClear(int64_t size, const void* location) {
  const SourceSite site = SiteOf(location);
  return CoreContext::Current()->Memory().Alloc(size, true, site.file, site.line);
}

void* HookRealloc(void* block, int64_t size, const void* location) {
  const SourceSite site = SiteOf(location);
  return CoreContext::Current()->Memory().Realloc(block, size, site.file, site.line);
}

void HookFree(void* block) {
  CoreContext::Current()->Memory().Free(block);
}

// The destructor runs while the memory is still live, and the block is freed after it. A null
// object is a recorded fault here, whereas HookFree passes null on to the allocator, which ignores
// it.
void HookFreeWithDestructor(void* object, void (*destructor)(void*)) {
  if (object == nullptr) {
    CoreContext::RecordFault("FreeWithDestructorI called with a null object");
    return;
  }
  if (destructor != nullptr) destructor(object);
  CoreContext::Current()->Memory().Free(object);
}

uint32_t HookGetConsoleOutputType() {
  return OUTPUT_ALL_TYPES;
}

void HookConsoleOutput(const char* text, const void* /*location*/) {
  CoreContext::Current()->Core().Binding().WriteConsole(text);
}

// The installation the install function is filling; installers run one at a time, while binding.
CoreBinding::Installation* g_installing = nullptr;

// The installer calls this back with its record, table and slot kinds, and BindInterface then
// checks that the installer passed the answer on. A mismatch is recorded but does not stop the
// installation. The kinds are copied, so the installer's array need not outlive the call.
void* HostInstall(void* record, void** table, const uint8_t* kinds, int64_t count) {
  if (g_installing == nullptr) {
    CoreContext::RecordFault("the host's install function was called outside binding");
    return nullptr;
  }
  if (record != g_installing->record || table != g_installing->table || count != g_installing->count) {
    CoreContext::RecordFault("installer of " + g_installing->id +
                             " handed over another record, table or count");
  }
  g_installing->record = record;
  g_installing->table = table;
  g_installing->count = count;
  if (kinds != nullptr && count > 0) g_installing->kinds.assign(kinds, kinds + count);
  return record;
}

// count texts laid one after another, each ended by a zero byte; count < 0: up to an empty text.
std::vector<std::string> PackedNames(const char* names, int64_t count) {
  // With count -1, the bytes "A", 0, "B", 0, 0 give two names. With a fixed count an empty text is
  // kept as a name, so that position i still belongs to slot i.
  std::vector<std::string> result;
  if (names == nullptr) return result;
  for (int64_t i = 0; count < 0 || i < count; ++i) {
    const size_t length = std::strlen(names);
    if (count < 0 && length == 0) break;
    result.emplace_back(names, length);
    names += length + 1;
  }
  return result;
}

}  // namespace

// The names must match the library's method names to the letter, hash included, since
// BindImplementations looks them up as whole strings.
std::vector<CoreMethod> SystemInterfaceMethods() {
  return {
      {"_ConsoleOutput@cf78c5c1924d0b0e", MHOST_TRACED(HookConsoleOutput)},
      {"GetConsoleOutputType@20c32d4d521", MHOST_TRACED(HookGetConsoleOutputType)},
      {"Alloc@ea0e9c2880c712f4", MHOST_TRACED(HookAlloc)},
      {"AllocClear@ea0e9c2880c712f4", MHOST_TRACED(HookAllocClear)},
      {"Realloc@2162956cfcc7778a", MHOST_TRACED(HookRealloc)},
      {"Free@9d3e826847b8afb9", MHOST_TRACED(HookFree)},
      {"FreeWithDestructorI@6b1a30c0b982b124", MHOST_TRACED(HookFreeWithDestructor)},
  };
}

namespace {

const void* HostGetOrCreateMTable(const void* classTable, const void* interfaceRecord) {
  return CoreContext::Current()->Core().Binding().MethodBlock(classTable, interfaceRecord);
}

}  // namespace

// Clear leaves these registrations alone, so they serve each later Bind as well.
CoreBinding::CoreBinding(CoreContext& context, CoreRuntime& core) : context_(context), core_(core) {
  Implement(SYSTEM_INTERFACE, SystemInterfaceMethods());
  Implement(CLASS_INTERFACE, {{"GetOrCreateMTable@0", MHOST_TRACED(HostGetOrCreateMTable)}});
}

// Adds the offset Place wrote into the interface record to the class table's address. An unknown
// class table or a null record is a fault; a known class that merely lacks the interface answers
// null without one.
const void* CoreBinding::MethodBlock(const void* classTable, const void* interfaceRecord) const {
  auto found = classByTable_.find(classTable);
  if (found == classByTable_.end() || interfaceRecord == nullptr) {
    CoreContext::RecordFault("GetOrCreateMTable was given no class of this core or no interface");
    return nullptr;
  }
  if (!found->second->Implements(wire::ReadText(interfaceRecord, wire::entity::ID_TEXT))) return nullptr;
  // DefineClass counts offsets from the table's first byte, so the 1 added here requires the table
  // word to lie one byte below it.
  return static_cast<const char*>(classTable) + 1 + wire::Read<int64_t>(interfaceRecord, VIRTUAL_OFFSET);
}

// Tests each filler with a throwaway class that implements the object interface and the table's
// own interface with no methods, so its entries are traps. The filler copies entries out of that
// class, and the result is compared with the class itself. It needs the virtual interfaces Bind
// collected.
void CoreBinding::FillNvMTables() {
  nvmtables_.clear();
  using Filler = bool (*)(void* buffer, const void* classTable);
  for (const auto& module : core_.Modules()) {
    for (void* entity : module.entities) {
      if (wire::Read<int32_t>(entity, wire::entity::KIND) != wire::kind::NVMTABLE) continue;
      NvMTable table;
      table.id = wire::ReadText(entity, wire::entity::ID_TEXT);
      auto* buffer = static_cast<unsigned char*>(wire::ReadPointer(entity, wire::nvmtable::BUFFER));
      const auto filler = wire::Read<Filler>(entity, wire::nvmtable::FILLER);
      ClassSpec definition;
      definition.name = table.id + ".implementation";
      definition.interfaces[OBJECT_INTERFACE] = {};
      definition.interfaces[table.id] = {};
      const HostClass* implementation = DefineClass(definition);
      if (buffer == nullptr || filler == nullptr) {
        CoreContext::RecordFault("NvMTable record " + table.id + " has no buffer or no filler");
      } else if (!filler(buffer, implementation->TableWord())) {
        CoreContext::RecordFault("the filler of NvMTable " + table.id + " answered false");
      } else {
        // The buffer holds the blocks one after another, in the order of the library's list.
        table.filled = true;
        // Blocks are packed by the number of declared methods, not by the room Place reserves.
        // With 3 and 5 declared methods the second block starts at byte 48 and the table counts 8
        // methods.
        int64_t at = 0;
        for (const char* id : {OBJECT_INTERFACE, table.id.c_str()}) {
          auto declared = declaredVirtuals_.find(id);
          const int64_t methods = declared != declaredVirtuals_.end() ? declared->second.methods : 0;
          const auto* block = static_cast<const unsigned char*>(
              MethodBlock(implementation->TableWord(),
                          declared != declaredVirtuals_.end() ? declared->second.record : nullptr));
          // An interface no module declares has a null record, so MethodBlock answers null and the
          // table counts as not filled.
          if (block == nullptr ||
              std::memcmp(buffer + at, block, static_cast<size_t>(methods * ENTRY_SIZE)) != 0)
            table.filled = false;
          at += methods * ENTRY_SIZE;
        }
        table.methods = at / ENTRY_SIZE;
        if (!table.filled)
          CoreContext::RecordFault("NvMTable " + table.id + " holds other entries than its class");
      }
      // The table is kept whatever the outcome.
      nvmtables_.push_back(table);
    }
  }
}

// Repeated calls for one interface add up, and a later function replaces an earlier one of the
// same name. Slots already written do not change: the new function is picked up at the next Bind,
// or when a lazy interface is first initialised.
void CoreBinding::Implement(const std::string& interfaceId, const std::vector<CoreMethod>& methods) {
  auto& table = implementations_[interfaceId];
  for (const auto& method : methods) table[method.name] = method.function;
}

// A name keeps one trap table until Clear, so BindInterface and DefineClass can ask repeatedly
// without using up another.
int32_t CoreBinding::TrapTable(const std::string& name) {
  auto found = trapTables_.find(name);
  if (found != trapTables_.end()) return found->second;
  const int32_t table = core_.AddTrapTable(name);
  trapTables_.emplace(name, table);
  return table;
}

// Stops at the first interface that cannot be bound and gives the reason in error; interfaces
// bound before it stay bound.
bool CoreBinding::Bind(std::string* error) {
  Clear();
  // The handler captures this and survives Clear, so a second Bind must not add it again.
  if (!handlerAdded_) {
    core_.Registry().AddInitializerHandler(
        [this](void* handle, const void* /*id*/, void** answer) { return Initialize(handle, answer); });
    handlerAdded_ = true;
  }
  for (const auto& module : core_.Modules()) {
    for (void* entity : module.entities) {
      if (wire::Read<int32_t>(entity, wire::entity::KIND) != wire::kind::NONVIRTUAL_INTERFACE) continue;
      Bound bound;
      bound.record = entity;
      bound.id = wire::ReadText(entity, wire::entity::ID_TEXT);
      bound.table = static_cast<void**>(wire::ReadPointer(entity, wire::nvinterface::METHODS));
      bound.count = wire::Read<int64_t>(entity, wire::nvinterface::METHOD_COUNT);
      bound_.push_back(std::move(bound));
    }
  }
  // The system interface first: its memory hooks serve every other installer and stub.
  std::stable_partition(bound_.begin(), bound_.end(),
                        [](const Bound& b) { return b.id == SYSTEM_INTERFACE; });
  if (bound_.empty() || bound_.front().id != SYSTEM_INTERFACE) {
    *error = "the library declares no usable system interface";
    return false;
  }
  // Collecting and reordering must be over before this loop: the address of each Bound becomes the
  // handle in its record, and moving the elements afterwards would make handles point at the wrong
  // interface.
  for (auto& bound : bound_) {
    if (!BindInterface(bound, error)) return false;
  }
  for (const auto& module : core_.Modules()) {
    for (void* entity : module.entities) {
      if (wire::Read<int32_t>(entity, wire::entity::KIND) != wire::kind::INTERFACE) continue;
      const std::string id = wire::ReadText(entity, wire::entity::ID_TEXT);
      const auto names =
          PackedNames(static_cast<const char*>(wire::ReadPointer(entity, VIRTUAL_METHOD_NAMES)), -1);
      declaredVirtuals_[id] = {entity, static_cast<int64_t>(names.size())};
    }
  }
  // Runs once every declaration is known, because Place fixes an interface's room at first sight
  // and takes the declared method count into account.
  for (const auto& [id, declared] : declaredVirtuals_) OffsetOf(id);
  return true;
}

bool CoreBinding::BindInterface(Bound& bound, std::string* error) {
  if (bound.table == nullptr || bound.count <= 0) {
    *error = "interface " + bound.id + " has no method table";
    return false;
  }
  // CoreTrap offers CORE_TRAP_SLOTS slots per table, and every slot needs a trap of its own.
  if (bound.count > CORE_TRAP_SLOTS) {
    *error = "interface " + bound.id + " has more methods than the host's traps cover";
    return false;
  }
  bound.names =
      PackedNames(static_cast<const char*>(wire::ReadPointer(bound.record, wire::nvinterface::METHOD_NAMES)),
                  bound.count);
  const auto& options = context_.Options().unresolvedInterfaces;
  bound.leftOut = std::find(options.begin(), options.end(), bound.id) != options.end();
  const auto& lazy = context_.Options().lazyInterfaces;
  bound.lazy = std::find(lazy.begin(), lazy.end(), bound.id) != lazy.end();

  const int32_t traps = TrapTable(bound.id);
  // Traps go in before the installer runs, so that a slot it leaves alone reports a call instead
  // of jumping through an old value.
  for (int64_t slot = 0; slot < bound.count; ++slot) {
    core_.WriteSlot(bound.table, slot, CoreTrap(traps, static_cast<int32_t>(slot)));
  }
  Installation installation;
  installation.id = bound.id;
  installation.record = bound.record;
  installation.table = bound.table;
  installation.count = bound.count;
  auto installer = reinterpret_cast<void* (*)(void*, void**)>(
      wire::ReadPointer(bound.record, wire::nvinterface::INSTALLER));
  if (installer != nullptr) {
    // The copy shows afterwards which slots the installer wrote itself: those that no longer hold
    // their trap are its stubs.
    const std::vector<void*> before(bound.table, bound.table + bound.count);
    g_installing = &installation;
    void* answer = installer(reinterpret_cast<void*>(&HostInstall), bound.table);
    g_installing = nullptr;
    if (answer != bound.record)
      CoreContext::RecordFault("installer of " + bound.id + " did not answer the host's answer");
    for (int64_t slot = 0; slot < bound.count; ++slot) {
      if (bound.table[slot] == before[static_cast<size_t>(slot)]) continue;
      installation.stubSlots.push_back(slot);
      const bool other = static_cast<size_t>(slot) < installation.kinds.size() &&
                         installation.kinds[static_cast<size_t>(slot)] == KIND_OTHER;
      if (!other)
        CoreContext::RecordFault("installer of " + bound.id + " wrote slot " + std::to_string(slot));
    }
  }
  installations_.push_back(std::move(installation));

  bound.resolved = false;
  // A left-out interface is still a success for Bind, but its record gets neither handle nor
  // initialised flag.
  if (bound.leftOut) return true;
  // A lazy interface keeps its stubs for now, yet gets its handle below, which Initialize needs to
  // recognise it.
  if (!bound.lazy) BindImplementations(bound);
  // WriteSlot counts in pointer-sized words, so with 8-byte pointers offset 64 is slot 8. The
  // handle is the Bound's own address.
  core_.WriteSlot(static_cast<void**>(bound.record), wire::nvinterface::HANDLE / sizeof(void*), &bound);
  // The whole flags word is read and written back so that the other flag bits survive.
  const auto flagsWord = wire::Read<uint64_t>(bound.record, wire::entity::FLAGS);
  core_.WriteSlot(static_cast<void**>(bound.record), wire::entity::FLAGS / sizeof(void*),
                  reinterpret_cast<void*>(static_cast<uintptr_t>(flagsWord | FLAG_INITIALIZED)));
  return true;
}

// Swaps traced twins back for their plain functions. TracePlain answers null for traps and stubs,
// which therefore stay. The null check covers a record without a table, which a failed Bind leaves
// in bound_.
void CoreBinding::Untrace() {
  for (Bound& bound : bound_) {
    for (int64_t slot = 0; bound.table != nullptr && slot < bound.count; ++slot) {
      if (void* plain = TracePlain(bound.table[slot])) core_.WriteSlot(bound.table, slot, plain);
    }
  }
}

// Writes the registered function into each slot whose library name matches. Slots without a match
// keep the trap or stub they hold.
void CoreBinding::BindImplementations(Bound& bound) {
  const auto implemented = implementations_.find(bound.id);
  int64_t boundSlots = 0;
  if (implemented != implementations_.end()) {
    for (int64_t slot = 0; slot < bound.count && static_cast<size_t>(slot) < bound.names.size(); ++slot) {
      auto function = implemented->second.find(bound.names[static_cast<size_t>(slot)]);
      if (function == implemented->second.end() || function->second == nullptr) continue;
      void* entry = function->second;
      // Only a session with a trace gets twins; a function without a registered twin goes in
      // plain.
      if (context_.Options().trace != nullptr) {
        const std::string& name = function->first;
        // The twin's name is the method's, without its signature hash.
        if (void* twin = TraceTwin(entry, "core", bound.id + " " + name, MethodName(name))) entry = twin;
      }
      core_.WriteSlot(bound.table, slot, entry);
      ++boundSlots;
    }
  }
  // Resolved when every method the library names is implemented; slots it declares without a name
  // ("Unnamed...") keep their traps.
  int64_t namedSlots = 0;
  for (int64_t slot = 0; slot < bound.count && static_cast<size_t>(slot) < bound.names.size(); ++slot) {
    namedSlots += bound.names[static_cast<size_t>(slot)].rfind("Unnamed", 0) == 0 ? 0 : 1;
  }
  // With 5 slots, 2 of them "Unnamed...", binding the other 3 is enough. The test for more than
  // zero keeps an interface with no named slots from passing as 0 == 0.
  bound.resolved = boundSlots == bound.count || (boundSlots > 0 && boundSlots == namedSlots);
}

// Answers false when the handle belongs to none of the bound interfaces. Otherwise error becomes
// null for a resolved interface and a placeholder address for an unresolved one.
bool CoreBinding::Initialize(void* handle, void** error) {
  for (auto& bound : bound_) {
    if (&bound != handle) continue;
    ++initializeCalls_;
    if (bound.lazy) {
      // Cleared first, so that later calls for the same handle do not bind again.
      bound.lazy = false;
      BindImplementations(bound);
    }
    *error = bound.resolved ? nullptr : &g_unresolvedPlaceholder;
    return true;
  }
  return false;
}

// A null text is kept as an empty line, and the listener hears each line after it has been stored.
void CoreBinding::WriteConsole(const char* text) {
  console_.emplace_back(text != nullptr ? text : "");
  if (listener_) listener_(console_.back());
}

// Drops all that depends on the loaded modules, so HostClass pointers and handles from before are
// invalid afterwards. Registered implementations, console lines and the listener stay.
void CoreBinding::Clear() {
  bound_.clear();
  installations_.clear();
  declaredVirtuals_.clear();
  virtuals_.clear();
  nextOffset_ = FIRST_OFFSET;
  trapTables_.clear();
  classes_.clear();
  classByTable_.clear();
}

const CoreBinding::Installation* CoreBinding::FindInstallation(const std::string& id) const {
  for (const auto& installation : installations_) {
    if (installation.id == id) return &installation;
  }
  return nullptr;
}

// False for an unknown interface too, and for a lazy one until its first initialiser call.
bool CoreBinding::Resolved(const std::string& id) const {
  for (const auto& bound : bound_) {
    if (bound.id == id) return bound.resolved;
  }
  return false;
}

std::vector<std::string> CoreBinding::MethodNames(const std::string& id) const {
  for (const auto& bound : bound_) {
    if (bound.id == id) return bound.names;
  }
  return {};
}

int64_t CoreBinding::OffsetOf(const std::string& interfaceId) {
  return Place(interfaceId, 0);
}

// The first call for an interface fixes its offset and room; later calls answer the same offset
// even when they ask for more methods. The first block starts at 64, and with room for 16 methods
// it takes 256 bytes, so the next starts at 320.
int64_t CoreBinding::Place(const std::string& interfaceId, int64_t methods) {
  auto found = virtuals_.find(interfaceId);
  if (found != virtuals_.end()) return found->second.offset;
  Virtual place;
  place.offset = nextOffset_;
  place.methods = std::max(methods, MIN_VIRTUAL_METHODS);
  auto declared = declaredVirtuals_.find(interfaceId);
  if (declared != declaredVirtuals_.end()) {
    place.methods = std::max(place.methods, declared->second.methods);
    // The plug-in's record gets the offset as well, and MethodBlock reads it back from there.
    core_.WriteSlot(static_cast<void**>(declared->second.record), VIRTUAL_OFFSET / sizeof(void*),
                    reinterpret_cast<void*>(static_cast<intptr_t>(place.offset)));
  }
  nextOffset_ += ENTRY_SIZE * place.methods;
  virtuals_.emplace(interfaceId, place);
  return place.offset;
}

const HostClass* CoreBinding::DefineClass(const ClassSpec& definition) {
  // Every interface is placed before the table is sized, because Place moves nextOffset_. Blocks
  // of interfaces the class does not implement stay zero.
  for (const auto& [id, methods] : definition.interfaces) Place(id, static_cast<int64_t>(methods.size()));
  HostClass& hostClass = classes_.emplace_back();
  hostClass.name_ = definition.name;
  hostClass.table_.assign(static_cast<size_t>(nextOffset_), 0);
  for (const auto& [id, methods] : definition.interfaces) {
    const Virtual& place = virtuals_.at(id);
    // Surplus methods are reported and dropped, since writing them would run into the next
    // interface's block.
    if (static_cast<int64_t>(methods.size()) > place.methods) {
      CoreContext::RecordFault("class " + definition.name + " has more methods of " + id +
                               " than its block holds");
    }
    hostClass.interfaces_.insert(id);
    const int32_t traps = TrapTable(id);
    for (int64_t i = 0; i < place.methods && i < CORE_TRAP_SLOTS; ++i) {
      VirtualMethod method;
      if (static_cast<size_t>(i) < methods.size()) method = methods[static_cast<size_t>(i)];
      // A method given without a function gets a trap, so calling it is recorded under the
      // interface's name and slot.
      void* function =
          method.function != nullptr ? method.function : CoreTrap(traps, static_cast<int32_t>(i));
      unsigned char* entry = hostClass.table_.data() + place.offset + ENTRY_SIZE * i;
      std::memcpy(entry, &function, sizeof(function));
      std::memcpy(entry + 8, &method.adjust, sizeof(method.adjust));
    }
  }
  // ClassOf and MethodBlock find the class by this word, so neither the table nor the class may
  // move from here on.
  classByTable_[hostClass.TableWord()] = &hostClass;
  return &hostClass;
}

// Answers a cleared object with one reference held by the caller, or null when the class is null
// or the allocation fails. Even an empty payload gets room for the class word.
void* CoreBinding::NewObject(const HostClass* hostClass, int64_t payloadSize, const char* file,
                             int64_t line) {
  if (hostClass == nullptr) return nullptr;
  const int64_t size = std::max<int64_t>(payloadSize, sizeof(void*));
  void* object = context_.Memory().Alloc(size, true, file, line);
  if (object == nullptr) return nullptr;
  // The count word lies just before the payload and counts references from bit 4 up, so 16 is one
  // reference with no flags set.
  wire::Write<uint64_t>(static_cast<char*>(object) - sizeof(uint64_t), 0, 16);
  void* word = hostClass->TableWord();
  std::memcpy(object, &word, sizeof(word));
  return object;
}

// Looks the object's first word up among the classes defined here; an object of another origin
// answers null. At least one pointer's worth of memory must be readable at the address.
const HostClass* CoreBinding::ClassOf(const void* object) const {
  if (object == nullptr) return nullptr;
  auto found = classByTable_.find(wire::ReadPointer(object, 0));
  return found != classByTable_.end() ? found->second : nullptr;
}

}  // namespace mhost
