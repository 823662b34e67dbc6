// Registering a tool in one call: what the host receives, where each record callback lands in the
// tool's dispatch table, and that a tool the host does not take, or memory the host refuses, leaves
// nothing behind. Built without run-time type information, as the frameworks are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mhost/app/images.h"
#include "mhost/app/registrations.h"
#include "mrv_toolregistration.h"
#include "scene_fixture.h"
#include "zarnu/string.h"

namespace {

// The host-only slots of a tool, reached as the registration reaches them.
using Reserved = mrv::detail::ReservedSlots;

// One id is used for the tool's registration, for its companion node's and as ProbeTool's
// constructor argument, so lookups tell the two records apart by kind alone.
constexpr int32_t PROBE_ID = 2001901;
// The first two values are what the memory report prints as "probe_site:77", the text BlocksFrom
// is given below.
constexpr zarnu::SourceLocation PROBE_SITE{"probe_site", 77, 0};

// Overrides every slot of a tool; each override notes its slot number and the argument it was handed.
class ProbeTool : public mrv::ToolData {
 public:
  // The counter belongs to the caller and has to outlive the tool; null means the test does not
  // count destructions.
  ProbeTool(int32_t id, int* destroyed) : id_(id), destroyed_(destroyed) {}
  ~ProbeTool() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }

  void* AttachPanel(void* context, void*, int32_t) override { return Note(1, context), nullptr; }
  void ReleasePanel(void* handle) override { Note(2, handle); }
  bool StartTool() override { return Note(3), true; }
  void EndTool() override { Note(4); }
  bool HandleMouseInput(mrv::SceneDocument* document, mrv::SettingsContainer*, mrv::EditorView*,
                        mrv::ViewWindow*, const mrv::SettingsContainer*) override {
    return Note(5, document), true;
  }
  bool ReservedSlot6() override { return Note(6), true; }
  int32_t ReservedSlot7() override { return Note(7), 0; }
  bool ReservedSlot8() override { return Note(8), true; }
  bool ReservedSlot9() override { return Note(9), true; }
  void ReservedSlot10() override { Note(10); }
  mrv::PanelData* CreatePanel(void* context, void*, int32_t) override { return Note(11, context), nullptr; }
  bool ReservedSlot12() override { return Note(12), true; }
  bool ShowCursorInfo(mrv::SceneDocument* document, mrv::SettingsContainer*, mrv::EditorView*, double x,
                      double y, const mrv::SettingsContainer*) override {
    Note(13, document);
    x_ = x;
    y_ = y;
    return true;
  }
  zarnu::String* GetDescriptionName(zarnu::String* name) override {
    Note(14, name);
    *name = zarnu::String();
    return name;
  }
  int32_t GetToolState() override { return Note(15), 0; }
  void InitSettings(void* context, mrv::SettingsContainer*) override { Note(16, context); }
  bool QueryParameter(mrv::SceneDocument* document, mrv::SettingsContainer*, const mrv::ParamId*,
                      int32_t*) override {
    return Note(17, document), true;
  }
  bool ReservedSlot18(void* a, void*, void*, void*, const uint8_t*) override { return Note(18, a), true; }
  bool ReservedSlot19(void* a, void*, void*, void*, const uint8_t*) override { return Note(19, a), true; }
  bool IsParameterEnabled(mrv::SceneDocument* document, mrv::SettingsContainer*, const mrv::ParamId*, void*,
                          int32_t, void*) override {
    return Note(20, document), true;
  }
  bool ReservedSlot21() override { return Note(21), true; }
  bool HandleMessage(mrv::SceneDocument* document, mrv::SettingsContainer*, int32_t, void*) override {
    return Note(22, document), true;
  }
  int32_t GetPluginId() override { return Note(23), id_; }

  // Holds the last slot reached. Slots count from 1, so a test can set 0 beforehand and read it as
  // "nothing was called".
  int slot = 0;
  void* argument = nullptr;
  double x_ = 0, y_ = 0;

 private:
  // Overwrites both fields on each call. An operation without a pointer argument leaves the
  // default, so it resets the argument to null instead of keeping the previous one.
  void Note(int s, void* a = nullptr) {
    slot = s;
    argument = a;
  }
  int32_t id_;
  int* destroyed_;
};

