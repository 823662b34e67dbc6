#pragma once
// Sweeps that take a plug-in through what a careless or failing host does to it, each counted as runs
// held out of runs made. Every run goes in a child process of its own (the isolated runner) with a time
// limit, so that a crash, an exit or a hang counts against the figure instead of ending the sweep; the
// load cycles run in one child together, since their point is one process.
#include <cstdint>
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
  // A figure that counted nothing holds nothing.
  bool Held() const { return runs > 0 && held == runs; }
  // "NAME: A of B DETAIL", with the first failure after it when there is one.
  std::string Line() const;
};

struct SweepOptions {
  std::string pluginPath;
  std::vector<std::pair<std::string, SceneScript>> scenes;  // by name; the first is the main scene
  int timeLimit = 30;                                       // seconds per run
  int maxOrderLength = 4;                                   // of the host calls out of order
  int cycles = 1000;                                        // load cycles in one process
};

// One figure of make reliability: the key that selects it, the name its line starts with, what it
// counts, and the sweep that takes it. The table is the one place that names them.
struct FigureKind {
  const char* key;
  const char* name;
  const char* counts;
  Figure (*take)(const SweepOptions& options);
};
const std::vector<FigureKind>& ReliabilityFigures();
// Takes the figure and gives it its name.
Figure TakeFigure(const FigureKind& kind, const SweepOptions& options);

}  // namespace mhost
