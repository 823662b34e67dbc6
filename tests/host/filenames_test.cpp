// The host's file names: path arithmetic by entry, shared objects, the file system and the start-up
// directory.
#include "mhost/app/filenames.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "host_entry_fixture.h"
#include "host_positions.h"

namespace {

using testsupport::FILENAMES;
using testsupport::GENERAL;

using NameResult = void*(void** slot, void* const* name);
using NameInPlace = void(void** name);

class FilenamesTest : public testsupport::HostEntryTest {
 protected:
  // What a producing entry answered: the reference is taken from the host's own word, which is then
  // cleared; the caller's slot stays as it was given.
  static void* Take(void* answer, void* const* slot) {
    EXPECT_NE(answer, slot) << "answered in a place of the host's own";
    EXPECT_EQ(*slot, nullptr) << "the slot is left alone";
    if (answer == nullptr) return nullptr;
    void** place = static_cast<void**>(answer);
    void* object = *place;
    *place = nullptr;
    return object;
  }
  // Runs a producing entry on a name and answers the result's text.
  std::string Produce(int32_t entry, const std::string& path) {
    void* name = Filename(path);
    void* slot = nullptr;
    void* result = Take(Entry<NameResult>(FILENAMES, entry)(&slot, &name), &slot);
    const std::string text = FilenameText(result);
    Release(result);
    Release(name);
    return text;
  }
  std::string RemoveSuffix(const std::string& path) {
    void* name = Filename(path);
    Entry<NameInPlace>(FILENAMES, 26)(&name);
    const std::string text = FilenameText(name);
    Release(name);
    return text;
  }
  std::string Join(const std::string& path, const std::string& component) {
    void* name = Filename(path);
    void* part = Filename(component);
    Entry<void(void**, void* const*)>(FILENAMES, 16)(&name, &part);
    const std::string text = FilenameText(name);
    Release(name);
    Release(part);
    return text;
  }
};

TEST_F(FilenamesTest, PathArithmetic) {
  Start();
  struct Case {
    std::string path, parent, last, withoutSuffix;
  };
  // One trailing slash doesn't count as an empty component: "/opt/host/" has the parent "/opt" and
  // the last part "host". Only the final suffix goes, so "x.tar.gz" becomes "x.tar". The root has
  // neither a parent nor a last part.
  const Case cases[] = {
      {"/opt/host/plugins/tool/x.so", "/opt/host/plugins/tool", "x.so", "/opt/host/plugins/tool/x"},
      {"/x.so", "/", "x.so", "/x"},
      {"x.tar.gz", "", "x.tar.gz", "x.tar"},
      {"/opt/host/", "/opt", "host", "/opt/host"},
      {"/opt/.hidden", "/opt", ".hidden", "/opt/.hidden"},  // a leading dot is no suffix
      {"/opt.d/tool", "/opt.d", "tool", "/opt.d/tool"},     // nor a dot in a folder's name
      {"/", "", "", "/"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Produce(8, c.path), c.parent);
    EXPECT_EQ(Produce(9, c.path), c.last);
    EXPECT_EQ(RemoveSuffix(c.path), c.withoutSuffix);
  }
  // A separator is added only where one is missing, and neither an empty path nor an empty
  // component produces a stray slash.
  EXPECT_EQ(Join("/opt/host", "res"), "/opt/host/res");
  EXPECT_EQ(Join("/opt/host/", "resource"), "/opt/host/resource");
  EXPECT_EQ(Join("", "res"), "res");
  EXPECT_EQ(Join("/opt", ""), "/opt");
  EXPECT_EQ(Join("/", "opt"), "/opt");
}

TEST_F(FilenamesTest, NamesFromTextsAndBack) {
  auto& host = Start();
  void* name = nullptr;
  Entry<void(void**, const char*)>(FILENAMES, 25)(&name, "/opt/h\xc3\xa9te/x.so");
  EXPECT_EQ(FilenameText(name), "/opt/h\xc3\xa9te/x.so");

  // Setting a name again releases what the word held.
  void* text = String("/opt/other");
  const int64_t blocks = host.Memory().LiveBlocks();
  Entry<void(void**, void* const*)>(FILENAMES, 7)(&name, &text);
  EXPECT_EQ(FilenameText(name), "/opt/other");
  EXPECT_EQ(host.Memory().LiveBlocks(), blocks);

  void* slot = nullptr;
  void* asString = Take(Entry<void*(void**, void* const*)>(FILENAMES, 6)(&slot, &name), &slot);
  EXPECT_EQ(StringText(asString), "/opt/other");

  // An empty text makes the empty name, a null word.
  Entry<void(void**, const char*)>(FILENAMES, 25)(&name, "");
  EXPECT_EQ(name, nullptr);
  Release(asString);
  Release(text);
}

TEST_F(FilenamesTest, CopiesShareOneObjectUntilFreed) {
  auto& host = Start();
  void* source = Filename("/opt/host/x.so");
  void* copy = nullptr;
  Entry<NameInPlace>(FILENAMES, 17)(&copy);
  Entry<void(void* const*, void**)>(FILENAMES, 19)(&source, &copy);
  // Same pointer, not just the same text: copying adds a reference and allocates no second object.
  EXPECT_EQ(copy, source);

  auto equal = Entry<bool(void* const*, void* const*)>(FILENAMES, 15);
  void* trailing = Filename("/opt/host/x.so/");
  void* other = Filename("/opt/host/y.so");
  void* empty = nullptr;
  EXPECT_TRUE(equal(&source, &copy));
  // Equality goes by path, not by object: a trailing slash makes no difference, and the empty name
  // equals only itself among these.
  EXPECT_TRUE(equal(&source, &trailing));
  EXPECT_FALSE(equal(&source, &other));
  EXPECT_FALSE(equal(&source, &empty));
  EXPECT_TRUE(equal(&empty, &empty));

  // Three objects are alive here, with source and copy sharing one. Freeing the copy drops a
  // reference, and freeing the source then returns exactly one block.
  const int64_t blocks = host.Memory().LiveBlocks();
  Entry<NameInPlace>(FILENAMES, 18)(&copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(host.Memory().LiveBlocks(), blocks);  // the source still holds the object
  EXPECT_EQ(FilenameText(source), "/opt/host/x.so");
  Entry<NameInPlace>(FILENAMES, 18)(&source);
  EXPECT_EQ(host.Memory().LiveBlocks(), blocks - 1);
  Release(trailing);
  Release(other);
}

TEST_F(FilenamesTest, ANameThatCannotBeAllocatedStaysEmpty) {
  mhost::HostOptions options;
  // The failure must stay quiet as well: a host fault recorded on the way would fail the test in
  // teardown.
  options.allocationFault = {1, true};
  Start(options);
  void* name = nullptr;
  Entry<void(void**, const char*)>(FILENAMES, 25)(&name, "/opt/host");
  EXPECT_EQ(name, nullptr);
}

TEST_F(FilenamesTest, FilesAndDirectories) {
  Start();
  // The process id keeps parallel runs apart, and removing the folder first clears what an aborted
  // run with the same id left.
  const std::string root = testing::TempDir() + "mhost_filenames_" + std::to_string(getpid());
  std::filesystem::remove_all(root);
  // The flag picks the kind asked for: true matches only a folder, false only a file, so an
  // existing path of the other kind answers false.
  auto exists = Entry<bool(void* const*, bool)>(GENERAL, 1);
  auto create = Entry<bool(void* const*)>(GENERAL, 6);

  void* folder = Filename(root);
  void* nested = Filename(root + "/a/b");
  void* file = Filename(root + "/file.txt");
  EXPECT_FALSE(exists(&folder, true));
  EXPECT_FALSE(create(&nested));  // one level at a time: the parent is missing
  EXPECT_TRUE(create(&folder));
  EXPECT_FALSE(create(&folder));  // already there
  EXPECT_TRUE(exists(&folder, true));
  EXPECT_FALSE(exists(&folder, false));
  std::fclose(std::fopen((root + "/file.txt").c_str(), "w"));
  EXPECT_TRUE(exists(&file, false));
  EXPECT_FALSE(exists(&file, true));
  void* empty = nullptr;
  EXPECT_FALSE(exists(&empty, true));
  EXPECT_FALSE(create(&empty));
  Release(folder);
  Release(nested);
  Release(file);
  std::filesystem::remove_all(root);
}

TEST_F(FilenamesTest, StartupDirectoryAndThePluginFile) {
  {
    auto& host = Start();
    void* slot = nullptr;
    void* directory = Take(Entry<void*(void**)>(GENERAL, 8)(&slot), &slot);
    // The program's own folder: the build's bin, where the module lies too.
    EXPECT_TRUE(
        std::filesystem::equivalent(FilenameText(directory), std::filesystem::path(MRV_BINARY_DIR) / "bin"))
        << FilenameText(directory);
    // Until it loads a module the host names no plug-in file.
    EXPECT_EQ(FilenameText(*static_cast<void**>(host.App().PluginFile())), "");
    Release(directory);
    TearDown();
  }
  mhost::HostOptions options;
  options.startupDirectory = "/opt/morvane/";
  options.pluginFileName = "plugins/tool/x.so";
  auto& host = Start(options);
  void* slot = nullptr;
  void* directory = Take(Entry<void*(void**)>(GENERAL, 8)(&slot), &slot);
  EXPECT_EQ(FilenameText(directory), "/opt/morvane");
  EXPECT_EQ(FilenameText(*static_cast<void**>(host.App().PluginFile())), "/opt/morvane/plugins/tool/x.so");
  Release(directory);
  // A reference left where the host answered it is the caller's fault, and the host takes it back.
  Entry<void*(void**)>(GENERAL, 8)(&slot);
  void* again = Take(Entry<void*(void**)>(GENERAL, 8)(&slot), &slot);
  Release(again);
  ASSERT_EQ(host.Faults().size(), 1u);
  EXPECT_EQ(host.Faults()[0],
            "the reference that general 1.8 answered was left in its place instead of being taken");
  host.ClearFaults();
}

}  // namespace
