// The plug-in data classes: the default answer of every slot, the flagged destructors, and the
// description tool's parameters and messages against the stand-in's scene and descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>

#include "host_positions.h"
#include "mrv_toolplugin.h"
#include "scene_fixture.h"
#include "test_tool.h"
#include "zarnu/string.h"

namespace {

using testsupport::DESCRIPTIONS;

// The host-only slots of a tool, reached as the registration reaches them.
using Reserved = mrv::detail::ReservedSlots;

using testsupport::TestTool;

// Goes with TestTool::ID whenever a test gives the tool a plug-in object in the host's world.
constexpr int32_t TOOL_KIND = 9;

// Tests with a table of cases call StartWith and TearDown once per case, and the test framework
// calls TearDown once more at the end. TearDown therefore has to cope with running twice in a row.
class DataClassTest : public testsupport::SceneTest {
 protected:
  void StartWith(mhost::HostOptions options = {}) {
    Start(std::move(options));
    tool_ = testsupport::NewTestTool();
    ASSERT_NE(tool_, nullptr);
    mrv::SettingsContainerInit(&settings_, mrv::NO_CONTAINER_ID, nullptr);
    settingsBuilt_ = true;
    document_ = World().AddDocument("scene");
  }
  void TearDown() override {
    // The settings are a plain member with no null state, so a flag remembers whether they were
    // built. They are freed while the host session is still up.
    if (settingsBuilt_) mrv::SettingsContainerFree(&settings_);
    settingsBuilt_ = false;
    if (tool_ != nullptr) testsupport::DeleteTestTool(tool_);
    SceneTest::TearDown();
  }

  mrv::SceneDocument* Doc() { return reinterpret_cast<mrv::SceneDocument*>(document_); }
  // Looks straight into the host's store for settings_, so that the checks do not depend on the
  // framework's own accessors.
  const mhost::SettingsStore& Settings() { return *session_->App().Settings().Peek(&settings_); }
  // An identifier of one level, destroyed by the caller.
  mrv::ParamId Id(int32_t value) {
    mrv::ParamId id;
    mrv::ParamIdInit(&id, value);
    return id;
  }
  // Delivers message 18 for an element.
  bool Trigger(int32_t element) {
    // The message is put together by hand as the host would send it. Its element identifier
    // belongs to this helper and is freed once the tool has answered.
    mrv::ElementMessage message;
    mrv::ParamIdInit(&message.element, element);
    const bool answer = tool_->HandleMessage(Doc(), &settings_, 18, &message);
    mrv::ParamIdFree(&message.element);
    return answer;
  }
  bool Changed(int32_t* flags = nullptr) {
    // The record starts zeroed, so any bit in the flags afterwards was put there by the tool.
    mrv::SettingsChangedMessage message{};
    const bool answer = tool_->HandleMessage(Doc(), &settings_, 17, &message);
    if (flags != nullptr) *flags = message.flags;
    return answer;
  }

