// morvane-host end to end: the default scene and the examples tell their story and draw the view;
// broken scene files get one line naming the file and the problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "mhost/app/images.h"
#include "mhost/app/platform.h"
#include "program_run.h"
#include "temp_path.h"

namespace {

using testsupport::ProgramRun;

ProgramRun Program(const std::string& arguments) {
  return testsupport::RunHost(arguments);
}

// Width and height from the PNG header; zero when the file is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type,
  // then the width at byte 16 and the height at byte 20, so 24 bytes are enough. Zeroing the array
  // keeps the bytes defined when the read falls short.
  unsigned char header[24] = {};
  file.read(reinterpret_cast<char*>(header), sizeof(header));
  // A missing file or one shorter than 24 bytes leaves the stream failed, so it gives {0, 0} like
  // a file with the wrong signature.
  if (!file || header[0] != 0x89 || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  // PNG stores its numbers with the highest byte first. The first byte is cast before the shift by
  // 24, because as a promoted int a byte of 0x80 or more would reach the sign bit. A width of 640
  // is stored as 0, 0, 2, 128, and 2 << 8 | 128 gives 640.
  auto word = [&](int at) {
    return static_cast<uint32_t>(header[at]) << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
           header[at + 3];
  };
  return {word(16), word(20)};
}

// The picture of the given size where this build writes pictures, else none.
std::pair<uint32_t, uint32_t> Drawn(uint32_t width, uint32_t height) {
  // The zero pair equals what PngSize returns for a file that was never written, so one comparison
  // serves builds with and without a picture writer.
  return mhost::WRITES_PNG ? std::pair{width, height} : std::pair{0u, 0u};
}

TEST(Demo, DefaultSceneTellsTheWholeStory) {
  const auto picture = testsupport::TempPath("mhost_demo_default.png");
  const ProgramRun run = Program("--png " + picture.string());
  EXPECT_EQ(run.status, 0) << run.output;
  // The icon's size depends on whether this platform's build can read TIFF. Without a reader the
  // tool still registers, with an icon of 0x0.
  const std::string registered = std::string("registered: tool 1030693 \"Tarrow Move Tool\", icon ") +
                                 (mhost::READS_TIFF ? "32x32" : "0x0") + ", description \"tooltarrow\"";
  // A build without a picture writer says why in the output and still has to end with status 0.
  const std::string drawn = mhost::WRITES_PNG
                                ? "picture of the view written to " + picture.string()
                                : std::string("no picture of the view: ") + mhost::NO_PNG_WRITER;
  // Each entry is searched for on its own, so the order of the entries is not checked. Entries
  // that span two rows, such as the Snapping group and its first child, do pin those rows as
  // neighbours. The second drag is cancelled, so its row shows the Crate at (3.000, 1.500, 0.500)
  // both before and after.
  const std::vector<std::string> lines = {
      "action 1, system initialisation: 1",
      "action 6, message 1 (load the resource): 1",
      "action 2, plug-in start: 1",
      "  | Tarrow Move Tool v1.0 R20",
      registered,
      "    Snapping (440000119):\n        Point Targets (440000115):",
      "        Snap Radius (440000120) = 10.000",
      "    705 = 1",
      "snap target shown: Post at (0.000, 3.000, 0.000)",
      "  Crate       (-3.000, 1.000, 0.000)        (3.000, 1.500, 0.500)",
      "  snapped onto Anchor at (3.000, 1.500, 0.500)",
      "  object      before                        during                        after\n"
      "  Crate       (3.000, 1.500, 0.500)         (5.003, -1.501, 0.500)        (3.000, 1.500, 0.500)",
      "  Escape: every position restored",
      drawn,
      "action 3, plug-in end: 1",
      "requests, 0 blocks left, no leaks"};
  for (const std::string& line : lines) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  EXPECT_EQ(PngSize(picture), Drawn(640, 480));
  std::filesystem::remove(picture);
}

TEST(Demo, TheListingShowsWhatTheHostReadFromTheModuleRecord) {
  const auto picture = testsupport::TempPath("mhost_demo_list.png");
  const ProgramRun run = Program("--list --png " + picture.string());
  EXPECT_EQ(run.status, 0) << run.output;
  // The last two entries are fragments, searched for separately, so neither the number of
  // enumeration data types nor the place of "targetaudience" among them is fixed here.
  for (const char* line : {"    NvMTable net.zarnu.interface.number.int: filled, 5 methods",
                           "    NvMTable net.zarnu.interface.dimension: filled, 5 methods",
                           "    data types: 4 declared, 1 computed so far",
                           "    uses: 0 entities, named .configuration, .cpuidinit",
                           "    enumeration data types: ", "targetaudience"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
}

TEST(Demo, ExamplesRunToTheEnd) {
  // column.json expects 480x480 where the other two expect 640x480, so a program that ignored the
  // scene's own size would fail here.
  const std::pair<const char*, std::pair<uint32_t, uint32_t>> examples[] = {
      {"column.json", {480, 480}}, {"field.json", {640, 480}}, {"default.json", {640, 480}}};
  for (const auto& [name, size] : examples) {
    const auto picture = testsupport::TempPath(std::string("mhost_demo_") + name + ".png");
    const ProgramRun run = Program("--quiet --scene " + std::string(MRV_SOURCE_DIR) + "/examples/" + name +
                                   " --png " + picture.string());
    EXPECT_EQ(run.status, 0) << name << "\n" << run.output;
    // With --quiet a run that meets no trouble prints nothing at all, not even the line about the
    // picture.
    EXPECT_EQ(run.output, "") << name;
    EXPECT_EQ(PngSize(picture), Drawn(size.first, size.second)) << name;
    std::filesystem::remove(picture);
  }
}

TEST(Demo, BrokenScenesGetOneLineAndNoPicture) {
  const auto broken = testsupport::TempPath("mhost_broken_scene.json");
  const auto picture = testsupport::TempPath("mhost_broken_scene.png");
  struct Case {
    std::string content;
    std::string line;
  };
  // The expected positions can be traced by hand. In "{ not json" the n at column 3 could begin
  // null, so the parser first fails at the o in column 4, and the text last read is "{ no". In the
  // third case the indexes count from 0: drags[0].steps[0][1] is the second coordinate of the
  // first step. In the last case 1e19 is a valid number, but neighbouring doubles are 2048 apart
  // there, too coarse for screen and world positions to convert back and forth.
  const Case cases[] = {
      {"{ not json",
       "not valid JSON at line 1, column 4: syntax error while parsing object key - invalid "
       "literal; last read: '{ no'; expected string literal"},
      {R"({"objects": [{"name": "A", "position": [0, 0, 0]}]})",
       "no object is selected: mark the objects the drags move with \"selected\": true"},
      {R"({"objects": [{"name": "A", "position": [0, 0, 0], "selected": true}], "drags": [{"steps": [[1, "x"]]}]})",
       "drags[0].steps[0][1] is not a number"},
      {R"({"objects": [{"name": "A", "position": [0, 0, 0], "selected": true}], "camera": {"center": [0, 0, 1e19]}})",
       "the camera cannot be used: at this centre and scale its screen and world positions do not convert "
       "back and forth; bring camera.center nearer to 0 or change camera.pixelsPerUnit"},
  };
  for (const auto& c : cases) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program reads it. Opening it again for the next case cuts off the previous
    // content.
    std::ofstream(broken) << c.content;
    const ProgramRun run = Program("--scene " + broken.string() + " --png " + picture.string());
    EXPECT_EQ(run.status, 2) << run.output;
    // Equality with the whole output, not a search, proves that the error is the only line printed
    // and that the story had not begun.
    EXPECT_EQ(run.output, "morvane-host: " + broken.string() + ": " + c.line + "\n");
    EXPECT_FALSE(std::filesystem::exists(picture));
  }
#ifndef _WIN32
  // These scenes are existing paths or names on a POSIX system, so nothing has to be written
  // first. /dev/zero never ends, so it has to be refused by its file type before any attempt to
  // read it whole.
  for (const auto& [scene, line] : std::initializer_list<std::pair<std::string, std::string>>{
           {"/nonexistent/scene.json", "cannot be read: No such file or directory"},
           {"/dev/zero", "is not a regular file (a device, pipe or socket)"},
           {"/tmp", "is a directory, not a scene file"}}) {
    const ProgramRun run = Program("--scene " + scene);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "morvane-host: " + scene + ": " + line + "\n");
  }
#endif
  std::filesystem::remove(broken);
}

// Numbers print whole at any size, names print escaped on their own row, and the picture of such a
// scene is drawn at once.
TEST(Demo, ExtremeScenesPrintWholeAndEscaped) {
  const auto scene = testsupport::TempPath("mhost_extreme_scene.json");
  const auto picture = testsupport::TempPath("mhost_extreme_scene.png");
  std::ofstream(scene)
      << R"({"objects": [{"name": "Cr\u0000ate", "position": [1e308, -1.5e300, 0], "selected": true},
      {"name": "Two\nlines", "position": [0, 0, 0], "selected": true}],
      "drags": [{"steps": [[0, 0], [2147483646.5, 0]]}, {"steps": [[0, 0], [1e308, 1e308]], "escape": true}],
      "hover": [1e300, 2147483647]})";
  const ProgramRun run = Program("--scene " + scene.string() + " --png " + picture.string());
  EXPECT_EQ(run.status, 0) << run.output;
  // The double backslashes look for the printed escapes \x00 and \n as text. The first row ends
  // after two equal positions: neighbouring doubles near 1e308 are about 2e292 apart, so the first
  // drag's shift is lost in rounding. Large values switch to exponent form, while 2147483647 is
  // still written out.
  for (const char* line :
       {"\n  Cr\\x00ate   (1.000000e+308, -1.500000e+300, 0.000)  (1.000000e+308, -1.500000e+300, 0.000)\n",
        "\n  Two\\nlines  (0.000, 0.000, 0.000)", "hover at (1.000000e+300, 2147483647.000)"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  EXPECT_EQ(PngSize(picture), Drawn(640, 480));
  std::filesystem::remove(scene);
  std::filesystem::remove(picture);
}

TEST(Demo, CommandLineConventions) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test body, so none of the checks below run on Windows.
  GTEST_SKIP() << "the cases name POSIX paths and the C library's messages";
#endif
  // The frameworks' version, which the stand-in host comes with.
  EXPECT_EQ(Program("--version").output, "morvane-host " MRV_FRAMEWORKS_VERSION "\n");
  const ProgramRun help = Program("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* text :
       {"--scene", "Scene keys", "  in drags[i]:\n    steps", "(default: 640)",
        "Exit status:", "  2  something given was wrong", "MORVANE_HOST_CONFIG_<name>=<value>"})
    EXPECT_NE(help.output.find(text), std::string::npos) << text;
  // Every mistake on the command line: status 2 and one line that says what is allowed.
  const std::pair<const char*, const char*> wrong[] = {
      {"--no-such-option",
       "morvane-host: The following argument was not expected: --no-such-option (--help lists the "
       "options)\n"},
      {"--fail-allocation 0",
       "morvane-host: --fail-allocation 0: must be a whole number from 1 to 9223372036854775807\n"},
      {"--fail-from -2",
       "morvane-host: --fail-from -2: must be a whole number from 1 to 9223372036854775807\n"},
      {"--fail-from 1e3",
       "morvane-host: --fail-from 1e3: must be a whole number from 1 to 9223372036854775807\n"},
      {"--fail-allocation 3 --fail-from 4",
       "morvane-host: --fail-allocation excludes --fail-from (--help lists the options)\n"},
      {"--png /nonexistent-folder/view.png",
       "morvane-host: cannot write the picture to /nonexistent-folder/view.png: the directory "
       "/nonexistent-folder does not exist\n"},
      {"--png /tmp", "morvane-host: cannot write the picture to /tmp: it names a directory\n"},
  };
  // Both fault options count requests from 1, so 0 and -2 are out of range, and 1e3 is refused
  // although it is a whole number in exponent form. The upper bound 9223372036854775807 is the
  // largest signed 64-bit value.
  for (const auto& [arguments, line] : wrong) {
    const ProgramRun run = Program(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.output, line) << arguments;
  }
  // This file exists and can be read, so it gets past the check that stops /nonexistent/plugin.so
  // and fails on its content instead.
  const auto notPlugin = testsupport::TempPath("mhost_not_a_plugin.so");
  std::ofstream(notPlugin) << "text\n";
  for (const auto& [plugin, line] : std::initializer_list<std::pair<std::string, std::string>>{
           {"/nonexistent/plugin.so", "/nonexistent/plugin.so cannot be read: No such file or directory"},
           {notPlugin.string(), notPlugin.string() + " is not a plug-in module (no ELF file)"}}) {
    const ProgramRun run =
        Program("--quiet --plugin " + plugin + " --png " + testsupport::TempPath("mhost_none.png").string());
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.output, "morvane-host: " + line + "\n");
  }
  std::filesystem::remove(notPlugin);
}

