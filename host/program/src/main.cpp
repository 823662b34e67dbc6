// morvane-host: runs a plug-in inside the stand-in host through a scene and tells what happened.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "mhost/app/platform.h"
#include "mhost/core/configuration.h"
#include "mhost/core/printable.h"
#include "mhost/program/scene_script.h"
#include "mhost/program/serve.h"
#include "mhost/program/story.h"
#include "mhost/program/trace_tools.h"
#include "mhost/program/validator.h"
#include "mhost/program/validator_report.h"

namespace {

// The default plug-in and picture paths are built from this folder. When ExecutablePath gives an
// empty string the answer is ".", so those paths become relative to the working folder.
std::filesystem::path ProgramDirectory() {
  const std::string self = mhost::ExecutablePath();
  return self.empty() ? std::filesystem::path(".") : std::filesystem::path(self).parent_path();
}

// Status 2: the user gave something wrong. One line, with the program's prefix.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "morvane-host: %s\n", why.c_str());
  // The status is returned rather than passed to exit, so a caller ends with "return Refuse(why)"
  // and its own objects are still destroyed in order.
  return 2;
}

// A count from 1 up, in plain numbers when it is not one.
bool Count(const std::string& option, const std::string& text, int64_t* value, std::string* error) {
  constexpr int64_t MAXIMUM = std::numeric_limits<int64_t>::max();
  // from_chars skips no blanks, takes no plus sign and stops at the first character that does not
  // belong to the number. So "12" is read whole, "12x" stops before the x, and "" and " 3" fail
  // outright.
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // Each test catches something else: the error code empty text and numbers too large for int64_t,
  // such as 9223372036854775808; the end pointer trailing characters; the last one "0" and "-5",
  // which parse without error. Those two have already been stored in the value, so a caller must
  // not use it after a false answer.
  if (result != std::errc() || end != text.data() + text.size() || *value < 1) {
    *error = option + " " + mhost::Printable(text) + ": must be a whole number from 1 to " +
             std::to_string(MAXIMUM);
    return false;
  }
  return true;
}

// The scene keys and the variable prefix are taken from the code that defines them. The exit
// statuses are plain text, so they have to be kept in step by hand with what Refuse and the Run
// functions return.
std::string Footer() {
  return "\nScene keys (a JSON object; --scene FILE):\n" + mhost::SceneKeysHelp() +
         "\nExit status:\n"
         "  0  everything went as a host expects\n"
         "  1  the plug-in misbehaved: a host fault, a block left at unload, a step it failed\n"
         "  2  something given was wrong: the scene, an option, a plug-in file that is missing or no\n"
         "     plug-in, a tool the scene names that the plug-in did not register, a picture or trace\n"
         "     path that cannot be written\n"
         "\nConfiguration variables:\n"
         "  " +
         std::string(mhost::CONFIGURATION_ENVIRONMENT_PREFIX) +
         "<name>=<value> sets the plug-in's configuration value <name> (as the plug-in\n"
         "  registers it, e.g. " +
         mhost::CONFIGURATION_ENVIRONMENT_PREFIX +
         "g_enableDebugBreak=false). Booleans take true/false, 1/0,\n"
         "  yes/no or on/off; integers and floats a decimal within the value's range; texts any text. "
         "--list\n"
         "  shows the plug-in's values, their ranges and where each came from; a variable naming no value\n"
         "  of the plug-in is warned about.\n";
}

// The plug-in the build ships beside the program, or the one installed with it.
std::string DefaultPlugin() {
  const std::filesystem::path beside = ProgramDirectory() / MHOST_DEFAULT_PLUGIN;
  std::error_code error;
  // The overload with an error code does not throw: a folder that cannot be examined counts as no
  // plug-in there, and the installed path is taken instead.
  if (std::filesystem::exists(beside, error)) return beside.string();
  // This path is not tested for existence, so a plug-in missing in both places shows up only when
  // it is loaded. Normalising folds any ".." in the text alone, without touching the disk.
  return (ProgramDirectory() / MHOST_INSTALLED_PLUGIN).lexically_normal().string();
}

// A plug-in path of the command line is relative to the working folder, for the story and the live
// view alike; the host names the plug-in its own file by this absolute name, so that its resources are
// found beside it whatever the host's start-up folder.
void MakeAbsolute(std::string* path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(*path, error);
  // An empty path stays empty, so that "no plug-in given" is not turned into the name of the
  // working folder. When the working folder cannot be determined, the path is left as the user
  // typed it.
  if (!error && !path->empty()) *path = absolute.lexically_normal().string();
}

