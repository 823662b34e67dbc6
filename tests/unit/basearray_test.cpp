// The growable array: empty state, moves, the capacity arithmetic for the host allocator and for the
// inline-buffered variant, and what an allocation failure leaves behind.
#include "zarnu/basearray.h"

#include <gtest/gtest.h>

#include <string>

#include "attached_session.h"

namespace {

using zarnu::BaseArray;
using zarnu::BufferedCharArray;
using zarnu::COLLECTION_RESIZE_FLAGS;

using BaseArrayTest = testsupport::AttachedTest;

// Drives the plain array and the inline-buffered character array through tables of growth cases
// and through single edits, comparing exact capacities, element order and block addresses. For a
// table row, Prepare brings a new array to a given capacity and count, Apply runs one operation,
// and the test checks the new capacity and the old elements. Fixture tests call Attach before they
// make an array, because the plain array takes its blocks from the attached host. The arrays are
// locals, so they are gone before teardown looks for leaks.
TEST(RoundUp16, KeepsMultiplesAndRoundsEverythingElseUp) {
  EXPECT_EQ(zarnu::RoundUp16(0), 16);
  EXPECT_EQ(zarnu::RoundUp16(1), 16);
  EXPECT_EQ(zarnu::RoundUp16(16), 16);
  EXPECT_EQ(zarnu::RoundUp16(25), 32);
  EXPECT_EQ(zarnu::RoundUp16(3073), 3088);
  // The remainder keeps the sign of x.
  EXPECT_EQ(zarnu::RoundUp16(-5), 16);
  EXPECT_EQ(zarnu::RoundUp16(-16), -16);
}

// The FIT operations ask for exact sizes; the others leave the capacity to the growth rule.
enum class Op { APPEND, INSERT, RESERVE, RESERVE_FIT, RESIZE, RESIZE_FIT };

// A row's starting state must be one Prepare can reach: capacity 0 needs count 0, and the buffered
// array has no capacity between 0 and 2048.
struct GrowthCase {
  const char* name;
  int64_t capacity;  // the array's state before the operation
  int64_t count;
  Op op;
  int64_t n;  // elements added
  int64_t expected;
};

// Brings an array to exactly the given capacity and count.
template <typename Array>
void Prepare(Array& array, int64_t capacity, int64_t count) {
  // Capacity 0 skips the reservation, so the array stays in its empty state without a block.
  if (capacity > 0) {
    ASSERT_NE(array.ReserveForAppend(capacity, COLLECTION_RESIZE_FLAGS::ON_GROW_FIT_TO_SIZE), nullptr);
  }
  ASSERT_TRUE(array.Resize(count, COLLECTION_RESIZE_FLAGS::NONE));
  for (int64_t i = 0; i < count; ++i)
    array[i] = static_cast<typename std::remove_reference_t<decltype(array[0])>>(i);
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_EQ(array.GetCapacity(), capacity);
}

template <typename Array>
void Apply(Array& array, Op op, int64_t n) {
  switch (op) {
    case Op::APPEND:
      for (int64_t i = 0; i < n; ++i) ASSERT_NE(array.Append(), nullptr);
      break;
    case Op::INSERT:
      // Inserting at the front shifts all the elements, which lets the caller check the whole
      // array for lost values.
      ASSERT_NE(array.Insert(0, n), nullptr);
      break;
    case Op::RESERVE:
      ASSERT_NE(array.ReserveForAppend(n), nullptr);
      break;
    case Op::RESERVE_FIT:
      ASSERT_NE(array.ReserveForAppend(n, COLLECTION_RESIZE_FLAGS::ON_GROW_FIT_TO_SIZE), nullptr);
      break;
    case Op::RESIZE:
      // NONE is named because the default flags fit a growing array exactly.
      ASSERT_TRUE(array.Resize(array.GetCount() + n, COLLECTION_RESIZE_FLAGS::NONE));
      break;
    case Op::RESIZE_FIT:
      ASSERT_TRUE(array.Resize(array.GetCount() + n, COLLECTION_RESIZE_FLAGS::FIT_TO_SIZE));
      break;
  }
}

TEST_F(BaseArrayTest, HostArrayGrowsByTheRules) {
  Attach();
  // Growth takes the needed count times 3 / 2 and rounds it up to a multiple of 16. Appending to a
  // full 16 needs 17, so 25 becomes 32. Inserting 10 behind 10 needs 20, so 30 becomes 32; counted
  // from the capacity of 16 it would be 39 and then 48.
  const GrowthCase cases[] = {
      {"first append", 0, 0, Op::APPEND, 1, 16},
      {"append to a full 16", 16, 16, Op::APPEND, 1, 32},
      {"insert into a full 16", 16, 16, Op::INSERT, 1, 32},
      {"insert with room", 40, 16, Op::INSERT, 1, 40},
      {"reserve fit on empty", 0, 0, Op::RESERVE_FIT, 100, 100},
      // Reserving grows from the capacity, (40 + 30) * 3 / 2 = 105; inserting from the count.
      {"reserve grows from the capacity", 40, 16, Op::RESERVE, 30, 112},
      {"insert grows from the count", 16, 10, Op::INSERT, 10, 32},
      {"insert into an empty array", 0, 0, Op::INSERT, 5, 16},
      {"resize without flags", 16, 16, Op::RESIZE, 4, 32},
      {"resize fit to size", 16, 16, Op::RESIZE_FIT, 4, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BaseArray<int32_t> array;
    Prepare(array, c.capacity, c.count);
    Apply(array, c.op, c.n);
    EXPECT_EQ(array.GetCapacity(), c.expected);
    // Growth keeps the elements; an insert at 0 shifts them behind the zeroed gap.
    const int64_t shift = c.op == Op::INSERT ? c.n : 0;
    for (int64_t i = 0; i < c.count; ++i) ASSERT_EQ(array[i + shift], i) << i;
  }
}

TEST_F(BaseArrayTest, BufferedArrayStaysInlineUpTo2048AndThenGrowsOnTheCHeap) {
  auto& host = Attach();
  // Past the buffer the same rule holds: 2049 * 3 / 2 = 3073 becomes 3088, and 3089 * 3 / 2 = 4633
  // becomes 4640. Fit to size skips it and gives 2049.
  const GrowthCase cases[] = {
      {"first append takes the inline buffer", 0, 0, Op::APPEND, 1, 2048},
      {"fit to size within the buffer", 0, 0, Op::RESIZE_FIT, 100, 2048},
      {"fit to size beyond the buffer", 0, 0, Op::RESIZE_FIT, 2049, 2049},
      {"append to a full 2048", 2048, 2048, Op::APPEND, 1, 3088},
      {"append to a full 3088", 3088, 3088, Op::APPEND, 1, 4640},
      {"insert that fits the buffer", 2048, 2000, Op::INSERT, 48, 2048},
      {"insert past the buffer", 2048, 2048, Op::INSERT, 1, 3088},
  };
  // Read after Attach, so that requests made while attaching do not count.
  const int64_t attempts = host.Memory().Attempts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BufferedCharArray array;
    Prepare(array, c.capacity, c.count);
    Apply(array, c.op, c.n);
    EXPECT_EQ(array.GetCapacity(), c.expected);
    // The inline buffer lies at the start of the object, so inline data has the object's own
    // address.
    const bool isInline = array.GetFirst() == reinterpret_cast<char*>(&array);
    EXPECT_EQ(isInline, c.expected <= 2048);
    const int64_t shift = c.op == Op::INSERT ? c.n : 0;
    for (int64_t i = 0; i < c.count; ++i) ASSERT_EQ(array[i + shift], static_cast<char>(i)) << i;
  }
  // Text lines never touch the host's allocator.
  EXPECT_EQ(host.Memory().Attempts(), attempts);
}

TEST_F(BaseArrayTest, EmptyStatePointsAtItselfAndMovesHandTheBlockOver) {
  auto& host = Attach();
  BaseArray<int64_t> source;
  // An empty array points at itself rather than at null, so a non-null GetFirst does not prove
  // that a block exists.
  EXPECT_EQ(static_cast<void*>(source.GetFirst()), static_cast<void*>(&source));
  ASSERT_NE(source.Append(7), nullptr);
  int64_t* block = source.GetFirst();
  EXPECT_TRUE(host.Memory().Owns(block));

  // The move passes on the block's address without copying elements. The source must return to its
  // empty state, or both destructors would free the same block.
  BaseArray<int64_t> target(static_cast<BaseArray<int64_t>&&>(source));
  EXPECT_EQ(target.GetFirst(), block);
  EXPECT_EQ(target.GetCount(), 1);
  EXPECT_EQ(target.GetCapacity(), 16);
  EXPECT_EQ(static_cast<void*>(source.GetFirst()), static_cast<void*>(&source));
  EXPECT_EQ(source.GetCount(), 0);
  EXPECT_EQ(source.GetCapacity(), 0);

  // An empty source leaves the target pointing at itself.
  BaseArray<int64_t> empty;
  // The empty source holds its own address, and copying that would leave the target pointing into
  // another object. The target's old block has to be freed as well.
  target = static_cast<BaseArray<int64_t>&&>(empty);
  EXPECT_EQ(static_cast<void*>(target.GetFirst()), static_cast<void*>(&target));
  EXPECT_FALSE(host.Memory().Owns(block));
}

TEST_F(BaseArrayTest, BufferedMoveCopiesInlineBytesIntoItsOwnBuffer) {
  Attach();
  BufferedCharArray source;
  ASSERT_NE(source.Append('a'), nullptr);
  ASSERT_NE(source.Append('b'), nullptr);
  // Inline bytes are part of the source object, so the move has to copy them instead of passing on
  // a pointer.
  BufferedCharArray target(static_cast<BufferedCharArray&&>(source));
  EXPECT_EQ(target.GetFirst(), reinterpret_cast<char*>(&target));
  EXPECT_EQ(std::string(target.GetFirst(), 2), "ab");
  EXPECT_EQ(source.GetCapacity(), 0);
  // The source's buffer is free again.
  ASSERT_NE(source.Append('c'), nullptr);
  EXPECT_EQ(source.GetFirst(), reinterpret_cast<char*>(&source));
}

TEST_F(BaseArrayTest, EditingOperationsKeepTheirOrderRules) {
  Attach();
  BaseArray<int32_t> array;
  for (int32_t i = 0; i < 6; ++i) ASSERT_NE(array.Append(i), nullptr);
  EXPECT_TRUE(array.Erase(1, 2));      // 0 3 4 5
  // The last element fills the hole, so nothing else shifts but the order changes.
  EXPECT_TRUE(array.SwapErase(0, 1));  // 5 3 4
  ASSERT_EQ(array.GetCount(), 3);
  EXPECT_EQ(array[0], 5);
  EXPECT_EQ(array[1], 3);
  EXPECT_EQ(array[2], 4);
  // Two elements from index 2 would reach past the count of 3, so the call is refused whole. The
  // insert at 4 and the negative size below are refused too.
  EXPECT_FALSE(array.Erase(2, 2));
  EXPECT_EQ(array.Insert(4, 1), nullptr);
  EXPECT_FALSE(array.Resize(-1));

  // Flush drops the elements but keeps the block for reuse; Reset gives the block up as well.
  array.Flush();
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 16);
  array.Reset();
  EXPECT_EQ(array.GetCapacity(), 0);
  EXPECT_EQ(static_cast<void*>(array.GetFirst()), static_cast<void*>(&array));

