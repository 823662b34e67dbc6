// Identifiers: the value word the host recomputes, owned texts shared through their count word, and the
// host's interned identifiers.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "attached_session.h"
#include "zarnu/baseref.h"
#include "zarnu/constantids.h"
#include "zarnu/internedid.h"
#include "zarnu/utilities/apibaseid.h"

namespace {

using IdTest = testsupport::AttachedTest;

TEST(IdHash, WorkedValuesAndEdges) {
  const std::string longText((1u << 20) + 3, 'a');
  struct Case {
    const char* name;
    uint64_t value;
    uint64_t expected;
  };
  const Case cases[] = {
      {"no text", zarnu::Id::Hash(nullptr), 0x0},
      {"empty text", zarnu::Id::Hash(""), 0x0},
      {"abc", zarnu::Id::Hash("abc"), 0x300000017862},
      {"handler", zarnu::Id::Hash("handler"), 0x7016294B574A},
      // The running hash 0xAFDD20335F4863E is cut to 43 bits.
      {"webSocketSecure", zarnu::Id::Hash("webSocketSecure"), 0xF20335F4863E},
      {"first character counts: a", zarnu::Id::Hash("a"), 0x100000000061},
      {"first character counts: b", zarnu::Id::Hash("b"), 0x100000000062},
      {"a byte above 127 adds 195, not -61", zarnu::Id::Hash("\xC3"), 0x1000000000C3},
      {"2^20 bytes keep no length", zarnu::Id::Hash(longText.c_str(), 1u << 20) >> 44, 0},
      {"2^20 + 3 bytes keep 3", zarnu::Id::Hash(longText.c_str()) >> 44, 3},
      {"literal", zarnu::Id::Literal("abc").value, 0x300000017862},
      // The module's one copy, hashed at build time.
      {"url scheme", zarnu::URLSCHEME_WEBSOCKETSECURE.value, 0xF20335F4863E},
      {"application type", zarnu::APPLICATIONTYPE_MODELER.value,
       zarnu::Id::Hash("net.zarnu.application.modeler")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(zarnu::URLSCHEME_HANDLER.text, std::string("handler"));
}

// The value words computed at build time are the host's own values for these texts.
static_assert(zarnu::Id::Constant("abc").value == 0x300000017862);
static_assert(zarnu::Id::Constant("handler").value == 0x7016294B574A);
static_assert(zarnu::Id::Constant("webSocketSecure").value == 0xF20335F4863E);
static_assert(zarnu::Id::Constant("").value == 0);
static_assert(zarnu::UnitId("/src/zarnu/cpuid.cpp").value == zarnu::Id::Constant("cpuid.cpp").value);

// The run-time hash takes sixteen, eight and four bytes per step; it must give the byte-by-byte value
// for every length, every start in memory and bytes above 127.
TEST(IdHash, ManyBytesPerStepGiveTheByteByByteValue) {
  std::mt19937_64 random(20261222);
  std::string buffer(160, '\0');
  for (char& c : buffer) c = static_cast<char>(random());
  for (size_t start = 0; start < 8; ++start) {
    for (size_t length = 0; length + start <= 150; ++length) {
      const char* text = buffer.data() + start;
      const uint64_t bytewise = zarnu::Id::RunningHashBytewise(text, length);
      ASSERT_EQ(zarnu::Id::RunningHash(text, length), bytewise) << "start " << start << " length " << length;
      ASSERT_EQ(zarnu::Id::Hash(text, length), ((length & 0xFFFFF) << 44) + (bytewise & zarnu::Id::HASH_MASK))
          << "start " << start << " length " << length;
    }
  }
  // Every byte value at every position of a word, against the definition.
  for (int value = 0; value < 256; ++value) {
    for (size_t position = 0; position < 16; ++position) {
      std::string text(16, 'x');
      text[position] = static_cast<char>(value);
      ASSERT_EQ(zarnu::Id::RunningHash(text.data(), 16), zarnu::Id::RunningHashBytewise(text.data(), 16))
          << "byte " << value << " at " << position;
    }
  }
}

TEST(IdEquals, ComparesValueThenTextIgnoringOwnership) {
  const char abc[] = "abc";
  const char abd[] = "abd";
  struct Case {
    const char* name;
    zarnu::Id a;
    zarnu::Id b;
    bool equal;
  };
  const Case cases[] = {
      {"same literal", zarnu::Id::Literal("abc"), zarnu::Id::Literal(abc), true},
      {"different values", zarnu::Id::Literal("abc"), zarnu::Id::Literal("abcd"), false},
      // Forged equal value words: the texts decide.
      {"same value, other text", zarnu::Id(abd, zarnu::Id::Hash(abc)), zarnu::Id::Literal(abc), false},
      {"one text missing", zarnu::Id(nullptr, zarnu::Id::Hash(abc)), zarnu::Id::Literal(abc), false},
      {"both empty", zarnu::Id(), zarnu::Id(), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zarnu::Id::Equals(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(zarnu::Id::Equals(c.b, c.a), c.equal) << c.name;
  }
}

TEST_F(IdTest, OwnedTextsAreSharedAndFreedOnce) {
  auto& host = Attach();
  const int64_t before = host.Memory().LiveBlocks();
  zarnu::Id first;
  ASSERT_TRUE(first.InitCopy("net.zarnu.test"));
  EXPECT_TRUE(first.IsOwned());
  EXPECT_EQ(first.value, zarnu::Id::Hash("net.zarnu.test") | zarnu::Id::OWNED);
  EXPECT_TRUE(host.Memory().Owns(first.text));
  EXPECT_EQ(zarnu::CountWord(first.text), 16u);
  EXPECT_TRUE(first == zarnu::Id::Literal("net.zarnu.test"));
  {
    zarnu::Id copy(first);
    zarnu::Id assigned;
    assigned.Assign(copy);
    EXPECT_EQ(copy.text, first.text);
    EXPECT_EQ(assigned.text, first.text);
    EXPECT_EQ(zarnu::CountWord(first.text), 48u);
    assigned.Assign(assigned);  // the same record: nothing changes
    EXPECT_EQ(zarnu::CountWord(first.text), 48u);
    copy.Reset();
    EXPECT_EQ(copy.value, 0u);
    EXPECT_EQ(copy.text, nullptr);
  }
  // The copies are gone; the first one still reads.
  EXPECT_EQ(zarnu::CountWord(first.text), 16u);
  EXPECT_STREQ(first.text, "net.zarnu.test");
  EXPECT_EQ(host.Memory().LiveBlocks(), before + 1);
  first.Reset();
  EXPECT_EQ(host.Memory().LiveBlocks(), before);
}

TEST_F(IdTest, CopiesFromTextAndBlocks) {
  auto& host = Attach();
  const int64_t before = host.Memory().LiveBlocks();
  const char bytes[] = {'a', 'b', 'c', 'd', 0, 'x'};
  struct Case {
    const char* name;
    const void* block;
    int64_t maximum;
    const char* text;  // null: the empty identifier
  };
  const Case cases[] = {
      {"shorter maximum", bytes, 3, "abc"},       {"stops at the zero byte", bytes, 6, "abcd"},
      {"maximum 0", bytes, 0, nullptr},           {"negative maximum", bytes, -1, nullptr},
      {"zero first byte", bytes + 4, 2, nullptr}, {"no block", nullptr, 4, nullptr},
  };
  for (const auto& c : cases) {
    zarnu::Id id = zarnu::Id::Literal("previous");
    ASSERT_TRUE(id.InitFromBlock(c.block, c.maximum)) << c.name;
    if (c.text == nullptr) {
      EXPECT_TRUE(id.IsEmpty()) << c.name;
      EXPECT_EQ(id.text, nullptr) << c.name;
    } else {
      EXPECT_STREQ(id.text, c.text) << c.name;
      EXPECT_EQ(id.value, zarnu::Id::Hash(c.text) | zarnu::Id::OWNED) << c.name;
    }
  }
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    zarnu::Id id;
    EXPECT_TRUE(id.InitCopy(empty));
    EXPECT_EQ(id.value, 0u);
    EXPECT_EQ(id.text, nullptr);
  }
  EXPECT_EQ(host.Memory().LiveBlocks(), before);
}

TEST_F(IdTest, OutOfMemoryLeavesTheEmptyIdentifier) {
  mhost::HostOptions options;
  options.allocationFault = {1, true};
  Attach(options);
  zarnu::Id id = zarnu::Id::Literal("previous");
  EXPECT_FALSE(id.InitCopy("text"));
  EXPECT_EQ(id.value, 0u);
  EXPECT_EQ(id.text, nullptr);
  EXPECT_FALSE(id.InitFromBlock("text", 4));
  EXPECT_TRUE(id.IsEmpty());
}

TEST_F(IdTest, InternedIdentifiersComeFromTheHost) {
  auto& host = Attach();
  const int64_t before = host.Memory().LiveBlocks();
  const int64_t internedBefore = host.Core().Registry().InternedBlocks();
  zarnu::InternedId first;
  zarnu::InternedId second;
  EXPECT_TRUE(first.Get() == zarnu::EmptyId());
  EXPECT_EQ(first.Get().value, 0u);
  ASSERT_TRUE(first.Init("net.zarnu.test.interned").Success());
  ASSERT_TRUE(second.InitFromBlock("net.zarnu.test.interned and more", 23).Success());
  ASSERT_NE(first.block, nullptr);
  EXPECT_TRUE(first.Get() == zarnu::Id::Literal("net.zarnu.test.interned"));
  EXPECT_EQ(second.block, first.block);  // this host shares one block per text
  EXPECT_EQ(host.Core().Registry().InternedBlocks(), internedBefore + 1);

  // A plain identifier assigned from it keeps the text after the interned block is gone.
  zarnu::Id kept;
  kept.Assign(first);
  first.Reset();
  second.Reset();
  EXPECT_EQ(host.Core().Registry().InternedBlocks(), internedBefore);
  EXPECT_STREQ(kept.text, "net.zarnu.test.interned");
  kept.Assign(first);  // a null interned identifier reads as the empty one
  EXPECT_TRUE(kept.IsEmpty());
  EXPECT_EQ(host.Memory().LiveBlocks(), before);

  // The empty text interns as no block.
  ASSERT_TRUE(first.Init("").Success());
  EXPECT_EQ(first.block, nullptr);
}

TEST_F(IdTest, InterningOutOfMemoryKeepsTheHeldIdentifier) {
  auto& host = Attach();
  zarnu::InternedId id;
  ASSERT_TRUE(id.Init("net.zarnu.test.kept").Success());
  const zarnu::Id* held = id.block;
  host.Memory().SetFault({1, false});  // the copy of the text fails, raising the error does not
  EXPECT_TRUE(id.Init("net.zarnu.test.other").Failure());
  EXPECT_EQ(id.block, held);
  host.Memory().SetFault({});
}

}  // namespace