// A run with refused memory ends like any other: action 3, unload and the allocator's account last.
TEST(Demo, FaultRunsEndWithTheUnloadAndAllocatorLines) {
  const auto picture = testsupport::TempPath("mhost_refused.png");
  // The three faults differ in reach: a single request in mid-run, the requests from the 30th on,
  // and the requests from the very first on. All three must still end with status 0, because
  // refused memory is a condition being played and not a mistake in the arguments.
  for (const char* fault : {"--fail-allocation 30", "--fail-from 30", "--fail-from 1"}) {
    const ProgramRun run = Program(std::string(fault) + " --png " + picture.string());
    EXPECT_EQ(run.status, 0) << fault << "\n" << run.output;
    EXPECT_NE(run.output.find("\naction 3, plug-in end: "), std::string::npos) << fault << "\n" << run.output;
    EXPECT_NE(run.output.find("\nallocations refused: "), std::string::npos) << fault << "\n" << run.output;
    const size_t last = run.output.rfind("\nunloaded; allocator: ");
    // This has to stop the test: with npos, last + 1 would wrap to 0 and the next check would
    // search from the start of the output.
    ASSERT_NE(last, std::string::npos) << fault << "\n" << run.output;
    // The match begins at the line break before "unloaded", so the search starts one further on.
    // The next line break must then be the final character. For "a\nunloaded; allocator: x\n" last
    // is 1, the search starts at 2 and finds index 24 in a text of 25 characters.
    EXPECT_EQ(run.output.find('\n', last + 1), run.output.size() - 1) << fault << ": not the last line";
    EXPECT_EQ(run.output.find("morvane-host: "), std::string::npos) << fault << ": no error\n" << run.output;
  }
  std::filesystem::remove(picture);
}

