// Every mistake of a new plug-in author gets one line saying why and the exit status of whose mistake
// it is: the broken plug-ins of tests/fixtures through the story, and through the validator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"

// Named, so that a unity build of the tests keeps this file's names apart.
namespace refusals_test {

using testsupport::ProgramRun;

// A fixture plug-in that lives in a folder of its own, beside its resource folder (or without one).
std::string InFolder(const std::string& name) {
  return std::string(MRV_FIXTURE_DIR) + "/" + name + "/" + name + ".so";
}

TEST(Refusals, EachMistakeIsAnsweredWithItsReasonAndStatus) {
  struct Case {
    const char* fixture;
    int status;
    std::vector<std::string> lines;  // each a whole line of the output, in this order
  };
  const std::string folder = std::string(MRV_FIXTURE_DIR);
  const Case cases[] = {
      {"description_first",
       1,
       {"morvane-host: settings description \"fixturetool\" for plug-in 2000301 refused: plug-in 2000301 "
        "already has the settings description \"fixturetool\", registered earlier; an id takes one "
        "description, and RegisterTool registers the tool's own",
        "morvane-host: the plug-in did not start: action 2 answered 0; the last host call of the plug-in "
        "that "
        "failed: RegisterSettingsDescription (library 1000467+8) answered false, refused"}},
      {"without_resources",
       1,
       {"morvane-host: resource folder " + folder + "/without_resources/res not loaded: " + folder +
            "/without_resources/res: no such folder",
        "morvane-host: the plug-in did not start: message 1 answered -1; the last host call of the plug-in "
        "that failed: LoadResource (host entry 15.0) answered null, refused"}},
      {"message_false", 1, {"morvane-host: the plug-in did not start: message 1 answered -1"}},
      // Every problem of the folder, each as file:line: reason.
      {"mistyped_resource",
       1,
       {"morvane-host: resource folder " + folder +
            "/mistyped_resource/res not loaded: fixture.mres:5: unknown element type boolean (the types are "
            "bool, button, container, group, int32, real, text)",
        "morvane-host: resource folder " + folder +
            "/mistyped_resource/res not loaded: fixture.mres:6: unknown attribute lable",
        "morvane-host: the plug-in did not start: message 1 answered -1; the last host call of the plug-in "
        "that failed: LoadResource (host entry 15.0) answered null, refused"}},
      {"registered_twice",
       1,
       {"morvane-host: registration of tool 2000301 \"Fixture Tool Copy\" refused: id 2000301 is already "
        "held "
        "by tool 2000301 \"Fixture Tool\", registration 1 of this plug-in; each tool needs an id of its own",
        "morvane-host: the plug-in did not start: action 2 answered 0; the last host call of the plug-in "
        "that "
        "failed: RegisterPlugin (host entry 1.43) answered false, refused"}},
      // An event browses as any container does: no host fault.
      {"browses_event", 0, {"  | the press holds three entries", "unloaded; allocator: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ProgramRun run = testsupport::RunHost("--png '' --plugin " + InFolder(c.fixture));
    EXPECT_EQ(run.status, c.status) << run.output;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = run.output.find("\n" + line, at);
      ASSERT_NE(found, std::string::npos) << "no line \"" << line << "\" after the earlier ones in:\n"
                                          << run.output;
      at = found + 1;
    }
    EXPECT_EQ(run.output.find("host fault"), std::string::npos) << run.output;
  }
}

// --list reads the plug-in's resource folder before the start: what it holds, or each problem.
TEST(Refusals, ListTellsTheResourceFolderBeforeTheStart) {
  const std::string folder = std::string(MRV_FIXTURE_DIR) + "/mistyped_resource/res";
  const ProgramRun run = testsupport::RunHost("--list --png '' --plugin " + InFolder("mistyped_resource"));
  const size_t first =
      run.output.find("\n  resources " + folder + ": fixture.mres:5: unknown element type boolean");
  const size_t second =
      run.output.find("\n  resources " + folder + ": fixture.mres:6: unknown attribute lable\n");
  const size_t start = run.output.find("\naction 1, system initialisation: ");
  ASSERT_NE(first, std::string::npos) << run.output;
  ASSERT_NE(second, std::string::npos) << run.output;
  EXPECT_LT(second, start) << run.output;
  const ProgramRun plain = testsupport::RunHost("--list --png '' --plugin " + InFolder("starts_plainly"));
  EXPECT_NE(plain.output.find("\n  resources " + std::string(MRV_FIXTURE_DIR) +
                              "/starts_plainly/res: 1 strings, 1 settings descriptions, 0 menus\n"),
            std::string::npos)
      << plain.output;
}

TEST(Refusals, TheValidatorFailsAStartThatFailsWithTheReason) {
  struct Case {
    const char* fixture;
    std::string line;
  };
  const Case cases[] = {
      {"message_false", "Failed   entry.start              the plug-in did not start: message 1 answered -1"},
      {"registered_twice",
       "Failed   entry.start              the plug-in did not start: action 2 answered 0; the last host call "
       "of "
       "the plug-in that failed: RegisterPlugin (host entry 1.43) answered false: registration of tool "
       "2000301 "
       "\"Fixture Tool Copy\" refused: id 2000301 is already held by tool 2000301 \"Fixture Tool\", "
       "registration 1 of this plug-in; each tool needs an id of its own"},
      {"starts_plainly",
       "Passed   entry.start              action 1, message 1 and action 2 answer 1; 2 "
       "registrations, none refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ProgramRun run = testsupport::RunHost("validate " + InFolder(c.fixture) + " --only entry.start");
    EXPECT_EQ(run.status, c.line.rfind("Failed", 0) == 0 ? 1 : 0) << run.output;
    EXPECT_NE(run.output.find("\n" + c.line + "\n"), std::string::npos) << run.output;
  }
}

}  // namespace refusals_test
