// Registering a snapping mode: the record the library receives, its callbacks, and the neutral answer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host_positions.h"
#include "mrv_snapmode.h"
#include "scene_fixture.h"

namespace {

using testsupport::SNAP_LIBRARY;

// Has a snapping mode registered through a library entry that is replaced by RecordMode, which
// copies the arguments and the record's bytes into g_received. The test then reads that copy
// offset by offset and calls the function pointers it finds on a TestMode. The second test removes
// the entry and expects a refusal with nothing recorded.
struct Received {
  int32_t id = 0, value = 0, info = 0;
  void *first = nullptr, *second = nullptr;
  std::vector<uint8_t> record;
};
// Global because a library entry is a plain function pointer and carries no context.
Received g_received;

bool RecordMode(int32_t id, const void* /*name*/, void* first, void* second, int32_t value,
                const void* record, int32_t info) {
  g_received = {id, value, info, first, second, {}};
  const auto* bytes = static_cast<const uint8_t*>(record);
  // Copies the bytes, since the record need not outlive the registration call.
  g_received.record.assign(bytes, bytes + sizeof(mrv::SnapModeRecord));
  return true;
}

class TestMode : public mrv::SnapModeData {
 public:
  // True on the first call only, so both the answer and the count show that the slot was reached.
  bool ModeHook1() override { return ++calls == 1; }
  bool ModeHook10() override { return true; }
  int calls = 0;
};

class SnapModeTest : public testsupport::SceneTest {};

TEST_F(SnapModeTest, TheLibraryReceivesTheRecordAndItsCallbacksReachTheModesSlots) {
  mhost::HostOptions options;
  options.Library(SNAP_LIBRARY)->entries[264] = reinterpret_cast<void*>(&RecordMode);
  Start(options);
  int a = 0, b = 0, c = 0, d = 0, e = 0;
  // Distinct addresses and numbers make swapped fields visible; 144 and 148 equal the offsets they
  // must land on.
  mrv::SnapModeArguments arguments{&a, &b, 7, &c, &d, 144, 148, &e};
  ASSERT_TRUE(mrv::RegisterSnapMode(440000200, nullptr, 0x1234, arguments));
  EXPECT_EQ(g_received.id, 440000200);
  EXPECT_EQ(g_received.first, &a);
  EXPECT_EQ(g_received.second, &b);
  EXPECT_EQ(g_received.value, 7);
  EXPECT_EQ(g_received.info, 0x1234);
  const uint8_t* record = g_received.record.data();
  auto word = [&](size_t at) {
    void* value;
    std::memcpy(&value, record + at, 8);
    return value;
  };
  auto value32 = [&](size_t at) {
    int32_t value;
    std::memcpy(&value, record + at, 4);
    return value;
  };
  // The info value travels twice: at the start of the record and as the last argument.
  EXPECT_EQ(value32(0), 0x1234);
  EXPECT_EQ(word(8), reinterpret_cast<void*>(&mrv::DestroyDataCallback));
  EXPECT_EQ(word(128), &c);
  EXPECT_EQ(word(136), &d);
  EXPECT_EQ(value32(144), 144);
  EXPECT_EQ(value32(148), 148);
  EXPECT_EQ(word(152), &e);
  for (size_t at = 16; at < 128; ++at) EXPECT_EQ(record[at], 0) << at;
  for (size_t at = 240; at < 376; ++at) EXPECT_EQ(record[at], 0) << at;
  TestMode mode;
  auto first = reinterpret_cast<bool (*)(void*)>(word(160));
  // Ten callback pointers of 8 bytes start at 160, so the tenth lies at 160 + 72 = 232 and the
  // zeroed tail begins at 240.
  auto last = reinterpret_cast<bool (*)(void*)>(word(160 + 9 * 8));
  auto fifth = reinterpret_cast<bool (*)(void*)>(word(160 + 4 * 8));
  EXPECT_TRUE(first(&mode));
  EXPECT_EQ(mode.calls, 1);
  EXPECT_TRUE(last(&mode));
  EXPECT_FALSE(fifth(&mode));  // a slot the mode keeps answers its default
}

TEST_F(SnapModeTest, WithoutTheLibraryOrItsEntryNothingIsRegistered) {
  mhost::HostOptions options;
  options.Library(SNAP_LIBRARY)->entries[264] = nullptr;
  Start(options);
  // Clears what the previous test may have recorded.
  g_received = {};
  EXPECT_FALSE(mrv::RegisterSnapMode(1, nullptr, 0, {}));
  EXPECT_TRUE(g_received.record.empty());
}

}  // namespace