// Overrides every node hook; each notes its number.
class ProbeNode : public mrv::NodeData {
 public:
  // Assignment binds tighter than the comma: hook becomes 1 and the function returns true. The
  // hooks below that return a value work the same way.
  bool NodeHook1() override { return hook = 1, true; }
  void NodeHook2() override { hook = 2; }
  bool NodeHook3() override { return hook = 3, true; }
  bool NodeHook4() override { return hook = 4, true; }
  bool NodeHook5() override { return hook = 5, true; }
  bool NodeHook6() override { return hook = 6, true; }
  void NodeHook7() override { hook = 7; }
  int32_t NodeHook8() override { return hook = 8, 0; }
  int32_t NodeHook9() override { return hook = 9, 0; }
  bool NodeHook10() override { return hook = 10, true; }
  bool NodeHook11() override { return hook = 11, true; }
  bool NodeHook12() override { return hook = 12, true; }
  bool NodeHook13() override { return hook = 13, true; }
  bool NodeHook14() override { return hook = 14, true; }
  bool NodeHook15() override { return hook = 15, true; }
  bool NodeHook16() override { return hook = 16, true; }
  // Zero is not a hook number, so it can stand for "no hook ran" between calls.
  int hook = 0;
};
// Passed to MakeNode as a template argument, so it has to be a constant expression.
constexpr zarnu::SourceLocation NODE_SITE{"probe_node", 5, 0};

// The host's order of the record callbacks, by slot.
const std::vector<int> TOOL_ORDER = {3,  4,  5,  15, 13, 7,  1,  2,  9, 10, 6,
                                     17, 18, 20, 19, 22, 16, 12, 14, 8, 21};
// Index i stands for the record field at byte 104 + 8 * i, and the value is the hook expected
// there. The order is not simply ascending: index 6, at byte 152, leads to hook 8 and index 7 to
// hook 7.
const std::vector<int> NODE_ORDER = {1, 2, 3, 4, 5, 6, 8, 7, 11, 12, 13, 14, 10, 9, 15, 16};

// The dispatch-table entry a member pointer to a virtual operation names, in the Itanium form (one
// more than the entry's byte offset); -1 elsewhere. Slot 0, the destructor, takes two entries there.
template <typename M>
int64_t EntryOf(M member) {
  // In the Itanium form a member function pointer is two words, the function word and the
  // adjustment of the object pointer; the copy below relies on that size.
  static_assert(sizeof(M) == 2 * sizeof(intptr_t));
  intptr_t words[2];
  std::memcpy(words, &member, sizeof(words));
  // An even first word is not an entry offset plus one, so there is no table entry to compute from
  // it.
  if ((words[0] & 1) == 0) return -1;
  // With 8-byte pointers a first word of 17 gives (17 - 1) / 8 = 2, the entry right after the two
  // taken by the destructor.
  return (words[0] - 1) / static_cast<int64_t>(sizeof(void*));
}

class ToolRegistrationTest : public testsupport::SceneTest {
 protected:
  // Gives null when the host holds no registration of that kind and id; the tests use this both to
  // guard later reads and to prove that nothing was registered.
  const mhost::Registration* Registered(uint32_t kind, int32_t id) {
    return session_->App().Registered().Find(kind, static_cast<uint32_t>(id));
  }
  // Copies bytes out of the raw record, so the offset needs no particular alignment. T must be
  // trivially copyable and match what the record stores there, and at + sizeof(T) must stay within
  // the record.
  template <typename T>
  static T Field(const mhost::Registration& registration, size_t at) {
    T value;
    std::memcpy(&value, registration.record.data() + at, sizeof(T));
    return value;
  }
  // The live blocks allocated at that site ("file:line"); the host keeps blocks of its own as it goes.
  int64_t BlocksFrom(const std::string& site) {
    // Including the words before the site makes the whole site match: asking for "site:77" does
    // not count a block from "probe_site:77".
    const std::string ending = " bytes from " + site;
    int64_t count = 0;
    for (const std::string& block : session_->Memory().LeakReport()) {
      // The length test has to come first: for a shorter line the subtraction would wrap around
      // and compare would throw. The resulting bool adds 0 or 1.
      count += block.size() >= ending.size() &&
               block.compare(block.size() - ending.size(), ending.size(), ending) == 0;
    }
    return count;
  }
  // As the host does before unloading: every registered tool destroyed once through its record.
  void DestroyRegistered() { session_->App().Registered().DestroyDataObjects(); }
};

