#pragma once
// The growable array of the core framework: three words (data, count, capacity). Memory comes from an
// allocator policy: the host's allocator through the memory hooks, or, for text lines, a fixed inline
// buffer with the C heap beyond it. Every operation that needs memory answers null or false when it
// cannot have it and leaves the array as it was.
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "zarnu/errorbase.h"
#include "zarnu/memory.h"
#include "zarnu/sourcelocation.h"

namespace zarnu {

#define ZARNU_COLLECTION_RESIZE_FLAGS_MEMBERS(X) \
  X(NONE, 0)                                     \
  X(ON_SHRINK_KEEP_CAPACITY, 0)                  \
  X(ON_SHRINK_FIT_TO_SIZE, 0x1)                  \
  X(ON_GROW_RESERVE_CAPACITY, 0)                 \
  X(ON_GROW_FIT_TO_SIZE, 0x2)                    \
  X(ON_GROW_UNINITIALIZED, 0x4)                  \
  X(FIT_TO_SIZE, 0x3)                            \
  X(DEFAULT, 0x2)                                \
  X(POD_UNINITIALIZED, 0x6)
ZARNU_ENUM(COLLECTION_RESIZE_FLAGS, int32_t, FLAG_SET, ZARNU_COLLECTION_RESIZE_FLAGS_MEMBERS)

constexpr bool HasFlag(COLLECTION_RESIZE_FLAGS set, COLLECTION_RESIZE_FLAGS flag) {
  return (static_cast<int32_t>(set) & static_cast<int32_t>(flag)) != 0;
}

// The next multiple of 16 above x, or x itself when it is one; 0 becomes 16. The remainder takes the
// sign of x, as in signed 64-bit arithmetic.
constexpr int64_t RoundUp16(int64_t x) {
  const int64_t r = x % 16;
  return (r == 0 && x != 0) ? x : x + 16 - r;
}

inline constexpr SourceLocation BASEARRAY_ALLOCATION = {"zarnu/basearray", 223, 0};
inline constexpr SourceLocation BASEARRAY_COPY_FAILED = {"zarnu/basearray", 1276, 0};

// The host's allocator. Empty: it takes no room in the array.
struct DefaultAllocator {
  static constexpr bool HOST_MEMORY = true;

  static constexpr int64_t Capacity(int64_t grown, int64_t /*needed*/) { return grown; }
  void* Reallocate(void* block, int64_t bytes) { return Realloc(block, bytes, BASEARRAY_ALLOCATION); }
  void Release(void* block) { Free(block); }
  bool IsInline(const void* /*block*/) const { return false; }
  void* TakeInline() { return nullptr; }
};

// A fixed inline buffer first, then the C heap: lines that fit the buffer never allocate, and longer
// ones stay off the host's allocator. The inline buffer is never handed to the C runtime.
template <int64_t INLINE_BYTES>
struct CStdLibAllocator {
  static constexpr bool HOST_MEMORY = false;

  // Capacities are rounded as for any array, then at least the inline size; a need that fits the
  // inline buffer gets exactly it.
  static constexpr int64_t Capacity(int64_t grown, int64_t needed, int64_t inlineCount) {
    if (needed <= inlineCount) return inlineCount;
    return grown < inlineCount ? inlineCount : grown;
  }

  // block is null while no memory is held.
  void* Reallocate(void* block, int64_t bytes) {
    if (block == nullptr) {
      if (bytes <= INLINE_BYTES && !inlineInUse) return TakeInline();
      return malloc(static_cast<size_t>(bytes));
    }
    if (block != inlineBuffer) return realloc(block, static_cast<size_t>(bytes));
    if (bytes <= INLINE_BYTES) return inlineBuffer;
    void* heap = malloc(static_cast<size_t>(bytes));
    if (heap == nullptr) return nullptr;
    memcpy(heap, inlineBuffer, INLINE_BYTES);
    inlineInUse = false;
    return heap;
  }
  void Release(void* block) {
    if (block == inlineBuffer) {
      inlineInUse = false;
    } else {
      free(block);
    }
  }
  bool IsInline(const void* block) const { return block == inlineBuffer; }
  void* TakeInline() {
    inlineInUse = true;
    return inlineBuffer;
  }

