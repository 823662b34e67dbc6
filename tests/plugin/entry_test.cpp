// The entry function as a host sees it: action codes, answers, the version gate and init counting.
#include <gtest/gtest.h>

#include <vector>

#include "../support/plugin_fixture.h"
#include "host_positions.h"
#include "mhost/app/constants.h"
#include "mhost/core/wire.h"

namespace {

using testsupport::FILENAMES;

using EntryTest = testsupport::SessionTest;

TEST_F(EntryTest, AnswersEveryActionCode) {
  auto& host = LoadPlugin();
  ASSERT_EQ(host.SystemInit(), 1);
  struct Case {
    int32_t action;
    // The first argument matters only to the message action, where it selects the message. Message
    // 2 is refused, while message 1, the resource's, is answered in the demo run.
    intptr_t first;
    int32_t answer;
  };
  const Case cases[] = {
      {mhost::ENTRY_QUERY, 0, mhost::ENTRY_QUERY_ANSWER},
      {0, 0, mhost::ENTRY_UNHANDLED},
      {5, 0, mhost::ENTRY_UNHANDLED},
      {7, 0, mhost::ENTRY_UNHANDLED},
      {-1, 0, mhost::ENTRY_UNHANDLED},
      {1000, 0, mhost::ENTRY_UNHANDLED},
      {mhost::ENTRY_MESSAGE, 2, mhost::ENTRY_UNHANDLED},  // only the resource's message is handled
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host.Main(c.action, c.first), c.answer) << "action " << c.action;
  }
  EXPECT_EQ(host.End(), 1);
  // Neither the unhandled codes nor the query may leave a trace on the host's console.
  EXPECT_TRUE(host.App().Console().empty());
}

TEST_F(EntryTest, VersionGate) {
  struct Case {
    int32_t version;
    int32_t answer;
  };
  // 21000 is the lowest version accepted: 20999 fails and 21001 passes. 0 and -21000 show that the
  // number is compared with its sign, since taken as unsigned the negative one would be huge and
  // pass.
  for (const Case c : {Case{20999, -3}, Case{21000, 1}, Case{21001, 1}, Case{0, -3}, Case{-21000, -3}}) {
    mhost::HostOptions options;
    options.version = c.version;
    auto& host = LoadPlugin(options);
    EXPECT_EQ(host.SystemInit(), c.answer) << "version " << c.version;
    const bool accepted = c.answer == 1;
    // A rejected host gets nothing allocated; an accepted one has its file name kept.
    EXPECT_EQ(host.App().Calls(FILENAMES, 17), accepted ? 1 : 0);
    EXPECT_EQ(host.App().Calls(FILENAMES, 19), accepted ? 1 : 0);
    // An end is answered with 1 even when the host was rejected. Entry 18, which releases the path
    // holder, may be called only if entry 17 made one.
    EXPECT_EQ(host.End(), 1);
    EXPECT_EQ(host.App().Calls(FILENAMES, 18), accepted ? 1 : 0);
    // TearDown is called by hand so that the next round loads the module afresh with its own
    // version. The framework calls it once more after the last round, so it has to bear being
    // repeated.
    TearDown();
  }
}

TEST_F(EntryTest, RejectsAMissingPluginFileName) {
  auto& host = LoadPlugin();
  // The table passed is the valid one and only the file name is null, so the rejection can come
  // from nothing else. Rejecting before any allocation keeps the attempts at 0.
  EXPECT_EQ(host.Main(mhost::ENTRY_SYSTEM_INIT, reinterpret_cast<intptr_t>(host.App().Table()), 0, nullptr),
            mhost::ENTRY_REJECTED);
  EXPECT_EQ(host.Memory().Attempts(), 0);
  EXPECT_EQ(host.End(), 1);
  EXPECT_EQ(host.App().Calls(FILENAMES, 18), 0);
}

TEST_F(EntryTest, CountsInitialisations) {
  auto& host = LoadPlugin();
  // The host holds blocks of its own once the module is loaded, so the plug-in's use is measured
  // against this count and not against zero.
  const int64_t hostBlocks = host.Memory().LiveBlocks();
  EXPECT_EQ(host.SystemInit(), 1);
  // A second initialisation only raises the count. The path holder from the first one is kept, so
  // entry 17 is not called again.
  EXPECT_EQ(host.SystemInit(), 1);
  EXPECT_EQ(host.App().Calls(FILENAMES, 17), 1);
  EXPECT_EQ(host.Memory().LiveBlocks(), hostBlocks + 1);  // the path holder

  EXPECT_EQ(host.End(), 1);  // one initialisation is still outstanding
  EXPECT_EQ(host.App().Calls(FILENAMES, 18), 0);
  EXPECT_EQ(host.Memory().LiveBlocks(), hostBlocks + 1);

  EXPECT_EQ(host.End(), 1);
  EXPECT_EQ(host.App().Calls(FILENAMES, 18), 1);
  EXPECT_EQ(host.Memory().LiveBlocks(), hostBlocks);

  // Ended, a new initialisation starts again at one.
  EXPECT_EQ(host.SystemInit(), 1);
  // The host's call counts keep adding up over its lifetime, so the second holder brings entry 17
  // to 2, and the end after it brings entry 18 to 2.
  EXPECT_EQ(host.App().Calls(FILENAMES, 17), 2);
  EXPECT_EQ(host.End(), 1);
  EXPECT_EQ(host.App().Calls(FILENAMES, 18), 2);
}