// What the command line gives, for the story and for each subcommand.
struct Command {
  // The option parser holds references to these fields and writes them during the parse, so the
  // object must neither move nor die between the Add functions and the end of the parse. The
  // CLI::Option and CLI::App pointers belong to the app and are only looked at here.
  mhost::StoryOptions story;
  // The two failure counts are kept as text, so that TellStory can check them with Count and
  // refuse them with the range in the message.
  std::string scenePath, failOnce, failFrom;
  CLI::Option* once = nullptr;
  CLI::Option* from = nullptr;
  mhost::ValidateOptions validate;
  CLI::App* validator = nullptr;
  mhost::ServeOptions live;
  CLI::App* serve = nullptr;
  // Both trace subcommands write their first path to traceFirst. They can share it because exactly
  // one of them is accepted in a run.
  std::string traceFirst, traceSecond;
  CLI::App* traceSummary = nullptr;
  CLI::App* traceDiff = nullptr;
};

// The defaults are stored in the fields before the options are added, because capture_default_str
// copies the value a field has at that moment into the help text.
void AddStoryOptions(CLI::App& app, Command& command) {
  mhost::StoryOptions& options = command.story;
  options.pluginPath = DefaultPlugin();
  // Beside the build's bin folder, that is under build/.
  options.picturePath = (ProgramDirectory().parent_path() / "view.png").string();
  app.add_option("--plugin", options.pluginPath, "the plug-in module to load")->capture_default_str();
  app.add_option("--scene", command.scenePath,
                 "a scene and its script (JSON, keys below); without it the built-in default");
  app.add_option("--png", options.picturePath, "where to write the picture of the view")
      ->capture_default_str();
  app.add_flag("--quiet", options.quiet, "print only errors");
  app.add_flag(
      "--list", options.list,
      "list the modules, units and entities read from the module record, and the configuration values");
  command.once = app.add_option("--fail-allocation", command.failOnce,
                                "refuse the N-th request to the host's allocator (N from 1)");
  command.from = app.add_option("--fail-from", command.failFrom,
                                "refuse the N-th request to the host's allocator and every later one");
  // Both options fill the same allocationFault.nth, so giving them together would let one
  // overwrite the other; the parser refuses the pair.
  command.once->excludes(command.from);
  app.add_option("--trace", options.tracePath,
                 "write every crossing of the boundary to FILE, one JSON line each (README: the trace)");
  // The stand-in host comes with the frameworks and carries their version.
  app.set_version_flag("--version", "morvane-host " MHOST_VERSION);
}

CLI::App* AddValidateCommand(CLI::App& app, mhost::ValidateOptions& validate) {
  auto* validator = app.add_subcommand(
      "validate",
      "checks a plug-in against the host's rules, each check in a fresh process with a time limit");
  // The path is not marked as required, since --list runs without a plug-in.
  validator->add_option("plugin", validate.pluginPath, "the plug-in module (not with --list)");
  validator->add_flag("--list", validate.list, "print the checks, one line each, and run none");
  validator->add_option("--json", validate.jsonPath,
                        "write the results to FILE as JSON, one object per check (README: validate --json)");
  validator->add_option("--junit", validate.junitPath, "write the results to FILE as a JUnit report");
  validator->add_option("--trace", validate.tracePath,
                        "write every crossing of the checks' sessions to FILE, one JSON line each; pick the "
                        "checks with --only, the sweeps write a great deal");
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
  validator->footer("Checks:\n" + mhost::CheckListing("  "));
  return validator;
}

CLI::App* AddServeCommand(CLI::App& app, mhost::ServeOptions& live, const std::string& pluginPath) {
  auto* serve = app.add_subcommand(
      "serve",
      "Serves a live view of the scene on 127.0.0.1: drag in the browser, the plug-in moves the objects");
  // serve has a --plugin option of its own, and this only copies its default. The copy is made
  // before parsing, so a --plugin given to the main program does not change it.
  live.pluginPath = pluginPath;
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
  serve->add_option("--event-rate", live.eventRate, "events per second each page may post")
      ->capture_default_str()
      ->check(CLI::Range(1, 100000));
  serve->add_option("--trace", live.tracePath,
                    "write every crossing of the boundary to FILE, one JSON line each");
  return serve;
}