  // Shrinking keeps the memory unless asked to fit.
  ASSERT_TRUE(array.Resize(40));
  ASSERT_TRUE(array.Resize(10, COLLECTION_RESIZE_FLAGS::NONE));
  EXPECT_EQ(array.GetCapacity(), 40);
  ASSERT_TRUE(array.Resize(10, COLLECTION_RESIZE_FLAGS::FIT_TO_SIZE));
  EXPECT_EQ(array.GetCapacity(), 10);
}

TEST_F(BaseArrayTest, FailedGrowthLeavesTheArrayAsItWas) {
  auto& host = Attach();
  host.Memory().SetFault({2, true});  // the first block is granted, every later one refused
  BaseArray<int32_t> array;
  // Sixteen elements fit the first block, so the second request comes with the next growth.
  for (int32_t i = 0; i < 16; ++i) ASSERT_NE(array.Append(i), nullptr);
  int32_t* block = array.GetFirst();
  EXPECT_EQ(array.Append(16), nullptr);
  EXPECT_EQ(array.Insert(3, 1), nullptr);
  EXPECT_FALSE(array.Resize(17));
  EXPECT_EQ(array.ReserveForAppend(1), nullptr);
  // After four refused ways to grow, the old block must still be in place, so an array may let go
  // of it only once the new one is granted.
  EXPECT_EQ(array.GetFirst(), block);
  EXPECT_EQ(array.GetCount(), 16);
  EXPECT_EQ(array.GetCapacity(), 16);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(array[i], i);
}

