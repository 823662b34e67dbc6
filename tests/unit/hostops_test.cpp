// The shapes of host operations that no operation of the tool's path exercises on its own: a result
// through a reference slot, the free-and-clear forms, and call-and-adapt.
#include <gtest/gtest.h>

#include "mrv_hostobjects.h"
#include "mrv_hostops.h"
#include "mrv_sceneops.h"
#include "scene_fixture.h"

namespace {

constexpr int32_t FAMILY_POSITION = 16;

// A one-word reference of the test's own; releasing counts what the word held.
struct Word {
  void* object;
};
int g_releases = 0;
void* g_releasedHostWord = nullptr;
void ReleaseWord(Word* word) {
  if (word->object != nullptr) {
    ++g_releases;
    g_releasedHostWord = word->object;
  }
  word->object = nullptr;
}

int g_produced = 0, g_stale = 0;
Word g_place{nullptr};
int32_t g_argument = 0;
// Leaves something in the temporary slot and answers another place holding the produced reference.
Word* Produce(Word* slot, int32_t argument) {
  g_argument = argument;
  slot->object = &g_stale;
  g_place.object = &g_produced;
  return &g_place;
}
Word* ProduceNothing(Word*, int32_t) {
  return nullptr;
}

int g_frees = 0;
void* g_freed = &g_frees;
void CountFree(void* object) {
  ++g_frees;
  g_freed = object;
}
int32_t Three(int32_t) {
  return 3;
}

class HostOpsTest : public testsupport::SceneTest {
 protected:
  void SetUp() override {
    g_releases = g_frees = 0;
    mhost::HostOptions options;
    options.hostEntries[{FAMILY_POSITION, 1}] = reinterpret_cast<void*>(&Produce);
    options.hostEntries[{FAMILY_POSITION, 2}] = reinterpret_cast<void*>(&ProduceNothing);
    options.hostEntries[{FAMILY_POSITION, 4}] = reinterpret_cast<void*>(&CountFree);
    options.hostEntries[{FAMILY_POSITION, 5}] = reinterpret_cast<void*>(&Three);
    Start(options);
  }
};

TEST_F(HostOpsTest, AReferenceSlotResultIsMovedOutAndTheTemporaryReleased) {
  const Word result = mrv::HostResultOp<FAMILY_POSITION, 1, Word, &ReleaseWord, int32_t>::Call(9);
  EXPECT_EQ(g_argument, 9);
  EXPECT_EQ(result.object, &g_produced);
  EXPECT_EQ(g_place.object, nullptr);  // its place is cleared
  EXPECT_EQ(g_releases, 1);
  EXPECT_EQ(g_releasedHostWord, &g_stale);
  const Word none = mrv::HostResultOp<FAMILY_POSITION, 2, Word, &ReleaseWord, int32_t>::Call(1);
  EXPECT_EQ(none.object, nullptr);
  EXPECT_EQ(g_releases, 1);
}

TEST_F(HostOpsTest, FreeAndClearLeavesTheVariableNull) {
  int object = 0;
  void* variable = &object;
  mrv::FreePosition16Object(variable);
  EXPECT_EQ(variable, nullptr);
  EXPECT_EQ(g_frees, 1);
  EXPECT_EQ(g_freed, &object);
  mrv::FreePosition16Object(variable);  // an empty variable spares the call
  EXPECT_EQ(g_frees, 1);
  mrv::HostFreeOp<FAMILY_POSITION, 4, void>::Call(variable);  // the other form always calls
  EXPECT_EQ(g_frees, 2);
  EXPECT_EQ(g_freed, nullptr);
  mrv::ObjectArray* array = nullptr;
  mrv::ObjectArrayFree(array);
  EXPECT_EQ(array, nullptr);
  array = mrv::ObjectArrayAlloc();
  ASSERT_NE(array, nullptr);
  mrv::ObjectArrayFree(array);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(World().LiveLists(), 0u);
}

TEST_F(HostOpsTest, CallAndAdaptTurnsTheAnswerIntoTheOperationsType) {
  EXPECT_TRUE((mrv::HostBoolOp<FAMILY_POSITION, 5, int32_t(int32_t)>::Call(0)));
  mrv::SettingsContainer a, b;
  mrv::SettingsContainerInit(&a, 4, nullptr);
  mrv::SettingsContainerInit(&b, 4, &a);
  EXPECT_FALSE(mrv::SettingsContainersDiffer(&a, &b));
  EXPECT_TRUE(mrv::SettingsContainersEqual(&a, &b));
  mrv::SetBool(&b, 1, true);
  EXPECT_TRUE(mrv::SettingsContainersDiffer(&a, &b));
  EXPECT_FALSE(mrv::SettingsContainersEqual(&a, &b));
  mrv::SettingsContainerFree(&a);
  mrv::SettingsContainerFree(&b);
}

}  // namespace
