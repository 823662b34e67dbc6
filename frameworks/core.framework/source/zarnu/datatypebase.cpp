/*
 * Implements the life cycle of a type-erased value and the reads, conversions and text output
 * built on it. Work on the held value goes through function pointers in its type object, with
 * shared defaults standing in for several missing ones. The size of the type decides whether the
 * storage word is the value or a pointer to its block, so creation, move, copy and destruction
 * each branch on it. Init allocates and constructs, CopyFrom builds on Init, and Reset undoes
 * both. TypedRead and ConvertData report failure through their result and leave the source
 * untouched.
 */
#include "zarnu/datatypebase.h"

#include "zarnu/errorbase.h"
#include "zarnu/errordeclarations.h"
#include "zarnu/formatstatement.h"
#include "zarnu/interfaces.h"
#include "zarnu/memory.h"
#include "zarnu/string.h"

namespace zarnu {

namespace {

constexpr SourceLocation DATATYPE_NULL = {"datatype", 33, 0};
constexpr SourceLocation DATATYPE_OUT_OF_MEMORY = {"zarnu/utilities/resultbase", 916, 0};
// Passed to Alloc to label the block, while the other locations here go to RaiseError.
constexpr SourceLocation DATATYPE_BLOCK = {"datatype", 916, 0};
constexpr SourceLocation TYPED_READ_FAILED = {"zarnu/datatypebase", 1552, 0};
constexpr SourceLocation CONVERSION_FAILED = {"zarnu/datatypebase", 0, 0};

using IsBaseOfOrSameFn = bool (*)(const void* base, const void* type, int64_t reserved);

// What a failed typed read points to: zero bytes enough for any value the library reads that way.
alignas(16) constexpr unsigned char DEFAULT_VALUE[16] = {};

// A type's operations, or the defaults that report the missing implementation.
void Construct(const DataTypeObject* type, void* address) {
  (type->construct != nullptr ? type->construct : &datatypedefaults::Construct)(type, address, 1);
}
void Destruct(const DataTypeObject* type, void* address) {
  (type->destruct != nullptr ? type->destruct : &datatypedefaults::Destruct)(type, address, 1);
}
// The source stays a constructed object afterwards, so callers still have to destruct it.
void MoveConstruct(const DataTypeObject* type, void* destination, void* source) {
  (type->moveConstruct != nullptr ? type->moveConstruct : &datatypedefaults::MoveConstruct)(type, destination,
                                                                                            source, 1);
}
// The type's operation returns its result through the first parameter, so the slot begins with a
// null error and is handed in by address.
Result<void> CopyValue(const DataTypeObject* type, void* destination, const void* source) {
  if (type->copyFrom == nullptr) return datatypedefaults::CopyFrom(type, destination, source, 1);
  Result<void> slot{nullptr};
  type->copyFrom(&slot, type, destination, source, 1);
  return slot;
}
bool EqualValues(const DataTypeObject* type, const void* first, const void* second, EQUALITY mode) {
  return (type->isEqual != nullptr ? type->isEqual : &datatypedefaults::IsEqual)(type, first, second, mode);
}

// The limit is the width of the storage word: a type of 8 bytes lives in the word, one of 9 gets a
// block. Data::HasValue repeats this test, so the two must change together.
bool IsInline(const DataTypeObject* type) {
  return type->size <= 8;
}

}  // namespace

// A small value has to be moved by its type and its old copy destroyed; a large one only changes
// owner, so its address stays the same and no type operation runs.
Data::Data(Data&& source) : type(static_cast<DataType&&>(source.type)), storage(0) {
  if (!type) return;
  if (IsInline(type.Get())) {
    MoveConstruct(type.Get(), &storage, &source.storage);
    Destruct(type.Get(), &source.storage);
  } else {
    storage = source.storage;
  }
  source.storage = 0;
}

Data& Data::operator=(Data&& source) {
  if (this == &source) return *this;
  // With differing types, or none on either side, nothing can be assigned in place. Reset first
  // releases the old value, after which constructing over this object loses nothing.
  if (!type || type.Get() != source.type.Get() || !source.type) {
    Reset();
    new (this) Data(static_cast<Data&&>(source));
    return *this;
  }
  if (IsInline(type.Get())) {
    // moveFrom assigns onto the live value. Without it the old value must be destroyed before
    // another is constructed in the same word.
    if (type->moveFrom != nullptr) {
      type->moveFrom(type.Get(), &storage, &source.storage, 1);
    } else {
      Destruct(type.Get(), &storage);
      MoveConstruct(type.Get(), &storage, &source.storage);
    }
    Destruct(type.Get(), &source.storage);
  } else {
    void* block = reinterpret_cast<void*>(storage);
    if (block != nullptr) Destruct(type.Get(), block);
    Free(block);
    storage = source.storage;
  }
  source.storage = 0;
  // Only the type is dropped here. Data::Reset would destruct a small value a second time, as line
  // by line the source's value has already been destroyed or handed over.
  source.type.Reset();
  return *this;
}

Result<void> Data::Init(const DataTypeObject* newType) {
  // Runs before the argument check, so a failed Init also discards the previous value.
  Reset();
  if (newType == nullptr) return ResultFailure(RaiseError(DATATYPE_NULL, ERROR_TYPE::NULLPTR));
  void* address = &storage;
  if (!IsInline(newType)) {
    address = Alloc(newType->size, DATATYPE_BLOCK);
    if (address == nullptr)
      return ResultFailure(RaiseError(DATATYPE_OUT_OF_MEMORY, ERROR_TYPE::OUT_OF_MEMORY));
    storage = reinterpret_cast<uint64_t>(address);
  }
  // Set only once the block exists, so a failed allocation leaves the Data empty instead of typed
  // without storage.
  type = DataType::Borrowed(newType);
  Construct(newType, address);
  return OK;
}

// The type goes last because both the size test and the destructor call need it. A second call
// finds no type and does nothing.
void Data::Reset() {
  if (!type) return;
  if (IsInline(type.Get())) {
    Destruct(type.Get(), &storage);
  } else if (storage != 0) {
    void* block = reinterpret_cast<void*>(storage);
    Destruct(type.Get(), block);
    Free(block);
  }
  storage = 0;
  type.Reset();
}

// For a small type the result points into this Data, so it does not follow the value when the Data
// is moved; a block's address does.
void* Data::GetAddress() {
  if (!type) return nullptr;
  return IsInline(type.Get()) ? static_cast<void*>(&storage) : reinterpret_cast<void*>(storage);
}

const void* Data::GetAddress() const {
  return const_cast<Data*>(this)->GetAddress();
}

Result<void> Data::CopyFrom(const Data& source) {
  if (this == &source) return OK;
  if (!source.HasValue()) {
    Reset();
    return OK;
  }
  const DataTypeObject* sourceType = source.type.Get();
  // The copy operation writes onto an existing value, so one is default-constructed first.
  if (Result<void> made = Init(sourceType); made.Failure()) return made;
  const Result<void> copied = CopyValue(sourceType, GetAddress(), source.GetAddress());
  // A large value that failed to copy is freed and the Data left empty rather than holding a type
  // without its block.
  if (copied.Failure() && !IsInline(sourceType)) Reset();
  return copied;
}

// Returns false when neither side has a type. A type mismatch or a missing value on one side goes
// through CopyFrom and counts as a change, even when that only empties this Data.
Result<bool> Data::SetIfDifferent(const Data& source) {
  if (!type || type.Get() != source.type.Get() || !HasValue() || !source.HasValue()) {
    if (!type && !source.type) return ResultValue(false);
    const Result<void> copied = CopyFrom(source);
    return copied.Failure() ? ResultFailure<bool>(copied.error) : ResultValue(true);
  }
  if (IsEqual(source, EQUALITY::SHALLOW)) return ResultValue(false);
  // Both sides hold the same type here, so the copy goes into the existing value and a large type
  // keeps its block.
  const Result<void> copied = CopyValue(type.Get(), GetAddress(), source.GetAddress());
  return copied.Failure() ? ResultFailure<bool>(copied.error) : ResultValue(true);
}

bool Data::IsEqual(const Data& other, EQUALITY mode) const {
  if (type.Get() != other.type.Get()) return false;
  // Two Data of the same type that both lack a value are equal; one with and one without are not.
  if (!HasValue() || !other.HasValue()) return HasValue() == other.HasValue();
  return EqualValues(type.Get(), GetAddress(), other.GetAddress(), mode);
}

Result<const void*> TypedRead(const Data& data, DataTypeRegistration& wanted) {
  const auto* wantedType = static_cast<const DataTypeObject*>(wanted.dataType);
  if (wantedType == nullptr) {
    EnsureDataType(wanted, true);
    // Read again because EnsureDataType may have filled it in. It can still be null, hence the
    // checks below.
    wantedType = static_cast<const DataTypeObject*>(wanted.dataType);
  }
  const DataTypeObject* held = data.type.Get();
  if (wantedType != nullptr) {
    if (held == wantedType) return ResultValue<const void*>(&data.storage);
    // A caller asking for the generic type gets the Data itself, even when it is empty.
    if (HasKind(wantedType->kind, VALUEKIND::DATA)) return ResultValue<const void*>(&data);
  }
  if (wantedType != nullptr && held != nullptr) {
    // Object references also match when the wanted type is a base of the held one, which the core
    // decides. If its method is unavailable or says no, the read fails without trying the
    // comparison in the other branch.
    if (HasKind(wantedType->kind & held->kind, VALUEKIND::OBJECT_REF)) {
      const auto isBase = Method<IsBaseOfOrSameFn>(DataTypeLibInterface::methods,
                                                   DataTypeLibInterface::SLOT::PrivateIsBaseOfOrSame);
      if (isBase != nullptr && isBase(wantedType, held, 0)) return ResultValue<const void*>(&data.storage);
    } else if (IsSameType(wantedType, held) && data.HasValue()) {
      const void* address =
          held->storageAddress != nullptr ? held->storageAddress(held, &data.storage) : data.GetAddress();
      if (address != nullptr) return ResultValue<const void*>(address);
    }
  }
  return Result<const void*>{RaiseError(TYPED_READ_FAILED, ERROR_TYPE::ILLEGAL_STATE), DEFAULT_VALUE};
}

Result<void> ConvertData(const DataTypeObject* destinationType, void* destination, const Data& source,
                         CONVERSION_FLAGS excluded) {
  // Follows the underlying types until one without a qualifier is reached, so qualified and plain
  // forms of a type convert alike.
  const auto unqualified = [](const DataTypeObject* type) {
    while (type != nullptr && HasKind(type->kind, VALUEKIND::QUALIFIER_MASK)) type = type->underlying;
    return type;
  };
  destinationType = unqualified(destinationType);
  const DataTypeObject* sourceType = unqualified(source.type.Get());
  if (sourceType == nullptr) {
    return ResultFailure(RaiseError(CONVERSION_FAILED, g_errorIllegalArgument,
                                    StringLiteral("Illegal argument: Condition srcType not fulfilled. ")));
  }
  if (destination == nullptr) {
    return ResultFailure(
        RaiseError(CONVERSION_FAILED, g_errorIllegalArgument,
                   StringLiteral("Illegal argument: Condition &dest != nullptr not fulfilled. ")));
  }
  if (destinationType != nullptr && IsSameType(destinationType, sourceType))
    return CopyValue(destinationType, destination, source.GetAddress());
  Result<void> slot{nullptr};
  if (destinationType != nullptr) {
    for (int64_t i = 0; i < destinationType->conversionCount && destinationType->conversions != nullptr;
         ++i) {
      const ConversionEntry& entry = destinationType->conversions[i];
      // Sources are compared by pointer, and one excluded flag is enough to skip an entry. The
      // first usable entry decides: its failure is returned without trying later entries or the
      // handler.
      if (entry.source != sourceType || !!(entry.flags & excluded) || entry.convert == nullptr) continue;
      const DataType reference = DataType::Borrowed(destinationType);
      entry.convert(&slot, entry.userData, &reference, destination, &source);
      return slot;
    }
    if (const void* handler = destinationType->conversionHandler) {
      // The handler object starts with a pointer to its function table. That pointer is copied
      // out, and the entry at index 3 is called with the handler itself as an argument.
      void* const* table;
      __builtin_memcpy(&table, handler, sizeof(table));
      const auto handle = reinterpret_cast<datatypeops::HandleConversion>(table[3]);
      if (handle != nullptr) {
        const DataType reference = DataType::Borrowed(destinationType);
        handle(&slot, handler, &reference, destination, &source, excluded);
        return slot;
      }
    }
  }
  // The destination type may still be null here, since the checks above only skip the lookups in
  // that case.
  const String message = FormatTexts("No known conversion from @ to @.", ToString(sourceType, nullptr),
                                     ToString(destinationType, nullptr));
  return ResultFailure(RaiseError(CONVERSION_FAILED, g_errorUnsupportedArgument, message));
}

String ToString(const Data& data, const FormatStatement* formatStatement) {
  if (!data.HasValue()) return StringLiteral("nulldata");
  // Returned as it is when the type has no text operation.
  String text;
  if (data.type->toString != nullptr)
    data.type->toString(&text, data.type.Get(), data.GetAddress(), formatStatement);
  return text;
}

String TypedAddressToString(const DataTypeObject* type, const void* address,
                            const FormatStatement* formatStatement) {
  return FormatTexts("@(@)", ToString(type, formatStatement), AddressToString(address, formatStatement));
}

}  // namespace zarnu
