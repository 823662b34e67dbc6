// morvane-host end to end: the default scene and the examples tell their story and draw the view;
// broken scene files get one line naming the file and the problem.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mhost/images.h"
#include "mhost/platform.h"

namespace {

// The defaults are what a caller sees when the program could not be started: status -1 and no
// output.
struct ProgramRun {
  int status = -1;
  std::string output;
};

ProgramRun Program(const std::string& arguments) {
  ProgramRun run;
  const std::string program = std::filesystem::path(MRV_HOST_PROGRAM).make_preferred().string();
  // Standard error is folded into the output, so tests that expect an empty or exact output also
  // catch anything written there.
  std::FILE* pipe = mhost::StartProgram(program + " " + arguments + " 2>&1");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  // Appends exactly the bytes read, as the buffer is not null-terminated. Reading to the end comes
  // before FinishProgram, since a program still writing could block on a full pipe.
  size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
  run.status = mhost::FinishProgram(pipe);
  return run;
}

// Width and height from the PNG header; zero when the file is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Covers the 8-byte signature, the length and type of the first chunk, then the width at byte 16
  // and the height at byte 20.
  unsigned char header[24] = {};
  file.read(reinterpret_cast<char*>(header), sizeof(header));
  // A missing file or one shorter than 24 bytes fails the read and gives zeros as well.
  if (!file || header[0] != 0x89 || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  // PNG numbers are big-endian: the bytes 00 00 02 80 give 640. The first byte is cast before the
  // shift so that a value of 0x80 or more does not run into the sign bit of an int.
  auto word = [&](int at) {
    return static_cast<uint32_t>(header[at]) << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
           header[at + 3];
  };
  return {word(16), word(20)};
}

// Only builds the path; nothing is created. The names are fixed, so each test uses its own and
// removes what it wrote.
std::filesystem::path Temporary(const std::string& name) {
  return std::filesystem::temp_directory_path() / name;
}

// The picture of the given size where this build writes pictures, else none.
std::pair<uint32_t, uint32_t> Drawn(uint32_t width, uint32_t height) {
  // Zeros are also what PngSize gives for a missing file, so one comparison serves builds with and
  // without a PNG writer.
  return mhost::WRITES_PNG ? std::pair{width, height} : std::pair{0u, 0u};
}

TEST(Demo, DefaultSceneTellsTheWholeStory) {
  const auto picture = Temporary("mhost_demo_default.png");
  const ProgramRun run = Program("--png " + picture.string());
  EXPECT_EQ(run.status, 0) << run.output;
  // The expected text follows the build: without a TIFF reader the icon is still registered, but
  // with size 0x0.
  const std::string registered = std::string("registered: tool 1030693 \"Tarrow Move Tool\", icon ") +
                                 (mhost::READS_TIFF ? "32x32" : "0x0") + ", description \"tooltarrow\"";
  const std::string drawn = mhost::WRITES_PNG
                                ? "picture of the view written to " + picture.string()
                                : std::string("no picture of the view: ") + mhost::NO_PNG_WRITER;
  const std::vector<std::string> lines = {"action 1, system initialisation: 1",
                                          "action 6, message 1 (load the resource): 1",
                                          "action 2, plug-in start: 1",
                                          "  | Tarrow Move Tool v1.0 R20",
                                          registered,
                                          "    440000120 = 10.000",
                                          "snap target shown: Post at (0.000, 3.000, 0.000)",
                                          "  Crate       (-3.000, 1.000, 0.000)        (3.000, 1.500, 0.500)",
                                          "  snapped onto Anchor at (3.000, 1.500, 0.500)",
                                          "  Escape: every position restored",
                                          drawn,
                                          "action 3, plug-in end: 1",
                                          "requests, 0 blocks left, no leaks"};
  // Each line is searched for on its own, so neither the order nor the text in between is checked.
  // The whole output is printed on failure.
  for (const std::string& line : lines) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  EXPECT_EQ(PngSize(picture), Drawn(640, 480));
  std::filesystem::remove(picture);
}

TEST(Demo, TheListingShowsWhatTheHostReadFromTheModuleRecord) {
  const auto picture = Temporary("mhost_demo_list.png");
  const ProgramRun run = Program("--list --png " + picture.string());
  EXPECT_EQ(run.status, 0) << run.output;
  // The last two entries are separate because the text between them is left open.
  for (const char* line : {"    NvMTable net.zarnu.interface.number.int: filled, 5 methods",
                           "    NvMTable net.zarnu.interface.dimension: filled, 5 methods",
                           "    data types: 4 declared, 1 computed so far",
                           "    uses: 0 entities, named .configuration, .cpuidinit",
                           "    enumeration data types: ", "targetaudience"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
}

TEST(Demo, ExamplesRunToTheEnd) {
  // The column scene is the one with a square picture, so a fixed default size would not pass.
  const std::pair<const char*, std::pair<uint32_t, uint32_t>> examples[] = {
      {"column.json", {480, 480}}, {"field.json", {640, 480}}, {"default.json", {640, 480}}};
  for (const auto& [name, size] : examples) {
    const auto picture = Temporary(std::string("mhost_demo_") + name + ".png");
    const ProgramRun run = Program("--quiet --scene " + std::string(MRV_SOURCE_DIR) + "/examples/" + name +
                                   " --png " + picture.string());
    EXPECT_EQ(run.status, 0) << name << "\n" << run.output;
    // With --quiet a good run prints nothing at all, on standard error either.
    EXPECT_EQ(run.output, "") << name;
    EXPECT_EQ(PngSize(picture), Drawn(size.first, size.second)) << name;
    std::filesystem::remove(picture);
  }
}

TEST(Demo, BrokenScenesGetOneLineAndNoPicture) {
  const auto broken = Temporary("mhost_broken_scene.json");
  const auto picture = Temporary("mhost_broken_scene.png");
  struct Case {
    std::string content;
    std::string line;
  };
  // One case each for text that does not parse, a scene that parses but selects nothing, and a
  // value of the wrong type. The indices in the last message count from zero: the "x" is the
  // second number of the first step of the first drag.
  const Case cases[] = {
      {"{ not json", "not valid JSON"},
      {R"({"objects": [{"name": "A", "position": [0, 0, 0]}]})", "no object is selected"},
      {R"({"objects": [{"name": "A", "position": [0, 0, 0], "selected": true}], "drags": [{"steps": [[1, "x"]]}]})",
       "drags[0].steps[0][1] is not a number"},
  };
  for (const auto& c : cases) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the program starts. Opening it again replaces the previous case.
    std::ofstream(broken) << c.content;
    const ProgramRun run = Program("--scene " + broken.string() + " --png " + picture.string());
    // Scene problems end with status 2, a plug-in that cannot be loaded with status 1.
    EXPECT_EQ(run.status, 2) << run.output;
    // Compared in full, so a second line or a missing line end fails.
    EXPECT_EQ(run.output, "morvane-host: " + broken.string() + ": " + c.line + "\n");
    EXPECT_FALSE(std::filesystem::exists(picture));
  }
  const ProgramRun missing = Program("--scene /nonexistent/scene.json");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output, "morvane-host: /nonexistent/scene.json: cannot be read\n");
  std::filesystem::remove(broken);
}

TEST(Demo, CommandLineConventions) {
  EXPECT_EQ(Program("--version").output, "morvane-host 1.0.0\n");
  const ProgramRun help = Program("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--scene"), std::string::npos);
  const ProgramRun wrong = Program("--no-such-option");
  EXPECT_NE(wrong.status, 0);
  // One refused request must not fail the run: the status stays 0 and the refusal is only
  // reported.
  const ProgramRun refused = Program("--fail-allocation 30 --png " + Temporary("mhost_refused.png").string());
  EXPECT_EQ(refused.status, 0) << refused.output;
  // The leading line break ties the match to the start of a line.
  EXPECT_NE(refused.output.find("\nallocations refused: 1, the first "), std::string::npos) << refused.output;
  // Zero, a negative number, and both options at once are each turned down.
  for (const char* bad : {"--fail-allocation 0", "--fail-from -2", "--fail-allocation 3 --fail-from 4"})
    EXPECT_NE(Program(bad).status, 0) << bad;
  std::filesystem::remove(Temporary("mhost_refused.png"));
  const ProgramRun noPlugin =
      Program("--plugin /nonexistent/plugin.so --png " + Temporary("mhost_none.png").string());
  EXPECT_EQ(noPlugin.status, 1);
  // Only the beginning of the message is fixed; what follows the path is left open.
  EXPECT_NE(noPlugin.output.find("morvane-host: cannot load /nonexistent/plugin.so"), std::string::npos)
      << noPlugin.output;
}

}  // namespace
