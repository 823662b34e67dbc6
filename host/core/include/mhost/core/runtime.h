#pragma once
// The host's core runtime: reads the module record by its own offsets and binds the library's
// interfaces against its own implementations.
#include <cstdint>
#include <string>
#include <vector>

#include "mhost/core/binding.h"
#include "mhost/core/configuration.h"
#include "mhost/core/datatypes.h"
#include "mhost/core/errors.h"
#include "mhost/core/record_bounds.h"
#include "mhost/core/registry.h"
#include "mhost/core/streams.h"

namespace mhost {

class CoreContext;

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
  std::vector<void*> unitRecords;  // newest first, as listed
  std::vector<void*> entities;
};

class CoreRuntime {
 public:
  explicit CoreRuntime(CoreContext& context)
      : errors_(context),
        streams_(context),
        registry_(context, *this),
        binding_(context, *this),
        configuration_(context),
        dataTypes_(context) {}

  // Where the module's records may lie; the next Read walks them within these bounds first.
  void SetRecordBounds(RecordBounds bounds) { bounds_ = std::move(bounds); }
  // Walks the root record; false (with the reason) when it cannot be read as a module record, or when
  // it points outside the bounds.
  bool Read(void* zarnu, std::string* error);
  // Installs and binds the library's interfaces by name (CoreBinding); false when it has no usable
  // system interface.
  bool Bind(std::string* error);
  // Puts back every slot the binding wrote (for a library image that outlives the context).
  void Unbind();
  // Forgets the slots of a library image that has been unloaded.
  void Discard();
  // Writes one word of the library's data, remembered so that Unbind can put it back.
  void WriteSlot(void** table, int64_t slot, void* function);

  void* Root() const { return zarnu_; }
  CoreRegistry& Registry() { return registry_; }
  const CoreRegistry& Registry() const { return registry_; }
  CoreErrors& Errors() { return errors_; }
  CoreStreams& Streams() { return streams_; }
  CoreBinding& Binding() { return binding_; }
  const CoreBinding& Binding() const { return binding_; }
  CoreConfiguration& Configuration() { return configuration_; }
  const CoreConfiguration& Configuration() const { return configuration_; }
  CoreDataTypes& DataTypes() { return dataTypes_; }
  // A new table of traps, reported under the name; answers its index for CoreTrap.
  int32_t AddTrapTable(const std::string& name);

  const std::vector<ModuleView>& Modules() const { return modules_; }
  const InterfaceView* FindNonVirtualInterface(const std::string& id) const;
  std::string TrapName(int32_t table) const;

 private:
  void* zarnu_ = nullptr;
  RecordBounds bounds_;
  std::vector<ModuleView> modules_;
  std::vector<InterfaceView> interfaces_;
  std::vector<std::string> trapTables_;
  struct SavedSlot {
    void** table;
    int64_t slot;
    void* previous;
  };
  std::vector<SavedSlot> saved_;
  // Before the registry: the registry's release of the prototypes goes through it.
  CoreErrors errors_;
  CoreStreams streams_;
  CoreRegistry registry_;
  CoreBinding binding_;
  CoreConfiguration configuration_;
  CoreDataTypes dataTypes_;
};

}  // namespace mhost