  char inlineBuffer[INLINE_BYTES];
  bool inlineInUse = false;
};

template <typename T, typename ALLOCATOR = DefaultAllocator>
class BaseArray {
  static constexpr bool TRIVIAL = std::is_trivially_copyable_v<T>;
  static_assert(TRIVIAL || ALLOCATOR::HOST_MEMORY, "the C heap serves bytewise movable elements only");
  // Far below the point where capacity arithmetic or byte sizes could overflow.
  static constexpr int64_t MAX_COUNT = INT64_MAX / 4 / static_cast<int64_t>(sizeof(T));

 public:
  BaseArray() : data_(SelfAddress()) {}
  ~BaseArray() { Reset(); }

  BaseArray(const BaseArray&) = delete;
  BaseArray& operator=(const BaseArray&) = delete;

  BaseArray(BaseArray&& other) : data_(SelfAddress()) { Take(other); }
  BaseArray& operator=(BaseArray&& other) {
    if (this != &other) {
      Reset();
      Take(other);
    }
    return *this;
  }

  int64_t GetCount() const { return count_; }
  int64_t GetCapacity() const { return capacity_; }
  bool IsEmpty() const { return count_ == 0; }
  T* GetFirst() { return data_; }
  const T* GetFirst() const { return data_; }
  T& operator[](int64_t index) { return data_[index]; }
  const T& operator[](int64_t index) const { return data_[index]; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

  // Room for n more elements; answers the address of the current end. The capacity grows from the
  // capacity, not the count: RoundUp16((capacity + n) * 3 / 2), or exactly count + n with
  // ON_GROW_FIT_TO_SIZE.
  T* ReserveForAppend(int64_t n, COLLECTION_RESIZE_FLAGS flags = COLLECTION_RESIZE_FLAGS::NONE) {
    if (n < 0 || n > MAX_COUNT - count_) return nullptr;
    if (count_ + n > capacity_ && !SetCapacity(AppendCapacity(n, flags))) return nullptr;
    return data_ + count_;
  }

  // Opens a gap of n zeroed elements at position; answers its address. Growth is taken from the count
  // and ignores flags.
  T* Insert(int64_t position, int64_t n) {
    if (position < 0 || position > count_ || n < 0 || n > MAX_COUNT - count_) return nullptr;
    if (count_ + n > capacity_ && !SetCapacity(InsertCapacity(n))) return nullptr;
    T* gap = data_ + position;
    if constexpr (TRIVIAL) {
      memmove(static_cast<void*>(gap + n), gap, static_cast<size_t>(count_ - position) * sizeof(T));
    } else {
      for (int64_t i = count_ - 1; i >= position; --i) {
        new (data_ + i + n) T(static_cast<T&&>(data_[i]));
        data_[i].~T();
      }
    }
    Construct(gap, n, true);
    count_ += n;
    return gap;
  }

  // One zeroed element at the end.
  T* Append() {
    T* slot = TakeEndSlot();
    if (slot != nullptr) Construct(slot, 1, true);
    return slot;
  }
  T* Append(const T& value) {
    if (count_ < capacity_) [[likely]]
      return new (data_ + count_++) T(value);
    T* slot = GrowForOne();
    if (slot != nullptr) new (slot) T(value);
    return slot;
  }
  T* Append(T&& value) {
    if (count_ < capacity_) [[likely]]
      return new (data_ + count_++) T(static_cast<T&&>(value));
    T* slot = GrowForOne();
    if (slot != nullptr) new (slot) T(static_cast<T&&>(value));
    return slot;
  }

  // New elements are zeroed unless ON_GROW_UNINITIALIZED; shrinking keeps the memory unless
  // ON_SHRINK_FIT_TO_SIZE. Answers whether the count is now newCount.
  bool Resize(int64_t newCount, COLLECTION_RESIZE_FLAGS flags = COLLECTION_RESIZE_FLAGS::DEFAULT) {
    if (newCount < 0 || newCount > MAX_COUNT) return false;
    if (newCount > count_) {
      const int64_t n = newCount - count_;
      if (newCount > capacity_ && !SetCapacity(AppendCapacity(n, flags))) return false;
      Construct(data_ + count_, n, !HasFlag(flags, COLLECTION_RESIZE_FLAGS::ON_GROW_UNINITIALIZED));
      count_ = newCount;
      return true;
    }
    Destroy(data_ + newCount, count_ - newCount);
    count_ = newCount;
    // A shrink that cannot have its smaller block keeps the larger one; the count is right either way.
    if (HasFlag(flags, COLLECTION_RESIZE_FLAGS::ON_SHRINK_FIT_TO_SIZE) && capacity_ > newCount) {
      SetCapacity(newCount);
    }
    return true;
  }

  // Removes n elements at position and closes the gap, keeping the order.
  bool Erase(int64_t position, int64_t n = 1) {
    if (!ValidRange(position, n)) return false;
    Destroy(data_ + position, n);
    MoveDown(position, position + n, count_ - position - n);
    count_ -= n;
    return true;
  }

  // Removes n elements at position and fills the gap with the last elements; the order is not kept.
  bool SwapErase(int64_t position, int64_t n = 1) {
    if (!ValidRange(position, n)) return false;
    Destroy(data_ + position, n);
    const int64_t tail = count_ - position - n;
    const int64_t moved = tail < n ? tail : n;
    MoveDown(position, count_ - moved, moved);
    count_ -= n;
    return true;
  }

  // Count 0, memory kept.
  void Flush() {
    Destroy(data_, count_);
    count_ = 0;
  }

  // Count 0, memory given back.
  void Reset() {
    Flush();
    SetCapacity(0);
  }

  // Replaces the content with a copy of other's; on failure the array is unchanged and the
  // out-of-memory error is raised.
  Result<void> CopyFrom(const BaseArray& other) {
    if (this == &other) return OK;
    if (other.count_ > capacity_ && !SetCapacity(other.count_)) {
      return ResultFailure(RaiseError(BASEARRAY_COPY_FAILED, ERROR_TYPE::OUT_OF_MEMORY));
    }
    Flush();
    if constexpr (TRIVIAL) {
      if (other.count_ > 0)
        memcpy(static_cast<void*>(data_), other.data_, static_cast<size_t>(other.count_) * sizeof(T));
    } else {
      for (int64_t i = 0; i < other.count_; ++i) new (data_ + i) T(other.data_[i]);
    }
    count_ = other.count_;
    return OK;
  }

 private:
  // The slot past the end, already counted; null when the array is full and cannot grow. Growing is
  // kept out of line, so that an append with room is the count's check and the store alone.
  T* TakeEndSlot() {
    if (count_ < capacity_) [[likely]]
      return data_ + count_++;
    return GrowForOne();
  }
  [[gnu::noinline]] T* GrowForOne() {
    if (ReserveForAppend(1) == nullptr) return nullptr;
    return data_ + count_++;
  }
  template <typename, typename>
  friend struct BaseArrayLayout;

  T* SelfAddress() { return reinterpret_cast<T*>(this); }

  int64_t Fit(int64_t grown, int64_t needed) const {
    if constexpr (ALLOCATOR::HOST_MEMORY) {
      return ALLOCATOR::Capacity(grown, needed);
    } else {
      return ALLOCATOR::Capacity(grown, needed, InlineCount());
    }
  }
  static constexpr int64_t InlineCount() {
    if constexpr (ALLOCATOR::HOST_MEMORY) {
      return 0;
    } else {
      return static_cast<int64_t>(sizeof(ALLOCATOR::inlineBuffer) / sizeof(T));
    }
  }

  int64_t AppendCapacity(int64_t n, COLLECTION_RESIZE_FLAGS flags) const {
    int64_t grown;
    if (HasFlag(flags, COLLECTION_RESIZE_FLAGS::ON_GROW_FIT_TO_SIZE)) {
      grown = count_ + n;
    } else {
      grown = capacity_ > 0 ? RoundUp16((capacity_ + n) * 3 / 2) : RoundUp16(n);
    }
    return Fit(grown, capacity_ + n);
  }

  int64_t InsertCapacity(int64_t n) const {
    const int64_t grown = count_ > 0 ? RoundUp16((count_ + n) * 3 / 2) : RoundUp16(n);
    return Fit(grown, count_ + n);
  }

  // Moves the elements into a block of newCapacity; 0 gives the memory back. Nothing changes on failure.
  bool SetCapacity(int64_t newCapacity) {
    if (newCapacity == capacity_) return true;
    if (newCapacity == 0) {
      allocator_.Release(data_);
      data_ = SelfAddress();
      capacity_ = 0;
      return true;
    }
    const int64_t bytes = newCapacity * static_cast<int64_t>(sizeof(T));
    void* old = capacity_ > 0 ? static_cast<void*>(data_) : nullptr;
    if constexpr (TRIVIAL) {
      void* block = allocator_.Reallocate(old, bytes);
      if (block == nullptr) return false;
      data_ = static_cast<T*>(block);
    } else {
      // Elements with their own move operation cannot be reallocated bytewise.
      T* block = static_cast<T*>(Alloc(bytes, BASEARRAY_ALLOCATION));
      if (block == nullptr) return false;
      for (int64_t i = 0; i < count_; ++i) {
        new (block + i) T(static_cast<T&&>(data_[i]));
        data_[i].~T();
      }
      if (old != nullptr) allocator_.Release(old);
      data_ = block;
    }
    capacity_ = newCapacity;
    return true;
  }

  void Take(BaseArray& other) {
    if (other.capacity_ == 0) return;
    if (other.allocator_.IsInline(other.data_)) {
      // An inline block cannot change hands: its bytes move into this array's own buffer.
      data_ = static_cast<T*>(allocator_.TakeInline());
      memcpy(static_cast<void*>(data_), other.data_, static_cast<size_t>(other.count_) * sizeof(T));
      other.allocator_.Release(other.data_);
    } else {
      data_ = other.data_;
    }
    count_ = other.count_;
    capacity_ = other.capacity_;
    other.data_ = other.SelfAddress();
    other.count_ = 0;
    other.capacity_ = 0;
  }

  bool ValidRange(int64_t position, int64_t n) const {
    return position >= 0 && n >= 0 && position <= count_ && n <= count_ - position;
  }

  static void Construct(T* first, int64_t n, bool zero) {
    if constexpr (TRIVIAL) {
      if (zero && n > 0) memset(static_cast<void*>(first), 0, static_cast<size_t>(n) * sizeof(T));
    } else {
      for (int64_t i = 0; i < n; ++i) {
        if (zero) {
          new (first + i) T();
        } else {
          new (first + i) T;
        }
      }
    }
  }

  static void Destroy(T* first, int64_t n) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (int64_t i = 0; i < n; ++i) first[i].~T();
    }
  }

