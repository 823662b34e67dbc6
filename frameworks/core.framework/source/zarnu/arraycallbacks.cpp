/*
 * Adapts two concrete array types to the host's table of plain function pointers. A call arrives
 * with the two-word object, whose untyped array pointer is cast back to the concrete type, and the
 * work then goes to the array's own methods or to a bytewise copy, comparison or hash. The array
 * stays owned by its creator, and the address of the table doubles as the mark of its kind, which
 * comparison and copying rely on.
 */
#include "zarnu/arraycallbacks.h"

#include <string.h>

#include <type_traits>
#include <utility>

#include "zarnu/datatype.h"
#include "zarnu/errorbase.h"
#include "zarnu/memory.h"

namespace zarnu {

namespace {

constexpr SourceLocation ARRAY_NOT_IMPLEMENTED = {"zarnu/array", 1070, 0};
constexpr SourceLocation ARRAY_INSERT_SOURCE = {"zarnu/arraycallbacks", 14, 0};

// Folds the high bits of x into the low ones, so that values differing only high up still change
// the low bits. For 65 (0x41) the first step changes nothing and the second gives 0x41 ^ 0x04 =
// 69.
uint64_t Mix(uint32_t x) {
  const uint32_t d = x ^ (x >> 12) ^ (x >> 20);
  return d ^ (d >> 4) ^ (d >> 7);
}

// T is deduced from what GetFirst returns. Blocks are copied and compared bytewise, so T must be
// trivially copyable.
template <typename ARRAY>
struct Callbacks {
  using T = std::remove_pointer_t<decltype(std::declval<ARRAY&>().GetFirst())>;
  using Self = const AppendableArray*;

  // The cast is unchecked: self must carry the table made for this ARRAY. The object is const, but
  // the array behind it may be changed.
  static ARRAY& Of(Self self) { return *static_cast<ARRAY*>(self->array); }

