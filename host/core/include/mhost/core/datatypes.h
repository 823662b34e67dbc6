#pragma once
// The core runtime's data types ("net.zarnu.interface.datatypelib") and the type objects it hands out.
//
// A type object is an object of a core class (its table word first, so the object interface's ToString
// prints the type's name) in host memory with a count word in front that holds one reference of the
// core's own: a library's release never reaches zero, and PrivateHandleUnreferencedType is only reached
// by a release of a reference the library never had, which is recorded. The words the library reads sit
// at the positions below; everything else is the stand-in's.
//
// Calling convention of the methods (the library's side of each is its result layout):
//   GetDataType@42dceee8812f317d            (slot, const Id* id) -> slot {error, type}: the type with
//                                           one reference for the caller; an unknown id answers the
//                                           published "net.zarnu.error.unregistereddatatype".
//   GetTupleMemberOffsets@24b12f4145a61677  (slot, type) -> slot {error, {offsets, count, 0}}: the
//                                           offsets of a structure's members, kept by the core.
//   PrivateIsBaseOfOrSame@a9fca32001dc6064  (a, b, 0) -> true when a is b or one of b's bases.
//   PrivateHandleUnreferencedType@0         (type): see above.
// Value operations of the stand-in's types treat a value as its bytes: construct zeroes, copy and
// move copy, equality compares; each type counts its live values so a test can see one freed twice.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mhost/core/methods.h"

namespace mhost {

class CoreContext;
class CoreBinding;
class CoreRegistry;
class HostClass;

// The ids of the core's enumeration data types start with this.
inline constexpr char ENUM_DATATYPE_PREFIX[] = "net.zarnu.datatype.enum.";

// Positions in a type object and its conversion entries, and the kind bits the stand-in sets.
namespace typeobject {
inline constexpr size_t SIZE = 16, KIND = 32, UNDERLYING = 40, POINTEE = 48, HANDLER = 56, MEMBERS = 64,
                        CONVERSIONS = 72, CONVERSION_COUNT = 80, CONSTRUCT = 96, DESTRUCT = 104,
                        MOVE_CONSTRUCT = 112, MOVE_FROM = 120, COPY_FROM = 128, TO_STRING = 160,
                        IS_EQUAL = 168, STORAGE_ADDRESS = 256, OBJECT_SIZE = 264;
// Member list: count at word 9, then per member its type and a pointer to its name's Id.
inline constexpr size_t MEMBER_COUNT = 72, MEMBER_FIRST = 80, MEMBER_SIZE = 16;
inline constexpr size_t ENTRY_SOURCE = 0, ENTRY_FLAGS = 8, ENTRY_USER_DATA = 56, ENTRY_CONVERT = 64,
                        ENTRY_SIZE = 80;
// The handler object's first word points to its table; entry 3 converts.
inline constexpr size_t HANDLER_ENTRY = 3;
}  // namespace typeobject

namespace valuekind {
inline constexpr uint64_t GENERIC = 0x2, SCALAR = 0x8, INTEGRAL = 0x10, DATA = 0x200, REF_OR_POINTER = 0x2000,
                          CONST_QUALIFIED = 0x200000000, SIGNED = 0x1000000000000;
}
namespace conversionflags {
inline constexpr uint32_t NARROWING = 0x1, WIDENING_LOSSY = 0x2, WIDENING_LOSSLESS = 0x4;
}

// One conversion into a type: from the source type, with its flags. The stand-in converts numbers by
// value (integers by their signedness, floats through double) and logs the tag of the entry used.
struct ConversionShape {
  std::string source;
  uint32_t flags = 0;
  std::string tag;
};

struct MemberShape {
  std::string name;
  std::string type;
  int64_t offset = 0;
};

struct TypeShape {
  std::string id;
  int64_t size = 0;
  uint64_t kind = 0;
  std::string underlying;  // qualified types
  std::string pointee;     // references and pointers
  std::vector<std::string> bases;
  std::vector<MemberShape> members;
  // Offsets the core reports for the members; the members' own when empty.
  std::vector<int64_t> hostOffsets;
  std::vector<ConversionShape> conversions;
  bool handler = false;       // converts from any numeric type
  bool failingCopy = false;   // CopyFrom answers the illegal-state error
  bool noOperations = false;  // leaves every value operation out
};

// The types every context of the stand-in knows, by id; the enumeration types among them are
// published as objects under their ids.
const std::vector<TypeShape>& BuiltinTypes();

class CoreDataTypes {
 public:
  explicit CoreDataTypes(CoreContext& context) : context_(context) {}
  ~CoreDataTypes();
  CoreDataTypes(const CoreDataTypes&) = delete;
  CoreDataTypes& operator=(const CoreDataTypes&) = delete;

  // Before the binding: hands the binding the methods above and publishes the enumeration types.
  void Bind(CoreBinding& binding, CoreRegistry& registry);
  // A further type for this context (tests); replaces a type of the same id not yet made.
  void Define(TypeShape shape);
  // The type object of an id, made on first use (null for an unknown id); borrowed.
  void* Find(const std::string& id);
  // What a test can see of a type object.
  const TypeShape* ShapeOf(const void* type) const;
  std::string NameOf(const void* type) const;
  int64_t LiveValues(const std::string& id) const;
  // The conversions run, by their tags in order (the handler's as "handler").
  std::vector<std::string> ConversionsRun() const;
  // References the library holds on types, for the leak check at unload.
  int64_t ReferencesHeld() const;
  // Frees every type object; called at unload.
  void Clear();

  // Used by the stand-in's own functions.
  static CoreDataTypes* Current();
  const std::vector<int64_t>& OffsetsOf(const void* type) const;
  void CountValues(const void* type, int64_t delta);
  void LogConversion(const std::string& tag);

 private:
  struct Made {
    TypeShape shape;
    std::unique_ptr<uint64_t[]> block;  // count word, then the object
    std::vector<unsigned char> conversions;
    std::vector<unsigned char> members;
    std::vector<int64_t> offsets;
    std::deque<std::pair<const char*, uint64_t>> memberNames;  // Id records of the members' names
    std::unique_ptr<void*[]> handler;                          // {table pointer}, table of 4 entries
    int64_t live = 0;
  };
  void* Make(const TypeShape& shape);
  // The parts of a type object Make writes beyond its size and kind.
  static void WriteOperations(void* object);
  void WriteConversions(Made& entry, void* object);
  void WriteMembers(Made& entry, void* object);
  // A reference more (+1) or less (-1) for a published cell of an enumeration type.
  void* Publish(const std::string& id, int64_t delta);
  const HostClass* TypeClass();

  CoreContext& context_;
  mutable std::recursive_mutex mutex_;
  std::map<std::string, TypeShape> shapes_;
  std::map<std::string, std::unique_ptr<Made>> made_;
  std::map<const void*, Made*> byObject_;
  std::vector<std::string> conversionsRun_;
  const HostClass* class_ = nullptr;
  int64_t published_ = 0;
};

std::vector<CoreMethod> DataTypeLibMethods();

}  // namespace mhost
