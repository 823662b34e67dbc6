// The stand-in's allocator: count words, accounting, fault injection and the leak report.
#include "mhost/core/allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Collects the allocator's fault messages so that a test can count and read them. The sink holds a
// pointer to this object, so each test declares the recorder before the allocator, which is then
// destroyed first.
struct Recorder {
  std::vector<std::string> faults;
  mhost::Allocator::FaultSink Sink() {
    return [this](const std::string& fault) { faults.push_back(fault); };
  }
};

// Reads the 8 bytes directly in front of the block. The pointer must therefore be the start of a
// live block from the allocator, not an address inside it.
uint64_t CountWordOf(const void* block) {
  uint64_t word;
  std::memcpy(&word, static_cast<const char*>(block) - 8, 8);
  return word;
}

TEST(Allocator, BlocksCarryAZeroCountWordAndAreCounted) {
  Recorder recorder;
  mhost::Allocator allocator(recorder.Sink());
  void* a = allocator.Alloc(24, true, "site", 7);
  // A request for zero bytes still yields a block of its own, which has to be freed like the
  // others.
  void* b = allocator.Alloc(0, false, "site", 8);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(CountWordOf(a), 0u);
  EXPECT_EQ(std::vector<char>(static_cast<char*>(a), static_cast<char*>(a) + 24), std::vector<char>(24, 0));
  EXPECT_EQ(allocator.LiveBlocks(), 2);
  // 24 + 0: only the requested sizes count, not the count word in front of each block.
  EXPECT_EQ(allocator.LiveBytes(), 24);
  allocator.Free(a);
  allocator.Free(b);
  // Freeing null is allowed: it reports no fault and leaves the count at zero.
  allocator.Free(nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_TRUE(recorder.faults.empty());
}

TEST(Allocator, ReallocKeepsContentAndCountWord) {
  Recorder recorder;
  mhost::Allocator allocator(recorder.Sink());
  // With no old block, Realloc acts as a first allocation.
  auto* block = static_cast<char*>(allocator.Realloc(nullptr, 4, "site", 1));
  ASSERT_NE(block, nullptr);
  // Four bytes take in the terminating zero, which the string comparison below depends on.
  std::memcpy(block, "abc", 4);
  *reinterpret_cast<uint64_t*>(block - 8) = 16;
  auto* grown = static_cast<char*>(allocator.Realloc(block, 64, "site", 2));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "abc");
  // New blocks start with a zero word, so 16 shows that the word moved along with the content.
  EXPECT_EQ(CountWordOf(grown), 16u);
  EXPECT_EQ(allocator.LiveBlocks(), 1);
  allocator.Free(grown);
}

// Each case gives the number of the request to refuse, counted from 1, and whether later ones are
// refused too. {2, false} refuses just the second of four, {2, true} the second to the fourth, and
// 0 refuses none.
TEST(Allocator, FailsTheNthAllocationOnceOrFromThenOn) {
  struct Case {
    mhost::AllocationFault fault;
    std::vector<bool> succeeds;
  };
  const Case cases[] = {
      {{0, false}, {true, true, true, true}},
      {{2, false}, {true, false, true, true}},
      {{2, true}, {true, false, false, false}},
      {{1, true}, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    // A new allocator for each case, so that no count or refusal carries over from the one before.
    mhost::Allocator allocator(recorder.Sink());
    allocator.SetFault(c.fault);
    std::vector<bool> got;
    std::vector<void*> blocks;
    for (size_t i = 0; i < c.succeeds.size(); ++i) {
      void* block = allocator.Alloc(8, false, "site", 1);
      got.push_back(block != nullptr);
      blocks.push_back(block);
    }
    EXPECT_EQ(got, c.succeeds) << "fault at " << c.fault.nth << (c.fault.persistent ? " on" : "");
    EXPECT_EQ(allocator.Refusals(), std::count(got.begin(), got.end(), false));
    // The list also holds the nulls of refused requests, which Free accepts.
    for (void* block : blocks) allocator.Free(block);
  }
}

TEST(Allocator, RemembersWhereTheFirstRefusalCameFrom) {
  Recorder recorder;
  mhost::Allocator allocator(recorder.Sink());
  allocator.SetFault({2, true});
  void* granted = allocator.Alloc(8, false, "first.cpp", 1);
  EXPECT_EQ(allocator.FirstRefusedSite(), "");
  EXPECT_EQ(allocator.Alloc(8, false, "second.cpp", 2), nullptr);
  // A second refusal raises the count to 2 but must not replace the site already remembered.
  EXPECT_EQ(allocator.Alloc(8, false, nullptr, 0), nullptr);
  EXPECT_EQ(allocator.Refusals(), 2);
  EXPECT_EQ(allocator.FirstRefusedSite(), "second.cpp:2");
  // A new fault starts the account afresh; the host's own blocks have no site of their own.
  allocator.SetFault({1, false});
  // Three requests came before this one, yet it is refused as number 1, because counting restarts
  // with SetFault.
  EXPECT_EQ(allocator.Alloc(8, false, nullptr, 0), nullptr);
  EXPECT_EQ(allocator.Refusals(), 1);
  EXPECT_EQ(allocator.FirstRefusedSite(), "host");
  // Granted before both refusals and still live, since setting a fault does not touch existing
  // blocks.
  allocator.Free(granted);
}

TEST(Allocator, ReallocFailureKeepsTheOldBlock) {
  Recorder recorder;
  mhost::Allocator allocator(recorder.Sink());
  void* block = allocator.Alloc(8, true, "site", 1);
  // Set after the first Alloc, so that the Realloc is request number 1 and is the one refused.
  allocator.SetFault({1, false});
  EXPECT_EQ(allocator.Realloc(block, 128, "site", 2), nullptr);
  // As with the C function, a failed Realloc leaves the old block with the caller, who must still
  // free it.
  EXPECT_TRUE(allocator.Owns(block));
  allocator.Free(block);
  EXPECT_TRUE(recorder.faults.empty());
}

// A bad free is reported through the sink and the test carries on, so both kinds can be checked in
// one run: a block freed twice and an address the allocator never gave out.
TEST(Allocator, ReportsForeignAndDoubleFrees) {
  Recorder recorder;
  mhost::Allocator allocator(recorder.Sink());
  void* block = allocator.Alloc(8, false, "site", 1);
  allocator.Free(block);
  allocator.Free(block);
  int local = 0;
  allocator.Free(&local);
  // Has to be an ASSERT, because the next line indexes the list and would read past its end if
  // nothing had been reported.
  ASSERT_EQ(recorder.faults.size(), 2u);
  EXPECT_NE(recorder.faults[0].find("free of unknown or already freed block"), std::string::npos);
}

TEST(Allocator, LeakReportNamesSitesOldestFirst) {
  Recorder recorder;
  mhost::Allocator allocator(recorder.Sink());
  void* first = allocator.Alloc(8, false, "mrv_pmain", 44);
  void* second = allocator.Alloc(3, false, "apibaseid", 19);
  // The order is that of allocation, and each line gives the requested size and the site as
  // name:line.
  EXPECT_EQ(allocator.LeakReport(), (std::vector<std::string>{"leaked block of 8 bytes from mrv_pmain:44",
                                                              "leaked block of 3 bytes from apibaseid:19"}));
  allocator.Free(first);
  allocator.Free(second);
  // Freed blocks drop out of the report, so an empty one means that nothing is still live.
  EXPECT_TRUE(allocator.LeakReport().empty());
}

}  // namespace
