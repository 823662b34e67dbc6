// The plug-in's resource folder, its texts and the resource icon, against the stand-in's loader.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_positions.h"
#include "mhost/app/images.h"
#include "mhost/app/registrations.h"
#include "mhost/app/resources.h"
#include "mhost/core/objects.h"
#include "mrv_basebitmap.h"
#include "mrv_library.h"
#include "mrv_resource.h"
#include "string_fixture.h"

namespace {

using testsupport::BITMAPS;
using testsupport::RESOURCES;

namespace fs = std::filesystem;
using zarnu::String;

// Runs the plug-in's resource loading, text substitution, settings registration, icon loading and
// menu searches against a host session rooted in a temporary directory. SetUp writes two string
// files there before the session starts, and each test then triggers the load it needs itself.
// Results are checked both by what the plug-in returns and by how often the host's table entries
// were called. The menu tests swap host entries for functions that walk a constant menu tree, and
// the last test repeats the searches on the host's own menu.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A start-up directory holding both layouts: a plug-in below plugins/tool with its res folder, and the
// module folder resource/modules/tarrowtool. Each tells its layout by string 1.
class ResourceTest : public testsupport::StringTest {
 protected:
  // The order matters: SessionOptions reads root_, so the directory has to be named and filled
  // before the base class sets up the session.
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test->name();
    for (char& c : name) c = c == '/' ? '_' : c;  // parameterised tests are named "Test/0"
    // Process id and test name keep test programs that run side by side out of each other's files.
    // A slash left in the name would make a nested folder, so "Name/0" becomes "Name_0".
    root_ = fs::temp_directory_path() / ("mrv_resource_" + std::to_string(getpid()) + "_" + name);
    // Clears what an aborted run with the same process id and test name may have left.
    fs::remove_all(root_);
    // Strings 10 to 13 hold one, two, one and four # markers for the substitution test; the
    // testsettings block is what the registration tests look up.
    WriteFile(root_ / "plugins/tool/res/strings.mres", R"(mres 1
string 1 "plugin layout"
string 10 "a # b"
string 11 "# and #"
string 12 "one #"
string 13 "#-#-#-#"
description testsettings
  element 1 bool label=1
end
)");
    WriteFile(root_ / "resource/modules/tarrowtool/strings.mres", "mres 1\nstring 1 \"module layout\"\n");
    // The image keeps the static resource from the last session.
    mrv::g_pluginResource = mrv::PluginResource{};
    testsupport::StringTest::SetUp();
    ASSERT_EQ(session_->SystemInit(), 1);
  }

  // The session ends while its files still exist; the directory goes last. The null check covers a
  // set-up that stopped before there was a session.
  void TearDown() override {
    if (session_) {
      EXPECT_EQ(session_->End(), 1);
    }
    testsupport::StringTest::TearDown();
    fs::remove_all(root_);
  }

  mhost::HostOptions SessionOptions() override {
    mhost::HostOptions options;
    options.startupDirectory = root_.string();
    options.pluginFileName = PluginFile();
    return options;
  }
  // Virtual so that a derived fixture can move the plug-in file, and with it the folder layout,
  // before the session starts.
  virtual std::string PluginFile() { return "plugins/tool/tarrowtool.so"; }

  // Counts calls of one entry in a host table. As the tests below use them, RESOURCES entry 0
  // loads, 2 answers a text, 5 reloads and 6 frees; BITMAPS entry 0 allocates and 1 frees.
  int64_t Calls(int32_t position, int32_t entry) { return session_->App().Calls(position, entry); }
  static std::string DirectoryText(const mrv::Filename& name) { return Text(mrv::FilenameText(name)); }

  fs::path root_;
};

struct Layout {
  const char* pluginFile;
  const char* directory;  // below the start-up directory
  const char* text;       // string 1 of that folder
};

