// The host's resource loader: folders in the stand-in's own format, strings by id, descriptions,
// menus, reloading and freeing.
#include "mhost/app/resources.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host_entry_fixture.h"
#include "host_positions.h"

namespace {

using testsupport::RESOURCES;
using testsupport::STRINGS;

using Load = void*(void* const* directory);
using LoadString = void* const*(void* handle, int32_t id);
using Free = void(void* handle, bool mainResource);

// Each test starts a host, writes resource files into a folder of its own with Write, loads them
// with LoadFolder and reads strings back with Text. These helpers go through the host's entry
// table, while parsed content and error texts are read directly from host.App().Resources().
class ResourcesTest : public testsupport::HostEntryTest {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process share the path, so leftovers are removed before the folder is made anew.
    folder_ = testing::TempDir() + "mhost_resources_" + std::to_string(getpid());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // The host ends first, while the folder it loaded from still exists.
    HostEntryTest::TearDown();
    std::filesystem::remove_all(folder_);
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ + "/" + name) << text;
  }

  // Gives null when the load fails; the reason is then in the host's LastError. The caller owns a
  // handle that is not null and frees it through entry 6.
  void* LoadFolder(const std::string& path) {
    void* directory = Filename(path);
    void* handle = Entry<Load>(RESOURCES, 0)(&directory);
    Release(directory);
    return handle;
  }

  std::string Text(void* handle, int32_t id) {
    // The entry returns the address of a String the host keeps, so it is dereferenced here and not
    // released. An unknown id or handle leads to an empty text, not to a null address.
    return StringText(*Entry<LoadString>(RESOURCES, 2)(handle, id));
  }

  std::string folder_;
};

TEST_F(ResourcesTest, LoadsAWellFormedFolder) {
  auto& host = Start();
  // There are two layers of escapes: C++ turns \\n into a backslash and an n in the file, and the
  // loader turns those into a line break. The text after the semicolon is dropped, while the #
  // signs inside the quotes stay.
  Write("a.mres", "mres 1\nstring 1 \"Move # by #\" ; a comment\nstring 2 \"say \\\"hi\\\"\\n\"\n");
  Write("b.mres",
        "mres 1\n"
        "description tooltest\n"
        "  element 10 group label=1\n"
        "  element 11 real parent=10 default=2.5\n"
        "end\n");
  // This file lacks the "mres 1" first line and would fail the load if it were parsed, so a
  // successful load shows that it was passed over.
  Write("notes.txt", "not a resource file\n");
  void* handle = LoadFolder(folder_);
  ASSERT_NE(handle, nullptr) << host.App().Resources().LastError();

  EXPECT_EQ(Text(handle, 1), "Move # by #");
  EXPECT_EQ(Text(handle, 2), "say \"hi\"\n");
  // The host keeps the texts: the same id gives the same String; an unknown id the shared empty string.
  EXPECT_EQ(Entry<LoadString>(RESOURCES, 2)(handle, 1), Entry<LoadString>(RESOURCES, 2)(handle, 1));
  // Addresses are compared, not texts: an unknown id must give the shared empty string itself, not
  // another empty one.
  EXPECT_EQ(static_cast<const void*>(Entry<LoadString>(RESOURCES, 2)(handle, 3)),
            static_cast<const void*>(Entry<void*>(STRINGS, 0)));

  void* name = String("tooltest");
  void* other = String("tooltarrow");
  auto hasDescription = Entry<bool(void*, void* const*)>(RESOURCES, 4);
  EXPECT_TRUE(hasDescription(handle, &name));
  EXPECT_FALSE(hasDescription(handle, &other));
  const auto& description = host.App().Resources().Loaded().at(0)->content.descriptions.at("tooltest");
  ASSERT_EQ(description.elements.size(), 2u);
  // Elements keep the order of the file, so index 1 is element 11, whose parent is element 10. The
  // default stays the text as written and is not turned into a number.
  EXPECT_EQ(description.elements[1].parent, 10);
  EXPECT_EQ(description.elements[1].defaultValue, "2.5");

  Entry<Free>(RESOURCES, 6)(handle, true);
  EXPECT_TRUE(host.App().Resources().Loaded().empty());
  // FreeFlags records the mainResource argument given when a handle is freed, here a single true.
  EXPECT_EQ(host.App().Resources().FreeFlags(), std::vector<bool>{true});
  Entry<Free>(RESOURCES, 6)(nullptr, true);  // nothing to free
  Release(name);
  Release(other);
}

