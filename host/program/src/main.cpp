// morvane-host: runs a plug-in inside the stand-in host through a scene and tells what happened.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "mhost/platform.h"
#include "mhost/scene_script.h"
#include "mhost/story.h"
#include "mhost/validator.h"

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
  // The plug-in the build ships beside the program.
  options.pluginPath = (ProgramDirectory() / MHOST_DEFAULT_PLUGIN).string();
  // Beside the build's bin folder, that is under build/.
  options.picturePath = (ProgramDirectory().parent_path() / "view.png").string();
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

  mhost::ValidateOptions validate;
  auto* validator = app.add_subcommand(
      "validate",
      "checks a plug-in against the host's rules, each check in a fresh process with a time limit");
  validator->add_option("plugin", validate.pluginPath, "the plug-in module")->required();
  validator->add_option("--only", validate.only, "run only the checks whose names match a shell pattern");
  validator->add_option("--skip", validate.skip, "leave out the checks whose names match a shell pattern");
  validator->add_flag("--in-process", validate.inProcess, "run the checks in this process, to debug one");
  validator->add_flag("--quick", validate.quick,
                      "let each sweep run a sample of its cases chosen by the seed");
  validator->add_option("--seed", validate.seed, "the seed of the checks' random choices")
      ->capture_default_str();
  validator->add_option("--timeout", validate.timeoutSeconds, "seconds a check may take")
      ->capture_default_str()
      ->check(CLI::Range(1, 3600));
  // Where a child run writes its results for the validator that started it.
  validator->add_option("--report-fd", validate.reportFd)->group("");
  std::string checks;
  for (const auto& check : mhost::ValidatorChecks()) {
    std::string name = check.name;
    name.resize(std::max<size_t>(name.size(), 22), ' ');
    checks += "\n  " + name + check.description;
  }
  validator->footer("Checks:" + checks);
  CLI11_PARSE(app, argc, argv);
  if (validator->parsed()) return mhost::RunValidator(validate);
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
