// morvane-host validate as a plug-in author meets it: the real module passes every check, a plug-in of
// another author passes too, and each fixture that breaks one rule fails the check for that rule with
// the reason.
#include "mhost/program/validator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "program_run.h"

namespace {

using testsupport::ProgramRun;

// Runs the host program's validate command as a child process and judges it by exit status and
// printed text alone. Fixture gives the path of a test module, Validate runs the command on it,
// and Line picks one check's result line out of the output for the tests to compare. In these
// tests the status is 0 when the selected checks pass, 1 when one fails or crashes, and 2 when the
// module file does not exist.
ProgramRun Validate(const std::string& arguments) {
  return testsupport::RunHost("validate " + arguments);
}

std::string Fixture(const std::string& name) {
  return std::string(MRV_FIXTURE_DIR) + "/" + name + ".so";
}

// The result line of one check.
std::string Line(const std::string& output, const std::string& check) {
  // Walks the output line by line. On a last line without a newline, end is npos; substr then cuts
  // at the end of the text, so that line is still looked at before the loop stops.
  for (size_t start = 0; start < output.size();) {
    const size_t end = output.find('\n', start);
    const std::string line = output.substr(start, end - start);
    // The status fills a column of nine characters, as in "Skipped" and two spaces, and the
    // check's name follows. The added space stops a name from matching a longer one that begins
    // with it. The size test comes first because compare throws when its start lies past the end.
    if (line.size() > 9 && line.compare(9, check.size() + 1, check + " ") == 0) return line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // An empty line makes the callers' comparisons fail with the full output shown.
  return {};
}

TEST(Validator, PassesPluginsThatKeepTheRules) {
  for (const std::string& plugin :
       {std::string(MRV_PLUGIN_PATH), Fixture("other_author"), Fixture("lifts_on_press")}) {
    const ProgramRun run = Validate(plugin);
    EXPECT_EQ(run.status, 0) << run.output;
    // Every check of the table passed.
    const std::string summary = "\n" + std::to_string(mhost::ValidatorChecks().size()) +
                                " passed, 0 failed, 0 crashed, 0 skipped, 0 warnings\n";
    EXPECT_NE(run.output.find(summary), std::string::npos) << run.output;
    // The whole sweep: every request and every call of an allocating host entry, the last ones too,
    // refused alone and from there on.
    long runs = 0, requests = 0, calls = 0;
    const std::string sweep = Line(run.output, "sweep.allocation");
    ASSERT_EQ(std::sscanf(
                  sweep.c_str(),
                  "Passed sweep.allocation %ld runs with refused allocations (of %ld requests and %ld calls",
                  &runs, &requests, &calls),
              3)
        << sweep;
    EXPECT_GT(requests, 0);
    // The tool allocates object arrays; the fixtures need none.
    if (plugin == MRV_PLUGIN_PATH) {
      EXPECT_GT(calls, 0);
    }
    EXPECT_EQ(runs, 2 * (requests + calls)) << sweep;
  }
}

TEST(Validator, FailsEachBrokenPluginForItsRule) {
  struct Case {
    const char* fixture;
    const char* check;
    const char* status;
    const char* reason;
  };
  const Case cases[] = {
      {"extra_export", "load.exports", "Failed",
       "exports more than mrv_main and g_zarnu: fixture_extra_export"},
      {"unresolved_symbol", "load.exports", "Failed",
       "does not load with immediate binding: " MRV_FIXTURE_DIR
       "/unresolved_symbol.so: undefined symbol: mhost_fixture_defined_nowhere"},
      {"claims_initialized", "record.walk", "Failed",
       "module \"net.fixture.claimsinitialized\" carries flags only the host sets (0x4)"},
      {"points_elsewhere", "record.walk", "Failed",
       "the module record points outside the module's own memory: module id at 0x"},
      {"points_elsewhere", "record.binding", "Failed",
       "the module record points outside the module's own memory: module id at 0x"},
      {"no_version_gate", "entry.version-gate", "Failed",
       "action 1 with a host table of version 20999 answered 1, not -3"},
      {"dirty_record", "register.records", "Failed",
       "tool record 2000601: bytes 4-7 must be zero, byte 4 is 1"},
      {"dirty_record", "tool.callbacks", "Warning", "tool 2000601 was registered without a data object"},
      // Which signal depends on the build: a sanitizer turns a fault into an abort.
      {"crashes_on_removal", "tool.callbacks", "Crashed", ") while the story with the first tool"},
      {"leaks_on_refusal", "sweep.allocation", "Failed",
       "request 2 refused: left at unload: leaked block of 32 bytes from leaks_on_refusal:1"},
      {"unchecked_array", "sweep.allocation", "Failed",
       "host entry 34.34 (object array) call 1 refused: host fault: object array count with something that "
       "is not a live object array"},
      {"calls_null_entry", "sweep.missing-entry", "Crashed",
       ") while library 440000112 without its entry at +64"},
      {"stays_loaded", "load.cycles", "Crashed",
       "Failed: the module stays in the process after the host closed it"},
  };
  // Each fixture is validated once, on the checks its cases name: the lines of the others, which no case
  // reads, took nine tenths of the time under the sanitizers. The whole table runs on the plug-ins that
  // keep the rules, above.
  std::map<std::string, ProgramRun> runs;
  for (const Case& c : cases) {
    if (runs.count(c.fixture) != 0) continue;
    std::string only;
    for (const Case& other : cases) {
      if (std::string(other.fixture) == c.fixture) only += std::string(" --only ") + other.check;
    }
    runs[c.fixture] = Validate(Fixture(c.fixture) + only);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ProgramRun& run = runs[c.fixture];
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string line = Line(run.output, c.check);
    EXPECT_EQ(line.substr(0, line.find(' ')), c.status) << run.output;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_NE(run.output.find("seed 20261222; to repeat one check: morvane-host validate"),
              std::string::npos);
  }
}

// A byte set anywhere in a zero area is found, the last byte of each area too.
TEST(Validator, FindsADirtyByteAtTheEndOfEachZeroArea) {
  const struct {
    const char* byte;
    const char* reason;
  } cases[] = {{"7", "bytes 4-7 must be zero, byte 7 is 1"},
               {"63", "bytes 16-63 must be zero, byte 63 is 1"},
               {"127", "bytes 72-127 must be zero, byte 127 is 1"},
               {"383", "bytes 312-383 must be zero, byte 383 is 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    setenv("MRV_FIXTURE_DIRTY_BYTE", c.byte, 1);
    const ProgramRun run = Validate(Fixture("dirty_record") + " --only register.records");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Line(run.output, "register.records"),
              std::string("Failed   register.records         tool record 2000601: ") + c.reason);
  }
  unsetenv("MRV_FIXTURE_DIRTY_BYTE");
}

TEST(Validator, SelectsChecksByPatternAndRunsThemInProcess) {
  const ProgramRun run = Validate(Fixture("no_version_gate") + " --only 'entry.*' --skip '*-order' --seed 7");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(Line(run.output, "load.exports"), "Skipped  load.exports             not selected by --only");
  EXPECT_EQ(Line(run.output, "entry.unusual-order"),
            "Skipped  entry.unusual-order      skipped by --skip *-order");
  // It also answers its start 0, as a plug-in that registers nothing may, which fails its start.
  EXPECT_EQ(Line(run.output, "entry.start"),
            "Failed   entry.start              the plug-in did not start: action 2 answered 0");
  // The four entry checks run; every other check of the table is skipped.
  const std::string summary = "\n2 passed, 2 failed, 0 crashed, " +
                              std::to_string(mhost::ValidatorChecks().size() - 4) +
                              " skipped, 0 warnings\nseed 7;";
  EXPECT_NE(run.output.find(summary), std::string::npos) << run.output;
  const ProgramRun missing = Validate("/nonexistent/plugin.so");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output, "morvane-host: /nonexistent/plugin.so: no such file\n");
  // The quick form samples the sweep by the seed.
  const ProgramRun quick = Validate(std::string(MRV_PLUGIN_PATH) + " --quick --only sweep.allocation");
  EXPECT_EQ(quick.status, 0) << quick.output;
  EXPECT_NE(
      Line(quick.output, "sweep.allocation").find("Passed   sweep.allocation         10 runs with refused"),
      std::string::npos)
      << quick.output;
  // A check that does not end in time is stopped and failed, saying where it was.
  const ProgramRun hung = Validate(Fixture("hangs_at_start") + " --only entry.actions --timeout 3");
  EXPECT_EQ(hung.status, 1) << hung.output;
  EXPECT_EQ(Line(hung.output, "entry.actions"),
            "Failed   entry.actions            did not finish within 3 s while action 2 (start)");
  // In this process: the same answer without a child; a clean selection answers 0.
  const ProgramRun here = Validate(Fixture("no_version_gate") + " --in-process --only entry.version-gate");
  EXPECT_EQ(here.status, 1);
  EXPECT_NE(Line(here.output, "entry.version-gate").find("answered 1, not -3"), std::string::npos)
      << here.output;
  EXPECT_EQ(Validate(Fixture("no_version_gate") + " --in-process --only entry.actions").status, 0);
}

// A plug-in misbehaving as a process: the check that finished keeps its own result, a warning for the
// process it left holding the output open, and what the plug-in printed is shown bounded and with every
// control character escaped.
TEST(Validator, BoundsAndEscapesWhatAChildLeavesAndPrints) {
  const ProgramRun forks = Validate(Fixture("forks_at_start") + " --only entry.actions --timeout 20");
  EXPECT_EQ(forks.status, 0) << forks.output;
  const std::string line = Line(forks.output, "entry.actions");
  EXPECT_EQ(line.substr(0, line.find(' ')), "Warning") << forks.output;
  EXPECT_NE(line.find("the plug-in left processes running that held the check's output open; the host "
                      "ended them"),
            std::string::npos)
      << line;

  const ProgramRun floods = Validate(Fixture("floods_at_start") + " --only entry.actions");
  EXPECT_EQ(floods.status, 1) << floods.output;
  EXPECT_EQ(Line(floods.output, "entry.actions").substr(0, 8), "Crashed ") << floods.output;
  EXPECT_NE(floods.output.find("| \\x1B]0;owned\\x07\\x1B[2J\n"), std::string::npos) << floods.output;
  EXPECT_NE(floods.output.find(" ... (a line of 4194304 bytes)\n"), std::string::npos);
  // 4 MiB were written; a dozen lines of a few hundred bytes are shown.
  EXPECT_LT(floods.output.size(), 8192u);
  const auto raw = std::find_if(floods.output.begin(), floods.output.end(),
                                [](unsigned char c) { return c < 0x20 && c != '\n'; });
  EXPECT_EQ(raw, floods.output.end()) << "a control character at byte " << (raw - floods.output.begin());
}

}  // namespace