TEST_F(ResourcesTest, ThePluginsResourceFolder) {
  auto& host = Start();
  void* handle = LoadFolder(std::string(MRV_BINARY_DIR) + "/bin/res");
  ASSERT_NE(handle, nullptr) << host.App().Resources().LastError();
  EXPECT_EQ(Text(handle, 1000), "Tarrow Move Tool");
  const auto& content = host.App().Resources().Loaded().at(0)->content;
  ASSERT_EQ(content.descriptions.count("tooltarrow"), 1u);
  std::vector<int32_t> ids;
  for (const auto& element : content.descriptions.at("tooltarrow").elements) ids.push_back(element.id);
  // Each id is looked up on its own, so the description may hold further elements, and a missing
  // one is reported by its number.
  for (int32_t id : {701, 702, 703, 704, 705, 706, 440000119, 440000120, 440000121, 440000115, 440000123}) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "element " << id;
  }
  EXPECT_TRUE(
      std::filesystem::is_regular_file(std::string(MRV_BINARY_DIR) + "/bin/res/tarrow_move_tool.tif"));
  Entry<Free>(RESOURCES, 6)(handle, true);
}

TEST_F(ResourcesTest, AMissingFolderOrAFailingHostGivesNoHandle) {
  {
    auto& host = Start();
    EXPECT_EQ(LoadFolder(folder_ + "/missing"), nullptr);
    EXPECT_NE(host.App().Resources().LastError().find("no such folder"), std::string::npos);
    void* empty = nullptr;
    // The address is valid but the handle it holds is null, which must give no resource either.
    EXPECT_EQ(Entry<Load>(RESOURCES, 0)(&empty), nullptr);
    // A folder without resource files is an empty resource.
    void* handle = LoadFolder(folder_);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Text(handle, 1), "");
    // Freed before the host ends, because a resource still loaded when the host releases its own
    // objects is a fault.
    Entry<Free>(RESOURCES, 6)(handle, false);
    // This also deletes folder_, which the second half does without: it loads the plug-in's
    // folder, which loads under default options, so the null handle comes from failResourceLoad.
    TearDown();
  }
  mhost::HostOptions options;
  options.failResourceLoad = true;
  Start(options);
  EXPECT_EQ(LoadFolder(std::string(MRV_BINARY_DIR) + "/bin/res"), nullptr);
}

