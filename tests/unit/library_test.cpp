// Library lookup: the size check on every request, the cache, and the host's refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host_positions.h"
#include "mrv_hosttable.h"
#include "mrv_library.h"
#include "scene_fixture.h"

namespace {

using testsupport::GENERAL;

constexpr uint32_t LIBRARY = 4242;

class LibraryTest : public testsupport::SceneTest {
 protected:
  // This overload hides the inherited Start, so the base call has to be qualified. The library is
  // taken by value: setting its id leaves the caller's options alone, and the host ends up with
  // this one configured library.
  mhost::Session& Start(mhost::LibraryOptions library) {
    library.id = LIBRARY;
    mhost::HostOptions options;
    options.libraries = {library};
    return SceneTest::Start(std::move(options));
  }
  // Counts the calls to the host's lookup entry. A request answered from a cache leaves the number
  // unchanged, which is how the tests tell the two apart.
  int64_t Lookups() { return session_->App().Calls(GENERAL, 56); }
};

TEST_F(LibraryTest, SizeFieldGovernsEveryRequestCachedOrNot) {
  mhost::LibraryOptions library;
  library.size = 176;
  Start(library);
  mrv::LibraryCache cache{};
  // 184 bytes are asked of a 176-byte table, so the request fails, but the table itself is still
  // worth keeping for smaller requests.
  EXPECT_EQ(mrv::LookupLibrary(LIBRARY, 184, &cache), nullptr);
  ASSERT_NE(cache.table, nullptr);  // cached all the same
  EXPECT_EQ(Lookups(), 1);
  mrv::LibraryTable* table = mrv::LookupLibrary(LIBRARY, 176, &cache);
  EXPECT_EQ(table, cache.table);
  EXPECT_EQ(table->size, 176);
  EXPECT_EQ(Lookups(), 1);  // from the cache, without asking the host
  // The size is compared on a cache hit too; otherwise a caller could read entries past the
  // table's 176 bytes.
  EXPECT_EQ(mrv::LookupLibrary(LIBRARY, 184, &cache), nullptr);
  EXPECT_EQ(mrv::LookupLibrary(LIBRARY, 8, &cache), table);
}

// Threads that meet an empty cache slot at once each fill it with the same table.
TEST_F(LibraryTest, ConcurrentFirstLookupsFillTheSlotWithOneTable) {
  mhost::LibraryOptions library;
  library.size = 64;
  Start(library);
  constexpr int THREADS = 8;
  for (int round = 0; round < 50; ++round) {
    // A fresh cache each round recreates the empty slot, the only state in which the first lookups
    // can collide.
    mrv::LibraryCache cache{};
    mrv::LibraryTable* found[THREADS] = {};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&, t] {
        // The threads spin until all have been created, so their lookups start close together
        // instead of one after another.
        while (!go.load()) {
        }
        found[t] = mrv::LookupLibrary(LIBRARY, 64, &cache);
      });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    // The joins come first, so the results and the cache are read with no thread still writing.
    // Each thread had its own element of found and needed no lock.
    for (mrv::LibraryTable* table : found) ASSERT_EQ(table, cache.table) << "round " << round;
    ASSERT_NE(cache.table, nullptr);
  }
}

TEST_F(LibraryTest, WithoutCacheAsksTheHostEveryTime) {
  mhost::LibraryOptions library;
  library.size = 16;
  Start(library);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NE(mrv::LookupLibrary(LIBRARY, 16, nullptr), nullptr);
    EXPECT_EQ(Lookups(), i);
  }
}

TEST_F(LibraryTest, RefusalsYieldNullAndLeaveTheCacheEmpty) {
  struct Case {
    const char* what;
    bool present, infoFails, nullTable;
  };
  for (const Case c : {Case{"absent", false, false, false}, Case{"info fails", true, true, false},
                       Case{"null table", true, false, true}}) {
    mhost::LibraryOptions library;
    library.size = 64;
    library.present = c.present;
    library.infoFails = c.infoFails;
    library.nullTable = c.nullTable;
    Start(library);
    mrv::LibraryCache cache{};
    EXPECT_EQ(mrv::LookupLibrary(LIBRARY, 8, &cache), nullptr) << c.what;
    EXPECT_EQ(cache.table, nullptr) << c.what;
    EXPECT_FALSE(mrv::IsLibraryPresent(LIBRARY)) << c.what;
    // Ends this case's session so the next Start begins afresh. The framework calls TearDown once
    // more after the body, so it has to cope with a session already ended.
    TearDown();
  }
}

TEST_F(LibraryTest, PresentEvenWhenShorterThanAnyEntry) {
  mhost::LibraryOptions library;
  library.size = 0;
  Start(library);
  // Presence does not depend on size: a table of 0 bytes counts as present, though even an 8-byte
  // request is refused.
  EXPECT_TRUE(mrv::IsLibraryPresent(LIBRARY));
  EXPECT_EQ(mrv::LookupLibrary(LIBRARY, 8, nullptr), nullptr);
  EXPECT_FALSE(mrv::IsLibraryPresent(LIBRARY + 1));
}

TEST_F(LibraryTest, RejectedHostStillLeavesTheTableSet) {
  mhost::HostOptions options;
  options.version = 20999;
  auto& host = Attach(options);
  // The host's version makes initialisation answer -3. The table pointer is stored despite the
  // refusal, while the plug-in path is not, so a set table is no proof of a successful start.
  EXPECT_EQ(host.SystemInit(), -3);
  EXPECT_EQ(static_cast<void*>(mrv::g_hostTable), host.App().Table());
  EXPECT_EQ(mrv::g_pluginPath, nullptr);
}

}  // namespace
