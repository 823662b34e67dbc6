#pragma once
// The host's core runtime: reads the module record by its own offsets and binds the library's
// interfaces against its own implementations.
#include <cstdint>
#include <string>
#include <vector>

namespace mhost {

class Session;

struct InterfaceView {
  void* record = nullptr;
  std::string id;
  void** methods = nullptr;
  int64_t methodCount = 0;
};

struct ModuleView {
  void* record = nullptr;
  std::string id;
  uint32_t flags = 0;
  std::vector<std::string> units;
  std::vector<void*> entities;
};

class CoreRuntime {
 public:
  explicit CoreRuntime(Session& session) : session_(session) {}

  // Walks the root record; false (with the reason) when it cannot be read as a module record.
  bool Read(void* zarnu, std::string* error);
  // Writes the memory hooks into the system interface's table; false when the library has no such table.
  bool Bind(std::string* error);
  // Puts back every slot the binding wrote (for a library image that outlives the session).
  void Unbind();

  const std::vector<ModuleView>& Modules() const { return modules_; }
  const InterfaceView* FindNonVirtualInterface(const std::string& id) const;
  std::string TrapName(int32_t table) const;

 private:
  void WriteSlot(void** table, int64_t slot, void* function);

  Session& session_;
  void* zarnu_ = nullptr;
  std::vector<ModuleView> modules_;
  std::vector<InterfaceView> interfaces_;
  std::vector<std::string> trapTables_;
  struct SavedSlot {
    void** table;
    int64_t slot;
    void* previous;
  };
  std::vector<SavedSlot> saved_;
};

}  // namespace mhost
