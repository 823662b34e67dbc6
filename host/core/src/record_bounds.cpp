#include "mhost/core/record_bounds.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "mhost/core/wire.h"

namespace mhost {

namespace {

// The longest list or table a module record may have: more is a loop or garbage.
constexpr size_t LIST_LIMIT = 1 << 20;
constexpr int64_t TABLE_LIMIT = 1 << 16;
// Record sizes the host reads up to, by kind: every record starts with the common entity words.
constexpr size_t ENTITY_SIZE = wire::entity::NEXT + 8, MODULE_SIZE = wire::module::ROOT + 8,
                 UNIT_SIZE = wire::unit::USES + 8, NV_SIZE = wire::nvinterface::FALLBACK + 8,
                 NVMTABLE_SIZE = wire::nvmtable::FILLER + 8, DECLARATION_SIZE = wire::declaration::CELL + 8,
                 INITIALIZATION_SIZE = wire::initialization::FREE + 8, INTERFACE_NAMES = 96,
                 INTERFACE_SIZE = INTERFACE_NAMES + 8, INTERNED_SIZE = wire::internedrequest::NEXT + 8,
                 DATA_TYPE_SIZE = wire::datatypenode::GETTER + 8;

std::string Address(const void* pointer) {
  char text[24];
  std::snprintf(text, sizeof(text), "%p", pointer);
  return text;
}

class Walker {
 public:
  explicit Walker(const RecordBounds& bounds) : bounds_(bounds) {}

  std::string Root(const void* zarnu) {
    if (!Record(zarnu, wire::root::SIZE, "g_zarnu")) return problem_;
    ForList(zarnu, wire::root::MODULES, wire::module::NEXT_MODULE, "module record",
            [&](const void* module) { Module(module); });
    return problem_;
  }

 private:
  bool Fail(const std::string& what, const void* pointer) {
    if (problem_.empty())
      problem_ =
          "the module record points outside the module's own memory: " + what + " at " + Address(pointer);
    return false;
  }
  bool Record(const void* record, size_t size, const std::string& what) {
    return bounds_.Holds(record, size) || Fail(what, record);
  }
  // A pointer field that may be null; when it is not, what it points to lies inside.
  bool Field(const void* base, size_t offset, size_t size, const std::string& what) {
    const void* pointer = wire::ReadPointer(base, offset);
    return pointer == nullptr || Record(pointer, size, what);
  }
  bool Text(const void* base, size_t offset, const std::string& what) {
    const void* text = wire::ReadPointer(base, offset);
    return text == nullptr || bounds_.HoldsText(text) || Fail(what, text);
  }
  // Names packed one after another, count of them or up to an empty one.
  bool Names(const char* names, int64_t count, const std::string& what) {
    for (int64_t i = 0; names != nullptr && (count < 0 || i < count) && i < TABLE_LIMIT; ++i) {
      if (!bounds_.HoldsText(names)) return Fail(what, names);
      const size_t length = std::strlen(names);
      if (count < 0 && length == 0) break;
      names += length + 1;
    }
    return true;
  }
  template <typename Visit>
  void ForList(const void* owner, size_t firstOffset, size_t nextOffset, const std::string& what,
               Visit visit) {
    std::set<const void*> seen;
    for (const void* record = wire::ReadPointer(owner, firstOffset); record != nullptr && problem_.empty();
         record = wire::ReadPointer(record, nextOffset)) {
      // A loop is the reader's to answer; the walk only stops.
      if (!seen.insert(record).second || seen.size() > LIST_LIMIT) return;
      if (!Record(record, nextOffset + 8, what)) return;
      visit(record);
    }
  }

