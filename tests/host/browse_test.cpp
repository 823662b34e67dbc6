// BrowseContainer answers on every container the host has: settings containers (an event, a tool's
// settings), their nested containers, and menus; a null container has no entries.
#include <gtest/gtest.h>

#include <vector>

#include "host_entry_fixture.h"
#include "mhost/app/constants.h"
#include "mhost/app/scene.h"
#include "mhost/app/settings.h"

// Named, so that a unity build of the tests keeps this file's names apart.
namespace browse_test {

constexpr int32_t SETTINGS = mhost::TABLE_SETTINGS, RESOURCES = mhost::TABLE_RESOURCES,
                  VALUES = mhost::TABLE_VALUES;

using Browse = void*(const void*, void*, int32_t*, const void**);

class BrowseTest : public testsupport::HostEntryTest {
 protected:
  struct Entry {
    int32_t id;
    const void* value;
  };
  std::vector<Entry> All(const void* container) {
    std::vector<Entry> entries;
    int32_t id = 0;
    const void* value = nullptr;
    auto* browse = HostEntryTest::Entry<Browse>(SETTINGS, 4);
    for (void* cursor = browse(container, nullptr, &id, &value); cursor != nullptr;
         cursor = browse(container, cursor, &id, &value)) {
      entries.push_back({id, value});
      if (entries.size() > 100) break;
    }
    return entries;
  }
};

TEST_F(BrowseTest, AnEventAndItsNestedContainerBrowseInIdOrder) {
  auto& host = Start();
  mhost::SettingsStore nested;
  nested.id = 7;
  nested.values[1] = int32_t{3};
  mhost::SettingsStore content;
  content.id = 99;
  content.values[mhost::KEY_X] = 2.5;
  content.values[mhost::KEY_CHANNEL] = int32_t{1};
  content.values[5] = true;
  content.values[6] = mhost::NestedSettings(nested);
  void* event = host.App().GetScene().MakeEventContainer(content);

  const auto entries = All(event);
  ASSERT_EQ(entries.size(), 4u);
  std::vector<int32_t> ids;
  for (const auto& entry : entries) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, mhost::KEY_CHANNEL, mhost::KEY_X}));
  auto* asInt = HostEntryTest::Entry<int32_t(const void*)>(VALUES, 14);
  auto* asFloat = HostEntryTest::Entry<double(const void*)>(VALUES, 15);
  auto* containerOf = HostEntryTest::Entry<const void*(const void*)>(VALUES, 21);
  EXPECT_EQ(asInt(entries[0].value), 1);  // a bool reads as 1
  EXPECT_EQ(asInt(entries[2].value), 1);
  EXPECT_EQ(asFloat(entries[3].value), 2.5);
  const void* inner = containerOf(entries[1].value);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(HostEntryTest::Entry<int32_t(const void*)>(SETTINGS, 8)(inner), 7);
  const auto innerEntries = All(inner);
  ASSERT_EQ(innerEntries.size(), 1u);
  EXPECT_EQ(innerEntries[0].id, 1);
  EXPECT_EQ(asInt(innerEntries[0].value), 3);
  // An empty container has no entries; browsing again starts again.
  EXPECT_TRUE(All(host.App().GetScene().MakeEventContainer({})).empty());
  EXPECT_EQ(All(event).size(), 4u);
}

TEST_F(BrowseTest, MenusBrowseAsBeforeAndNoContainerIsAnsweredNeutrally) {
  auto& host = Start();
  void* name = String("M_EDITOR");
  const void* menu = HostEntryTest::Entry<const void*(void* const*)>(RESOURCES, 3)(&name);
  Release(name);
  ASSERT_NE(menu, nullptr);
  const auto entries = All(menu);
  ASSERT_EQ(entries.size(), 3u);  // File, Edit, Tools
  EXPECT_EQ(entries[0].id, 1);
  EXPECT_TRUE(All(nullptr).empty());
  EXPECT_TRUE(host.Faults().empty());
  // Something that is no container of the host is the plug-in's mistake, named so.
  int stray = 0;
  EXPECT_TRUE(All(&stray).empty());
  ASSERT_EQ(host.Faults().size(), 1u);
  EXPECT_EQ(host.Faults()[0].find(
                "BrowseContainer (settings 4.4) given something that is no container of the host"),
            0u);
  host.ClearFaults();
}

}  // namespace browse_test
