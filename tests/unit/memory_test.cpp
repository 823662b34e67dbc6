// Memory hooks: the defaults before binding, and every block going to the host's allocator after it.
#include "zarnu/memory.h"

#include <gtest/gtest.h>

#include "attached_session.h"
#include "zarnu/interfaces.h"

namespace {

using MemoryTest = testsupport::AttachedTest;

TEST(MemoryDefaults, HoldBeforeBinding) {
  using Hook = void (*)(void*);
  // Free of null is quiet; the two other defaults do nothing.
  testing::internal::CaptureStdout();
  zarnu::Free(nullptr);
  // SlotOf yields an untyped pointer, so it is cast back to the hook's signature before the call.
  // This has to run with no session attached, or the slot would hold the host's function.
  reinterpret_cast<Hook>(zarnu::SlotOf(zarnu::WeakRefServicesInterface::methods,
                                       zarnu::WeakRefServicesInterface::SLOT::RemoveWeakReference))(nullptr);
  reinterpret_cast<Hook>(zarnu::SlotOf(zarnu::DataTypeLibInterface::methods,
                                       zarnu::DataTypeLibInterface::SLOT::PrivateHandleUnreferencedType))(
      nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(MemoryDefaults, FreeOfABlockBeforeBindingIsReportedAndLeftAlone) {
  // The memory is on the stack, so really freeing it would be an error. Free gets the address of
  // the second word, and the 16 before it is what a count word holds for one owner; both words are
  // checked for changes afterwards.
  alignas(16) uint64_t block[2] = {16, 0x1234};
  testing::internal::CaptureStdout();
  zarnu::Free(&block[1]);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("CRITICAL: Stop: Free called before the memory hooks were bound."), std::string::npos)
      << output;
  // Only the file name and the opening bracket are matched, so the position inside that file can
  // change without breaking the test.
  EXPECT_NE(output.find(" [memory.cpp("), std::string::npos) << output;
  EXPECT_EQ(block[0], 16u);
  EXPECT_EQ(block[1], 0x1234u);
}

TEST_F(MemoryTest, BlocksComeFromTheHostAllocator) {
  auto& host = Attach();
  const zarnu::SourceLocation site{"memory_test", 1, 0};
  // The host may hold blocks of its own, so the test compares against this starting count instead
  // of zero.
  const int64_t before = host.Memory().LiveBlocks();
  auto* cleared = static_cast<unsigned char*>(zarnu::AllocClear(40, site));
  ASSERT_NE(cleared, nullptr);
  EXPECT_TRUE(host.Memory().Owns(cleared));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(cleared[i], 0) << i;
  void* grown = zarnu::Realloc(nullptr, 8, site);  // a null block allocates
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(host.Memory().LiveBlocks(), before + 2);
  // Growing must replace the old block, not add one: if the 8-byte block survived, the final count
  // would be one above the start.
  grown = zarnu::Realloc(grown, 100, site);
  ASSERT_NE(grown, nullptr);
  zarnu::Free(grown);
  zarnu::Free(cleared);
  EXPECT_EQ(host.Memory().LiveBlocks(), before);
}

TEST_F(MemoryTest, AllocationFailureAnswersNull) {
  mhost::HostOptions options;
  // With true the fault persists from the first allocation on, so all three calls below fail. With
  // false only the first would.
  options.allocationFault = {1, true};
  Attach(options);
  const zarnu::SourceLocation site{"memory_test", 2, 0};
  EXPECT_EQ(zarnu::Alloc(8, site), nullptr);
  EXPECT_EQ(zarnu::AllocClear(8, site), nullptr);
  EXPECT_EQ(zarnu::Realloc(nullptr, 8, site), nullptr);
}

struct Tracked {
  int* destroyed;
  // The counter lives outside the object, so it can still be read once the object's memory is
  // gone.
  ~Tracked() { ++*destroyed; }
};

TEST_F(MemoryTest, DeleteObjectRunsTheDestructorFreesAndClears) {
  auto& host = Attach();
  const int64_t before = host.Memory().LiveBlocks();
  int destroyed = 0;
  // The memory comes from the hooks, with the object constructed in place, because DeleteObject
  // gives it back through the same hooks. Memory from plain new would not belong to the host's
  // allocator.
  auto* object = static_cast<Tracked*>(zarnu::AllocClear(sizeof(Tracked), {"memory_test", 3, 0}));
  ASSERT_NE(object, nullptr);
  new (object) Tracked{&destroyed};
  zarnu::DeleteObject(object);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(destroyed, 1);
  zarnu::DeleteObject(object);  // null is harmless
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(host.Memory().LiveBlocks(), before);
}

TEST_F(MemoryTest, DetachingRestoresTheDefaults) {
  // Has to be read before Attach, since binding overwrites the slot and the default could no
  // longer be compared.
  void* const defaultFree =
      zarnu::SlotOf(zarnu::SystemInterface::methods, zarnu::SystemInterface::SLOT::Free);
  Attach();
  EXPECT_NE(zarnu::SlotOf(zarnu::SystemInterface::methods, zarnu::SystemInterface::SLOT::Free), defaultFree);
  TearDown();
  EXPECT_EQ(zarnu::SlotOf(zarnu::SystemInterface::methods, zarnu::SystemInterface::SLOT::Free), defaultFree);
}

}  // namespace
