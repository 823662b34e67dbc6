/*
 * Reads the module record of a loaded library and redirects the function table of its system
 * interface to the host. Read walks the linked lists and collects modules and interfaces; Bind
 * looks the system interface up among those, so Read has to succeed first. Bind fills the whole
 * table with traps and then puts memory hooks over five slots, which pass calls on to the current
 * session's allocator. Unbind writes the saved pointers back into the library's own table, so that
 * memory must still be there when it runs.
 */
#include "mhost/core_runtime.h"

#include <set>

#include "mhost/allocator.h"
#include "mhost/session.h"
#include "mhost/traps.h"
#include "mhost/wire.h"

namespace mhost {

namespace {

constexpr int64_t ZARNU_VERSION = 21014;
constexpr char SYSTEM_INTERFACE[] = "net.zarnu.interface.system";

// Slots of the system interface that the stand-in implements.
constexpr int64_t SLOT_ALLOC = 2, SLOT_ALLOC_CLEAR = 3, SLOT_REALLOC = 4, SLOT_FREE = 5,
                  SLOT_FREE_WITH_DESTRUCTOR = 32;

struct SourceSite {
  const char* file = nullptr;
  int64_t line = 0;
};

SourceSite SiteOf(const void* location) {
  if (location == nullptr) return {};
  return {wire::Read<const char*>(location, 0), wire::Read<int64_t>(location, 8)};
}

// The table holds plain functions with no context argument, so this hook and those below find the
// allocator through the current session, which must exist whenever the library calls.
void* HookAlloc(int64_t size, const void* location) {
  const SourceSite site = SiteOf(location);
  return Session::Current()->Memory().Alloc(size, false, site.file != nullptr ? site.file : "?", site.line);
}

void* HookAllocClear(int64_t size, const void* location) {
  const SourceSite site = SiteOf(location);
  return Session::Current()->Memory().Alloc(size, true, site.file != nullptr ? site.file : "?", site.line);
}

void* HookRealloc(void* block, int64_t size, const void* location) {
  const SourceSite site = SiteOf(location);
  return Session::Current()->Memory().Realloc(block, size, site.file != nullptr ? site.file : "?", site.line);
}

void HookFree(void* block) { Session::Current()->Memory().Free(block); }

void HookFreeWithDestructor(void* object, void (*destructor)(void*)) {
  if (object == nullptr) {
    Session::RecordFault("FreeWithDestructorI called with a null object");
    return;
  }
  // The destructor needs the object's memory intact, so it runs before the block is freed.
  if (destructor != nullptr) destructor(object);
  Session::Current()->Memory().Free(object);
}

}  // namespace

// Starts from empty lists on every call. When it fails partway, the modules and interfaces read up
// to then stay in place, so the result must be checked before they are used.
bool CoreRuntime::Read(void* zarnu, std::string* error) {
  zarnu_ = zarnu;
  modules_.clear();
  interfaces_.clear();
  const auto version = wire::Read<int64_t>(zarnu, wire::root::VERSION);
  if (version != ZARNU_VERSION) {
    *error = "module record version " + std::to_string(version) + ", expected " + std::to_string(ZARNU_VERSION);
    return false;
  }
  // Remembers visited modules, as a list that leads back to itself would otherwise never end.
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
    }
    for (void* entity = wire::ReadPointer(module, wire::module::ENTITIES); entity != nullptr;
         entity = wire::ReadPointer(entity, wire::entity::NEXT)) {
      view.entities.push_back(entity);
      // The module's view keeps every entity, but only non-virtual interfaces go on to the list
      // that lookups search.
      if (wire::Read<int32_t>(entity, wire::entity::KIND) != wire::kind::NONVIRTUAL_INTERFACE) continue;
      InterfaceView nv;
      nv.record = entity;
      nv.id = wire::ReadText(entity, wire::entity::ID_TEXT);
      nv.methods = static_cast<void**>(wire::ReadPointer(entity, wire::nvinterface::METHODS));
      nv.methodCount = wire::Read<int64_t>(entity, wire::nvinterface::METHOD_COUNT);
      // A mismatch is recorded as a fault, yet the interface stays usable.
      if (wire::Read<uint64_t>(entity, wire::entity::ID_VALUE) != wire::IdValue(nv.id)) {
        Session::RecordFault("id word of " + nv.id + " does not match its text");
      }
      interfaces_.push_back(nv);
    }
    modules_.push_back(std::move(view));
  }
  return true;
}

// The first match wins. The pointer leads into interfaces_, so the next Read invalidates it.
const InterfaceView* CoreRuntime::FindNonVirtualInterface(const std::string& id) const {
  for (const auto& nv : interfaces_) {
    if (nv.id == id) return &nv;
  }
  return nullptr;
}

void CoreRuntime::WriteSlot(void** table, int64_t slot, void* function) {
  saved_.push_back({table, slot, table[slot]});
  table[slot] = function;
}

bool CoreRuntime::Bind(std::string* error) {
  const InterfaceView* system = FindNonVirtualInterface(SYSTEM_INTERFACE);
  // Slot 32 is the highest one hooked, so the table needs at least 33 entries for the writes below
  // to stay inside it.
  if (system == nullptr || system->methods == nullptr || system->methodCount <= SLOT_FREE_WITH_DESTRUCTOR) {
    *error = "the library declares no usable system interface";
    return false;
  }
  // Taken before the push, so it is the index of the new entry. Each trap carries this number, and
  // TrapName turns it back into the interface's id.
  const auto trapTable = static_cast<int32_t>(trapTables_.size());
  trapTables_.push_back(system->id);
  // Must come before the hooks, which would otherwise be overwritten by traps.
  for (int64_t slot = 0; slot < system->methodCount; ++slot) {
    WriteSlot(system->methods, slot, CoreTrap(trapTable, static_cast<int32_t>(slot)));
  }
  WriteSlot(system->methods, SLOT_ALLOC, reinterpret_cast<void*>(&HookAlloc));
  WriteSlot(system->methods, SLOT_ALLOC_CLEAR, reinterpret_cast<void*>(&HookAllocClear));
  WriteSlot(system->methods, SLOT_REALLOC, reinterpret_cast<void*>(&HookRealloc));
  WriteSlot(system->methods, SLOT_FREE, reinterpret_cast<void*>(&HookFree));
  WriteSlot(system->methods, SLOT_FREE_WITH_DESTRUCTOR, reinterpret_cast<void*>(&HookFreeWithDestructor));
  return true;
}

void CoreRuntime::Unbind() {
  // Hooked slots were saved twice, first the library's pointer and then the trap. Going backwards
  // restores the trap and then the original; going forwards would leave the trap in place.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) it->table[it->slot] = it->previous;
  saved_.clear();
}

std::string CoreRuntime::TrapName(int32_t table) const {
  if (table < 0 || static_cast<size_t>(table) >= trapTables_.size()) return "?";
  return trapTables_[static_cast<size_t>(table)];
}

}  // namespace mhost