TEST_F(ToolRegistrationTest, EveryOperationKeepsTheHostsDispatchEntry) {
#if defined(_MSC_VER)
  GTEST_SKIP() << "member pointers to virtual operations are thunks here";
#else
  const int64_t first = 2;  // after the two destructor entries
  const int64_t tool[] = {EntryOf(&mrv::ToolData::AttachPanel),
                          EntryOf(&mrv::ToolData::ReleasePanel),
                          EntryOf(&mrv::ToolData::StartTool),
                          EntryOf(&mrv::ToolData::EndTool),
                          EntryOf(&mrv::ToolData::HandleMouseInput),
                          EntryOf(Reserved::SLOT_6),
                          EntryOf(Reserved::SLOT_7),
                          EntryOf(Reserved::SLOT_8),
                          EntryOf(Reserved::SLOT_9),
                          EntryOf(Reserved::SLOT_10),
                          EntryOf(&mrv::ToolData::CreatePanel),
                          EntryOf(Reserved::SLOT_12),
                          EntryOf(&mrv::ToolData::ShowCursorInfo),
                          EntryOf(&mrv::ToolData::GetDescriptionName),
                          EntryOf(&mrv::ToolData::GetToolState),
                          EntryOf(&mrv::ToolData::InitSettings),
                          EntryOf(&mrv::ToolData::QueryParameter),
                          EntryOf(Reserved::SLOT_18),
                          EntryOf(Reserved::SLOT_19),
                          EntryOf(&mrv::ToolData::IsParameterEnabled),
                          EntryOf(Reserved::SLOT_21),
                          EntryOf(&mrv::ToolData::HandleMessage),
                          EntryOf(&mrv::ToolData::GetPluginId)};
  for (size_t i = 0; i < std::size(tool); ++i)
    EXPECT_EQ(tool[i], first + static_cast<int64_t>(i)) << "slot " << i + 1;
  // The description tool's overrides take the same entries.
  EXPECT_EQ(EntryOf(&mrv::DescriptionToolData::StartTool), first + 2);
  EXPECT_EQ(EntryOf(&mrv::DescriptionToolData::InitSettings), first + 15);
  EXPECT_EQ(EntryOf(&mrv::DescriptionToolData::QueryParameter), first + 16);
  EXPECT_EQ(EntryOf(&mrv::DescriptionToolData::IsParameterEnabled), first + 19);
  EXPECT_EQ(EntryOf(&mrv::DescriptionToolData::HandleMessage), first + 21);
  const int64_t node[] = {EntryOf(&mrv::NodeData::NodeHook1),  EntryOf(&mrv::NodeData::NodeHook2),
                          EntryOf(&mrv::NodeData::NodeHook3),  EntryOf(&mrv::NodeData::NodeHook4),
                          EntryOf(&mrv::NodeData::NodeHook5),  EntryOf(&mrv::NodeData::NodeHook6),
                          EntryOf(&mrv::NodeData::NodeHook7),  EntryOf(&mrv::NodeData::NodeHook8),
                          EntryOf(&mrv::NodeData::NodeHook9),  EntryOf(&mrv::NodeData::NodeHook10),
                          EntryOf(&mrv::NodeData::NodeHook11), EntryOf(&mrv::NodeData::NodeHook12),
                          EntryOf(&mrv::NodeData::NodeHook13), EntryOf(&mrv::NodeData::NodeHook14),
                          EntryOf(&mrv::NodeData::NodeHook15), EntryOf(&mrv::NodeData::NodeHook16)};
  for (size_t i = 0; i < std::size(node); ++i)
    EXPECT_EQ(node[i], first + static_cast<int64_t>(i)) << "hook " << i + 1;
#endif
}

