#pragma once
// Data: a type-erased value, a data type and one storage word. A type of up to 8 bytes keeps its value
// in the word; a larger one keeps there a block of exactly the type's size from the host's allocator. A
// Data without a type holds no value.
#include <cstddef>
#include <cstdint>

#include "zarnu/datatype.h"

namespace zarnu {

struct Data {
  DataType type;
  uint64_t storage = 0;

  Data() = default;
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  // Takes over the value; the source is left without a value.
  Data(Data&& source);
  Data& operator=(Data&& source);
  ~Data() { Reset(); }

  // A default-constructed value of the type; the null-pointer error for no type, the out-of-memory
  // error (and no value) when the block cannot be had.
  Result<void> Init(const DataTypeObject* type);
  // A copy of the source's value, replacing what this holds. A failed copy leaves this without a value.
  Result<void> CopyFrom(const Data& source);
  // Copies the source's value when it differs (shallow equality); true when the value changed.
  Result<bool> SetIfDifferent(const Data& source);
  // Destroys the value and drops the type.
  void Reset();

  bool HasValue() const { return type && (type->size <= 8 || storage != 0); }
  // The value's address: the storage word itself for small types, the block for larger ones; null
  // without a value.
  void* GetAddress();
  const void* GetAddress() const;
  bool IsEqual(const Data& other, EQUALITY mode) const;
};
static_assert(offsetof(Data, type) == 0);
static_assert(offsetof(Data, storage) == 8);
static_assert(sizeof(Data) == 16);

// The value's address when the Data holds the wanted type (a type registered by id, resolved on first
// use), else the illegal-state error with a constant default value, never null.
Result<const void*> TypedRead(const Data& data, DataTypeRegistration& wanted);

// Converts the source's value into a constructed value of the destination type at the destination,
// through copy, the destination type's conversion table (skipping entries with an excluded flag) or its
// conversion handler.
Result<void> ConvertData(const DataTypeObject* destinationType, void* destination, const Data& source,
                         CONVERSION_FLAGS excluded);

// The value by its type's text form, "nulldata" without a value.
String ToString(const Data& data, const FormatStatement* formatStatement);
// A typed address: "type(address)", the address in hexadecimal unless the caller sets "int" itself.
String TypedAddressToString(const DataTypeObject* type, const void* address,
                            const FormatStatement* formatStatement);

}  // namespace zarnu