  TestTool* tool_ = nullptr;
  mrv::SettingsContainer settings_;
  bool settingsBuilt_ = false;
  mhost::Document* document_ = nullptr;
};

TEST_F(DataClassTest, EverySlotAnswersItsDefault) {
  StartWith();
  auto* node = static_cast<mrv::NodeData*>(zarnu::AllocClear(sizeof(mrv::NodeData), {"test", 1, 0}));
  ASSERT_NE(node, nullptr);
  new (node) mrv::NodeData();
  mrv::ToolData* tool = tool_;
  int panelHandle = 0;
  uint8_t flag = 0x02;
  int32_t flags = 0;
  // An out String that holds a text: the default answer drops it and leaves the String null.
  zarnu::String name = zarnu::StringFromCText("previous", -1);
  mrv::ParamId other = Id(5);
  struct Row {
    const char* slot;
    std::function<int64_t()> answer;
    int64_t expected;
  };
  const Row rows[] = {
      {"NodeHook1", [&] { return node->NodeHook1(); }, 1},
      {"NodeHook2", [&] { return node->NodeHook2(), 0; }, 0},
      {"NodeHook3", [&] { return node->NodeHook3(); }, 1},
      {"NodeHook4", [&] { return node->NodeHook4(); }, 1},
      {"NodeHook5", [&] { return node->NodeHook5(); }, 1},
      {"NodeHook6", [&] { return node->NodeHook6(); }, 1},
      {"NodeHook7", [&] { return node->NodeHook7(), 0; }, 0},
      {"NodeHook8", [&] { return node->NodeHook8(); }, 0},
      {"NodeHook9", [&] { return node->NodeHook9(); }, 0},
      {"NodeHook10", [&] { return node->NodeHook10(); }, 0},
      {"NodeHook11", [&] { return node->NodeHook11(); }, 0},
      {"NodeHook12", [&] { return node->NodeHook12(); }, 1},
      {"NodeHook13", [&] { return node->NodeHook13(); }, 1},
      {"NodeHook14", [&] { return node->NodeHook14(); }, 1},
      {"NodeHook15", [&] { return node->NodeHook15(); }, 0},
      {"NodeHook16", [&] { return node->NodeHook16(); }, 0},
      {"node pointer", [&] { return node->reserved != nullptr; }, 0},
      {"1 AttachPanel, no handle", [&] { return tool->AttachPanel(nullptr, nullptr, 1) != nullptr; }, 0},
      {"1 AttachPanel, no panel", [&] { return tool->AttachPanel(nullptr, &panelHandle, 1) != nullptr; }, 0},
      {"3 StartTool", [&] { return tool->StartTool(); }, 1},
      {"4 EndTool", [&] { return tool->EndTool(), 0; }, 0},
      {"5 HandleMouseInput",
       [&] { return tool->HandleMouseInput(Doc(), &settings_, nullptr, nullptr, nullptr); }, 1},
      {"6 reserved", [&] { return (tool->*Reserved::SLOT_6)(); }, 0},
      {"7 reserved", [&] { return (tool->*Reserved::SLOT_7)(); }, 2},
      {"8 reserved", [&] { return (tool->*Reserved::SLOT_8)(); }, 1},
      {"9 reserved", [&] { return (tool->*Reserved::SLOT_9)(); }, 0},
      {"10 reserved", [&] { return (tool->*Reserved::SLOT_10)(), 0; }, 0},
      {"11 CreatePanel", [&] { return tool->CreatePanel(nullptr, &panelHandle, 1) != nullptr; }, 0},
      {"12 reserved", [&] { return (tool->*Reserved::SLOT_12)(); }, 0},
      {"13 ShowCursorInfo", [&] { return tool->ShowCursorInfo(Doc(), &settings_, nullptr, 1, 2, nullptr); },
       0},
      {"14 GetDescriptionName",
       [&] { return (tool->GetDescriptionName(&name) == &name) + 2 * !name.IsNull(); }, 1},
      {"15 GetToolState", [&] { return tool->GetToolState(); }, 0x40000000},
      {"17 QueryParameter, other id", [&] { return tool->QueryParameter(Doc(), &settings_, &other, &flags); },
       0},
      {"18 reserved", [&] { return (tool->*Reserved::SLOT_18)(nullptr, nullptr, nullptr, nullptr, &flag); },
       1},
      {"19 reserved", [&] { return (tool->*Reserved::SLOT_19)(nullptr, nullptr, nullptr, nullptr, &flag); },
       1},
      {"20 IsParameterEnabled",
       [&] { return tool->IsParameterEnabled(Doc(), &settings_, &other, nullptr, 0, nullptr); }, 1},
      {"21 reserved", [&] { return (tool->*Reserved::SLOT_21)(); }, 0},
      {"22 HandleMessage, other type", [&] { return tool->HandleMessage(Doc(), &settings_, 99, nullptr); },
       0},
      {"23 GetPluginId", [&] { return tool->GetPluginId(); }, TestTool::ID},
  };
  for (const Row& row : rows) EXPECT_EQ(row.answer(), row.expected) << row.slot;
  EXPECT_EQ(flags, 0);
  mrv::ParamIdFree(&other);
  mrv::DestroyData(node);
}

TEST_F(DataClassTest, FreshToolAndStartToolState) {
  StartWith();
  EXPECT_FALSE(tool_->holdUpdates);
  EXPECT_EQ(tool_->lastChangeCount, 0);
  EXPECT_TRUE(tool_->StartTool());
  EXPECT_TRUE(tool_->holdUpdates);
  // A count of -1 differs from any real change count, 0 included, so the first change after the
  // start is noticed. With the fresh tool's 0, a host count of 0 would look unchanged.
  EXPECT_EQ(tool_->lastChangeCount, -1);
  tool_->holdUpdates = false;
  // This message sets the hold again, yet the tool answers false as if it had not handled it.
  EXPECT_FALSE(tool_->HandleMessage(Doc(), &settings_, 200000096, nullptr));
  EXPECT_TRUE(tool_->holdUpdates);
}

TEST_F(DataClassTest, InitSettingsWritesTheAutoApplyDefault) {
  StartWith();
  // Starting from 0 makes sure that the 1 found later was written by InitSettings.
  mrv::SetInt32(&settings_, 705, 0);
  mrv::SetInt32(&settings_, 9, 4);
  tool_->InitSettings(nullptr, &settings_);
  ASSERT_NE(Settings().Int32(705), nullptr);
  EXPECT_EQ(*Settings().Int32(705), 1);
  EXPECT_EQ(*Settings().Int32(9), 4);  // other entries stay
}

TEST_F(DataClassTest, FlaggedDestructionReleasesIntoTheHostAllocator) {
  StartWith();
  // The baseline already includes the fixture's own tool and settings, so only the new block makes
  // a difference.
  const int64_t before = session_->Memory().LiveBlocks();
  mrv::BaseData* data = testsupport::NewTestTool();
  ASSERT_EQ(session_->Memory().LiveBlocks(), before + 1);
  // The block came from the host's allocator, so a plain delete through the base type must find
  // its way back there. The count of live blocks shows that it does.
  delete data;  // slot 0 with bit 0 of the flag set
  EXPECT_EQ(session_->Memory().LiveBlocks(), before);
  mrv::DestroyData(nullptr);
}

// The replaced host entries are plain function pointers and cannot capture anything, so they leave
// what they received in globals for the test to read.
void* g_panelHandle = nullptr;
int32_t g_panelValue = 0;
void* g_panelHostSide = nullptr;
void AttachEntry(void* handle, int32_t value, void* hostSide) {
  g_panelHandle = handle;
  g_panelValue = value;
  g_panelHostSide = hostSide;
}
// What the replaced lookup answers for any handle; the test switches it between null and the real
// panel.
mrv::PanelData* g_panelOfHandle = nullptr;
mrv::PanelData* PanelEntry(void*) {
  return g_panelOfHandle;
}

TEST_F(DataClassTest, PanelsAttachWithTheirHostHandleAndReleaseThroughTheirDestructor) {
  mhost::HostOptions options;
  // The first entry receives the handle, the value and the panel's host side when a panel is
  // attached. The second finds the panel that belongs to a handle when it is released.
  options.hostEntries[{12, 31}] = reinterpret_cast<void*>(&AttachEntry);
  options.hostEntries[{12, 2}] = reinterpret_cast<void*>(&PanelEntry);
  StartWith(options);
  testsupport::PanelTool tool;
  auto* panel = static_cast<mrv::PanelData*>(zarnu::AllocClear(sizeof(mrv::PanelData), {"test", 1, 0}));
  ASSERT_NE(panel, nullptr);
  new (panel) mrv::PanelData();
  int hostSide = 0, handle = 0;
  panel->hostHandle = &hostSide;
  tool.panel = panel;
  // The tool takes the panel from its own CreatePanel and hands the panel's hostHandle both to the
  // host entry and back to the caller.
  EXPECT_EQ(tool.AttachPanel(nullptr, &handle, 7), &hostSide);
  EXPECT_EQ(g_panelHandle, &handle);
  EXPECT_EQ(g_panelValue, 7);
  EXPECT_EQ(g_panelHostSide, &hostSide);
  g_panelOfHandle = nullptr;
  tool.ReleasePanel(&handle);  // no panel for that handle: nothing to free
  g_panelOfHandle = panel;
  tool.ReleasePanel(&handle);  // the leak check sees the block given back
  // The panel has been freed by now, so the lookup must no longer give it out. The pointers in
  // panel and tool.panel are stale from here on.
  g_panelOfHandle = nullptr;
}

TEST_F(DataClassTest, ReservedSlots18And19AnswerBit1OfTheFlagsByte) {
  StartWith();
  for (const auto& [flag, answer] :
       {std::pair{0x02, true}, {0x01, false}, {0x04, false}, {0x03, true}, {0x00, false}}) {
    const auto byte = static_cast<uint8_t>(flag);
    EXPECT_EQ((tool_->*Reserved::SLOT_18)(nullptr, nullptr, nullptr, nullptr, &byte), answer) << flag;
    EXPECT_EQ((tool_->*Reserved::SLOT_19)(nullptr, nullptr, nullptr, nullptr, &byte), answer) << flag;
  }
}

// A careless host: the records and flags these callbacks read are left out.
TEST_F(DataClassTest, CallbacksWithoutTheirRecordAnswerFalse) {
  StartWith();
  EXPECT_FALSE((tool_->*Reserved::SLOT_18)(nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE((tool_->*Reserved::SLOT_19)(nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(tool_->HandleMessage(Doc(), &settings_, 17, nullptr));
  EXPECT_FALSE(tool_->HandleMessage(Doc(), &settings_, 18, nullptr));
  EXPECT_TRUE(Settings().values.empty());
}

TEST_F(DataClassTest, QueryParameterMarksTheToolsOwnIdentifier) {
  StartWith();
  mrv::ParamId own = Id(TestTool::ID);
  mrv::ParamId other = Id(TestTool::ID + 1);
  // A bit that is already set shows that the tool adds its mark and does not overwrite: 0x100 with
  // 0x2 added gives 0x102.
  int32_t flags = 0x100;
  EXPECT_TRUE(tool_->QueryParameter(Doc(), &settings_, &own, &flags));
  EXPECT_EQ(flags, 0x102);
  flags = 0;
  EXPECT_FALSE(tool_->QueryParameter(Doc(), &settings_, &other, &flags));
  EXPECT_EQ(flags, 0);
  mrv::ParamIdFree(&own);
  mrv::ParamIdFree(&other);
}

TEST_F(DataClassTest, QueryParameterWithoutTheDescriptionLibraryIsFalse) {
  StartWith(Without(DESCRIPTIONS));
  // The identifier is only zero-filled and never built with ParamIdInit, so nothing has to be
  // freed at the end.
  mrv::ParamId id{};
  int32_t flags = 0;
  EXPECT_FALSE(tool_->QueryParameter(Doc(), &settings_, &id, &flags));
  EXPECT_EQ(flags, 0);
}

TEST_F(DataClassTest, Element704IsDisabledOnlyWhileTheToolAppliesChanges) {
  StartWith();
  struct Case {
    int32_t element;
    bool hold;
    int32_t autoApply, pending;
    bool enabled;
  };
  // Element 704 is off when nothing is held and either 705 or 706 is set. The fourth row has both
  // set but also a hold, which wins, and the last row shows that 703 ignores all three.
  const Case cases[] = {
      {704, false, 1, 0, false}, {704, false, 0, 1, false}, {704, false, 0, 0, true},
      {704, true, 1, 1, true},   {703, false, 1, 1, true},
  };
  for (const Case& c : cases) {
    // The same tool and settings serve all the cases, so each one sets all three inputs and
    // inherits nothing from the row before.
    tool_->holdUpdates = c.hold;
    mrv::SetInt32(&settings_, 705, c.autoApply);
    mrv::SetInt32(&settings_, 706, c.pending);
    mrv::ParamId id = Id(c.element);
    EXPECT_EQ(tool_->IsParameterEnabled(Doc(), &settings_, &id, nullptr, 0, nullptr), c.enabled)
        << c.element << " hold " << c.hold << " 705=" << c.autoApply << " 706=" << c.pending;
    mrv::ParamIdFree(&id);
  }
}

TEST_F(DataClassTest, Element701RunsTheSelectionCommandOnTheActiveDocument) {
  StartWith();
  mhost::Document* other = World().AddDocument("other");
  mhost::Object* crate = other->AddObject("Crate", {0, 0, 0});
  mhost::Object* child = other->AddObject("Lid", {0, 1, 0}, crate);
  crate->selected = child->selected = true;
  // The message is delivered with document_, but another document is active. The command has to
  // reach the active one, which the check of call.document proves.
  World().active = other;
  // Set beforehand so that the handler's release of the hold can be seen. Together with 706 set to
  // 1, that release is what lets the next change message apply the settings.
  tool_->holdUpdates = true;
  EXPECT_TRUE(Trigger(701));
  EXPECT_FALSE(tool_->holdUpdates);
  EXPECT_EQ(*Settings().Int32(706), 1);
  ASSERT_EQ(World().commands.size(), 1u);
  const mhost::CommandCall& call = World().commands[0];
  EXPECT_EQ(call.command, 200000060);
  EXPECT_EQ(call.document, static_cast<mhost::HostObject*>(other));
  EXPECT_EQ(call.selection, (std::vector<mhost::Object*>{crate, child}));  // children included
  EXPECT_EQ(call.mode, 0);
  EXPECT_EQ(call.flags, 0);
  EXPECT_FALSE(call.settings);
}

TEST_F(DataClassTest, Element702ResetsTheSettings) {
  StartWith();
  mrv::SetInt32(&settings_, 705, 0);
  EXPECT_TRUE(Trigger(702));
  EXPECT_EQ(tool_->initSettingsCalls, 1);
  // The context handed to InitSettings is the document that came with the message.
  EXPECT_EQ(tool_->initSettingsContext, Doc());
  EXPECT_EQ(*Settings().Int32(705), 1);
}

TEST_F(DataClassTest, Elements704And1AnswerFromTheToolsDescription) {
  struct Case {
    const char* what;
    bool plugin, hasDescription, option703, option704;
    bool answer;
  };
  const Case cases[] = {
      {"703 set", true, true, true, false, true},
      {"704 set", true, true, false, true, true},
      {"neither set", true, true, false, false, false},
      {"no description", true, false, true, true, false},
      {"no plug-in object", false, true, true, true, false},
  };
  // Both elements follow the same rule: the answer is true only if the plug-in object exists, has
  // a description and has entry 15 set for element 703 or 704.
  for (const int32_t element : {704, 1}) {
    for (const Case& c : cases) {
      StartWith();
      if (c.plugin) {
        mhost::PluginObject* plugin = World().AddPluginObject(TestTool::ID, TOOL_KIND);
        plugin->hasDescription = c.hasDescription;
        plugin->elements[703].values[15] = c.option703;
        plugin->elements[704].values[15] = c.option704;
      }
      // Starting from a hold makes the two outcomes distinct: a true answer leaves the hold and
      // writes no 706, while a false one releases the hold and writes 706.
      tool_->holdUpdates = true;
      EXPECT_EQ(Trigger(element), c.answer) << element << ": " << c.what;
      // The fall-back marks the settings for a run and stops holding.
      EXPECT_EQ(Settings().Int32(706) != nullptr, !c.answer) << element << ": " << c.what;
      EXPECT_EQ(tool_->holdUpdates, c.answer) << element << ": " << c.what;
      // Ends the session of this case, as StartWith builds a new one for the next.
      TearDown();
    }
  }
}

TEST_F(DataClassTest, OtherElementsAreNotHandled) {
  StartWith();
  // 705 is an entry in the settings, but as an element of message 18 it triggers nothing.
  EXPECT_FALSE(Trigger(705));
  EXPECT_TRUE(World().commands.empty());
  EXPECT_TRUE(Settings().values.empty());
}

class SettingsChangedTest : public DataClassTest {
 protected:
  // Prepares a state in which a change would be applied: nothing held, 705 set, a last count of -1
  // and a selection. Each test then alters the one condition it is about.
  void Arm(int32_t changeCount) {
    StartWith();
    plugin_ = World().AddPluginObject(TestTool::ID, TOOL_KIND);
    plugin_->changeCount = changeCount;
    tool_->holdUpdates = false;
    tool_->lastChangeCount = -1;
    mrv::SetInt32(&settings_, 705, 1);
    crate_ = document_->AddObject("Crate", {0, 0, 0});
    lid_ = document_->AddObject("Lid", {0, 1, 0}, crate_);
    crate_->selected = lid_->selected = true;
  }
  mhost::PluginObject* plugin_ = nullptr;
  mhost::Object* crate_ = nullptr;
  mhost::Object* lid_ = nullptr;
};

TEST_F(SettingsChangedTest, AnUnchangedCountAHoldOrNoAutoApplyApplyNothing) {
  struct Case {
    const char* what;
    int32_t count, last;
    bool hold;
    int32_t autoApply;
  };
  // The first two rows are the same rule with different numbers: 4 equals 4 and 0 equals 0, so
  // there is no change to apply.
  const Case cases[] = {
      {"unchanged count", 4, 4, false, 1},
      {"fresh tool and a count of 0", 0, 0, false, 1},
      {"held", 4, -1, true, 1},
      {"neither 705 nor 706", 4, -1, false, 0},
  };
  for (const Case& c : cases) {
    Arm(c.count);
    // These values must be set after Arm, which would otherwise put its own over them.
    tool_->lastChangeCount = c.last;
    tool_->holdUpdates = c.hold;
    mrv::SetInt32(&settings_, 705, c.autoApply);
    int32_t flags = 0;
    EXPECT_FALSE(Changed(&flags)) << c.what;
    // The flags are filled in even when nothing is applied, so they do not tell whether a command
    // ran.
    EXPECT_EQ(flags, 0x12) << c.what;
    EXPECT_TRUE(World().commands.empty()) << c.what;
    // A change that was not applied is not marked as seen, so a later message can still pick it
    // up.
    EXPECT_EQ(tool_->lastChangeCount, c.last) << c.what;
    TearDown();
  }
}

TEST_F(SettingsChangedTest, AChangeRunsTheToolsCommandInTheDocumentsMode) {
  struct Case {
    std::optional<int32_t> parameter;
    int32_t mode;
  };
  // The document's parameter 1019 chooses the mode: 5 gives 1, 6 gives 3 and 7 gives 2. Any other
  // value, such as 8, and a missing parameter both give 0.
  const Case cases[] = {{5, 1}, {6, 3}, {7, 2}, {8, 0}, {std::nullopt, 0}};
  for (const Case& c : cases) {
    Arm(3);
    if (c.parameter) document_->parameters[1019] = mhost::ParameterValue::Int32(*c.parameter);
    World().commandResult = std::vector<mhost::Object*>{crate_};  // freed by the tool
    // An entry the tool has no use for itself; finding it in the command shows that the tool's
    // settings were passed along.
    mrv::SetInt32(&settings_, 42, 7);
    int32_t flags = 0;
    EXPECT_FALSE(Changed(&flags));
    EXPECT_EQ(flags, 0x12);
    EXPECT_EQ(tool_->lastChangeCount, 3);
    // The pending mark is 0 after the run, so the same request is not carried out again.
    EXPECT_EQ(*Settings().Int32(706), 0);
    // The order matters: the selection command comes first, and then the tool's own command runs
    // on the same objects, the child included.
    ASSERT_EQ(World().commands.size(), 2u);
    const mhost::CommandCall& selection = World().commands[0];
    EXPECT_EQ(selection.command, 200000061);
    EXPECT_EQ(selection.selection, (std::vector<mhost::Object*>{crate_, lid_}));
    const mhost::CommandCall& run = World().commands[1];
    EXPECT_EQ(run.command, TestTool::ID);
    EXPECT_EQ(run.document, static_cast<mhost::HostObject*>(document_));
    EXPECT_EQ(run.object, nullptr);
    ASSERT_TRUE(run.settings);
    EXPECT_EQ(*run.settings->Int32(42), 7);
    EXPECT_EQ(run.mode, c.mode) << (c.parameter ? *c.parameter : -1);
    EXPECT_EQ(run.flags, 1);
    EXPECT_EQ(run.selection, (std::vector<mhost::Object*>{crate_, lid_}));
    EXPECT_EQ(World().entry23, (std::vector<std::pair<int32_t, bool>>{{1, true}}));
    // One bracket was opened and the depth is back at 0, so it was closed again. No live lists
    // remain either, so the selection and the command's result were both freed.
    EXPECT_EQ(document_->changeBrackets, 1);
    EXPECT_EQ(document_->changeDepth, 0);
    EXPECT_EQ(World().LiveLists(), 0u);
    TearDown();
  }
}

TEST_F(SettingsChangedTest, WithoutADocumentTheChangeIsTakenButNothingRuns) {
  Arm(3);
  mrv::SettingsChangedMessage message{};
  // The answer is true here, unlike the false given with a document. The count is still taken
  // over, so this change will not be applied later.
  EXPECT_TRUE(tool_->HandleMessage(nullptr, &settings_, 17, &message));
  EXPECT_EQ(tool_->lastChangeCount, 3);
  EXPECT_TRUE(World().commands.empty());
}

TEST_F(DataClassTest, SelectionCommandAnswersTheHostOrTrueWithoutADocument) {
  StartWith();
  EXPECT_TRUE(mrv::SendSelectionCommand(200000060, nullptr));
  EXPECT_TRUE(World().commands.empty());
  World().commandAnswer = false;
  // The host's refusal is passed on to the caller, but the command was still sent once. Without a
  // document nothing is sent and the answer is true.
  EXPECT_FALSE(mrv::SendSelectionCommand(200000060, Doc()));
  EXPECT_EQ(World().commands.size(), 1u);
}

}  // namespace