// Plays the host's part: takes function pointers out of the stored records, calls them with the
// object, and checks which override ran and what it received.
TEST_F(ToolRegistrationTest, EachRecordCallbackReachesItsSlotWithItsArguments) {
  Start();
  int destroyed = 0;
  // PROBE_ID appears twice: first as the registration id, then, with the counter, as an argument
  // for ProbeTool's constructor.
  ASSERT_TRUE(mrv::RegisterTool<ProbeTool>(PROBE_SITE, PROBE_ID, "Probe", 0x40, nullptr, "Probe help",
                                           PROBE_ID, &destroyed));
  const mhost::Registration* registration = Registered(mhost::PLUGIN_KIND_TOOL, PROBE_ID);
  ASSERT_NE(registration, nullptr);
  // The record keeps a ToolData pointer at byte 64. With no run-time type information a
  // dynamic_cast is not available; the static_cast holds because this test registered a ProbeTool
  // under that id.
  auto* probe = static_cast<ProbeTool*>(Field<mrv::ToolData*>(*registration, 64));
  ASSERT_NE(probe, nullptr);
  // Only the marker's address matters. The overrides that receive it store the pointer without
  // reading through it.
  int marker = 0;
  void* const m = &marker;
  using P = void*;
  // Calls record callback i with the marker as its first pointer argument after the object.
  const std::function<void(void*)> calls[] = {
      [&](void* f) { reinterpret_cast<bool (*)(P)>(f)(probe); },
      [&](void* f) { reinterpret_cast<void (*)(P)>(f)(probe); },
      [&](void* f) {
        // The record stores untyped pointers, so each cast must spell out the callback's full
        // parameter list; a wrong one would pass arguments in the wrong places.
        reinterpret_cast<bool (*)(P, P, P, P, P, P)>(f)(probe, m, nullptr, nullptr, nullptr, nullptr);
      },
      [&](void* f) { reinterpret_cast<int32_t (*)(P)>(f)(probe); },
      [&](void* f) {
        // Two different values of opposite sign, so swapped or dropped coordinates show up in the
        // checks after the loop.
        reinterpret_cast<bool (*)(P, P, P, P, double, double, P)>(f)(probe, m, nullptr, nullptr, 1.5, -2.5,
                                                                     nullptr);
      },
      [&](void* f) { reinterpret_cast<int32_t (*)(P)>(f)(probe); },
      [&](void* f) { reinterpret_cast<P (*)(P, P, P, int32_t)>(f)(probe, m, nullptr, 3); },
      [&](void* f) { reinterpret_cast<void (*)(P, P)>(f)(probe, m); },
      [&](void* f) { reinterpret_cast<bool (*)(P)>(f)(probe); },
      [&](void* f) { reinterpret_cast<void (*)(P)>(f)(probe); },
      [&](void* f) { reinterpret_cast<bool (*)(P)>(f)(probe); },
      [&](void* f) { reinterpret_cast<bool (*)(P, P, P, P, P)>(f)(probe, m, nullptr, nullptr, nullptr); },
      [&](void* f) {
        reinterpret_cast<bool (*)(P, P, P, P, P, P)>(f)(probe, m, nullptr, nullptr, nullptr, nullptr);
      },
      [&](void* f) {
        // Callback 13 leads to slot 20, not 19; slots 19 and 20 are exchanged in the record. Here
        // an integer sits between the pointer arguments.
        reinterpret_cast<bool (*)(P, P, P, P, P, int32_t, P)>(f)(probe, m, nullptr, nullptr, nullptr, 0,
                                                                 nullptr);
      },
      [&](void* f) {
        reinterpret_cast<bool (*)(P, P, P, P, P, P)>(f)(probe, m, nullptr, nullptr, nullptr, nullptr);
      },
      [&](void* f) { reinterpret_cast<bool (*)(P, P, P, int32_t, P)>(f)(probe, m, nullptr, 17, nullptr); },
      [&](void* f) { reinterpret_cast<void (*)(P, P, P)>(f)(probe, m, nullptr); },
      [&](void* f) { reinterpret_cast<bool (*)(P)>(f)(probe); },
      [&](void* f) { reinterpret_cast<P (*)(P, P)>(f)(probe, m); },
      [&](void* f) { reinterpret_cast<bool (*)(P)>(f)(probe); },
      [&](void* f) { reinterpret_cast<bool (*)(P)>(f)(probe); },
  };
  // The loop indexes both lists with the same i, so a length mismatch would read past the end of
  // calls.
  ASSERT_EQ(std::size(calls), TOOL_ORDER.size());
  // Slots whose operations take no pointer after the object see none.
  const std::vector<int> noArgument = {3, 4, 15, 7, 9, 10, 6, 12, 8, 21};
  // Callback i lies at byte 144 + 8 * i. For i = 2 that is byte 160, and slot 5, HandleMouseInput,
  // must answer.
  for (size_t i = 0; i < TOOL_ORDER.size(); ++i) {
    // Clears the previous result, so a callback that reaches no override fails instead of passing
    // on old values.
    probe->slot = 0;
    probe->argument = nullptr;
    // Callback 18 is called here and not through its entry in calls, which would hand the override
    // the int marker to assign a String to.
    if (TOOL_ORDER[i] == 14) {
      // GetDescriptionName writes its out String; give it one.
      zarnu::String name;
      reinterpret_cast<P (*)(P, P)>(Field<void*>(*registration, 144 + 8 * i))(probe, &name);
      EXPECT_EQ(probe->argument, &name);
    } else {
      calls[i](Field<void*>(*registration, 144 + 8 * i));
      const bool takesPointer =
          std::find(noArgument.begin(), noArgument.end(), TOOL_ORDER[i]) == noArgument.end();
      EXPECT_EQ(probe->argument, takesPointer ? m : nullptr) << "callback " << i;
    }
    EXPECT_EQ(probe->slot, TOOL_ORDER[i]) << "callback " << i;
  }
  // Slot 13 alone writes these, so they still hold its values after the later callbacks.
  EXPECT_EQ(probe->x_, 1.5);
  EXPECT_EQ(probe->y_, -2.5);
  EXPECT_EQ(destroyed, 0);
  // The probe is gone after this, so its fields have to be checked before; the counter lives in
  // the test and can still be read.
  DestroyRegistered();
  EXPECT_EQ(destroyed, 1);

  // The companion's callbacks, given a node its factory's way of building makes, reach the node hooks.
  const mhost::Registration* companion = Registered(mhost::PLUGIN_KIND_NODE, PROBE_ID);
  // RegisterTool made this second registration itself; the test never registers a node.
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(Field<void*>(*companion, 96), reinterpret_cast<void*>(&mrv::MakeNodeData));
  // Built directly as a ProbeNode, since the factory in the record takes no part in choosing a
  // type that notes its hooks.
  auto* node = static_cast<ProbeNode*>(mrv::detail::MakeNode<ProbeNode, NODE_SITE>());
  ASSERT_NE(node, nullptr);
  for (size_t i = 0; i < NODE_ORDER.size(); ++i) {
    node->hook = 0;
    reinterpret_cast<void (*)(P)>(Field<void*>(*companion, 104 + 8 * i))(node);
    EXPECT_EQ(node->hook, NODE_ORDER[i]) << "node callback " << i;
  }
  // The destroy callback sits at byte 8 of the record. The test made this node itself, so it must
  // also give it back.
  Field<mrv::DestroyCallback>(*companion, 8)(node);
}