// GoogleTest sets the parameter before it builds the fixture, so PluginFile can already read it
// during SetUp.
class ResourceLayoutTest : public ResourceTest, public ::testing::WithParamInterface<Layout> {
 protected:
  std::string PluginFile() override { return GetParam().pluginFile; }
};

TEST_P(ResourceLayoutTest, LoadsFromTheFolderItsLayoutNames) {
  // The directory can be asked for before anything is loaded. The caller owns this Filename and
  // frees it below, whereas the one from GetDirectory belongs to the resource and is not freed
  // here.
  mrv::Filename directory = mrv::GetResourceDirectory();
  // Comparing as paths goes element by element, so a doubled separator would not count as a
  // difference.
  EXPECT_EQ(fs::path(DirectoryText(directory)), root_ / GetParam().directory);
  mrv::FreeFilename(&directory);

  // Asserted rather than expected, because the next line dereferences the text that the loaded
  // resource answers.
  ASSERT_TRUE(mrv::g_pluginResource.Init()) << session_->App().Resources().LastError();
  EXPECT_EQ(Text(*mrv::LoadString(nullptr, 1)), GetParam().text);
  ASSERT_NE(mrv::g_pluginResource.GetDirectory(), nullptr);
  EXPECT_EQ(fs::path(DirectoryText(*mrv::g_pluginResource.GetDirectory())), root_ / GetParam().directory);
}

// A plug-in in a folder of its own uses the res folder beside it; one directly below plugins uses
// the module folder that carries its file name without the extension.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ResourceLayoutTest,
    ::testing::Values(Layout{"plugins/tool/tarrowtool.so", "plugins/tool/res", "plugin layout"},
                      Layout{"plugins/tarrowtool.so", "resource/modules/tarrowtool", "module layout"}));

TEST_F(ResourceTest, AFailedLoadIsFinalAndLeavesEveryTextEmpty) {
  // Set on the running session, so start-up has succeeded and only the load fails.
  session_->Options().failResourceLoad = true;
  EXPECT_FALSE(mrv::g_pluginResource.Init());
  // The second attempt must fail from memory: the load entry still counts one call afterwards.
  EXPECT_FALSE(mrv::g_pluginResource.Init());
  EXPECT_EQ(Calls(RESOURCES, 0), 1);

  // Compares addresses, not contents: without a resource the answer is the host's own empty string
  // object. A null first argument selects the plug-in's main resource.
  EXPECT_EQ(mrv::LoadString(nullptr, 1), session_->App().EmptyString());
  // The host's text entry was not even asked, since there is no resource to ask about.
  EXPECT_EQ(Calls(RESOURCES, 2), 0);
  EXPECT_EQ(Text(mrv::LoadString(10, String(zarnu::StringFromCText("x", -1)))), "");
  // The library is asked with no resource, which it refuses.
  const String name = zarnu::StringFromCText("testsettings", -1);
  EXPECT_FALSE(mrv::RegisterSettingsDescription(1030693, &name, nullptr));
}

TEST_F(ResourceTest, FreeGivesTheMainHandleBackAndNeverLoadsAgain) {
  ASSERT_TRUE(mrv::g_pluginResource.Init());
  // Frees the handle and clears the directory with it, so both getters answer null afterwards.
  mrv::FreePluginResource();
  EXPECT_EQ(mrv::g_pluginResource.GetHandle(), nullptr);
  EXPECT_EQ(mrv::g_pluginResource.GetDirectory(), nullptr);
  // The host records one flag per free. The main resource is freed with true; the resource loaded
  // with false further down is freed with false.
  EXPECT_EQ(session_->App().Resources().FreeFlags(), std::vector<bool>{true});
  // A second free finds no handle and must not reach the host again, so entry 6 stays at one call.
  mrv::FreePluginResource();
  EXPECT_EQ(Calls(RESOURCES, 6), 1);

  // After the free, Init refuses without another load: entry 0 keeps the single call from the
  // start of the test.
  EXPECT_FALSE(mrv::g_pluginResource.Init());
  EXPECT_EQ(Calls(RESOURCES, 0), 1);
}

