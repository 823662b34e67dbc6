// Plug-in and description registrations as the host keeps them: records copied during the call,
// refusals, and the host destroying the tool's data object through the record.
#include "mhost/app/registrations.h"

#include <cstring>
#include <vector>

#include "host_entry_fixture.h"
#include "host_positions.h"
#include "mhost/app/resources.h"

namespace {

using testsupport::GENERAL;
using testsupport::RESOURCES;

// Tool and node registrations below share this id: the host keeps one registration per kind and
// id, so kinds 9 and 11 may both hold it, while a second kind 9 is refused.
constexpr uint32_t TOOL_ID = 1030693;

using RegisterPlugin = bool(int32_t apiVersion, uint32_t kind, uint32_t id, void* const* name, void* record,
                            int32_t size);
using RegisterDescription = bool(int32_t pluginId, void* const* name, void* resource);

// Tests here register as a plug-in would, through the host's entry tables, and then read what was
// kept from host.App().Registered() and what was turned down from host.App().Refusals(). Each test
// calls Start before its first registration.
class RegistrationsTest : public testsupport::HostEntryTest {
 protected:
  // The entry takes the address of the name's handle, not the handle. The name is released before
  // the result is returned, so a test that reads it later sees what the host kept.
  bool Register(int32_t apiVersion, uint32_t kind, uint32_t id, void* record, int32_t size) {
    void* name = String("Tarrow Move Tool");
    const bool accepted = Entry<RegisterPlugin>(GENERAL, 43)(apiVersion, kind, id, &name, record, size);
    Release(name);
    return accepted;
  }
  RegisterDescription* DescriptionEntry() {
    // This function is not reached through Entry: its library is looked up by id, and the function
    // pointer is read from byte 8 of that library's table. The host must be running by then.
    const auto* table = Host().App().FindLibrary(1000467)->table.data();
    return mhost::wire::Read<RegisterDescription*>(table, 8);
  }
};

TEST_F(RegistrationsTest, TheHostCopiesTheRecord) {
  auto& host = Start();
  std::vector<uint8_t> tool(384);
  // Byte i holds i * 7 modulo 256, so neighbours differ and a copy shifted by a few bytes would
  // not compare equal: byte 36 is 252, byte 37 is 3.
  for (size_t i = 0; i < tool.size(); ++i) tool[i] = static_cast<uint8_t>(i * 7);
  std::fill(tool.begin() + 136, tool.begin() + 144, 0);  // no icon: the host reads a given one
  // Taken after the icon bytes are cleared and before the call. The original is wiped later, so
  // the comparison needs this second copy.
  const std::vector<uint8_t> sent = tool;
  ASSERT_TRUE(Register(21000, 9, TOOL_ID, tool.data(), 384));
  std::vector<uint8_t> node(320, 0x5A);
  ASSERT_TRUE(Register(21000, 11, TOOL_ID, node.data(), 320));
  std::fill(tool.begin(), tool.end(), 0);  // the plug-in's stack record is gone after the call

  const auto& plugins = host.App().Registered().Plugins();
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins[0].apiVersion, 21000);
  EXPECT_EQ(plugins[0].kind, 9u);
  EXPECT_EQ(plugins[0].id, TOOL_ID);
  EXPECT_EQ(plugins[0].name, "Tarrow Move Tool");
  EXPECT_EQ(plugins[0].record, sent);
  EXPECT_EQ(plugins[1].record, std::vector<uint8_t>(320, 0x5A));
  // Comparing addresses shows that Find returns the kept entry itself, and that it looks at the
  // kind too: the tool with the same id comes first in the list.
  EXPECT_EQ(host.App().Registered().Find(11, TOOL_ID), &plugins[1]);
  EXPECT_EQ(host.App().Calls(GENERAL, 43), 2);
}