TEST_F(ToolRegistrationTest, TheHostReceivesTheToolBuiltFromTheArgumentsAtTheSite) {
  Start();
  int destroyed = 0;
  // A named local, because the record holds this String's address, as checked below, and not a
  // copy; it must live as long as the record is read.
  const zarnu::String help = zarnu::StringFromCText("Help of the probe", -1);
  ASSERT_TRUE(
      mrv::RegisterTool<ProbeTool>(PROBE_SITE, PROBE_ID, "Probe", 0x40, nullptr, help, PROBE_ID, &destroyed));
  const mhost::Registration* registration = Registered(mhost::PLUGIN_KIND_TOOL, PROBE_ID);
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(registration->name, "Probe");
  EXPECT_EQ(registration->iconWidth, 0);
  EXPECT_EQ(Field<int32_t>(*registration, 0), 0x40);
  EXPECT_EQ(Field<const zarnu::String*>(*registration, 128), &help);
  EXPECT_EQ(Field<void*>(*registration, 136), nullptr);
  auto* probe = static_cast<ProbeTool*>(Field<mrv::ToolData*>(*registration, 64));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->GetPluginId(), PROBE_ID);
  // One block, the tool's, tagged with the site given.
  EXPECT_EQ(BlocksFrom("probe_site:77"), 1);
  const mhost::Registration* companion = Registered(mhost::PLUGIN_KIND_NODE, PROBE_ID);
  ASSERT_NE(companion, nullptr);
  // The companion carries the tool's flags combined with its own fixed ones.
  EXPECT_EQ(Field<int32_t>(*companion, 0), 0x40 | mrv::COMPANION_FLAGS);

  // The host destroys it through the record; the destructor runs once and the block goes back.
  DestroyRegistered();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(BlocksFrom("probe_site:77"), 0);
}

// Uses the form of RegisterTool that takes no site and is given the name as a String literal; the
// block is then tagged with a site inside the framework.
TEST_F(ToolRegistrationTest, WithoutASiteTheFrameworksOwnTagsTheBlock) {
  Start();
  ASSERT_TRUE(mrv::RegisterTool<ProbeTool>(PROBE_ID, zarnu::StringLiteral("Probe"), 0, nullptr, "help",
                                           PROBE_ID, nullptr));
  const mhost::Registration* registration = Registered(mhost::PLUGIN_KIND_TOOL, PROBE_ID);
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(registration->name, "Probe");
  EXPECT_EQ(BlocksFrom("mrv_toolregistration:1"), 1);
  DestroyRegistered();
}

