// morvane-host: runs a plug-in inside the stand-in host through a scene and tells what happened.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "mhost/platform.h"
#include "mhost/scene_script.h"
#include "mhost/serve.h"
#include "mhost/story.h"

namespace {

std::filesystem::path ProgramDirectory() {
  const std::string self = mhost::ExecutablePath();
  return self.empty() ? std::filesystem::path(".") : std::filesystem::path(self).parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Runs a Morvane plug-in inside the stand-in host: loads and binds it, starts it, hovers and "
      "drags in a scene, ends and unloads it, and writes a picture of the view."};
  mhost::StoryOptions options;
  options.pluginPath =
      (ProgramDirectory() / (std::string("tarrowtool") + mhost::LoadedModule::Suffix())).string();
  // Beside the build's bin folder, that is under build/.
  options.picturePath = (ProgramDirectory().parent_path() / "tarrow_view.png").string();
  std::string scenePath;
  app.add_option("--plugin", options.pluginPath, "the plug-in module to load")->capture_default_str();
  app.add_option("--scene", scenePath, "a scene and its script (JSON); without it the built-in default");
  app.add_option("--png", options.picturePath, "where to write the picture of the view")
      ->capture_default_str();
  app.add_flag("--quiet", options.quiet, "print only errors");
  app.add_flag(
      "--list", options.list,
      "list the modules, units and entities read from the module record, and the configuration values");
  auto* once = app.add_option("--fail-allocation", options.host.allocationFault.nth,
                              "refuse the N-th request to the host's allocator (from 1)");
  auto* from = app.add_option("--fail-from", options.host.allocationFault.nth,
                              "refuse the N-th request to the host's allocator and every later one");
  once->excludes(from)->check(CLI::PositiveNumber);
  from->check(CLI::PositiveNumber);
  app.set_version_flag("--version", "morvane-host 1.0.0");

  auto* serve = app.add_subcommand(
      "serve",
      "Serves a live view of the scene on 127.0.0.1: drag in the browser, the plug-in moves the objects");
  mhost::ServeOptions live;
  live.pluginPath = options.pluginPath;
  serve->add_option("--plugin", live.pluginPath, "the plug-in module to load")->capture_default_str();
  serve->add_option("--scene", live.scenePath, "a scene (JSON) to show first, before the examples");
  serve->add_option("--port", live.port, "the port on 127.0.0.1; 0 picks a free one")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  serve
      ->add_option("--drag-timeout", live.dragTimeout,
                   "seconds without word from the dragging page before its drag ends as a release")
      ->capture_default_str()
      ->check(CLI::Range(0.05, 3600.0));
  serve->add_option("--event-rate", live.eventRate, "events per second the pages may post")
      ->capture_default_str()
      ->check(CLI::Range(1, 100000));
  CLI11_PARSE(app, argc, argv);
  if (serve->parsed()) {
#if MHOST_HAVE_LIVE_VIEW
    return mhost::RunServe(live);
#else
    std::fprintf(stderr, "morvane-host: this build has no live view\n");
    return 2;
#endif
  }
  options.host.allocationFault.persistent = from->count() > 0;

  std::string error;
  const auto script = scenePath.empty()
                          ? mhost::ParseSceneScript(mhost::DefaultSceneJson(), "default scene", &error)
                          : mhost::ReadSceneScript(scenePath, &error);
  if (!script) {
    std::fprintf(stderr, "morvane-host: %s\n", error.c_str());
    return 2;
  }
  return mhost::RunStory(*script, options);
}