TEST_F(ResourceTest, ACallersDirectoryLoadsWithItsFlagAndReloads) {
  mrv::Filename directory = mrv::GetResourceDirectory();
  // A resource separate from g_pluginResource, which stays unloaded here; LoadString is therefore
  // given its address instead of null.
  mrv::PluginResource resource;
  // Nothing has been loaded yet, so there is nothing to reload.
  EXPECT_FALSE(resource.Reload());
  ASSERT_TRUE(resource.InitWithDirectory(&directory, false));
  // The caller may free its directory straight after loading; the later Reload still finds the
  // folder without it.
  mrv::FreeFilename(&directory);
  EXPECT_EQ(Text(*mrv::LoadString(&resource, 1)), "plugin layout");

  // Opening the file for writing truncates it, so string 1 is the only text left when Reload reads
  // the folder again.
  WriteFile(root_ / "plugins/tool/res/strings.mres", "mres 1\nstring 1 \"reloaded\"\n");
  EXPECT_TRUE(resource.Reload());
  EXPECT_EQ(Text(*mrv::LoadString(&resource, 1)), "reloaded");
  resource.Free();
  // The false given to InitWithDirectory comes back as the flag of the free.
  EXPECT_EQ(session_->App().Resources().FreeFlags(), std::vector<bool>{false});
}

TEST_F(ResourceTest, ABorrowedResourceIsNeverFreedNorReloaded) {
  mrv::PluginResource resource;
  // Attach takes a handle without owning it, which is what turns Free and Reload below into steps
  // that never reach the host.
  ASSERT_TRUE(resource.Attach());
  void* handle = resource.GetHandle();
  resource.Free();
  // Free leaves a borrowed handle in place, because its owner is responsible for it.
  EXPECT_EQ(resource.GetHandle(), handle);
  // Reload reports success although the host's reload entry is not called, as the count of entry 5
  // shows.
  EXPECT_TRUE(resource.Reload());
  EXPECT_EQ(Calls(RESOURCES, 5), 0);
  EXPECT_EQ(Calls(RESOURCES, 6), 0);
}

TEST_F(ResourceTest, MarkersAreReplacedInOrderFromTheStartEachTime) {
  ASSERT_TRUE(mrv::g_pluginResource.Init());
  const auto S = [](const char* text) { return zarnu::StringFromCText(text, -1); };
  struct Case {
    int32_t id;
    String result;
    const char* expected;
  };
  // Each argument replaces the first # found from the start of the text so far. String 12 becomes
  // "one 1" and has no marker for "2", so the whole result is empty; too few arguments merely
  // leave markers standing. For string 11, "p#q" gives "p#q and #", and "R" then lands inside it:
  // "pRq and #".
  const Case cases[] = {
      {10, mrv::LoadString(10, S("X")), "a X b"},
      {11, mrv::LoadString(11, S("1"), S("2")), "1 and 2"},
      // Out of markers: nothing of the partial result survives.
      {12, mrv::LoadString(12, S("1"), S("2")), ""},
      {13, mrv::LoadString(13, S("A"), S("B"), S("C")), "A-B-C-#"},
      {13, mrv::LoadString(13, S("A"), S("B"), S("C"), S("D")), "A-B-C-D"},
      // The second search finds the marker the first argument brought in.
      {11, mrv::LoadString(11, S("p#q"), S("R")), "pRq and #"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.result), c.expected) << "string " << c.id;
  // The resource's own texts are untouched.
  EXPECT_EQ(Text(*mrv::LoadString(nullptr, 11)), "# and #");
}

// Called through an untyped entry pointer, so its parameters have to match what the plug-in
// passes; the compiler cannot check that.
const void* NoText(void*, int32_t) {
  return nullptr;
}

