// Identifiers made from core strings and byte strings, and interned identifiers turned back into text.
#include <gtest/gtest.h>

#include "string_fixture.h"
#include "zarnu/internedid.h"
#include "zarnu/utilities/apibaseid.h"

namespace {

using IdStringTest = testsupport::StringTest;

TEST_F(IdStringTest, StringsAndByteStringsBecomeOwnedIdentifiersWithTheirHash) {
  struct Case {
    const char* text;
    uint64_t value;
  };
  // The top digit of each value is the text's length: 7 for "handler", 3 for "abc". The empty text
  // has neither length nor hash and gives 0.
  for (const Case c : {Case{"handler", 0x7016294B574Aull}, Case{"abc", 0x300000017862ull}, Case{"", 0}}) {
    zarnu::Id fromString;
    ASSERT_TRUE(fromString.InitFromString(zarnu::StringFromCText(c.text, -1))) << c.text;
    // An owned identifier carries the OWNED flag inside its value word, so the flag is masked off
    // before comparing with a plain hash. The empty text gets no copy and therefore no flag.
    EXPECT_EQ(fromString.value & ~zarnu::Id::OWNED, c.value) << c.text;
    EXPECT_EQ(fromString.IsOwned(), c.value != 0) << c.text;
    zarnu::Id fromBytes;
    ASSERT_TRUE(fromBytes.InitFromCString(zarnu::CStringFromCText(c.text))) << c.text;
    EXPECT_TRUE(zarnu::Id::Equals(fromString, fromBytes)) << c.text;
  }
  // Text beyond ASCII is hashed as its UTF-8 bytes.
  zarnu::Id accented;
  // One character, but two bytes in UTF-8, so the length part of the value is 2.
  ASSERT_TRUE(accented.InitFromString(zarnu::StringFromCText("\xC3\xA9", -1)));
  EXPECT_EQ(accented.value & ~zarnu::Id::OWNED, zarnu::Id::Hash("\xC3\xA9"));
}

TEST_F(IdStringTest, InternedIdentifiersFromStringsReadBackAsStrings) {
  zarnu::InternedId interned;
  ASSERT_EQ(interned.InitFromString(zarnu::StringFromCText("net.zarnu.example", -1)).error, nullptr);
  EXPECT_STREQ(interned.Get().text, "net.zarnu.example");
  EXPECT_EQ(Text(interned.ToString()), "net.zarnu.example");
  ASSERT_EQ(interned.InitFromCString(zarnu::CStringFromCText("other")).error, nullptr);
  EXPECT_EQ(Text(interned.ToString()), "other");
  // Without a block the identifier reads as the empty one, so ToString still works and gives empty
  // text.
  interned.Reset();
  EXPECT_EQ(Text(interned.ToString()), "");
}

}  // namespace
