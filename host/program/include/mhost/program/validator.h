#pragma once
// morvane-host validate: checks any plug-in against the host's rules. The checks are one table (name,
// one-line description, function); each runs in a fresh child process with a time limit unless asked to
// run in this one, and ends Passed, Failed, Crashed, Skipped (with the reason) or Warning.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mhost {

enum class CheckStatus { PASSED, FAILED, CRASHED, SKIPPED, WARNING };

struct CheckOutcome {
  CheckStatus status = CheckStatus::PASSED;
  std::string detail;  // one line: what was found, or for a pass what was covered
};

struct CheckContext {
  std::string pluginPath;
  uint64_t seed = 0;
  bool quick = false;  // sweeps take a sample chosen by the seed instead of every case
  // Tells the parent what the check is doing now, so that a crash can say where it happened.
  std::function<void(const std::string&)> progress;
};

struct Check {
  const char* name;
  const char* description;
  CheckOutcome (*run)(const CheckContext& context);
};

const std::vector<Check>& ValidatorChecks();

inline constexpr uint64_t DEFAULT_SEED = 20261222;

struct ValidateOptions {
  std::string pluginPath;
  std::vector<std::string> only;  // shell patterns of check names; empty: every check
  std::vector<std::string> skip;
  bool inProcess = false;
  bool quick = false;
  uint64_t seed = DEFAULT_SEED;
  int timeoutSeconds = 120;
  int reportFd = -1;                // set in a child: results go there instead of standard output
  bool list = false;                // print the checks and run none
  std::string jsonPath, junitPath;  // where the results go as JSON and as a JUnit report; empty: nowhere
  std::string tracePath;            // every crossing of the checks' sessions; a child appends to it
};

// Each child is this program run again as "validate PLUGIN --in-process --only NAME --report-fd 3", so
// a program that calls this without inProcess must parse that command line as morvane-host does.
// Runs the selected checks and prints one line each and a summary; answers 0 when nothing failed or
// crashed, 1 otherwise, and 2 (with one line) when the path names no file.
int RunValidator(const ValidateOptions& options);

}  // namespace mhost