TEST_F(EntryTest, PathHolderAllocationFailureStillInitialises) {
  mhost::HostOptions options;
  // The first request is refused, and the single attempt counted below shows that it is the one
  // for the path holder. Initialising must still answer 1, and with no holder none of the entries
  // 17, 19 and 18 may be called.
  options.allocationFault = {1, false};
  auto& host = LoadPlugin(options);
  EXPECT_EQ(host.SystemInit(), 1);
  EXPECT_EQ(host.Memory().Attempts(), 1);
  EXPECT_EQ(host.App().Calls(FILENAMES, 17), 0);
  EXPECT_EQ(host.App().Calls(FILENAMES, 19), 0);
  EXPECT_EQ(host.End(), 1);
  EXPECT_EQ(host.App().Calls(FILENAMES, 18), 0);
}

// A careless host calls out of order: nothing is read of a table that was not accepted, an end
// without an initialisation changes nothing, and once a host is accepted the plug-in starts as usual.
TEST_F(EntryTest, ActionsOutOfOrderLeaveThePluginReadyToStart) {
  struct Step {
    int32_t action;
    intptr_t first;
    // Read only for an initialisation step, just as the first argument is used only by the other
    // actions.
    bool nullTable;
    int32_t answer;
  };
  struct Case {
    const char* what;
    int32_t version;
    std::vector<Step> steps;
  };
  constexpr int32_t INIT = mhost::ENTRY_SYSTEM_INIT, START = mhost::ENTRY_START, END = mhost::ENTRY_END,
                    MESSAGE = mhost::ENTRY_MESSAGE, LOAD = mhost::MESSAGE_LOAD_RESOURCE,
                    REJECTED = mhost::ENTRY_REJECTED, UNHANDLED = mhost::ENTRY_UNHANDLED;
  // Without an accepted initialisation a start answers 0, the resource message stays unhandled and
  // an end answers 1. The last case shows that an end also withdraws an earlier acceptance, since
  // the start after it answers 0 again.
  const Case cases[] = {
      {"end first", 21000, {{END, 0, false, 1}, {END, 0, false, 1}}},
      {"start first", 21000, {{START, 0, false, 0}}},
      {"message first", 21000, {{MESSAGE, LOAD, false, UNHANDLED}}},
      {"null table",
       21000,
       {{INIT, 0, true, REJECTED},
        {START, 0, false, 0},
        {MESSAGE, LOAD, false, UNHANDLED},
        {END, 0, false, 1}}},
      {"rejected host",
       20999,
       {{INIT, 0, false, REJECTED},
        {START, 0, false, 0},
        {MESSAGE, LOAD, false, UNHANDLED},
        {END, 0, false, 1}}},
      {"ended host",
       21000,
       {{INIT, 0, false, 1}, {END, 0, false, 1}, {START, 0, false, 0}, {END, 0, false, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mhost::HostOptions options;
    options.version = c.version;
    auto& host = LoadPlugin(options);
    for (const Step& step : c.steps) {
      // For a null table the file name is still passed, so the rejection is due to the table
      // alone.
      const int32_t answer =
          step.action == INIT
              ? (step.nullTable ? host.Main(INIT, 0, 0, host.App().PluginFile()) : host.SystemInit())
              : host.Main(step.action, step.first);
      EXPECT_EQ(answer, step.answer) << "action " << step.action;
    }
    EXPECT_TRUE(host.App().Console().empty());
    // The same host, now with a version the plug-in accepts.
    mhost::wire::Write<int32_t>(host.App().Table(), 0, 21000);
    EXPECT_EQ(host.SystemInit(), 1);
    // The resource is loaded between initialising and starting, the same order in which the demo
    // run reports actions 1, 6 and 2.
    EXPECT_EQ(host.LoadResource(), 1);
    EXPECT_EQ(host.Start(), 1);
    EXPECT_EQ(host.End(), 1);
    TearDown();
  }
}

TEST_F(EntryTest, LoadsAndUnloadsRepeatedly) {
  for (int round = 0; round < 20; ++round) {
    auto& host = LoadPlugin();
    ASSERT_EQ(host.SystemInit(), 1);
    ASSERT_EQ(host.End(), 1);
    TearDown();
  }
}

}  // namespace