TEST_F(ToolRegistrationTest, AToolTheHostDoesNotTakeIsDeletedAgain) {
  Start();
  int destroyed = 0;
  ASSERT_TRUE(
      mrv::RegisterTool<ProbeTool>(PROBE_SITE, PROBE_ID, "Probe", 0, nullptr, "help", PROBE_ID, &destroyed));
  // The host refuses a second tool of the same id.
  EXPECT_FALSE(
      mrv::RegisterTool<ProbeTool>(PROBE_SITE, PROBE_ID, "Again", 0, nullptr, "help", PROBE_ID, &destroyed));
  // Both tools share the counter, so one destruction together with one remaining block means the
  // second tool went and the first stayed.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(BlocksFrom("probe_site:77"), 1);
  const mhost::Registration* registration = Registered(mhost::PLUGIN_KIND_TOOL, PROBE_ID);
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(registration->name, "Probe");
  // The first tool's destructor writes to the local counter, so it has to run before the test
  // returns.
  DestroyRegistered();
}

TEST_F(ToolRegistrationTest, RefusedMemoryRegistersNothingAndLeavesNothing) {
  Start();
  int destroyed = 0;
  // The next request, the tool's, is refused.
  session_->Memory().SetFault({1, false});
  EXPECT_FALSE(
      mrv::RegisterTool<ProbeTool>(PROBE_SITE, PROBE_ID, "Probe", 0, nullptr, "help", PROBE_ID, &destroyed));
  // Shows that the refusal hit the tool's own allocation and not some other request made along the
  // way.
  EXPECT_EQ(session_->Memory().FirstRefusedSite(), "probe_site:77");
  session_->Memory().SetFault({});
  // No memory, so the constructor never ran and there is no object to destroy.
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(BlocksFrom("probe_site:77"), 0);
  EXPECT_EQ(Registered(mhost::PLUGIN_KIND_TOOL, PROBE_ID), nullptr);
  // The companion must be missing as well: a node without its tool would be a half-finished
  // registration.
  EXPECT_EQ(Registered(mhost::PLUGIN_KIND_NODE, PROBE_ID), nullptr);
}

TEST_F(ToolRegistrationTest, AnIconFromTheResourceIsFreedOnceTheHostHasIt) {
  Start();
  // No such file: the tool registers without an icon, and the bitmap made for it is gone again.
  ASSERT_TRUE(mrv::RegisterTool<ProbeTool>(PROBE_SITE, PROBE_ID, "Probe", 0, mrv::ResourceIcon("missing.tif"),
                                           "help", PROBE_ID, nullptr));
  const mhost::Registration* registration = Registered(mhost::PLUGIN_KIND_TOOL, PROBE_ID);
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(Field<void*>(*registration, 136), nullptr);
  constexpr int32_t BITMAPS = 6;
  // One call of each kind and no live bitmap: the failed load still goes through the release, and
  // does so once.
  EXPECT_EQ(session_->App().Calls(BITMAPS, 0), 1);
  EXPECT_EQ(session_->App().Calls(BITMAPS, 1), 1);
  EXPECT_EQ(session_->App().Bitmaps().Live(), 0u);
  DestroyRegistered();
}

// A tool whose ToolData part does not start its block: the host would free the wrong address.
class Elsewhere {
 public:
  // Being polymorphic gives this base its own table pointer, so it stays first in a derived object
  // and is not placed behind ProbeTool.
  virtual ~Elsewhere() {}
  int64_t before = 0;
};
// The order of the bases is the point. With 8-byte pointers Elsewhere fills 16 bytes, a table
// pointer and the integer, so the ToolData part starts at byte 16. With the bases swapped it would
// start at 0 and the case would no longer be tested.
class OffsetTool : public Elsewhere, public ProbeTool {
 public:
  OffsetTool(int32_t id, int* destroyed) : ProbeTool(id, destroyed) {}
};

TEST_F(ToolRegistrationTest, AToolWhoseToolDataIsNotAtTheStartIsRefused) {
  Start();
  int destroyed = 0;
  EXPECT_FALSE(mrv::RegisterTool<OffsetTool>(PROBE_SITE, PROBE_ID, "Offset", 0, nullptr, "help", PROBE_ID,
                                             &destroyed));
  // The tool was constructed and then deleted as an OffsetTool, so its destructor ran once and the
  // whole block went back.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(BlocksFrom("probe_site:77"), 0);
  EXPECT_EQ(Registered(mhost::PLUGIN_KIND_TOOL, PROBE_ID), nullptr);
}

}  // namespace
