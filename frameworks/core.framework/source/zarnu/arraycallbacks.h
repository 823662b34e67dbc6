#pragma once
// An array handed to the host as a generic appendable array: a two-word object of a constant callback
// table and the array. The host appends through slot 17 and may call any of the 25 slots; each takes
// the two-word object first. Tables exist for the buffered 8-bit array and the plain array of 32-bit
// characters.
#include <cstddef>
#include <cstdint>

#include "zarnu/basearray.h"
#include "zarnu/string.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

struct ArrayCallbacks;

struct AppendableArray {
  const ArrayCallbacks* callbacks;
  void* array;
};
static_assert(offsetof(AppendableArray, callbacks) == 0);
static_assert(offsetof(AppendableArray, array) == 8);
static_assert(sizeof(AppendableArray) == 16);

// The content as the host sees a block: data, count, the stride of one element in bytes, two zeros.
struct ArrayBlock {
  void* data;
  int64_t count;
  int64_t stride;
  int64_t reserved0;
  int64_t reserved1;
};
static_assert(offsetof(ArrayBlock, count) == 8);
static_assert(offsetof(ArrayBlock, stride) == 16);
static_assert(sizeof(ArrayBlock) == 40);

struct ArrayData {
  void* data;
  int64_t count;
};
static_assert(offsetof(ArrayData, count) == 8);
static_assert(sizeof(ArrayData) == 16);

struct ArrayCallbacks {
  using Self = const AppendableArray*;
  void (*free)(AppendableArray* self);
  int64_t (*getCount)(Self self);
  void* (*getElement)(Self self, int64_t index);
  Result<void*>* (*getElementResult)(Self self, Result<void*>* slot, int64_t index);
  ArrayBlock* (*getBlock)(Self self, ArrayBlock* slot);
  Result<ArrayBlock>* (*getBlockResult)(Self self, Result<ArrayBlock>* slot);
  Result<void*>* (*makeCopy)(Self self, Result<void*>* slot);
  const void* (*getElementType)(Self self);
  String* (*toString)(Self self, String* slot, const FormatStatement* formatStatement);
  bool (*isEqual)(Self self, Self other);
  uint64_t (*getHashCode)(Self self);
  Result<void> (*notImplemented)(Self self);
  bool (*resize)(Self self, int64_t count, COLLECTION_RESIZE_FLAGS flags);
  bool (*reserve)(Self self, int64_t count, COLLECTION_RESIZE_FLAGS flags);
  void* (*insertElement)(Self self, int64_t position);
  void* (*insertBlockCopy)(Self self, int64_t position, const void* data, int64_t count);
  void* (*insertBlockMove)(Self self, int64_t position, void* data, int64_t count);
  void* (*append)(Self self);
  bool (*erase)(Self self, int64_t position, int64_t count);
  bool (*swapErase)(Self self, int64_t position, int64_t count);
  void (*flush)(Self self);
  void (*reset)(Self self);
  Result<void> (*copyFrom)(Self self, Self other);
  ArrayData (*getData)(Self self);
  int64_t (*getMemoryUsage)(Self self);
};
static_assert(offsetof(ArrayCallbacks, append) == 17 * 8);
static_assert(sizeof(ArrayCallbacks) == 25 * 8);

extern const ArrayCallbacks g_bufferedCharArrayCallbacks;
extern const ArrayCallbacks g_utf32ArrayCallbacks;

inline AppendableArray Appendable(BufferedCharArray& array) {
  return {&g_bufferedCharArrayCallbacks, &array};
}
inline AppendableArray Appendable(BaseArray<char32_t>& array) {
  return {&g_utf32ArrayCallbacks, &array};
}

// Slot 10: h * 31 plus a mix of each element taken as unsigned 32 bits (8-bit elements sign-extended).
uint64_t ArrayContentHash(const char* first, int64_t count);
uint64_t ArrayContentHash(const char32_t* first, int64_t count);

}  // namespace zarnu
