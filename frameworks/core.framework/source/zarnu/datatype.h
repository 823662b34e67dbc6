#pragma once
// Data types: shared objects of the host's core that describe a kind of value (its size, kind flags and
// the operations on values of it). The library never builds one; it declares the types it needs, has
// them computed on demand and reads a few words of the type object, whose layout is shared with the host.
#include <cstddef>
#include <cstdint>

#include "zarnu/coreenums.h"
#include "zarnu/enumnames.h"
#include "zarnu/object.h"
#include "zarnu/sourcelocation.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

// Kind flags of a type. Only the members the library tests or prints are declared; the core has more.
#define ZARNU_VALUEKIND_MEMBERS(X)             \
  X(NONE, 0)                                   \
  X(VOID_TYPE, 0x1)                            \
  X(GENERIC, 0x2)                              \
  X(GENERIC_ARITHMETIC, 0x4)                   \
  X(SCALAR, 0x8)                               \
  X(INTEGRAL, 0x10)                            \
  X(DATA, 0x200)                               \
  X(REF_OR_POINTER, 0x2000)                    \
  X(CONST_QUALIFIED, 0x200000000)              \
  X(OPAQUE_QUALIFIED, 0x400000000)             \
  X(OBJECT_REF, 0x100000000000)                \
  X(SIGNED, 0x1000000000000)                   \
  X(CONTAINER, 0x40000000000000)               \
  X(STATIC_ARRAY_CONTAINER, 0x80000000000000)  \
  X(ARRAY_CONTAINER, 0x100000000000000)        \
  X(CONTAINER_REF, 0x200000000000000)          \
  X(GENERIC_CONTAINER, 0x400000000000000)      \
  X(COW_MASK, 0x50000)                         \
  X(STRONG_MASK, 0x58000)                      \
  X(PTR_MASK, 0x7c000)                         \
  X(ARRAY_CONTAINER_MASK, 0x180000000000000)   \
  X(DERIVED_CONTAINER_MASK, 0x180000000000000) \
  X(CONTAINER_MASK, 0x1c0000000000000)         \
  X(CONTAINER_OR_REF, 0x3c0000000000000)       \
  X(REFERENCE_MASK, 0x180000)                  \
  X(ARITHMETIC_MASK, 0x30)                     \
  X(TUPLE_MASK, 0x600000)                      \
  X(TUPLE_INHERIT_MASK, 0x2fc000000000)        \
  X(POINTER_FLAGS, 0xe6000006008)              \
  X(QUALIFIER_MASK, 0x600000000)
ZARNU_ENUM(VALUEKIND, uint64_t, FLAG_SET, ZARNU_VALUEKIND_MEMBERS)

// What a conversion does to its value.
#define ZARNU_CONVERSION_FLAGS_MEMBERS(X) \
  X(NONE, 0)                              \
  X(NARROWING, 0x1)                       \
  X(WIDENING_LOSSY, 0x2)                  \
  X(WIDENING_LOSSLESS, 0x4)               \
  X(REDUCING, 0x8)                        \
  X(EXPANDING, 0x10)                      \
  X(STRUCT_CAST, 0x20)                    \
  X(INCONVERTIBLE, 0x400)
ZARNU_ENUM(CONVERSION_FLAGS, int32_t, FLAG_SET, ZARNU_CONVERSION_FLAGS_MEMBERS)

struct DataTypeObject;
class DataType;
struct Data;

// The operations of a type object; each takes the type first.
namespace datatypeops {
using Construct = void (*)(const DataTypeObject* type, void* address, int64_t count);
using Destruct = void (*)(const DataTypeObject* type, void* address, int64_t count);
using MoveConstruct = void (*)(const DataTypeObject* type, void* destination, void* source, int64_t count);
using MoveFrom = void (*)(const DataTypeObject* type, void* destination, void* source, int64_t count);
using CopyFrom = Result<void>* (*)(Result<void>* slot, const DataTypeObject* type, void* destination,
                                   const void* source, int64_t count);
using ToString = String* (*)(String* slot, const DataTypeObject* type, const void* address,
                             const FormatStatement* formatStatement);
using IsEqual = bool (*)(const DataTypeObject* type, const void* first, const void* second, EQUALITY mode);
// The value's address given the address of a Data's storage word.
using StorageAddress = const void* (*)(const DataTypeObject* type, const void* storage);
// A conversion into a type: its answer is the error, null on success. The destination holds a
// constructed value of the destination type.
using Convert = Result<void>* (*)(Result<void>* slot, void* userData, const DataType* destinationType,
                                  void* destination, const Data* source);
using HandleConversion = Result<void>* (*)(Result<void>* slot, const void* handler,
                                           const DataType* destinationType, void* destination,
                                           const Data* source, CONVERSION_FLAGS excluded);
}  // namespace datatypeops