void AddTraceCommands(CLI::App& app, Command& command) {
  auto* trace = app.add_subcommand("trace", "reads traces written with --trace");
  // Exactly one of summary and diff must follow, so a bare "trace" is a parse error and never
  // falls through to the story.
  trace->require_subcommand(1);
  command.traceSummary = trace->add_subcommand("summary", "counts the crossings of a trace by name");
  command.traceSummary->add_option("file", command.traceFirst, "the trace")->required();
  command.traceDiff = trace->add_subcommand(
      "diff",
      "shows the first crossing where two traces part, with the ones before it, ignoring times and "
      "addresses");
  command.traceDiff->add_option("first", command.traceFirst, "the first trace")->required();
  command.traceDiff->add_option("second", command.traceSecond, "the second trace")->required();
}

int Serve(const mhost::ServeOptions& live) {
#if MHOST_HAVE_LIVE_VIEW
  return mhost::RunServe(live);
#else
  (void)live;
  // The subcommand is registered in every build, so its options and help stay the same; without
  // the live view it ends here with status 2.
  std::fprintf(stderr, "morvane-host: this build has no live view\n");
  return 2;
#endif
}

// The story of the scene given, or of the default one, on a host refusing what the options ask.
int TellStory(Command& command) {
  mhost::StoryOptions& options = command.story;
  std::string error;
  // Only an option that was really given is checked, so nth keeps its default when neither is
  // present.
  if (command.once->count() > 0 &&
      !Count("--fail-allocation", command.failOnce, &options.host.allocationFault.nth, &error))
    return Refuse(error);
  if (command.from->count() > 0 &&
      !Count("--fail-from", command.failFrom, &options.host.allocationFault.nth, &error))
    return Refuse(error);
  // This flag is the only difference between the two options: with N = 3, --fail-allocation
  // refuses request 3 alone, while --fail-from refuses 3, 4, 5 and so on.
  options.host.allocationFault.persistent = command.from->count() > 0;
  // The built-in scene goes through a parser as a scene file does, so both give the same kind of
  // script and report trouble through the same error text.
  const auto script = command.scenePath.empty()
                          ? mhost::ParseSceneScript(mhost::DefaultSceneJson(), "default scene", &error)
                          : mhost::ReadSceneScript(command.scenePath, &error);
  if (!script) return Refuse(error);
  return mhost::RunStory(*script, options);
}

int RunProgram(int argc, char** argv) {
  CLI::App app{
      "Runs a Morvane plug-in inside the stand-in host: loads and binds it, starts it, hovers and "
      "drags in a scene, ends and unloads it, and writes a picture of the view."};
  Command command;
  AddStoryOptions(app, command);
  command.validator = AddValidateCommand(app, command.validate);
  // This must come after AddStoryOptions, which puts the default plug-in into story.pluginPath;
  // before that, serve would be handed an unset path.
  command.serve = AddServeCommand(app, command.live, command.story.pluginPath);
  AddTraceCommands(app, command);
  app.footer(Footer());
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // Help and version requests are thrown as kinds of ParseError, so they are caught first.
    // Behind the general handler they would end as refusals with status 2 instead of printing
    // their text and ending with 0.
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    return Refuse(mhost::Printable(error.what(), 400) + " (--help lists the options)");
  }
  // All three paths are made absolute whichever command was chosen; the ones not in use do no
  // harm. It has to happen after the parse, when the user's values have replaced the defaults.
  MakeAbsolute(&command.story.pluginPath);
  MakeAbsolute(&command.live.pluginPath);
  MakeAbsolute(&command.validate.pluginPath);
  // The first subcommand found in this order runs, and its result becomes the exit status. With no
  // subcommand the story is told.
  if (command.validator->parsed()) return mhost::RunValidator(command.validate);
  if (command.serve->parsed()) return Serve(command.live);
  if (command.traceSummary->parsed()) return mhost::RunTraceSummary(command.traceFirst);
  if (command.traceDiff->parsed()) return mhost::RunTraceDiff(command.traceFirst, command.traceSecond);
  return TellStory(command);
}

}  // namespace

int main(int argc, char** argv) {
  // What the program does not answer by name, such as memory running out, still ends in one line.
  try {
    return RunProgram(argc, argv);
  } catch (const std::exception& error) {
    return Refuse(mhost::Printable(error.what(), 400));
  }
}