// A host without the text answers null: the plug-in reads its empty string instead.
TEST_F(ResourceTest, ATextTheHostAnswersNullIsEmpty) {
  ASSERT_TRUE(mrv::g_pluginResource.Init());
  // Replaced after Init, so the load itself is real and only the text query answers null.
  session_->App().SetEntry(RESOURCES, 2, reinterpret_cast<void*>(&NoText));
  // The same object as after a failed load, so callers can dereference the result in both cases.
  EXPECT_EQ(mrv::LoadString(nullptr, 1), session_->App().EmptyString());
  EXPECT_EQ(Text(mrv::LoadString(10, zarnu::StringFromCText("X", -1))), "");
}

TEST_F(ResourceTest, SettingsDescriptionsRegisterFromTheLoadedResource) {
  ASSERT_TRUE(mrv::g_pluginResource.Init());
  const String name = zarnu::StringFromCText("testsettings", -1);
  const String unknown = zarnu::StringFromCText("nosuchsettings", -1);
  EXPECT_TRUE(mrv::ResourceHasDescription(mrv::g_pluginResource.GetHandle(), &name));
  // The null resource stands for the main one, as the handle recorded in the registration confirms
  // below.
  EXPECT_TRUE(mrv::RegisterSettingsDescription(1030693, &name, nullptr));
  // A name without a description block is refused and leaves no entry behind: the list still has
  // one element.
  EXPECT_FALSE(mrv::RegisterSettingsDescription(1030693, &unknown, nullptr));
  const auto& registered = session_->App().Registered().Descriptions();
  // Asserted because the following lines index the first element.
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].name, "testsettings");
  EXPECT_EQ(registered[0].pluginId, 1030693);
  EXPECT_EQ(registered[0].resource, mrv::g_pluginResource.GetHandle());
}

// Keeps the base options, so folder and strings are the same as before, and takes away only the
// description library.
class ResourceWithoutLibraryTest : public ResourceTest {
 protected:
  mhost::HostOptions SessionOptions() override {
    mhost::HostOptions options = ResourceTest::SessionOptions();
    options.Library(mrv::DESCRIPTION_LIBRARY)->present = false;
    return options;
  }
};

// The resource loads and the name is the one that registers in the test above, so the missing
// library is the only reason for the refusal.
TEST_F(ResourceWithoutLibraryTest, SettingsDescriptionsCannotRegister) {
  ASSERT_TRUE(mrv::g_pluginResource.Init());
  const String name = zarnu::StringFromCText("testsettings", -1);
  EXPECT_FALSE(mrv::RegisterSettingsDescription(1030693, &name, nullptr));
}

// The icon the build makes, copied into the test's resource folder.
class ResourceIconTest : public ResourceTest, public ::testing::WithParamInterface<double> {
 protected:
  // The icon is looked up relative to the test executable. A failed ASSERT returns from this
  // helper alone; the calling test goes on and then stops at its own load check.
  void CopyIcon() {
    const fs::path icon = fs::path(mhost::ExecutablePath()).parent_path() / "res/tarrow_move_tool.tif";
    ASSERT_TRUE(fs::exists(icon)) << icon;
    // copy_file throws if the target exists; the fresh directory from SetUp rules that out.
    fs::copy_file(icon, root_ / "plugins/tool/res/tarrow_move_tool.tif");
  }
  mhost::BitmapStore& Bitmaps() { return session_->App().Bitmaps(); }
};