// One entry of a type's conversion table: converts from the source type into the type owning the table.
struct ConversionEntry {
  const DataTypeObject* source;
  CONVERSION_FLAGS flags;
  uint32_t reserved12;
  uint64_t reserved16[5];
  void* userData;
  datatypeops::Convert convert;
  uint64_t reserved72;
};
static_assert(offsetof(ConversionEntry, source) == 0);
static_assert(offsetof(ConversionEntry, flags) == 8);
static_assert(offsetof(ConversionEntry, userData) == 56);
static_assert(offsetof(ConversionEntry, convert) == 64);
static_assert(sizeof(ConversionEntry) == 80);

// The member list of a tuple or structure type: the count at word 9, then per member its type and name.
struct DataTypeMember {
  const DataTypeObject* type;
  const Id* name;
};
static_assert(sizeof(DataTypeMember) == 16);
struct DataTypeMembers {
  uint64_t reserved0[9];
  int64_t count;
  DataTypeMember members[1];
};
static_assert(offsetof(DataTypeMembers, count) == 72);
static_assert(offsetof(DataTypeMembers, members) == 80);

// The host's type object, as far as the library reads it. Owned by the host; never written here.
struct DataTypeObject {
  uint64_t reserved0[2];
  int64_t size;
  uint64_t reserved24;
  VALUEKIND kind;
  const DataTypeObject* underlying;
  const DataTypeObject* pointee;
  const void* conversionHandler;
  const DataTypeMembers* members;
  const ConversionEntry* conversions;
  int64_t conversionCount;
  uint64_t reserved88;
  datatypeops::Construct construct;
  datatypeops::Destruct destruct;
  datatypeops::MoveConstruct moveConstruct;
  datatypeops::MoveFrom moveFrom;
  datatypeops::CopyFrom copyFrom;
  uint64_t reserved136[3];
  datatypeops::ToString toString;
  datatypeops::IsEqual isEqual;
  uint64_t reserved176[4];
  // Storage operations of a Data holding this type: prepare, clear, move, and the value's address.
  void* prepareStorage;
  void* clearStorage;
  uint64_t reserved224[3];
  void* moveStorage;
  datatypeops::StorageAddress storageAddress;
};
static_assert(offsetof(DataTypeObject, size) == 16);
static_assert(offsetof(DataTypeObject, kind) == 32);
static_assert(offsetof(DataTypeObject, underlying) == 40);
static_assert(offsetof(DataTypeObject, pointee) == 48);
static_assert(offsetof(DataTypeObject, conversionHandler) == 56);
static_assert(offsetof(DataTypeObject, members) == 64);
static_assert(offsetof(DataTypeObject, conversions) == 72);
static_assert(offsetof(DataTypeObject, conversionCount) == 80);
static_assert(offsetof(DataTypeObject, construct) == 96);
static_assert(offsetof(DataTypeObject, destruct) == 104);
static_assert(offsetof(DataTypeObject, moveConstruct) == 112);
static_assert(offsetof(DataTypeObject, moveFrom) == 120);
static_assert(offsetof(DataTypeObject, copyFrom) == 128);
static_assert(offsetof(DataTypeObject, toString) == 160);
static_assert(offsetof(DataTypeObject, isEqual) == 168);
static_assert(offsetof(DataTypeObject, prepareStorage) == 208);
static_assert(offsetof(DataTypeObject, clearStorage) == 216);
static_assert(offsetof(DataTypeObject, moveStorage) == 248);
static_assert(offsetof(DataTypeObject, storageAddress) == 256);
static_assert(sizeof(DataTypeObject) == 264);

