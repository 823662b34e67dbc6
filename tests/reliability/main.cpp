// mrv_reliability: takes a plug-in through the stand-in host's sweeps and prints one line per figure,
// "NAME: A of B ...". Answers 1 when any figure has A below B.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mhost/program/reliability.h"
#include "mhost/program/scene_script.h"

namespace {

// Runs the chosen reliability figures over one plug-in and a folder of scene scripts. The options
// are parsed first, then the scenes are read and ordered, and each figure is taken with that same
// set of options and printed as soon as it is done. By default the plug-in is looked for beside
// the running executable, found through /proc/self/exe, or in the current directory if that link
// cannot be read.
std::filesystem::path ProgramDirectory() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(".") : self.parent_path();
}

}  // namespace

// Answers 0 when every figure taken held, or after --list, and 2 when the scenes cannot be used.
// Errors in the arguments end in CLI11_PARSE with its own exit code.
int main(int argc, char** argv) {
  CLI::App app{"Sweeps a Morvane plug-in through a failing and careless stand-in host."};
  mhost::SweepOptions options;
  options.pluginPath = (ProgramDirectory() / "tarrowtool.so").string();
  std::string examples = MRV_SOURCE_DIR "/examples";
  std::vector<std::string> only, keys;
  // Filled before the options are declared, because the --only check takes its allowed values from
  // this list at that point.
  for (const auto& kind : mhost::ReliabilityFigures()) keys.emplace_back(kind.key);
  std::string label;
  bool list = false;
  app.add_option("--plugin", options.pluginPath, "the plug-in module")->capture_default_str();
  app.add_option("--examples", examples, "the folder of scenes to play")->capture_default_str();
  app.add_option("--only", only, "the figures to take, by key (--list shows them)")
      ->check(CLI::IsMember(keys));
  app.add_option("--orders", options.maxOrderLength, "the longest order of entry actions")
      ->check(CLI::Range(0, 6));
  app.add_option("--cycles", options.cycles, "load cycles in one process")->check(CLI::NonNegativeNumber);
  app.add_flag("--list", list, "print each figure's key, name and what it counts, one line each, and stop");
  app.add_option("--label", label, "said after each figure's name, e.g. the build");
  app.add_option("--time-limit", options.timeLimit, "seconds per run")->check(CLI::PositiveNumber);
  CLI11_PARSE(app, argc, argv);
  if (list) {
    for (const auto& kind : mhost::ReliabilityFigures())
      std::printf("%s\t%s\t%s\n", kind.key, kind.name, kind.counts);
    return 0;
  }

  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
  // an exception, and ends in the "no scene" message below.
  for (const auto& entry : std::filesystem::directory_iterator(examples, error)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // The default scene first: it is the main story.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    // When exactly one of the two is default.json, that one goes first; otherwise paths decide. So
    // b, default, a becomes default, a, b, whatever order the directory lists them in.
    return (a.filename() == "default.json") != (b.filename() == "default.json")
               ? a.filename() == "default.json"
               : a < b;
  });
  for (const auto& file : files) {
    std::string problem;
    auto script = mhost::ReadSceneScript(file.string(), &problem);
    if (!script) {
      std::fprintf(stderr, "mrv_reliability: %s\n", problem.c_str());
      // One unreadable scene stops the run before any figure is taken.
      return 2;
    }
    options.scenes.emplace_back(file.filename().string(), std::move(*script));
  }
  if (options.scenes.empty()) {
    std::fprintf(stderr, "mrv_reliability: no scene in %s\n", examples.c_str());
    return 2;
  }

  bool held = true;
  for (const auto& kind : mhost::ReliabilityFigures()) {
    if (!only.empty() && std::find(only.begin(), only.end(), kind.key) == only.end()) continue;
    mhost::Figure figure = mhost::TakeFigure(kind, options);
    if (!label.empty()) figure.name += " (" + label + ")";
    std::printf("%s\n", figure.Line().c_str());
    // Flushed per figure, so finished lines are not lost in the buffer if a later sweep brings the
    // process down.
    std::fflush(stdout);
    // A figure that falls short does not end the loop; the rest are still taken and printed.
    held = held && figure.Held();
  }
  return held ? 0 : 1;
}
