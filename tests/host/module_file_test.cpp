// Plug-in files checked before the loader maps them: the real module passes, and a file cut short, a
// file of another kind or something that is no file is refused with one line, never a crash.
#include "mhost/app/module_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "mhost/app/session.h"
#include "temp_path.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::string Write(const std::string& name, const std::string& bytes) {
  const auto path = testsupport::TempPath(name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(ModuleFile, RefusesWhatTheLoaderWouldTrustBlindly) {
  const std::string module = Bytes(MRV_PLUGIN_PATH);
  ASSERT_GT(module.size(), 65536u);
  std::string otherMachine = module;
  otherMachine[18] = 0x28;  // e_machine: 32-bit ARM
  std::string farHeaders = module;
  farHeaders[39] = '\x7F';  // the top byte of e_phoff: far beyond the file
  struct Case {
    std::string path;
    std::string error;  // after the path and a space
  };
  const std::string cut = Write("mhost_cut.so", module.substr(0, 65536));
  const std::string tiny = Write("mhost_tiny.so", module.substr(0, 100));
  const std::string text = Write("mhost_text.so", "not a module\n");
  const std::string machine = Write("mhost_machine.so", otherMachine);
  const std::string headers = Write("mhost_headers.so", farHeaders);
  const Case cases[] = {
      {cut, "is cut short: it has 65536 bytes, its loadable segments need "},
      {tiny, "is cut short or damaged: its program headers lie outside its 100 bytes"},
      {headers, "is cut short or damaged: its program headers lie outside its "},
      {text, "is not a plug-in module (no ELF file)"},
      {machine, "is a module for another kind of machine"},
      {"/nonexistent/plugin.so", "cannot be read: No such file or directory"},
      {"/tmp", "is a directory, not a plug-in module"},
      {"/dev/zero", "is not a regular file, so no plug-in module"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(mhost::CheckModuleFile(c.path, &error)) << c.path;
    EXPECT_EQ(error.rfind(c.path + " " + c.error, 0), 0u) << error;
  }
  std::string error;
  EXPECT_TRUE(mhost::CheckModuleFile(MRV_PLUGIN_PATH, &error)) << error;
  for (const auto& path : {cut, tiny, text, machine, headers}) std::filesystem::remove(path);
}

// The loader itself never sees a module cut inside its segments: it would end the process on the
// first page it touches past the end.
TEST(ModuleFile, SessionRefusesACutModuleAsNoPlugin) {
  const std::string cut = Write("mhost_cut_session.so", Bytes(MRV_PLUGIN_PATH).substr(0, 65536));
  mhost::Session session;
  EXPECT_FALSE(session.Load(cut));
  EXPECT_TRUE(session.NotAPlugin());
  EXPECT_NE(session.Error().find("is cut short"), std::string::npos) << session.Error();
  EXPECT_TRUE(session.Faults().empty());
  std::filesystem::remove(cut);
}

}  // namespace