TEST_F(RegistrationsTest, RefusedRegistrations) {
  struct Case {
    const char* what;
    // 0 refuses every kind, -1 refuses none, and another value refuses just the kind it names:
    // with 9 a tool is turned down and a node still registers.
    int32_t refuseKind;
    int32_t apiVersion;
    uint32_t kind;
    int32_t size;
    bool accepted;
    const char* reason;  // the refusal's line, for a registration refused
  };
  const Case cases[] = {
      {"every kind refused", 0, 21000, 9, 384, false,
       "registration of tool 1030693 \"Tarrow Move Tool\" refused: this host is set to refuse every "
       "registration"},
      {"tools refused", 9, 21000, 9, 384, false,
       "registration of tool 1030693 \"Tarrow Move Tool\" refused: this host is set to refuse registrations "
       "of "
       "that kind"},
      {"tools refused, a node registers", 9, 21000, 11, 320, true, ""},
      {"an older interface", -1, 20999, 9, 384, false,
       "registration of tool 1030693 \"Tarrow Move Tool\" refused: API version 20999 is below 21000, the "
       "oldest "
       "this host takes"},
      {"a newer interface", -1, 21014, 9, 384, true, ""},
      {"an empty record", -1, 21000, 9, 0, false,
       "registration of tool 1030693 \"Tarrow Move Tool\" refused: a record of 0 bytes"},
      {"a kind the host does not check", -1, 21000, 4, 40, true, ""},
  };
  // One zeroed buffer serves all cases, so no size in the table may exceed 384. Its zero bytes
  // also mean that no icon is given.
  std::vector<uint8_t> record(384);
  for (const Case& c : cases) {
    mhost::HostOptions options;
    options.refuseRegistrationKind = c.refuseKind;
    // A new host per case, so the lists checked below hold this case's outcome alone: one plug-in
    // and no refusal, or the reverse.
    auto& host = Start(options);
    EXPECT_EQ(Register(c.apiVersion, c.kind, TOOL_ID, record.data(), c.size), c.accepted) << c.what;
    EXPECT_EQ(host.App().Registered().Plugins().size(), c.accepted ? 1u : 0u) << c.what;
    EXPECT_EQ(host.App().Refusals(),
              c.accepted ? std::vector<std::string>{} : std::vector<std::string>{c.reason})
        << c.what;
    // GoogleTest calls TearDown once, after the whole test body, so each case has to end its own
    // host before the next Start.
    TearDown();
  }
  auto& host = Start();
  // A missing record is refused even with a correct size, and the failed attempt does not take the
  // id: the next call registers it.
  EXPECT_FALSE(Register(21000, 9, TOOL_ID, nullptr, 384));
  ASSERT_TRUE(Register(21000, 9, TOOL_ID, record.data(), 384));
  EXPECT_FALSE(Register(21000, 9, TOOL_ID, record.data(), 384));  // already registered
  // A record of the wrong size is a layout fault of the plug-in.
  EXPECT_FALSE(Register(21000, 11, TOOL_ID, record.data(), 384));
  // Of the three refusals since Start, the wrong size alone is a fault as well. The missing record
  // and the duplicate are merely refused.
  EXPECT_EQ(host.Faults(),
            std::vector<std::string>{"registration of kind 11 with a record of 384 bytes, not 320"});
  host.ClearFaults();
  EXPECT_EQ(host.App().Registered().Plugins().size(), 1u);
  // Each refusal names the record, the rule, and for a duplicate the registration holding the id.
  const std::vector<std::string> reasons = {
      "registration of tool 1030693 \"Tarrow Move Tool\" refused: no record",
      "registration of tool 1030693 \"Tarrow Move Tool\" refused: id 1030693 is already held by tool 1030693 "
      "\"Tarrow Move Tool\", registration 1 of this plug-in; each tool needs an id of its own",
      "registration of node 1030693 \"Tarrow Move Tool\" refused: its record has 384 bytes, a node record "
      "has 320"};
  // The refusals stand in the order of the calls, and the accepted registration adds no line
  // between them.
  EXPECT_EQ(host.App().Refusals(), reasons);
}