TEST_P(ResourceIconTest, ALoadedIconCarriesItsScale) {
  // Checked first, so a build without a TIFF reader skips the test instead of failing on the load.
  if (!mhost::READS_TIFF) GTEST_SKIP() << mhost::NO_TIFF_READER;
  CopyIcon();
  const String file = zarnu::StringFromCText("tarrow_move_tool.tif", -1);
  {
    // The inner block ends the holder's life before the counts of live bitmaps and frees are
    // checked.
    mrv::ResourceBitmap icon;
    ASSERT_TRUE(icon.Load(&file, GetParam())) << Bitmaps().LastError();
    const mhost::Bitmap* bitmap = Bitmaps().Find(icon.GetBitmap(), "test");
    ASSERT_NE(bitmap, nullptr);
    // The size is 32 by 32 for scale 1.0 and 2.0 alike: the scale is stored beside the pixels and
    // does not resize them.
    EXPECT_EQ(bitmap->width, 32);
    EXPECT_EQ(bitmap->height, 32);
    ASSERT_EQ(bitmap->values.count(mrv::BITMAP_DISPLAY_SCALE), 1u);
    const mhost::DataValueCopy& scale = bitmap->values.at(mrv::BITMAP_DISPLAY_SCALE);
    EXPECT_EQ(scale.type, mhost::DATA_TYPE_REAL);
    double value = 0;
    // The payload holds the raw bits of a double; copying the bytes reads them without breaking
    // aliasing rules.
    std::memcpy(&value, &scale.payload, sizeof(value));
    EXPECT_EQ(value, GetParam());
  }
  // Destroying the holder frees its bitmap.
  EXPECT_EQ(Bitmaps().Live(), 0u);
  EXPECT_EQ(Calls(BITMAPS, 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, ResourceIconTest, ::testing::Values(1.0, 2.0));

// CopyIcon is not called, so the file is absent from the resource folder.
TEST_F(ResourceTest, AMissingIconLeavesTheHolderEmptyAndFreesItsBitmap) {
  const String file = zarnu::StringFromCText("tarrow_move_tool.tif", -1);
  mrv::ResourceBitmap icon;
  EXPECT_FALSE(icon.Load(&file, 1.0));
  EXPECT_EQ(icon.GetBitmap(), nullptr);
  // The bitmap is allocated before the file turns out to be missing, so the failed load has to
  // free it: one allocation, one free, none alive.
  EXPECT_EQ(Calls(BITMAPS, 0), 1);
  EXPECT_EQ(Calls(BITMAPS, 1), 1);
  EXPECT_EQ(session_->App().Bitmaps().Live(), 0u);
  // The holder is already empty, so freeing it must not call the host a second time.
  icon.Free();
  EXPECT_EQ(Calls(BITMAPS, 1), 1);
}

// A host menu in the shape the menu searches browse: each entry's data value is the entry itself, a
// sub-menu's or section's container is its FakeMenu, cursors count entries.
namespace fakemenu {

// Declared ahead because the two types refer to each other: an entry points to a menu, and a menu
// holds entries.
struct Menu;
// A sub-menu's entry has no text of its own; its name is the title of the menu it points to.
struct Entry {
  int32_t id;
  const char* text;  // a command's name
  const Menu* menu;  // a sub-menu or section
};
struct Menu {
  const char* title;
  std::vector<Entry> entries;
};

const Menu FILE_MENU{"File", {{mrv::MENU_COMMAND, "IDM_NEW", nullptr}}};
const Menu PLUGIN_SECTION{"", {{mrv::MENU_COMMAND, "PLUGIN_CMD_1030693", nullptr}}};
// The plug-in's command sits in a section of Tools, two levels below the editor menu, so finding
// it takes a search that descends into both kinds of container.
const Menu TOOLS_MENU{"Tools", {{2, "", nullptr}, {mrv::MENU_SECTION, "", &PLUGIN_SECTION}}};
// The tests name entries by position: 0 is File, 1 is IDM_TOP and 2 is Tools. Reordering this list
// means changing those indices.
const Menu EDITOR{"",
                  {{mrv::MENU_SUBMENU, "", &FILE_MENU},
                   {mrv::MENU_COMMAND, "IDM_TOP", nullptr},
                   {mrv::MENU_SUBMENU, "", &TOOLS_MENU},
                   {2, "", nullptr}}};
bool g_absent = false;

// The argument points to a slot that holds the string object's pointer, hence one dereference
// before reading the text.
std::string Word(const void* word) {
  std::string text;
  mhost::StringObjectText(*static_cast<void* const*>(word), &text);
  return text;
}
// Writes a new string object into the caller's slot and hands the slot back. It allocates from the
// current session's memory, so a session has to be running.
void* Fill(void* slot, const char* text) {
  *static_cast<void**>(slot) = mhost::MakeStringObject(mhost::Session::Current()->Memory(), text);
  return slot;
}
const void* GetMenu(const void* name) {
  return !g_absent && Word(name) == "M_EDITOR" ? &EDITOR : nullptr;
}
// The cursor is an index disguised as a pointer: null starts at entry 0, and each call answers the
// index plus one, so a found entry never returns null. EDITOR's four entries give cursors 1 to 4;
// the call with 4 returns null and leaves id and value unwritten.
void* Browse(const void* container, void* cursor, int32_t* id, const void** value) {
  const auto& entries = static_cast<const Menu*>(container)->entries;
  const auto index = reinterpret_cast<uintptr_t>(cursor);
  if (index >= entries.size()) return nullptr;
  *id = entries[index].id;
  *value = &entries[index];
  return reinterpret_cast<void*>(index + 1);
}
// Only the title id has a text; another id answers an empty string, and the preset is ignored.
void* GetString(void* slot, const void* container, int32_t id, const void* /*preset*/) {
  return Fill(slot, id == mrv::MENU_TITLE ? static_cast<const Menu*>(container)->title : "");
}
void* ValueString(void* slot, const void* value) {
  return Fill(slot, static_cast<const Entry*>(value)->text);
}
// Null for a command, which tells a search that there is nothing to descend into.
const void* ValueContainer(const void* value) {
  return static_cast<const Entry*>(value)->menu;
}

}  // namespace fakemenu

class MenuTest : public ResourceTest {
 protected:
  // The replacements are part of the options, so they are in place from the start of the session.
  // Each key is a table position and an entry within it.
  mhost::HostOptions SessionOptions() override {
    mhost::HostOptions options = ResourceTest::SessionOptions();
    options.hostEntries[{RESOURCES, 3}] = reinterpret_cast<void*>(&fakemenu::GetMenu);
    options.hostEntries[{4, 4}] = reinterpret_cast<void*>(&fakemenu::Browse);
    options.hostEntries[{4, 41}] = reinterpret_cast<void*>(&fakemenu::GetString);
    options.hostEntries[{33, 18}] = reinterpret_cast<void*>(&fakemenu::ValueString);
    options.hostEntries[{33, 21}] = reinterpret_cast<void*>(&fakemenu::ValueContainer);
    return options;
  }
  void TearDown() override {
    // Reset here and not in the test, so the flag cannot leak into the next test even if an
    // assertion ends this one early.
    fakemenu::g_absent = false;
    ResourceTest::TearDown();
  }

  // Browse hands out the address of the entry itself, so a search result can be compared with this
  // pointer directly.
  static const void* Of(const fakemenu::Menu& menu, size_t index) { return &menu.entries[index]; }
  static const mrv::SettingsContainer* Container(const fakemenu::Menu& menu) {
    // The cast is sound only because the replaced entries turn the pointer back into a Menu before
    // reading it.
    return reinterpret_cast<const mrv::SettingsContainer*>(&menu);
  }
  static String S(const char* text) { return zarnu::StringFromCText(text, -1); }
};

TEST_F(MenuTest, SubMenusAreFoundByTitleInTheEditorMenu) {
  const String tools = S("Tools"), top = S("IDM_TOP"), none = S("Nothing");
  EXPECT_EQ(mrv::FindSubMenu(&tools), Of(fakemenu::EDITOR, 2));
  // A command of that name is no sub-menu.
  EXPECT_EQ(mrv::FindSubMenu(&top), nullptr);
  EXPECT_EQ(mrv::FindSubMenu(&none), nullptr);
}

TEST_F(MenuTest, MenuItemsAreSubMenusOrCommandsOfOneLevel) {
  const String tools = S("Tools"), top = S("IDM_TOP"), nested = S("IDM_NEW");
  // A null container means the editor menu. IDM_NEW is not found there, since it lies inside File,
  // but it is found once File is passed as the container.
  EXPECT_EQ(mrv::FindMenuItem(&tools, nullptr), Of(fakemenu::EDITOR, 2));
  EXPECT_EQ(mrv::FindMenuItem(&top, nullptr), Of(fakemenu::EDITOR, 1));
  EXPECT_EQ(mrv::FindMenuItem(&nested, nullptr), nullptr);
  EXPECT_EQ(mrv::FindMenuItem(&nested, Container(fakemenu::FILE_MENU)), Of(fakemenu::FILE_MENU, 0));
}

TEST_F(MenuTest, CommandsAreFoundThroughSubMenusAndSections) {
  const String plugin = S("PLUGIN_CMD_1030693"), top = S("IDM_TOP"), none = S("IDM_NONE");
  // The search goes from the editor menu into Tools, from there into the section, and meets the
  // command.
  EXPECT_TRUE(mrv::MenuHasCommand(Container(fakemenu::EDITOR), &plugin));
  EXPECT_TRUE(mrv::MenuHasCommand(Container(fakemenu::EDITOR), &top));
  EXPECT_FALSE(mrv::MenuHasCommand(Container(fakemenu::EDITOR), &none));
  EXPECT_FALSE(mrv::MenuHasCommand(Container(fakemenu::FILE_MENU), &plugin));
  // A null container holds no command, unlike in FindMenuItem, where null selects the editor menu.
  EXPECT_FALSE(mrv::MenuHasCommand(nullptr, &top));
}

TEST_F(MenuTest, WithoutTheEditorMenuNothingIsFound) {
  fakemenu::g_absent = true;
  const String tools = S("Tools");
  EXPECT_EQ(mrv::FindSubMenu(&tools), nullptr);
  EXPECT_EQ(mrv::FindMenuItem(&tools, nullptr), nullptr);
}

}  // namespace

namespace {

// The same searches against the stand-in's own editor menu, served as containers.
using HostMenuTest = ResourceTest;

TEST_F(HostMenuTest, TheHostsEditorMenuIsSearchedThroughItsContainers) {
  const String editorName = zarnu::StringFromCText("M_EDITOR", -1);
  const mrv::SettingsContainer* editor = mrv::GetMenuResource(&editorName);
  // Stops the test here, because the searches below need a real container.
  ASSERT_NE(editor, nullptr);
  const String tools = zarnu::StringFromCText("Tools", -1), edit = zarnu::StringFromCText("Edit", -1);
  const String undo = zarnu::StringFromCText("IDM_UNDO", -1),
               plugin = zarnu::StringFromCText("IDM_PLUGIN_MANAGER", -1);
  const String none = zarnu::StringFromCText("IDM_NONE", -1);
  // The host owns these entries and their addresses are not known here, so only found or not found
  // can be checked.
  EXPECT_NE(mrv::FindSubMenu(&tools), nullptr);
  EXPECT_EQ(mrv::FindSubMenu(&undo), nullptr);
  EXPECT_NE(mrv::FindMenuItem(&edit, nullptr), nullptr);
  EXPECT_EQ(mrv::FindMenuItem(&undo, nullptr), nullptr);  // one level only
  EXPECT_TRUE(mrv::MenuHasCommand(editor, &plugin));      // inside a section of a sub-menu
  EXPECT_TRUE(mrv::MenuHasCommand(editor, &undo));
  EXPECT_FALSE(mrv::MenuHasCommand(editor, &none));
  const String absent = zarnu::StringFromCText("M_NONE", -1);
  EXPECT_EQ(mrv::GetMenuResource(&absent), nullptr);
}

}  // namespace
