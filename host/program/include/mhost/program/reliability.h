#pragma once
// Sweeps that take a plug-in through what a careless or failing host does to it, each counted as runs
// held out of runs made. Every run but the load cycles goes in a child process of its own with a time
// limit, so that a crash or a hang counts against the figure instead of ending the sweep.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mhost/program/scene_script.h"

namespace mhost {

struct Figure {
  std::string name;
  int64_t held = 0;
  int64_t runs = 0;
  std::string detail;                 // what was run, after the count
  std::vector<std::string> failures;  // the first few runs that did not hold, by what they were
  bool Held() const { return held == runs; }
  // "NAME: A of B DETAIL", with the first failure after it when there is one.
  std::string Line() const;
};

enum class RunOutcome { HELD, FAILED, CRASHED, TIMED_OUT };

// Runs check in a child process whose output is discarded, killed after timeLimit seconds.
RunOutcome RunIsolated(const std::function<bool()>& check, int timeLimit);
const char* OutcomeName(RunOutcome outcome);

struct SweepOptions {
  std::string pluginPath;
  std::vector<std::pair<std::string, SceneScript>> scenes;  // by name; the first is the main scene
  int timeLimit = 30;                                       // seconds per run
};

// Every allocation request of a whole story refused once, and from there on, over every scene.
Figure AllocationFailuresSurvived(const SweepOptions& options);
// Every library entry the plug-in calls null and its library just short of it; each library missing,
// failing its info query or answering no table; each registration refused. The detail gives the
// reach: how many of the entries the libraries offer the main story calls, and the scenarios added.
Figure MissingEntriesAnsweredNeutrally(const SweepOptions& options);
// The entry's actions (1, 1 with a null table, 2, 3, 4, 6) in every order up to maxLength, each
// followed by a host that balances its initialisations and starts the plug-in as it should; and the
// tool's callbacks after the end, over every scene.
Figure HostCallsOutOfOrderSurvived(const SweepOptions& options, int maxLength);
// Load, story, unload, cycles times in this process: no block, no descriptor, the module unmapped.
Figure LoadCycles(const SweepOptions& options, int cycles);
// Two copies of the module under different file names in one process: each tells its story while the
// other is loaded and started, and ends cleanly afterwards.
Figure TwoCopiesSideBySide(const SweepOptions& options);

}  // namespace mhost
