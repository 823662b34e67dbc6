// The hash map's bucket, threshold and growth rules, and the format statement's options.
#include "zarnu/hashmap.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mhost/core/errors.h"
#include "string_fixture.h"
#include "zarnu/arraycallbacks.h"
#include "zarnu/formatstatement.h"

namespace {

using testsupport::StringTest;
using zarnu::CString;
using zarnu::HashMap;

// 16 bytes hold the longest result: 3 letters, up to 11 characters for an int and the NUL make 15.
CString Key(int i) {
  char text[16];
  snprintf(text, sizeof(text), "key%d", i);
  return zarnu::CStringFromCText(text);
}

TEST_F(StringTest, MapGrowsByItsThreshold) {
  HashMap map;
  // Buckets are not allocated until the first insert, which makes 64 of them.
  EXPECT_EQ(map.GetBucketCount(), 0);
  const CString value = zarnu::CStringFromCText("v");
  // nodes is a running total, not a number to add. The expected thresholds are 65 percent of the
  // buckets, rounded down: 64 gives 41.6 and so 41, 128 gives 83, 256 gives 166. The pairs 41/42
  // and 83/84 show that a map filled exactly to its threshold stays as it is and the next new node
  // doubles the buckets.
  struct Step {
    int nodes;
    int64_t buckets;
    int64_t threshold;
  } steps[] = {{1, 64, 41}, {41, 64, 41}, {42, 128, 83}, {83, 128, 83}, {84, 256, 166}};
  int inserted = 0;
  for (const Step& step : steps) {
    // Carries on from the count the previous step reached, so the keys stay distinct and created
    // has to be true for each.
    for (; inserted < step.nodes; ++inserted) {
      bool created = false;
      ASSERT_TRUE(map.InsertOrFind(Key(inserted), value, created).Success());
      ASSERT_TRUE(created);
    }
    EXPECT_EQ(map.GetBucketCount(), step.buckets) << step.nodes;
    EXPECT_EQ(map.GetThreshold(), step.threshold) << step.nodes;
  }
  // The nodes went through two doublings, so this shows that none was lost on the way. Keys 0 to
  // 83 exist by now, which makes Key(84) the first absent one.
  for (int i = 0; i < inserted; ++i) ASSERT_NE(map.Find(Key(i)), nullptr) << i;
  EXPECT_EQ(map.Find(Key(inserted)), nullptr);

  // Used buckets are listed once each, and cover every node.
  std::set<int64_t> used;
  for (int64_t i = 0; i < map.GetUsedBucketCount(); ++i) used.insert(map.GetUsedBucketIndex(i));
  // The set drops repeats, so equal sizes mean that no bucket index was listed twice.
  EXPECT_EQ(static_cast<int64_t>(used.size()), map.GetUsedBucketCount());
  for (int i = 0; i < inserted; ++i) {
    // The bucket is the low bits of the hash: with 256 buckets the mask is 255. The literal holds
    // as long as the last step above ends at 256.
    EXPECT_TRUE(used.count(static_cast<int64_t>(HashMap::KeyHash(Key(i)) & 255)) == 1) << i;
  }
  map.Clear();
  EXPECT_EQ(map.GetCount(), 0);
  // Clear drops the nodes but keeps the grown bucket array, so refilling the map does not start
  // from 64 again.
  EXPECT_EQ(map.GetBucketCount(), 256);
  EXPECT_EQ(map.Find(Key(0)), nullptr);
}

TEST_F(StringTest, UsedBucketsKeepTheOrderOfFirstUse) {
  HashMap map;
  const CString value = zarnu::CStringFromCText("v");
  bool created = false;
  // "b" and "a" land in buckets 34 and 33 of 64: the list follows insertion, not index order.
  ASSERT_TRUE(map.InsertOrFind(zarnu::CStringFromCText("b"), value, created).Success());
  ASSERT_TRUE(map.InsertOrFind(zarnu::CStringFromCText("a"), value, created).Success());
  // The key is already there, so created is set back to false and bucket 34 is not listed a second
  // time.
  ASSERT_TRUE(map.InsertOrFind(zarnu::CStringFromCText("b"), value, created).Success());
  EXPECT_FALSE(created);
  ASSERT_EQ(map.GetUsedBucketCount(), 2);
  EXPECT_EQ(map.GetUsedBucketIndex(0), 'b' & 63);
  EXPECT_EQ(map.GetUsedBucketIndex(1), 'a' & 63);
}

TEST_F(StringTest, CollidingKeysShareABucketAndAreBothFound) {
  HashMap map;
  const CString aa = zarnu::CStringFromCText("Aa");
  const CString bb = zarnu::CStringFromCText("BB");
  // A hash with a factor of 31 per character makes both 2112: 65 * 31 + 97 and 66 * 31 + 66. The
  // check is fatal because without equal hashes the rest would not test a collision.
  ASSERT_EQ(HashMap::KeyHash(aa), HashMap::KeyHash(bb));
  bool created = false;
  // A copy of the key goes into the map, and aa and bb stay usable for the lookups below.
  ASSERT_TRUE(map.InsertOrFind(CString(aa), zarnu::CStringFromCText("first"), created).Success());
  ASSERT_TRUE(map.InsertOrFind(CString(bb), zarnu::CStringFromCText("second"), created).Success());
  // Equal hashes are not taken for equal keys: the second insert makes a node of its own in the
  // same bucket.
  EXPECT_TRUE(created);
  EXPECT_EQ(map.GetUsedBucketCount(), 1);
  ASSERT_NE(map.Find(aa), nullptr);
  ASSERT_NE(map.Find(bb), nullptr);
  EXPECT_STREQ(zarnu::CStringText(*map.Find(aa)), "first");
  EXPECT_STREQ(zarnu::CStringText(*map.Find(bb)), "second");
}

TEST_F(StringTest, CopyKeepsOrOverwritesExistingKeys) {
  HashMap source, target;
  bool created = false;
  ASSERT_TRUE(
      source.InsertOrFind(zarnu::CStringFromCText("k"), zarnu::CStringFromCText("new"), created).Success());
  ASSERT_TRUE(
      target.InsertOrFind(zarnu::CStringFromCText("k"), zarnu::CStringFromCText("old"), created).Success());
  // The flag decides which side wins for a key that both maps hold: false keeps the target's
  // "old", true replaces it with the source's "new".
  ASSERT_TRUE(target.CopyFrom(source, false).Success());
  EXPECT_STREQ(zarnu::CStringText(*target.Find(zarnu::CStringFromCText("k"))), "old");
  ASSERT_TRUE(target.CopyFrom(source, true).Success());
  EXPECT_STREQ(zarnu::CStringText(*target.Find(zarnu::CStringFromCText("k"))), "new");
}

TEST_F(StringTest, OptionsFallBackToTheEmptyName) {
  zarnu::FormatStatement statement;
  EXPECT_TRUE(statement.Get("int").IsNull());
  ASSERT_TRUE(statement.Set("", zarnu::CStringFromCText("any")).Success());
  // "int" has no entry of its own yet, so the one stored under the empty name answers. Before that
  // was set, the answer was null.
  EXPECT_STREQ(zarnu::CStringText(statement.Get("int")), "any");
  ASSERT_TRUE(statement.Set("int", zarnu::CStringFromCText("d")).Success());
  // Setting a name again replaces its value, and a name's own entry goes before the empty one.
  ASSERT_TRUE(statement.Set("int", zarnu::CStringFromCText("x")).Success());
  EXPECT_STREQ(zarnu::CStringText(statement.Get("int")), "x");

  // The copy has its own options: setting "int" to "d" in the original leaves "x" here until the
  // assignment below takes over the new state.
  zarnu::FormatStatement copy = statement;
  ASSERT_TRUE(statement.Set("int", zarnu::CStringFromCText("d")).Success());
  EXPECT_STREQ(zarnu::CStringText(copy.Get("int")), "x");
  copy = statement;
  EXPECT_STREQ(zarnu::CStringText(copy.Get("int")), "d");
  // Addresses print as lower-case hexadecimal digits without a prefix.
  EXPECT_EQ(Text(zarnu::AddressToString(reinterpret_cast<const void*>(0xbeef), nullptr)), "beef");
}

// The options the core's AppendUInt was handed for an address, read while the call lasts.
struct AddressOptions {
  std::string intOption;
  std::string width;
};
AddressOptions g_addressOptions;

std::string OptionText(const zarnu::FormatStatement* statement, const char* name) {
  const char* text = statement != nullptr ? zarnu::CStringText(statement->Get(name)) : nullptr;
  return text != nullptr ? text : "";
}

zarnu::Result<void> RecordAddressOptions(void*, uint64_t, int64_t, const zarnu::FormatStatement* statement) {
  g_addressOptions = {OptionText(statement, "int"), OptionText(statement, "width")};
  return zarnu::OK;
}

// An address goes to the core with a copy of the caller's options, "int" set to "x" unless the caller
// set it; the caller's own statement is left as it was.
TEST_F(StringTest, AnAddressIsPrintedWithACopyOfTheCallersOptions) {
  Keep(&zarnu::StringConversionInterface::methods[static_cast<int>(
           zarnu::StringConversionInterface::SLOT::AppendUInt)],
       reinterpret_cast<void*>(&RecordAddressOptions));
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;
    bool withStatement;
    AddressOptions seen;
  };
  const Case cases[] = {
      {"no statement", {}, false, {"x", ""}},
      {"an empty statement", {}, true, {"x", ""}},
      {"another option", {{"width", "8"}}, true, {"x", "8"}},
      {"the caller's own int", {{"int", "d"}, {"width", "8"}}, true, {"d", "8"}},
      {"an empty int", {{"int", ""}, {"width", "4"}}, true, {"x", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zarnu::FormatStatement statement;
    for (const auto& [name, value] : c.options)
      ASSERT_TRUE(statement.Set(name, zarnu::CStringFromCText(value)).Success());
    g_addressOptions = {"unset", "unset"};
    zarnu::AddressToString(reinterpret_cast<const void*>(0xbeef), c.withStatement ? &statement : nullptr);
    EXPECT_EQ(g_addressOptions.intOption, c.seen.intOption);
    EXPECT_EQ(g_addressOptions.width, c.seen.width);
  }
  // The caller's statement keeps no "int" it did not set.
  zarnu::FormatStatement widthOnly;
  ASSERT_TRUE(widthOnly.Set("width", zarnu::CStringFromCText("8")).Success());
  zarnu::AddressToString(reinterpret_cast<const void*>(0xbeef), &widthOnly);
  EXPECT_TRUE(widthOnly.Get("int").IsNull());
}

// One failure, one error: the map's own, not a second one raised over it.
TEST_F(StringTest, AnOptionThatCannotBeStoredAnswersTheMapsError) {
  zarnu::FormatStatement statement;
  // Made before the fault is set, so its allocations do not shift the count to the fifth request.
  const CString value = zarnu::CStringFromCText("x");
  mhost::CoreErrors& errors = session_->Core().Errors();
  // Counted from here: two requests for the name's text, two for the first buckets, then the node.
  session_->Memory().SetFault({5, false});
  const zarnu::Result<void> set = statement.Set("int", value);
  session_->Memory().SetFault({});
  ASSERT_TRUE(set.Failure());
  // Raising makes an error the thread's current one, so a second raise on the way out would show
  // here as a different pointer.
  EXPECT_EQ(static_cast<void*>(set.error), errors.CurrentError());
  const auto view = errors.View(set.error);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->file, "zarnu/hashmap");
  EXPECT_EQ(view->line, 1183);
  // The failed attempt leaves the statement usable: the same option can be stored once memory is
  // available.
  EXPECT_TRUE(statement.Set("int", value).Success());
}

TEST_F(StringTest, ContentHashMixesEachElement) {
  EXPECT_EQ(zarnu::ArrayContentHash(static_cast<const char32_t*>(nullptr), 0), 0u);
  // x = 1: d = 1, e = 1; x = 0x1000: d = 0x1001, e = 0x1001 ^ 0x100 ^ 0x20.
  const char32_t values[] = {1, 0x1000};
  // The running hash is multiplied by 31 before the next mixed element is added: 1 * 31 + 0x1121 =
  // 31 + 4385 = 4416.
  EXPECT_EQ(zarnu::ArrayContentHash(values, 2), 1u * 31 + (0x1001u ^ 0x100u ^ 0x20u));
  // 8-bit elements are sign-extended before mixing.
  const char bytes[] = {static_cast<char>(-1)};
  const char32_t widened[] = {0xFFFFFFFFu};
  // The byte 0xFF has to count as 0xFFFFFFFF; zero-extended it would be mixed as 255.
  EXPECT_EQ(zarnu::ArrayContentHash(bytes, 1), zarnu::ArrayContentHash(widened, 1));

  zarnu::BaseArray<char32_t> array;
  ASSERT_NE(array.Append(U'\1'), nullptr);
  ASSERT_NE(array.Append(U'\x1000'), nullptr);
  const zarnu::AppendableArray appendable = zarnu::Appendable(array);
  // The callbacks take the appendable itself as their first argument. Hash and count are checked
  // before append, which changes both the content and the count.
  EXPECT_EQ(appendable.callbacks->getHashCode(&appendable), zarnu::ArrayContentHash(values, 2));
  EXPECT_EQ(appendable.callbacks->getCount(&appendable), 2);
  char32_t* added = static_cast<char32_t*>(appendable.callbacks->append(&appendable));
  ASSERT_NE(added, nullptr);
  // append answers the new element's address, and the element starts as zero.
  EXPECT_EQ(*added, 0u);
  // Usage follows the capacity, not the count, at 4 bytes for a char32_t, so spare room is
  // included.
  EXPECT_EQ(appendable.callbacks->getMemoryUsage(&appendable), array.GetCapacity() * 4 + 24);
}

}  // namespace