// Elements with their own move operation are moved one by one into a new block.
struct Counted {
  // Counts constructed objects that are not yet destroyed, moved-from ones included.
  static inline int live = 0;
  int32_t value = 0;
  Counted() { ++live; }
  explicit Counted(int32_t v) : value(v) { ++live; }
  Counted(const Counted& other) : value(other.value) { ++live; }
  // The -1 marks a moved-from element, so reading one by mistake shows as a wrong value. Declaring
  // this constructor also removes the implicit assignment operators, so the array must construct
  // and destroy these elements rather than assign them.
  Counted(Counted&& other) : value(other.value) {
    other.value = -1;
    ++live;
  }
  ~Counted() { --live; }
};

TEST_F(BaseArrayTest, NonBytewiseElementsAreMovedAndDestroyed) {
  Attach();
  {
    BaseArray<Counted> array;
    for (int32_t i = 0; i < 20; ++i) ASSERT_NE(array.Append(Counted(i)), nullptr);
    EXPECT_EQ(array.GetCapacity(), 32);
    // Growing from 16 to 32 moves 16 elements; if the old ones were not destroyed, the count would
    // be 36.
    EXPECT_EQ(Counted::live, 20);
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(array[i].value, i);
    // The two new elements are default-constructed with 0, and 22 still fit the capacity of 32.
    // The old first element is now at 2 and the old last at 21.
    ASSERT_NE(array.Insert(0, 2), nullptr);
    EXPECT_EQ(array[0].value, 0);
    EXPECT_EQ(array[2].value, 0);
    EXPECT_EQ(array[21].value, 19);
    EXPECT_TRUE(array.Erase(0, 2));
    EXPECT_EQ(Counted::live, 20);

    BaseArray<Counted> copy;
    ASSERT_TRUE(copy.CopyFrom(array).Success());
    EXPECT_EQ(copy.GetCount(), 20);
    EXPECT_EQ(copy[19].value, 19);
    EXPECT_EQ(Counted::live, 40);
  }
  // The inner scope has destroyed both arrays by now, so one missed or doubled destructor call
  // shows here.
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