TEST_F(RegistrationsTest, DescriptionsRegisterFromALoadedResource) {
  auto& host = Start();
  // The folder name is needed just for the load. The resource stays loaded through all the checks
  // and is freed at the end of the test.
  void* directory = Filename(std::string(MRV_BINARY_DIR) + "/bin/res");
  void* resource = Entry<void*(void* const*)>(RESOURCES, 0)(&directory);
  Release(directory);
  ASSERT_NE(resource, nullptr) << host.App().Resources().LastError();

  void* name = String("tooltarrow");
  void* unknown = String("toolother");
  // The order matters. The first two calls fail and leave the plug-in without a description, so
  // the third can succeed; the fourth then meets the rule of one description per plug-in.
  EXPECT_FALSE(DescriptionEntry()(TOOL_ID, &unknown, resource));
  EXPECT_FALSE(DescriptionEntry()(TOOL_ID, &name, nullptr));  // no resource holds it
  EXPECT_TRUE(DescriptionEntry()(TOOL_ID, &name, resource));
  EXPECT_FALSE(DescriptionEntry()(TOOL_ID, &name, resource));  // once per plug-in
  const std::vector<std::string> refusals = host.App().Refusals();
  ASSERT_EQ(refusals.size(), 3u);
  // The line is checked in two pieces because the text between them, which tells which resource
  // was searched, is not fixed here. A find result of 0 means the line starts with this text.
  EXPECT_EQ(refusals[0].find("settings description \"toolother\" for plug-in 1030693 refused: the resource "),
            0u)
      << refusals[0];
  EXPECT_NE(refusals[0].find(" has no description of that name (it has tooltarrow)"), std::string::npos)
      << refusals[0];
  EXPECT_EQ(refusals[1],
            "settings description \"tooltarrow\" for plug-in 1030693 refused: no resource handle "
            "(the plug-in's resource is loaded by message 1)");
  EXPECT_EQ(refusals[2],
            "settings description \"tooltarrow\" for plug-in 1030693 refused: plug-in 1030693 already "
            "has the settings description \"tooltarrow\", registered earlier; an id takes one "
            "description, and RegisterTool registers the tool's own");
  const auto& descriptions = host.App().Registered().Descriptions();
  ASSERT_EQ(descriptions.size(), 1u);
  EXPECT_EQ(descriptions[0].pluginId, static_cast<int32_t>(TOOL_ID));
  EXPECT_EQ(descriptions[0].name, "tooltarrow");
  // The kept description refers to the very handle that was passed in, so the resource is freed
  // after this check and not before.
  EXPECT_EQ(descriptions[0].resource, resource);
  Release(name);
  Release(unknown);
  Entry<void(void*, bool)>(RESOURCES, 6)(resource, true);
}

TEST_F(RegistrationsTest, TheHostDestroysEachToolsDataObjectOnce) {
  auto& host = Start();
  // A lambda without captures can reach this list because it is static. For the same reason it
  // outlives the test body and is cleared before use, which matters when the test is repeated in
  // one process.
  static std::vector<void*> destroyed;
  destroyed.clear();
  // The unary plus turns the lambda into a plain function pointer, whose bytes can then be copied
  // into the record.
  auto destroy = +[](void* data) { destroyed.push_back(data); };
  int tool = 0;
  std::vector<uint8_t> record(384);
  void* data = &tool;
  // The host finds the destroy function at byte 8 of the record and the data object to hand to it
  // at byte 64. Both must be in place before registration, since the host works from its own copy.
  std::memcpy(record.data() + 8, &destroy, sizeof destroy);
  std::memcpy(record.data() + 64, &data, sizeof data);
  ASSERT_TRUE(Register(21000, 9, TOOL_ID, record.data(), 384));
  std::vector<uint8_t> node(320);
  // The node carries the same function at byte 8 but nothing else, so a call made for it would add
  // a second entry to the list.
  std::memcpy(node.data() + 8, &destroy, sizeof destroy);
  ASSERT_TRUE(Register(21000, 11, TOOL_ID, node.data(), 320));

  host.App().Registered().DestroyDataObjects();
  // The repeated call must find nothing left to destroy; otherwise the tool's address would be in
  // the list twice.
  host.App().Registered().DestroyDataObjects();
  EXPECT_EQ(destroyed, std::vector<void*>{&tool});
}

}  // namespace
