// morvane-host: runs a plug-in inside the stand-in host and tells what happened.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "mhost/session.h"

namespace {

// Resolves the running program through Linux's /proc link, so the default plug-in is found beside
// it from any working directory. If the link cannot be read, the current directory serves instead.
std::string ProgramDirectory() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

struct Story {
  bool quiet = false;
  void Step(const std::string& text) const {
    if (!quiet) std::printf("%s\n", text.c_str());
  }
};

void PrintFaults(const mhost::Session& session) {
  for (const auto& fault : session.Faults()) std::fprintf(stderr, "host fault: %s\n", fault.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs a Morvane plug-in inside the stand-in host."};
  std::string pluginPath = ProgramDirectory() + "/tarrowtool.so";
  Story story;
  app.add_option("--plugin", pluginPath, "the plug-in module to load")->capture_default_str();
  app.add_flag("--quiet", story.quiet, "print only faults and errors");
  bool list = false;
  app.add_flag("--list", list, "list the modules, units and entities read from the module record");
  app.set_version_flag("--version", "morvane-host 1.0.0");
  // The macro returns from main by itself, for a bad argument and also after printing help or the
  // version.
  CLI11_PARSE(app, argc, argv);

  mhost::Session session;
  story.Step("load " + pluginPath);
  if (!session.Load(pluginPath)) {
    std::fprintf(stderr, "morvane-host: %s\n", session.Error().c_str());
    return 1;
  }
  story.Step("bound the memory hooks of its system interface");
  if (list) {
    // Printed directly rather than as a step, so --quiet does not hide a listing that was asked
    // for.
    for (const auto& line : session.Core().Registry().Listing()) std::printf("%s\n", line.c_str());
  }
  // The action runs while the argument is being built, so it is carried out under --quiet too;
  // only its line is dropped. The same holds for the two calls below.
  story.Step("action 1 (system initialisation): " + std::to_string(session.SystemInit()));
  story.Step("action 4 (query): " + std::to_string(session.Main(4)));
  story.Step("action 3 (end): " + std::to_string(session.Main(3)));
  for (const auto& line : session.App().Console()) story.Step("console: " + line);
  session.Unload();
  // Blocks, leaks and faults are read after the unload, so whatever it changes is included.
  story.Step("unloaded; allocator: " + std::to_string(session.Memory().LiveBlocks()) + " blocks left");
  for (const auto& leak : session.Leaks()) std::fprintf(stderr, "%s\n", leak.c_str());
  PrintFaults(session);
  // Any fault or leak makes the exit status 1, which lets scripts rely on it.
  return session.Faults().empty() && session.Leaks().empty() ? 0 : 1;
}