  void Module(const void* module) {
    if (!Record(module, MODULE_SIZE, "module record") || !Text(module, wire::entity::ID_TEXT, "module id"))
      return;
    const auto count = wire::Read<int64_t>(module, wire::module::DEPENDENCY_COUNT);
    const auto* dependencies =
        static_cast<const char*>(wire::ReadPointer(module, wire::module::DEPENDENCIES));
    if (dependencies != nullptr) {
      if (count < 0 || count > TABLE_LIMIT) {
        Fail("dependency table of " + std::to_string(count) + " entries", dependencies);
        return;
      }
      if (!Record(dependencies, static_cast<size_t>(count) * wire::id::SIZE, "dependency table")) return;
      for (int64_t i = 0; i < count; ++i)
        if (!Text(dependencies + i * wire::id::SIZE, wire::id::TEXT, "dependency id")) return;
    }
    ForList(module, wire::module::INTERNED_IDS, wire::internedrequest::NEXT, "interned identifier request",
            [&](const void* request) {
              if (Record(request, INTERNED_SIZE, "interned identifier request") &&
                  Field(request, wire::internedrequest::VARIABLE, wire::id::SIZE, "interned identifier"))
                Text(request, wire::internedrequest::TEXT, "interned identifier text");
            });
    ForList(module, wire::module::DATA_TYPES, wire::datatypenode::NEXT, "data type registration",
            [&](const void* node) {
              if (Record(node, DATA_TYPE_SIZE, "data type registration"))
                Field(node, wire::datatypenode::GETTER, 1, "data type getter");
            });
    ForList(module, wire::module::UNITS, wire::entity::NEXT, "unit record", [&](const void* unit) {
      if (!Record(unit, UNIT_SIZE, "unit record") || !Text(unit, wire::entity::ID_TEXT, "unit id")) return;
      ForList(unit, wire::unit::USES, wire::usenode::NEXT, "use of a unit", [&](const void* use) {
        if (Record(use, wire::usenode::SIZE, "use of a unit") &&
            Field(use, wire::usenode::DIRECT_TARGET, ENTITY_SIZE, "target of a use"))
          Text(use, wire::usenode::DEPENDENCY_NAME, "dependency name of a use");
      });
      ForList(unit, wire::unit::FIRST_CHILD, wire::entity::NEXT, "record of a unit",
              [&](const void* entity) { Entity(entity); });
    });
    ForList(module, wire::module::ENTITIES, wire::entity::NEXT, "record of a module",
            [&](const void* entity) { Entity(entity); });
  }

  void Entity(const void* entity) {
    const auto kind = wire::Read<int32_t>(entity, wire::entity::KIND);
    const std::string what = "record of kind " + std::to_string(kind);
    size_t size = ENTITY_SIZE;
    switch (kind) {
      case wire::kind::INTERFACE:
        size = INTERFACE_SIZE;
        break;
      case wire::kind::NVMTABLE:
        size = NVMTABLE_SIZE;
        break;
      case wire::kind::NONVIRTUAL_INTERFACE:
        size = NV_SIZE;
        break;
      case wire::kind::DECLARATION:
      case wire::kind::COMPONENT:
      case wire::kind::CLASS:
      case wire::kind::REGISTRY:
        size = DECLARATION_SIZE;
        break;
      case wire::kind::INITIALIZATION:
        size = INITIALIZATION_SIZE;
        break;
      default:
        break;
    }
    if (!Record(entity, size, what) || !Text(entity, wire::entity::ID_TEXT, "id of a " + what)) return;
    if (kind == wire::kind::INTERFACE) {
      Names(static_cast<const char*>(wire::ReadPointer(entity, INTERFACE_NAMES)), -1,
            "method names of an interface");
    } else if (kind == wire::kind::NVMTABLE) {
      if (Field(entity, wire::nvmtable::BUFFER, 1, "buffer of a method table"))
        Field(entity, wire::nvmtable::FILLER, 1, "filler of a method table");
    } else if (kind == wire::kind::NONVIRTUAL_INTERFACE) {
      const auto count = wire::Read<int64_t>(entity, wire::nvinterface::METHOD_COUNT);
      if (count < 0 || count > TABLE_LIMIT) {
        Fail("method table of " + std::to_string(count) + " entries", entity);
        return;
      }
      if (Field(entity, wire::nvinterface::METHODS, static_cast<size_t>(count) * 8, "method table") &&
          Field(entity, wire::nvinterface::HOST_WORD, 8, "host word of an interface") &&
          Field(entity, wire::nvinterface::INSTALLER, 1, "installer of an interface"))
        Names(static_cast<const char*>(wire::ReadPointer(entity, wire::nvinterface::METHOD_NAMES)), count,
              "method names of an interface");
    } else if (kind == wire::kind::INITIALIZATION) {
      if (Field(entity, wire::initialization::INIT, 1, "initialisation step"))
        Field(entity, wire::initialization::FREE, 1, "release step");
    }
  }

  const RecordBounds& bounds_;
  std::string problem_;
};

}  // namespace

const MemoryRange* RecordBounds::RangeOf(const void* pointer) const {
  const auto at = reinterpret_cast<uintptr_t>(pointer);
  for (const MemoryRange& range : ranges_) {
    if (at >= range.begin && at < range.end) return &range;
  }
  return nullptr;
}

bool RecordBounds::Holds(const void* pointer, size_t size) const {
  if (Unbounded()) return true;
  const MemoryRange* range = RangeOf(pointer);
  return range != nullptr && size <= range->end - reinterpret_cast<uintptr_t>(pointer);
}

bool RecordBounds::HoldsText(const void* text, size_t maxBytes) const {
  if (Unbounded()) return true;
  const MemoryRange* range = RangeOf(text);
  if (range == nullptr) return false;
  const size_t within = range->end - reinterpret_cast<uintptr_t>(text);
  return std::memchr(text, 0, within < maxBytes ? within : maxBytes) != nullptr;
}

std::string RecordBounds::Walk(const void* zarnu) const {
  if (Unbounded()) return {};
  return Walker(*this).Root(zarnu);
}

}  // namespace mhost
