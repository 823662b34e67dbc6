// Every slot the stand-in does not implement is a trap that records the call and answers zero.
#include "mhost/core/traps.h"

#include <gtest/gtest.h>

#include "mhost/app/session.h"

namespace {

using TrapFunction = uint64_t (*)();
using RealTrapFunction = double (*)();

// Walks the whole table by position and entry: a position's table pointer is null exactly when
// that position has no entries, and an entry itself is never null, implemented or not.
TEST(Traps, HostTableHoldsATrapInEveryUnimplementedEntry) {
  mhost::Session session;
  auto* root = static_cast<void* const*>(session.App().Table());
  int64_t traps = 0;
  for (int32_t position = 1; position <= mhost::HOST_POSITION_COUNT; ++position) {
    const int32_t entries = mhost::HostPositionEntries(position);
    auto* table = static_cast<void* const*>(root[position]);
    ASSERT_EQ(table == nullptr, entries == 0) << "position " << position;
    for (int32_t entry = 0; entry < entries; ++entry) {
      ASSERT_NE(table[entry], nullptr) << position << "." << entry;
      // An entry that still equals its own trap is unimplemented; the count is checked only
      // against a lower bound, so implementing a few more entries does not break the test.
      traps += table[entry] == mhost::HostTrap(position, entry) ? 1 : 0;
    }
  }
  EXPECT_GT(traps, 1000);
  EXPECT_TRUE(session.Faults().empty());
}

TEST(Traps, ACallIsRecordedAndAnswersZero) {
  mhost::Session session;
  auto trap = reinterpret_cast<TrapFunction>(mhost::HostTrap(19, 37));
  EXPECT_EQ(trap(), 0u);
  // The common 64-bit calling conventions return a double in a floating-point register, so the
  // integer zero above does not prove that a caller expecting a double also reads zero.
  auto realTrap = reinterpret_cast<RealTrapFunction>(mhost::HostTrap(33, 15));
  EXPECT_EQ(realTrap(), 0.0);
  EXPECT_EQ(session.Faults(),
            (std::vector<std::string>{"missing host entry 19.37 called", "missing host entry 33.15 called"}));
}

TEST(Traps, LibraryEntriesAreTrapsUpToTheSizeField) {
  mhost::HostOptions options;
  options.libraries = {{}};
  options.libraries[0].id = 77;
  options.libraries[0].size = 24;
  // An entry given explicitly as null stays null in the table, while one that is not listed, such
  // as offset 24, gets a trap.
  options.libraries[0].entries[16] = nullptr;
  mhost::Session session(options);
  auto* library = session.App().FindLibrary(77);
  ASSERT_NE(library, nullptr);
  const auto* table = reinterpret_cast<const char*>(library->table.data());
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(table + 4), 24);
  EXPECT_EQ(*reinterpret_cast<void* const*>(table + 16), nullptr);
  // The size is 24 and the entry starting at offset 24 still has its trap, so the size field
  // counts that offset as inside.
  auto trap = *reinterpret_cast<TrapFunction const*>(table + 24);
  ASSERT_NE(trap, nullptr);
  EXPECT_EQ(trap(), 0u);
  EXPECT_EQ(session.Faults(), (std::vector<std::string>{"missing library entry 77+24 called"}));
}

TEST(Traps, EntriesOutsideTheTableHaveNoTrap) {
  EXPECT_EQ(mhost::HostTrap(1, 242), nullptr);
  EXPECT_EQ(mhost::HostTrap(2, 0), nullptr);
  EXPECT_EQ(mhost::HostTrap(35, 0), nullptr);
  EXPECT_NE(mhost::HostTrap(34, 82), nullptr);
}

}  // namespace