constexpr bool HasKind(VALUEKIND set, VALUEKIND bits) {
  return !!(set & bits);
}

// One reference to a type object, or null for no type. The last release goes back to the data-type
// library.
class DataType {
 public:
  DataType() = default;
  DataType(const DataType& other) : type_(other.type_) { AddRef(); }
  DataType(DataType&& other) : type_(other.type_) { other.type_ = nullptr; }
  DataType& operator=(const DataType& other);
  DataType& operator=(DataType&& other);
  ~DataType() { Reset(); }

  // Adds a reference of its own to a type the caller only borrows.
  static DataType Borrowed(const DataTypeObject* type);
  // Takes over a reference the caller owns.
  static DataType Adopt(const DataTypeObject* type) {
    DataType reference;
    reference.type_ = type;
    return reference;
  }

  const DataTypeObject* Get() const { return type_; }
  const DataTypeObject* operator->() const { return type_; }
  explicit operator bool() const { return type_ != nullptr; }
  void Reset();

 private:
  void AddRef() const;
  const DataTypeObject* type_ = nullptr;
};
static_assert(sizeof(DataType) == 8);

// Computes and caches the registration's type; the answer is the getter's error, null on success. With
// report set, an error other than an unregistered data type is reported as one diagnostic line.
ErrorObject* EnsureDataType(DataTypeRegistration& registration, bool report, void* context = nullptr);
// The registration's type, computed with a report on first use; null when it cannot be had.
const DataTypeObject* GetDataType(DataTypeRegistration& registration);

// The end of a chain of qualified types: the type they all qualify.
const DataTypeObject* UnqualifiedType(const DataTypeObject* type);

// Whether two types describe the same kind of value for conversions and element checks: also integral
// types of one size (signedness is not compared), generic types, and references to related types.
bool IsSameType(const DataTypeObject* a, const DataTypeObject* b);

// The type's text ("nullptr" for none).
String ToString(const DataTypeObject* type, const FormatStatement* formatStatement);

// The format with the two texts in place of its "@", as the data-type reports and errors compose them;
// empty when formatting failed.
String FormatTexts(const char* format, const String& first, const String& second);

// Declared members of a tuple or structure type: the offset and type the library's layout gives each.
struct DeclaredMember {
  int64_t offset;
  const DataTypeObject* type;
};
// Checks the declared layout against the host's, member by member; each difference is a critical report
// followed by a stop. True when every member matched.
bool CheckTupleMembers(const DataTypeObject* type, const DeclaredMember* members, int64_t count);

// A type and an optional member name, printed as "type name", the type alone, or "null".
struct MemberReference {
  const DataTypeObject* type;
  const Id* name;
};
String ToString(const MemberReference& member, const FormatStatement* formatStatement);

// Defaults for a type that leaves an operation out; each takes the type first. The three stops report,
// break into an attached debugger and leave their memory untouched.
namespace datatypedefaults {
void Construct(const DataTypeObject* type, void* address, int64_t count);
void Destruct(const DataTypeObject* type, void* address, int64_t count);
void MoveConstruct(const DataTypeObject* type, void* destination, void* source, int64_t count);
bool IsEqual(const DataTypeObject* type, const void* first, const void* second, EQUALITY mode);
COMPARERESULT Compare(const DataTypeObject* type, const void* first, const void* second);
uint64_t GetHashCode(const DataTypeObject* type, const void* value);
Result<void> CopyFrom(const DataTypeObject* type, void* destination, const void* source, int64_t count);
Result<void> DescribeIO(const DataTypeObject* type, const void* description);
}  // namespace datatypedefaults

// Registration node plus id of a type the library uses, resolved through the data-type library.
struct DeclaredDataType {
  DataTypeRegistration registration;
  Id id;  // the type's identifier, hashed at build time where it is a constant (Id::Constant)
};

// The published types the library itself uses.
extern DeclaredDataType g_dataTypeBool;
extern DeclaredDataType g_dataTypeChar;
extern DeclaredDataType g_dataTypeUtf32Char;
extern DeclaredDataType g_dataTypeData;

}  // namespace zarnu
