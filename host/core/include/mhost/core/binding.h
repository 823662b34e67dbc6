#pragma once
// The core runtime's binding of the library's interfaces, by name and signature hash ("Name@hash")
// against the stand-in's own implementations. Non-virtual interfaces: every slot gets a trap, the
// library's installer runs with the host's install function (which records what it was handed), then
// each slot whose name has an implementation gets it. Virtual interfaces: the host chooses each
// interface's offset inside its class method tables and writes it into the INTERFACE record.
//
// Class method tables: the entries of one interface start at its offset, 16 bytes per method (the
// function, then the this-adjustment). An object's first word points one byte below the table's
// start, so that the library's reads at offset + 16 i + 1 and + 9 land on the entry's two words.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mhost/core/methods.h"

namespace mhost {

class CoreRuntime;
class CoreContext;

// The interfaces every library binds first (system), every class object uses (class) and every object
// of the core implements (object, its methods in this many slots).
inline constexpr char SYSTEM_INTERFACE[] = "net.zarnu.interface.system";
inline constexpr char CLASS_INTERFACE[] = "net.zarnu.interface.class";
inline constexpr char OBJECT_INTERFACE[] = "net.zarnu.interface.object";
inline constexpr size_t OBJECT_METHODS = 5;

struct VirtualMethod {
  void* function = nullptr;
  int64_t adjust = 0;
};

// A class of the core runtime. Its interfaces map an interface id to the methods in that interface's
// order; methods left null are traps.
struct ClassSpec {
  std::string name;
  std::map<std::string, std::vector<VirtualMethod>> interfaces;
};

class HostClass {
 public:
  const std::string& Name() const { return name_; }
  // The word an object of this class holds first.
  void* TableWord() const { return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(table_.data()) - 1); }
  bool Implements(const std::string& interfaceId) const { return interfaces_.count(interfaceId) != 0; }

 private:
  friend class CoreBinding;
  std::string name_;
  std::vector<unsigned char> table_;
  std::set<std::string> interfaces_;
};

class CoreBinding {
 public:
  CoreBinding(CoreContext& context, CoreRuntime& core);
  CoreBinding(const CoreBinding&) = delete;
  CoreBinding& operator=(const CoreBinding&) = delete;

  // Implementations for the interface with this id, each under its "Name@hash"; a later entry for the
  // same name replaces the earlier one. Takes effect at the next Bind.
  void Implement(const std::string& interfaceId, const std::vector<CoreMethod>& methods);

  // After the core runtime has read the root record: installs and binds every non-virtual interface
  // (the system interface first), writes their handles and every INTERFACE offset. False (with the
  // reason) when the library has no usable system interface or a record cannot be used.
  bool Bind(std::string* error);
  // Forgets the library's records and the classes' tables.
  void Clear();
  // Puts the implementations themselves back where their traced twins are bound.
  void Untrace();

  // What one installer handed the host's install function.
  struct Installation {
    std::string id;
    void* record = nullptr;
    void** table = nullptr;
    std::vector<uint8_t> kinds;
    int64_t count = 0;
    // The slots the installer wrote (they held the host's trap before), in slot order.
    std::vector<int64_t> stubSlots;
  };
  const std::vector<Installation>& Installations() const { return installations_; }
  const Installation* FindInstallation(const std::string& id) const;
  // Every slot of the interface holds one of the host's implementations.
  bool Resolved(const std::string& id) const;
  // The method names the library declared for an interface, in slot order.
  std::vector<std::string> MethodNames(const std::string& id) const;

  // The offset of a virtual interface in every class method table; assigned on first use.
  int64_t OffsetOf(const std::string& interfaceId);
  // Builds a class's method table. Interfaces the library declares keep to its method count.
  const HostClass* DefineClass(const ClassSpec& definition);
  // A new object of the class in an allocator block with one reference (count word 16): its first
  // word is the class's table word, the rest of payloadSize bytes zero. Null when out of memory.
  void* NewObject(const HostClass* hostClass, int64_t payloadSize, const char* file = nullptr,
                  int64_t line = 0);
  // The class of an object made by NewObject; null for anything else.
  const HostClass* ClassOf(const void* object) const;

  // The class's block of an interface (GetOrCreateMTable): its first method entry, null when the
  // class does not implement the interface.
  const void* MethodBlock(const void* classTable, const void* interfaceRecord) const;
  // After Bind: calls every INTERFACE_NVMTABLE record's filler with a class implementing its interface
  // and checks what it copied.
  struct NvMTable {
    std::string id;
    int64_t methods = 0;
    bool filled = false;
  };
  void FillNvMTables();
  const std::vector<NvMTable>& NvMTables() const { return nvmtables_; }

  // The initialiser's answer for an interface handle: true when the handle is one of the binding's.
  bool Initialize(void* handle, void** error);
  int64_t InitializeCalls() const { return initializeCalls_; }

  // Lines the library wrote through _ConsoleOutput, exactly as handed over.
  const std::vector<std::string>& ConsoleOutput() const { return console_; }
  void WriteConsole(const char* text);
  // Called with each text as it is written, after it is kept; an empty function stops it.
  void ListenToConsole(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

 private:
  struct Bound {
    std::string id;
    void* record = nullptr;
    void** table = nullptr;
    int64_t count = 0;
    std::vector<std::string> names;
    bool resolved = false;
    bool leftOut = false;
    bool lazy = false;
  };
  struct Virtual {
    int64_t offset = 0;
    int64_t methods = 0;
  };
  struct DeclaredVirtual {
    void* record = nullptr;
    int64_t methods = 0;
  };

  bool BindInterface(Bound& bound, std::string* error);
  // Writes the implementations the interface's names have; resolved when every slot got one.
  void BindImplementations(Bound& bound);
  // The interface's offset, choosing one with room for at least this many methods on first use.
  int64_t Place(const std::string& interfaceId, int64_t methods);
  int32_t TrapTable(const std::string& name);

  CoreContext& context_;
  CoreRuntime& core_;
  std::map<std::string, std::map<std::string, void*>> implementations_;
  std::deque<Bound> bound_;  // stable addresses: an entry's address is the record's handle
  std::vector<Installation> installations_;
  std::map<std::string, DeclaredVirtual> declaredVirtuals_;
  std::map<std::string, Virtual> virtuals_;
  int64_t nextOffset_ = 0;
  bool handlerAdded_ = false;
  std::map<std::string, int32_t> trapTables_;
  std::deque<HostClass> classes_;
  std::map<const void*, const HostClass*> classByTable_;
  std::vector<std::string> console_;
  std::function<void(const std::string&)> listener_;
  std::vector<NvMTable> nvmtables_;
  int64_t initializeCalls_ = 0;
};

// The system interface's methods the binding implements itself: the memory hooks, the console output
// and the output types shown (all three). Bound like any other implementation.
std::vector<CoreMethod> SystemInterfaceMethods();

}  // namespace mhost