TEST_F(ResourcesTest, MalformedTextsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"string 1 \"a\"\n", "line 1: the file does not start with \"mres 1\""},
      {"mres 2\n", "line 1: the file does not start"},
      {"mres 1\nstrings 1 \"a\"\n", "line 2: unknown statement strings"},
      {"mres 1\nstring 1 \"a\n", "line 2: unterminated text"},
      {"mres 1\nstring 1 \"a\\q\"\n", "line 2: unknown escape \\q"},
      {"mres 1\nstring 1 a\n", "line 2: string needs an id and a quoted text"},
      {"mres 1\nstring 99999999999 \"a\"\n", "line 2: string needs an id"},
      {"mres 1\nstring 1 \"a\"\nstring 1 \"b\"\n", "line 3: string 1 given twice"},
      {"mres 1\ndescription d\n", "line 2: a block is not closed by end"},
      {"mres 1\nend\n", "line 2: end without a block"},
      {"mres 1\ndescription d\nelement 1 colour\nend\n",
       "line 3: unknown element type colour (the types are bool,"},
      {"mres 1\ndescription d\nelement x bool\nend\n", "line 3: a description holds lines"},
      {"mres 1\ndescription d\nelement 1 bool size=3\nend\n", "line 3: unknown attribute size"},
      {"mres 1\ndescription d\nelement 1 bool\nelement 1 real\nend\n", "line 4: element 1 given twice"},
      {"mres 1\ndescription d\nelement 1 bool\nelement 2 bool parent=1\nend\n",
       "line 4: parent 1 is no earlier group or container"},
      {"mres 1\ndescription d\nelement 1 bool label=7\nend\n", "element 1 has label 7, which is no string"},
      {"mres 1\nmenu M\ncommand NEW\nend\n", "line 3: a menu holds"},
      {"mres 1\nmenu M\nsubmenu \"File\"\nend\n", "line 4: a block is not closed by end"},
  };
  for (const Case& c : cases) {
    mhost::ResourceContent content;
    std::string error;
    // The parser is called directly, without a host or a file, so its message begins with the
    // line; the folder loader puts the file's name in front.
    EXPECT_FALSE(mhost::ParseResourceText(c.text, &content, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST_F(ResourcesTest, AMalformedFileFailsTheWholeFolder) {
  auto& host = Start();
  Write("a.mres", "mres 1\nstring 1 \"fine\"\n");
  Write("b.mres", "mres 1\n\nstring 2 \"broken\n");
  EXPECT_EQ(LoadFolder(folder_), nullptr);
  EXPECT_EQ(host.App().Resources().LastError(), "b.mres:3: unterminated text");
  // Ids are unique over the folder, not only within a file.
  Write("b.mres", "mres 1\nstring 1 \"again\"\n");
  EXPECT_EQ(LoadFolder(folder_), nullptr);
  // Each file is well formed by itself and the clash appears when their strings are put together,
  // so the message names the file without a line.
  EXPECT_EQ(host.App().Resources().LastError(), "b.mres: string 1 given twice");
}

TEST_F(ResourcesTest, ReloadKeepsTheOldContentOnFailure) {
  Start();
  Write("a.mres", "mres 1\nstring 1 \"first\"\n");
  void* handle = LoadFolder(folder_);
  ASSERT_NE(handle, nullptr);
  auto reload = Entry<bool(void*, void* const*, void*)>(RESOURCES, 5);
  Write("a.mres", "mres 1\nstring 1 \"second\"\n");
  void* directory = Filename(folder_);
  // A reload replaces the content behind the same handle, so the plug-in's handle stays valid and
  // Text gives the new string through it.
  EXPECT_TRUE(reload(handle, &directory, nullptr));
  EXPECT_EQ(Text(handle, 1), "second");
  // The text lacks its quotes, so parsing fails. The handle must then go on serving "second", not
  // an empty or half-read content.
  Write("a.mres", "mres 1\nstring 1 second\n");
  EXPECT_FALSE(reload(handle, &directory, nullptr));
  EXPECT_EQ(Text(handle, 1), "second");
  Release(directory);
  Entry<Free>(RESOURCES, 6)(handle, true);
}

TEST_F(ResourcesTest, TheHostsOwnResourceIsBorrowed) {
  auto& host = Start();
  void* own = Entry<void*()>(RESOURCES, 1)();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(Entry<void*()>(RESOURCES, 1)(), own);
  const mhost::Menu* menu = host.App().Resources().FindMenu("M_EDITOR");
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->entries.empty());
  EXPECT_EQ(menu->entries[0].id, 1);
  EXPECT_EQ(menu->entries[0].text, "File");

  // Freeing the host's own resource is reported as a fault and otherwise ignored: the next call
  // still gives the same handle.
  Entry<Free>(RESOURCES, 6)(own, true);
  EXPECT_EQ(Entry<void*()>(RESOURCES, 1)(), own);
  int stranger = 0;
  // The address of a local variable stands for a handle no load ever returned. The lookup gives an
  // empty text and records a fault.
  EXPECT_EQ(Text(&stranger, 1), "");
  EXPECT_EQ(host.Faults(),
            (std::vector<std::string>{"resource 15.6 asked to free the host's own resource",
                                      "resource 15.2 given a handle that is no loaded resource"}));
  host.ClearFaults();
}

TEST_F(ResourcesTest, AResourceLeftLoadedIsAFault) {
  auto& host = Start();
  // An empty folder loads successfully, and the handle is deliberately not kept, so the resource
  // is still loaded when the host releases its objects.
  ASSERT_NE(LoadFolder(folder_), nullptr);
  host.App().ReleaseOwnObjects();
  ASSERT_EQ(host.Faults().size(), 1u);
  EXPECT_NE(host.Faults()[0].find("was never freed"), std::string::npos);
  host.ClearFaults();
  // This test leaves a resource unfreed on purpose, so the blocks alive now become the baseline
  // for the fixture.
  baseline_ = host.Memory().LiveBlocks();
}

}  // namespace
