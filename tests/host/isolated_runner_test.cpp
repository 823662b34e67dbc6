// The runner of isolated cases that the validator and the reliability figures share: how a case ended,
// told apart; what the child printed, bounded and escaped; and nothing of the child's group left.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mhost/program/isolated.h"

namespace {

using mhost::IsolatedOptions;
using mhost::IsolatedRun;
using mhost::RunIsolated;
using mhost::RunOutcome;

TEST(IsolatedRunner, TellsEachEndingApart) {
  struct Case {
    const char* what;
    int (*body)(int);
    RunOutcome outcome;
  };
  const Case cases[] = {
      {"answers held", [](int) { return 0; }, RunOutcome::HELD},
      {"answers not held", [](int) { return 1; }, RunOutcome::FAILED},
      {"crashes", [](int) { return raise(SIGSEGV); }, RunOutcome::CRASHED},
      {"aborts", [](int) -> int { std::abort(); }, RunOutcome::CRASHED},
      // The status an exit gives is no answer: exit(0) from inside a case is not a pass.
      {"exits with 0 before it answers", [](int) -> int { std::exit(0); }, RunOutcome::EXITED},
      {"exits with 1 before it answers", [](int) -> int { _exit(1); }, RunOutcome::EXITED},
      {"never ends",
       [](int) -> int {
         for (;;) pause();
       },
       RunOutcome::TIMED_OUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Room for a sanitizer's report of a crash on a busy machine; a second for the case that never ends.
    IsolatedOptions options;
    options.timeLimit = c.outcome == RunOutcome::TIMED_OUT ? 1 : 120;
    const IsolatedRun run = RunIsolated(c.body, options);
    EXPECT_EQ(run.startError, "");
    EXPECT_EQ(mhost::OutcomeName(run.outcome), std::string(mhost::OutcomeName(c.outcome)));
  }
  EXPECT_EQ(mhost::RunCheckIsolated([] { return raise(SIGSEGV) == 0; }, 5), RunOutcome::CRASHED);
}

TEST(IsolatedRunner, KeepsTheLastLinesCutAndEscaped) {
  IsolatedOptions options;
  options.linesKept = 3;
  options.lineBytes = 16;
  const IsolatedRun run = RunIsolated(
      [](int) {
        for (int i = 1; i <= 100; ++i) std::printf("line %d\n", i);
        std::printf("\x1b]0;title\x07\x1b[2J\n");
        // 8 MiB without a newline, then the end of the case.
        std::string flood(1 << 20, 'x');
        for (int i = 0; i < 8; ++i) std::fwrite(flood.data(), 1, flood.size(), stdout);
        return 0;
      },
      options);
  EXPECT_EQ(run.outcome, RunOutcome::HELD);
  ASSERT_EQ(run.lastLines.size(), 3u);
  EXPECT_EQ(run.lastLines[0], "line 100");
  // Escaped, the line is longer than the 14 bytes written: it is cut where the escapes reach the length.
  EXPECT_EQ(run.lastLines[1], "\\x1B]0;title\\x07... (14 bytes)");
  EXPECT_EQ(run.lastLines[2], "xxxxxxxxxxxxxxxx ... (a line of 8388608 bytes)");
  EXPECT_GT(run.outputBytes, uint64_t{8} << 20);
}

TEST(IsolatedRunner, EndsTheChildsWholeGroupAndSaysItHeldTheOutput) {
  // The process the case leaves holds the write end of a pipe of the test's own: the read end sees its
  // end of file only when every holder has ended.
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  std::string reported;
  IsolatedOptions options;
  options.timeLimit = 20;
  options.onReport = [&](const std::string& line) { reported += line + ";"; };
  const IsolatedRun run = RunIsolated(
      [&](int report) {
        if (fork() == 0) {
          for (;;) pause();
        }
        const std::string line = "forked\n";
        return write(report, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
      },
      options);
  close(held[1]);
  EXPECT_EQ(run.outcome, RunOutcome::HELD);
  EXPECT_TRUE(run.outputHeldOpen);
  EXPECT_TRUE(run.leftProcesses);
  EXPECT_EQ(reported, "forked;");
  // A safety net, not a measurement: a process left running would keep the pipe open for good.
  pollfd end = {held[0], POLLIN, 0};
  ASSERT_EQ(poll(&end, 1, 60000), 1) << "the process the case left is still running";
  char byte = 0;
  EXPECT_EQ(read(held[0], &byte, 1), 0);
  close(held[0]);
}

}  // namespace