// Configuration from the environment: a value that is refused is echoed escaped and short, and a
// variable naming no value of the plug-in is warned about; each on one line.
TEST(Demo, ConfigurationWarningsAreOneShortLine) {
#ifdef _WIN32
  GTEST_SKIP() << "the environment is set through POSIX calls";
#else
  const auto picture = testsupport::TempPath("mhost_configuration.png");
  const std::string arguments = "--quiet --png " + picture.string();
  // The value is 100010 bytes long: 5 for "maybe", 1 for the line break, 1 for the escape
  // character, 3 for "[2J" and 100000 for the v's. The line break and the terminal sequence would
  // spoil the output if they were echoed as they are.
  setenv("MORVANE_HOST_CONFIG_g_enableDebugBreak", ("maybe\n\x1B[2J" + std::string(100000, 'v')).c_str(), 1);
  ProgramRun run = Program(arguments);
  // The variable is removed right after the run, so that the second half of this test and later
  // tests start without it.
  unsetenv("MORVANE_HOST_CONFIG_g_enableDebugBreak");
  EXPECT_EQ(run.status, 0);
  // rfind with position 0 can match only at the very start, so this is a prefix test: the warning
  // must come first, even under --quiet.
  EXPECT_EQ(run.output.rfind(
                "morvane-host: warning: configuration value g_enableDebugBreak: \"maybe\\n\\x1B[2Jvvv", 0),
            0u)
      << run.output.substr(0, 200);
  EXPECT_NE(run.output.find("... (100010 bytes)\" is not a bool, left unchanged\n"), std::string::npos);
  // The length limit shows that the value was cut, and the single line break below shows that the
  // one inside the value was escaped.
  EXPECT_LT(run.output.size(), 300u);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1);

  // The name is misspelt, Brake for Break, while the value "false" would be accepted, so the name
  // alone causes the warning.
  setenv("MORVANE_HOST_CONFIG_g_enableDebugBrake", "false", 1);
  run = Program(arguments);
  unsetenv("MORVANE_HOST_CONFIG_g_enableDebugBrake");
  EXPECT_EQ(run.status, 0);
  // The run goes on with status 0, and the warning lists the names that do exist, so that the
  // spelling can be corrected.
  EXPECT_EQ(
      run.output,
      "morvane-host: warning: MORVANE_HOST_CONFIG_g_enableDebugBrake names no configuration value of the "
      "plug-in (it has g_enableDebugBreak, g_enableParallelFor), ignored\n");
  std::filesystem::remove(picture);
#endif
}

}  // namespace
