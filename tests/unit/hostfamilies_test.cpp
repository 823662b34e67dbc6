// Host operations of the catalogue beyond the tool's path: files and directories, the stored text of
// position 10, data values and their conversions, the node parameter accessors, and the operations
// whose result comes back through a reference slot.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "mhost/app/data_values.h"
#include "mhost/app/handed_objects.h"
#include "mhost/app/media_folder.h"
#include "mhost/app/stored_texts.h"
#include "mhost/core/objects.h"
#include "mrv_filename.h"
#include "mrv_generalops.h"
#include "mrv_hostobjects.h"
#include "mrv_input.h"
#include "mrv_resource.h"
#include "mrv_sceneops.h"
#include "mrv_settings.h"
#include "scene_fixture.h"
#include "zarnu/string.h"

namespace {

namespace fs = std::filesystem;

// Media reads the running session, so a test has to call Start before it. Text reports a failed
// conversion as a non-fatal failure and still returns what it has, which lets the comparison that
// follows print its own message too.
class HostFamiliesTest : public testsupport::SceneTest {
 protected:
  std::string Media(const std::string& relative) { return session_->App().Media().Path(relative); }
  static std::string Text(const zarnu::String& text) {
    std::string utf8;
    EXPECT_TRUE(mhost::StringObjectText(text.GetObject(), &utf8));
    return utf8;
  }
};

TEST_F(HostFamiliesTest, FilesAndDirectoriesAreToldApartAndWholePathsAreMade) {
  Start();
  struct Case {
    std::string path;
    bool directory, file;
  };
  const Case cases[] = {
      {Media("projects/scenes"), true, false},
      {Media("projects/scenes/notes.txt"), false, true},
      {Media("projects/missing"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    mrv::Filename name = mrv::FilenameFromCText(c.path.c_str());
    // Both questions go to the same path, because the second argument selects the kind that
    // counts: notes.txt exists, yet answers false when a directory is asked for, and the missing
    // path answers false twice.
    EXPECT_EQ(mrv::FileExists(&name, true), c.directory);
    EXPECT_EQ(mrv::FileExists(&name, false), c.file);
    mrv::FreeFilename(&name);
  }

  // Three levels below an existing folder, made from the top down; making it again is no failure.
  const std::string deep = Media("projects/new/level2/level3");
  mrv::Filename name = mrv::FilenameFromCText(deep.c_str());
  EXPECT_TRUE(mrv::MakeDirectory(name));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(mrv::MakeDirectory(name));
  // The total is read after both MakeDirectory calls. Its 3 is accounted for by the new folders
  // new, level2 and level3, so the repeat on a finished path adds no call to this host entry.
  EXPECT_EQ(session_->App().Calls(1, 6), 3);
  mrv::FreeFilename(&name);
  // Nothing can be made below a file.
  name = mrv::FilenameFromCText(Media("projects/scenes/notes.txt/sub/dir").c_str());
  EXPECT_FALSE(mrv::MakeDirectory(name));
  mrv::FreeFilename(&name);
  // A path that runs through a regular file counts as not found, so exists answers false here
  // instead of throwing.
  EXPECT_FALSE(fs::exists(Media("projects/scenes/notes.txt/sub")));
}

TEST_F(HostFamiliesTest, TheStoredTextIsEveryByteButTheTerminatingOne) {
  auto& host = Start();
  // The lengths are 0, 1, 15, 16 and 25 bytes, so a terminating zero counted by mistake, or a
  // limit near 16 bytes, would show as a wrong text.
  for (const std::string text :
       {"", "a", "fifteen bytes!!", "sixteen bytes..!", "a text of some more bytes"}) {
    SCOPED_TRACE("\"" + text + "\"");
    mrv::Position10Object* object = mrv::AllocPosition10Object();
    ASSERT_NE(object, nullptr);
    *host.App().Texts().Find(object, "test") = text;
    EXPECT_EQ(Text(mrv::ReadStoredText(object)), text);
    // Without its buffer the read answers the empty text and leaves nothing behind.
    host.Memory().SetFault({1, false});
    EXPECT_TRUE(mrv::ReadStoredText(object).IsNull());
    host.Memory().SetFault({});
    // The variable is passed by reference and set to null by the call, so the object can't be
    // reached through it afterwards.
    mrv::FreePosition10Object(object);
    EXPECT_EQ(object, nullptr);
  }
}

TEST_F(HostFamiliesTest, ParameterAccessorsConvertWhatTheHostHoldsOrAnswerTheirDefault) {
  Start();
  mhost::Document* document = World().AddDocument("scene");
  document->parameters[1000] = mhost::ParameterValue::Int32(7);
  document->parameters[1001] = mhost::ParameterValue::Float(2.5);
  document->parameters[1006] = mhost::RealPairValue(0.25f, 3.5f);
  // The inner cast moves from Document to its host base class and adjusts the address if the base
  // does not lie at the start. Only then is the pointer retyped to the plug-in's view;
  // reinterpreting the Document directly would skip that adjustment.
  auto* object = reinterpret_cast<mrv::HostObject*>(static_cast<mhost::HostObject*>(document));
  struct Case {
    int32_t id;
    int32_t integer;
    double real;
    mrv::RealPair pair;
  };
  // Parameter 1001 holds 2.5: the integer read cuts it to 2 and the pair read puts 2.5 in both
  // halves. A stored integer gives the pair {0, 0}, while an absent parameter gives the pair
  // default {0, 1}, so the two cases stay distinguishable. A stored pair reads as 0 through both
  // scalar accessors.
  const Case cases[] = {
      {1000, 7, 7.0, {0, 0}},
      {1001, 2, 2.5, {2.5, 2.5}},
      {1006, 0, 0.0, {0.25, 3.5}},
      {1013, 0, 0.0, {0.0, 1.0}},  // no such parameter: each read's default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(mrv::ReadInt32Parameter(object, c.id), c.integer);
    // Exact comparison works because values such as 2.5, 0.25 and 0.125 have exact binary forms,
    // so passing through float loses nothing.
    EXPECT_EQ(mrv::ReadFloatParameter(object, c.id), c.real);
    const mrv::RealPair pair = mrv::ReadRealPairParameter(object, c.id);
    EXPECT_EQ(pair.first, c.pair.first);
    EXPECT_EQ(pair.second, c.pair.second);
  }

  EXPECT_TRUE(mrv::WriteInt32Parameter(object, 1018, -4));
  EXPECT_EQ(mrv::ReadInt32Parameter(object, 1018), -4);
  EXPECT_TRUE(mrv::WriteFloatParameter(object, 1020, 0.125));
  EXPECT_EQ(mrv::ReadFloatParameter(object, 1020), 0.125);

  // The range goes two modes past each end of 5 to 7, so a bound that is off by one fails at 4, 5,
  // 7 or 8.
  for (int32_t mode = 3; mode <= 9; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_TRUE(mrv::WriteInt32Parameter(object, mrv::PARAMETER_SELECTION_MODE, mode));
    EXPECT_EQ(mrv::InComponentMode(object), mode >= 5 && mode <= 7);
  }
}

TEST_F(HostFamiliesTest, DataValuesCopyConvertAndComeFromFourCharacterCodes) {
  Start();
  constexpr auto IPVX = static_cast<uint32_t>(mrv::EVENT_MOUSE_X),
                 IPCA = static_cast<uint32_t>(mrv::EVENT_CHANNEL);
  mrv::SettingsContainer event;
  mrv::SettingsContainerInit(&event, mrv::NO_CONTAINER_ID, nullptr);
  mrv::SetFloat(&event, static_cast<int32_t>(IPVX), 120.5);
  mrv::SetInt32(&event, static_cast<int32_t>(IPCA), 2);

  mrv::DataValue x = mrv::GetFourCCValue(IPVX, &event);
  mrv::DataValue channel = mrv::GetFourCCValue(IPCA, &event);
  mrv::DataValue none = mrv::GetFourCCValue(0x6E6F6E65, &event);
  EXPECT_EQ(mrv::DataValueGetFloat(&x), 120.5);
  EXPECT_EQ(mrv::DataValueGetInt32(&channel), 2);
  EXPECT_EQ(none.type, 0);

  mrv::DataValue copy{};
  EXPECT_EQ(mrv::DataValueCopy(&copy, &x), &copy);
  EXPECT_EQ(mrv::DataValueGetFloat(&copy), 120.5);
  const mrv::RealPair pair = mrv::DataValueGetRealPair(&copy);
  EXPECT_EQ(pair.first, 120.5);
  for (mrv::DataValue* value : {&x, &channel, &none, &copy}) mrv::DataValueFree(value);
  EXPECT_EQ(copy.type, 0);

  // The stored values themselves, borrowed from the container; none under an id it does not hold.
  const mrv::DataValue* storedX = mrv::GetContainerData(&event, static_cast<int32_t>(IPVX));
  ASSERT_NE(storedX, nullptr);
  EXPECT_EQ(storedX->type, mrv::DATA_TYPE_FLOAT);
  EXPECT_EQ(mrv::DataValueGetFloat(storedX), 120.5);
  const mrv::DataValue* storedChannel = mrv::GetContainerData(&event, static_cast<int32_t>(IPCA));
  ASSERT_NE(storedChannel, nullptr);
  EXPECT_EQ(mrv::DataValueGetInt32(storedChannel), 2);
  EXPECT_EQ(mrv::GetContainerData(&event, 0x6E6F6E65), nullptr);
  mrv::SettingsContainerFree(&event);
}

// The stand-in answers every produced reference in a word of its own and leaves the slot as given: an
// operation that read its slot would answer an empty text, and one that left the reference in its place
// would be reported at unload.
TEST_F(HostFamiliesTest, AProducedReferenceIsTakenFromWhereTheHostAnswersIt) {
  mhost::HostOptions options;
  options.startupDirectory = "/opt/morvane";
  Start(options);
  const zarnu::String editorName = zarnu::StringFromCText("M_EDITOR", -1);
  const mrv::SettingsContainer* editor = mrv::GetMenuResource(&editorName);
  ASSERT_NE(editor, nullptr);
  // The editor menu's first entry is the File sub-menu, whose first entry is a command.
  int32_t id = 0;
  const mrv::DataValue* first = nullptr;
  mrv::BrowseContainer(editor, nullptr, &id, &first);
  const mrv::SettingsContainer* fileMenu = mrv::DataValueGetContainer(first);
  ASSERT_NE(fileMenu, nullptr);
  const mrv::DataValue* command = nullptr;
  mrv::BrowseContainer(fileMenu, nullptr, &id, &command);
  ASSERT_NE(command, nullptr);

  mrv::Filename name = mrv::FilenameFromCText("/opt/morvane/plugins/x.so");
  auto textOf = [](mrv::Filename produced) {
    const std::string text = Text(mrv::FilenameText(produced));
    mrv::FreeFilename(&produced);
    return text;
  };
  struct Case {
    const char* what;
    std::function<std::string()> text;
    const char* expected;
  };
  const Case cases[] = {
      {"a file name's text", [&] { return Text(mrv::FilenameText(name)); }, "/opt/morvane/plugins/x.so"},
      {"its folder", [&] { return textOf(mrv::FilenameDirectory(name)); }, "/opt/morvane/plugins"},
      {"its last component", [&] { return textOf(mrv::FilenameLastComponent(name)); }, "x.so"},
      {"the start-up directory", [&] { return textOf(mrv::GetStartupDirectory()); }, "/opt/morvane"},
      {"a sub-menu's title", [&] { return Text(mrv::GetString(fileMenu, mrv::MENU_TITLE, nullptr)); },
       "File"},
      {"a command's name", [&] { return Text(mrv::DataValueGetString(command)); }, "IDM_NEW"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text(), c.expected) << c.what;
  mrv::FreeFilename(&name);
}

// What a position 16 operation handed over goes back through entry 4; an empty variable is not passed
// on, and the host refuses what it never handed out.
TEST_F(HostFamiliesTest, ObjectsOfPosition16GoBackThroughEntry4) {
  auto& host = Start();
  void* object = host.App().Handed().Hand();
  ASSERT_NE(object, nullptr);
  mrv::FreePosition16Object(object);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(host.App().Handed().Live(), 0u);
  mrv::FreePosition16Object(object);
  EXPECT_EQ(host.App().Calls(mrv::POSITION_16, 4), 1);

  int stranger = 0;
  void* unknown = &stranger;
  mrv::FreePosition16Object(unknown);
  EXPECT_EQ(unknown, nullptr);
  ASSERT_EQ(host.Faults().size(), 1u);
  EXPECT_EQ(host.Faults()[0], "position 16.4 given a pointer it never handed out");
  host.ClearFaults();
}

}  // namespace