  // Moves n elements from `from` down to `to` (to < from) into destroyed slots.
  void MoveDown(int64_t to, int64_t from, int64_t n) {
    if (n <= 0) return;
    if constexpr (TRIVIAL) {
      memmove(static_cast<void*>(data_ + to), data_ + from, static_cast<size_t>(n) * sizeof(T));
    } else {
      for (int64_t i = 0; i < n; ++i) {
        new (data_ + to + i) T(static_cast<T&&>(data_[from + i]));
        data_[from + i].~T();
      }
    }
  }

  [[no_unique_address]] ALLOCATOR allocator_;
  // Never null: the array's own address while no memory is held.
  T* data_;
  int64_t count_ = 0;
  int64_t capacity_ = 0;
};

// The array with an inline buffer of INLINE_COUNT elements ahead of the three words.
template <typename T, int64_t INLINE_COUNT>
using BufferedBaseArray = BaseArray<T, CStdLibAllocator<INLINE_COUNT* static_cast<int64_t>(sizeof(T))>>;

// 8-bit text lines: up to 2048 bytes without any allocation.
using BufferedCharArray = BufferedBaseArray<char, 2048>;

template <typename T, typename ALLOCATOR>
struct BaseArrayLayout {
  using Array = BaseArray<T, ALLOCATOR>;
  static constexpr size_t DATA = offsetof(Array, data_);
  static constexpr size_t COUNT = offsetof(Array, count_);
  static constexpr size_t CAPACITY = offsetof(Array, capacity_);
  static constexpr size_t ALLOCATOR_AT = offsetof(Array, allocator_);
};

static_assert(BaseArrayLayout<int32_t, DefaultAllocator>::DATA == 0);
static_assert(BaseArrayLayout<int32_t, DefaultAllocator>::COUNT == 8);
static_assert(BaseArrayLayout<int32_t, DefaultAllocator>::CAPACITY == 16);
static_assert(sizeof(BaseArray<int32_t>) == 24);
static_assert(BaseArrayLayout<char, CStdLibAllocator<2048>>::ALLOCATOR_AT == 0);
static_assert(offsetof(CStdLibAllocator<2048>, inlineBuffer) == 0);
static_assert(offsetof(CStdLibAllocator<2048>, inlineInUse) == 2048);
static_assert(BaseArrayLayout<char, CStdLibAllocator<2048>>::DATA == 2056);
static_assert(BaseArrayLayout<char, CStdLibAllocator<2048>>::COUNT == 2064);
static_assert(BaseArrayLayout<char, CStdLibAllocator<2048>>::CAPACITY == 2072);
static_assert(sizeof(BufferedCharArray) == 2080);

}  // namespace zarnu
