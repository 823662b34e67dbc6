// A null handed to a host entry that needs an object is the plug-in's fault: recorded as one, answered
// neutrally, never read or written through.
#include <functional>
#include <string>

#include "host_entry_fixture.h"
#include "host_positions.h"
#include "mhost/app/constants.h"

namespace {

using testsupport::BITMAPS;
using testsupport::SETTINGS;
using testsupport::VALUES;

constexpr int32_t STORED_TEXTS = mhost::TABLE_STORED_TEXTS;

// Entry 20 returns two doubles by value. The call goes through a cast pointer, so the compiler
// cannot check that this type matches the entry's own.
struct Pair {
  double first, second;
};

class NullArgumentTest : public testsupport::HostEntryTest {};

TEST_F(NullArgumentTest, IsAHostFaultAndAnsweredNeutrally) {
  Start();
  const struct {
    const char* fault;
    std::function<void()> call;
  } cases[] = {
      {"value 33.0 given no value", [this] { Entry<void(void*)>(VALUES, 0)(nullptr); }},
      {"value 33.14 given no value",
       [this] { EXPECT_EQ(Entry<int32_t(const void*)>(VALUES, 14)(nullptr), 0); }},
      {"value 33.15 given no value",
       [this] { EXPECT_EQ(Entry<double(const void*)>(VALUES, 15)(nullptr), 0.0); }},
      {"value 33.20 given no value",
       [this] {
         const Pair pair = Entry<Pair(const void*)>(VALUES, 20)(nullptr);
         EXPECT_EQ(pair.first + pair.second, 0.0);
       }},
      {"bitmap 6.48 given no value",
       [this] {
         // A live bitmap is passed so that the null value is the only thing wrong. It is freed
         // again to keep the block count at its baseline.
         void* bitmap = Entry<void*()>(BITMAPS, 0)();
         // The extra parentheses are needed: the preprocessor would otherwise split the macro's
         // argument at the commas between the angle brackets.
         EXPECT_FALSE((Entry<bool(void*, int32_t, const void*)>(BITMAPS, 48)(bitmap, 1, nullptr)));
         Entry<void(void*)>(BITMAPS, 1)(bitmap);
       }},
      {"settings 4.29 given something that is not a live settings container",
       [this] { EXPECT_EQ((Entry<const void*(const void*, int32_t)>(SETTINGS, 29)(nullptr, 1)), nullptr); }},
      {"position 10.7 given no buffer",
       [this] {
         void* text = Entry<void*()>(STORED_TEXTS, 0)();
         EXPECT_FALSE((Entry<bool(const void*, void*, int64_t)>(STORED_TEXTS, 7)(text, nullptr, 1)));
         Entry<void(void*)>(STORED_TEXTS, 1)(text);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    c.call();
    const auto faults = Host().Faults();
    // Exactly one fault per call. The assertion also stops the test before front() is used on an
    // empty list.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults.front(), c.fault);
    // Cleared so that the next case counts from zero and TearDown finds nothing to report.
    Host().ClearFaults();
  }
}

}  // namespace