  // The two-word object is a block of its own; the array is not touched.
  static void FreeObject(AppendableArray* self) {
    FreeWithDestructorI(self, [](void*) {});
  }
  static int64_t GetCount(Self self) { return Of(self).GetCount(); }
  static void* GetElement(Self self, int64_t index) {
    ARRAY& array = Of(self);
    return index >= 0 && index < array.GetCount() ? array.GetFirst() + index : nullptr;
  }
  // An index out of range arrives as a null value passed through ResultValue, not as a failure.
  static Result<void*>* GetElementResult(Self self, Result<void*>* slot, int64_t index) {
    *slot = ResultValue(GetElement(self, index));
    return slot;
  }
  // An array holding no memory reports its own address as data, so a reader must go by the count
  // and not test for null.
  static ArrayBlock* GetBlock(Self self, ArrayBlock* slot) {
    *slot = ArrayBlock{Of(self).GetFirst(), Of(self).GetCount(), static_cast<int64_t>(sizeof(T)), 0, 0};
    return slot;
  }
  static Result<ArrayBlock>* GetBlockResult(Self self, Result<ArrayBlock>* slot) {
    slot->error = nullptr;
    GetBlock(self, &slot->value);
    return slot;
  }
  // These arrays have no factory for copies of their own kind.
  static Result<void*>* MakeCopy(Self, Result<void*>* slot) {
    *slot = ResultFailure<void*>(RaiseError(RESULTBASE_OUT_OF_MEMORY, ERROR_TYPE::OUT_OF_MEMORY));
    return slot;
  }
  // The choice rests on element size alone, which is enough for char and char32_t; another element
  // type would need a case of its own.
  static const void* GetElementType(Self) {
    return GetDataType(sizeof(T) == 1 ? g_dataTypeChar.registration : g_dataTypeUtf32Char.registration);
  }
  static String* ToText(Self self, String* slot, const FormatStatement* formatStatement) {
    *slot = ToString(&Of(self), formatStatement);
    return slot;
  }
  // The other array may be of another kind: it is read only through its own callbacks.
  static bool IsEqual(Self self, Self other) {
    if (other == nullptr || other->callbacks == nullptr) return false;
    // The same table means the same element type. Otherwise type and size must both match, since
    // the comparison below reads count * sizeof(T) bytes from both sides.
    if (other->callbacks != self->callbacks) {
      const auto* type = static_cast<const DataTypeObject*>(GetElementType(self));
      const auto* otherType =
          other->callbacks->getElementType != nullptr
              ? static_cast<const DataTypeObject*>(other->callbacks->getElementType(other))
              : nullptr;
      if (type == nullptr || otherType == nullptr || type->size != otherType->size ||
          !IsSameType(type, otherType))
        return false;
      if (other->callbacks->getData == nullptr) return false;
    }
    const ArrayData mine = GetData(self);
    const ArrayData theirs = other->callbacks->getData(other);
    // With both counts zero the data pointers are not read, as they may point at the arrays
    // themselves.
    return mine.count == theirs.count &&
           (mine.count == 0 ||
            memcmp(mine.data, theirs.data, static_cast<size_t>(mine.count) * sizeof(T)) == 0);
  }
  static uint64_t GetHashCode(Self self) {
    return ArrayContentHash(Of(self).GetFirst(), Of(self).GetCount());
  }
  static Result<void> NotImplemented(Self) {
    return ResultFailure(RaiseError(ARRAY_NOT_IMPLEMENTED, ERROR_TYPE::NOT_IMPLEMENTED));
  }
  static bool Resize(Self self, int64_t count, COLLECTION_RESIZE_FLAGS flags) {
    return Of(self).Resize(count, flags);
  }
  // count is the total wanted, not an addition. With 10 elements and capacity 16, a request for 20
  // without flags asks for 10 more and grows the 32-bit array to RoundUp16((16 + 10) * 3 / 2) =
  // 48.
  static bool Reserve(Self self, int64_t count, COLLECTION_RESIZE_FLAGS flags) {
    ARRAY& array = Of(self);
    if (count > array.GetCapacity())
      return array.ReserveForAppend(count - array.GetCount(), flags) != nullptr;
    // A smaller total is already met, so memory is given back only on request.
    if (!HasFlag(flags, COLLECTION_RESIZE_FLAGS::ON_SHRINK_FIT_TO_SIZE) || count == array.GetCapacity())
      return true;
    // Down to the count first, then up to exactly the total asked for.
    array.Resize(array.GetCount(), COLLECTION_RESIZE_FLAGS::FIT_TO_SIZE);
    // Elements are never dropped: a total below the count ends with the memory fitted to the
    // count.
    if (count <= array.GetCount()) return true;
    return array.ReserveForAppend(count - array.GetCount(), COLLECTION_RESIZE_FLAGS::ON_GROW_FIT_TO_SIZE) !=
           nullptr;
  }
  static void* InsertElement(Self self, int64_t position) { return Of(self).Insert(position, 1); }
  // The block may lie inside the array, which the insertion moves: such a block is copied aside first.
  static void* InsertBlock(Self self, int64_t position, const void* data, int64_t count) {
    ARRAY& array = Of(self);
    if (count < 0 || (count > 0 && data == nullptr)) return nullptr;
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    const T* source = static_cast<const T*>(data);
    void* aside = nullptr;
    // True when the half-open ranges of block and content share an element. The test must come
    // before Insert, which may free or shift the memory that source points to.
    if (count > 0 && source < array.GetFirst() + array.GetCount() && source + count > array.GetFirst()) {
      aside = Alloc(static_cast<int64_t>(bytes), ARRAY_INSERT_SOURCE);
      if (aside == nullptr) return nullptr;
      memcpy(aside, source, bytes);
      source = static_cast<const T*>(aside);
    }
    T* gap = array.Insert(position, count);
    // A null gap means a bad position or no memory; the array is then unchanged, and the copy set
    // aside is still released below.
    if (gap != nullptr && count > 0) memcpy(static_cast<void*>(gap), source, bytes);
    Free(aside);
    return gap;
  }
  static void* InsertBlockCopy(Self self, int64_t position, const void* data, int64_t count) {
    return InsertBlock(self, position, data, count);
  }
  // Moving equals copying for these elements, so the source block keeps its content.
  static void* InsertBlockMove(Self self, int64_t position, void* data, int64_t count) {
    return InsertBlock(self, position, data, count);
  }
  static void* Append(Self self) { return Of(self).Append(); }
  static bool Erase(Self self, int64_t position, int64_t count) { return Of(self).Erase(position, count); }
  static bool SwapErase(Self self, int64_t position, int64_t count) {
    return Of(self).SwapErase(position, count);
  }
  static void Flush(Self self) { Of(self).Flush(); }
  static void Reset(Self self) { Of(self).Reset(); }
  static Result<void> CopyFrom(Self self, Self other) {
    // Of(other) is valid only for the same table, so another kind of array is refused even if its
    // elements match.
    if (other == nullptr || other->callbacks != self->callbacks) {
      return ResultFailure(
          static_cast<ErrorObject*>(*PrivateGetNullReturnError(NULL_RETURN_REASON::NULLIMPL)));
    }
    return Of(self).CopyFrom(Of(other));
  }
  static ArrayData GetData(Self self) { return ArrayData{Of(self).GetFirst(), Of(self).GetCount()}; }
  // Counts capacity, not elements, plus the three words of the array: a 32-bit array with capacity
  // 16 gives 16 * 4 + 24 = 88.
  static int64_t GetMemoryUsage(Self self) {
    return Of(self).GetCapacity() * static_cast<int64_t>(sizeof(T)) + static_cast<int64_t>(3 * sizeof(void*));
  }

  // The order must follow the members of ArrayCallbacks exactly. Erase and SwapErase share a
  // signature, so exchanging them would compile unnoticed.
  static constexpr ArrayCallbacks TABLE = {
      &FreeObject,      &GetCount,       &GetElement,    &GetElementResult,
      &GetBlock,        &GetBlockResult, &MakeCopy,      &GetElementType,
      &ToText,          &IsEqual,        &GetHashCode,   &NotImplemented,
      &Resize,          &Reserve,        &InsertElement, &InsertBlockCopy,
      &InsertBlockMove, &Append,         &Erase,         &SwapErase,
      &Flush,           &Reset,          &CopyFrom,      &GetData,
      &GetMemoryUsage,
  };
};

}  // namespace

// Objects must point at these two globals rather than at TABLE, because kinds are told apart by
// address.
const ArrayCallbacks g_bufferedCharArrayCallbacks = Callbacks<BufferedCharArray>::TABLE;
const ArrayCallbacks g_utf32ArrayCallbacks = Callbacks<BaseArray<char32_t>>::TABLE;

// An empty array hashes to 0, and overflow wraps. For "AB" the mixes are 69 and 70, giving 69 * 31
// + 70 = 2209.
uint64_t ArrayContentHash(const char* first, int64_t count) {
  uint64_t h = 0;
  for (int64_t i = 0; i < count; ++i) {
    // The step through signed char fixes the sign extension whatever the platform's plain char is:
    // byte 0xFF always enters as 0xFFFFFFFF.
    h = h * 31 + Mix(static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(first[i]))));
  }
  return h;
}

uint64_t ArrayContentHash(const char32_t* first, int64_t count) {
  uint64_t h = 0;
  for (int64_t i = 0; i < count; ++i) h = h * 31 + Mix(static_cast<uint32_t>(first[i]));
  return h;
}

}  // namespace zarnu
