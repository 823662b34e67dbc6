// The core's conversions: integers with sizes and the "int" = "x" option, floats both ways, integer
// scanning with its error flag, "@" formatting and enumeration texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core_strings_fixture.h"
#include "mhost/core/wire.h"

namespace {

using namespace mhost::core;
using stringsupport::HERE;

// Runs integer, float, scanning, formatting and enumeration conversions through tables of cases.
// The helpers turn one conversion into plain text: they let the core fill a string reference, copy
// its characters out with Text and release the reference, so the cases share no object. Where a
// conversion takes a format statement, OptionMap builds one in raw memory. FormatXArgs is driven
// with local callbacks that count their calls and note the statement they receive in two globals,
// which the test resets before each case. Misuse is checked through the recorded faults, which
// TakeFaults hands over.
class StringConversion : public stringsupport::CoreStringsTest {
 protected:
  std::string Appended(int64_t value, int64_t size, bool isSigned, const void* statement) {
    void* string = mhost::core::StringAlloc(&HERE);
    // One signed 64-bit parameter serves both kinds. The cast keeps the bits, so -1 with size 8
    // and isSigned false reaches AppendUInt as 18446744073709551615.
    void* error = isSigned ? AppendInt(string, value, size, statement)
                           : AppendUInt(string, static_cast<uint64_t>(value), size, statement);
    EXPECT_EQ(error, nullptr);
    std::string text = Text(string);
    Release(string);
    return text;
  }

  std::string Float(double value, int64_t before, int64_t digits, bool exponent = false,
                    uint32_t fill = '0') {
    // The slot starts as null and receives the reference the conversion makes; the text has to be
    // copied out before that reference is released.
    void* slot = nullptr;
    FloatToString64(&slot, value, before, digits, exponent, fill, nullptr);
    std::string text = Text(slot);
    Release(slot);
    return text;
  }
};

// A format statement as the library lays it out: one word holding its option map, a 64-bucket HashMap
// whose nodes hold byte-string keys and values.
class OptionMap {
 public:
  // Each bucket takes two words, hence 64 * 2, and only the first, the head of its chain, is ever
  // set here. The map stores raw pointers into nodes_ and buckets_, so neither vector may
  // reallocate once it is linked in.
  OptionMap(mhost::Allocator& memory, const std::vector<std::pair<std::string, std::string>>& options)
      : memory_(memory), buckets_(64 * 2, nullptr) {
    // Reserving first is essential: the bucket heads and next links point into nodes_, and a
    // reallocation during the loop would leave them dangling.
    nodes_.reserve(options.size());
    for (const auto& [key, value] : options) {
      uint64_t hash = 0;
      // Worked example: \"int\" gives ((105 * 31) + 110) * 31 + 116 = 104431, and 104431 & 63 =
      // 47, so its chain head is word 94 of buckets_.
      for (unsigned char c : key) hash = hash * 31 + c;
      void*& head = buckets_[(hash & 63) * 2];
      // The old head becomes the new node's next before head is overwritten below, so keys that
      // share a bucket stay chained, the latest first. The full hash is stored beside the key.
      nodes_.push_back(
          {head, hash, mhost::NewCStringObject(memory, key), mhost::NewCStringObject(memory, value)});
      head = &nodes_.back();
    }
    mhost::wire::Write<void*>(map_, mhost::wire::hashmap::BUCKETS, buckets_.data());
    // The mask is the bucket count less one and must change together with the 64 in the
    // constructor and the 63 used to pick a bucket.
    mhost::wire::Write<int64_t>(map_, mhost::wire::hashmap::MASK, 63);
    mhost::wire::Write<int64_t>(map_, mhost::wire::hashmap::SIZE, static_cast<int64_t>(options.size()));
  }
  // The map owns one reference to each key and value and gives it back here, so the allocator must
  // outlive the map. In the tests it belongs to the fixture's session, while the maps are locals
  // of the test body.
  ~OptionMap() {
    for (Node& node : nodes_) {
      mhost::ReleaseObject(memory_, node.key);
      mhost::ReleaseObject(memory_, node.value);
    }
  }
  // Returns the address of the word, not of the map: a reader follows the word to map_. A copied
  // OptionMap would still point at the map_ of its source, and both would release the same
  // strings, so keep each one in place.
  const void* Statement() const { return &statement_; }

 private:
  // Nodes are reached only through untyped pointers from the buckets, so the order and width of
  // these four words are part of the layout and can't be rearranged freely.
  struct Node {
    void* next;
    uint64_t hash;
    void* key;
    void* value;
  };
  mhost::Allocator& memory_;
  // Whole 8-byte words are written into this byte array at the wire offsets, hence the explicit
  // alignment. Bytes that the constructor doesn't write stay zero.
  alignas(8) unsigned char map_[64] = {};
  std::vector<void*> buckets_;
  std::vector<Node> nodes_;
  const void* statement_ = map_;
};

TEST_F(StringConversion, IntegersHonourTheirSizeAndTheHexadecimalOption) {
  OptionMap hex(session_.Memory(), {{"int", "x"}});
  OptionMap fallback(session_.Memory(), {{"", "x"}});
  OptionMap decimal(session_.Memory(), {{"int", "d"}, {"", "x"}});
  // A statement word that is itself null: &none is a valid address with no map behind it, which
  // differs from passing nullptr as the statement. Both must give plain decimal.
  const void* none = nullptr;
  struct Case {
    int64_t value;
    int64_t size;
    bool isSigned;
    const void* statement;
    const char* expected;
  };
  // Hexadecimal shows the two's complement bits cut to the size: -2 is fffe in 2 bytes and
  // fffffffe in 4. The size also cuts decimal values, so 300 in one byte leaves 300 - 256 = 44.
  // With both keys present, the \"int\" entry decides, so 255 stays decimal.
  const Case cases[] = {
      {-1, 1, true, nullptr, "-1"},
      {-1, 1, true, hex.Statement(), "ff"},
      {255, 1, false, nullptr, "255"},
      {9786, 2, false, nullptr, "9786"},
      {-2, 2, true, hex.Statement(), "fffe"},
      {-2, 4, true, hex.Statement(), "fffffffe"},
      {0x1234abcd, 8, false, hex.Statement(), "1234abcd"},
      {0x1234abcd, 8, false, fallback.Statement(), "1234abcd"},
      {255, 8, false, decimal.Statement(), "255"},
      {255, 8, false, &none, "255"},
      {300, 1, false, nullptr, "44"},
      {std::numeric_limits<int64_t>::min(), 8, true, nullptr, "-9223372036854775808"},
      {-1, 8, false, nullptr, "18446744073709551615"},
      {-1, 8, true, hex.Statement(), "ffffffffffffffff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Appended(c.value, c.size, c.isSigned, c.statement), c.expected)
        << c.value << " size " << c.size << (c.isSigned ? " signed" : " unsigned");
  }
}

TEST_F(StringConversion, IntegersAppendToByteStringsAndNotToSharedObjects) {
  void* bytes = NewCString("n=");
  EXPECT_EQ(AppendInt(bytes, -7, 4, nullptr), nullptr);
  EXPECT_EQ(Bytes(bytes), "n=-7");
  // A second reference makes the object shared. Appending in place would then change the text
  // under the other holder, so the call must return an error and leave \"n=-7\" as it was.
  mhost::RetainObject(bytes);
  EXPECT_NE(AppendUInt(bytes, 1, 4, nullptr), nullptr);
  EXPECT_EQ(Bytes(bytes), "n=-7");
  // This one call breaks two rules, an unsupported size and a shared target, and records a fault
  // for each, the size first. That is why three faults follow from two refused calls.
  EXPECT_NE(AppendInt(bytes, 1, 3, nullptr), nullptr);
  EXPECT_EQ(TakeFaults(), (std::vector<std::string>{"AppendUInt changes a shared object (count word 32)",
                                                    "AppendInt called with size 3",
                                                    "AppendInt changes a shared object (count word 32)"}));
  // One release for the reference from NewCString and one for the retain above.
  Release(bytes);
  Release(bytes);
}

// In these cases -3 digits means at most three decimals with trailing zeros dropped, while 2 means
// exactly two. A width of 4 pads the integer part: zeros go after the sign, spaces before it. A
// value that rounds to zero loses its minus sign, so -0.0001 prints as 0.
TEST_F(StringConversion, FloatsPrintWithTheirDigitRules) {
  EXPECT_EQ(Float(1.5, -1, -3), "1.5");
  EXPECT_EQ(Float(2.0, -1, -3), "2");
  EXPECT_EQ(Float(0.1234, -1, -3), "0.123");
  EXPECT_EQ(Float(-0.0001, -1, -3), "0");
  EXPECT_EQ(Float(1e20, -1, -3), "100000000000000000000");
  EXPECT_EQ(Float(3.14159, -1, 2), "3.14");
  EXPECT_EQ(Float(2.0, -1, 2), "2.00");
  EXPECT_EQ(Float(7.25, 4, -3), "0007.25");
  EXPECT_EQ(Float(-7.25, 4, -3), "-0007.25");
  EXPECT_EQ(Float(-7.25, 4, -3, false, ' '), "   -7.25");
  EXPECT_EQ(Float(1250.0, -1, -3, true), "1.25e+03");
  EXPECT_EQ(Float(std::nan(""), -1, -3), "nan");
  EXPECT_EQ(Float(-INFINITY, -1, -3), "-inf");
  void* slot = nullptr;
  FloatToString32(&slot, 0.1f, -1, -3, false, '0', nullptr);
  EXPECT_EQ(Text(slot), "0.1");
  Release(slot);
}

TEST_F(StringConversion, StringToFloatReportsSyntaxAndRangeErrors) {
  struct Case {
    const char* text;
    bool fails;
    double value;
  };
  // Surrounding spaces and a leading plus are accepted, but the whole text must be a number:
  // \"1.5x\" and \"1,5\" fail with value 0. Overflow fails too, yet still yields a signed
  // infinity. 1e39 is beyond a 32-bit float but fits a double, so it must pass.
  const Case cases[] = {
      {"1.5", false, 1.5},       {"  -2.25 ", false, -2.25},  {"+3", false, 3.0},      {"1e39", false, 1e39},
      {"", true, 0.0},           {"abc", true, 0.0},          {"1.5x", true, 0.0},     {"1,5", true, 0.0},
      {"1e400", true, INFINITY}, {"-1e400", true, -INFINITY}, {"\xC3\xA9", true, 0.0},
  };
  for (const Case& c : cases) {
    void* string = NewString(c.text);
    const FloatResult result = StringToFloat(&string, nullptr, nullptr);
    EXPECT_EQ(result.error != nullptr, c.fails) << c.text;
    EXPECT_EQ(result.value, c.value) << c.text;
    Release(string);
  }
  void* bytes = NewCString("0.25");
  EXPECT_EQ(StringToFloat(&bytes, nullptr, nullptr).value, 0.25);
  Release(bytes);
  void* null = nullptr;
  // A null reference is reported as an error, just like text that is no number.
  EXPECT_NE(StringToFloat(&null, nullptr, nullptr).error, nullptr);
}

TEST_F(StringConversion, ScanParameterBasicSetsTheErrorFlagAndNeverClearsIt) {
  struct Case {
    const char* text;
    bool isSigned;
    int64_t value;
    bool fails;
  };
  // Results come back as int64_t, so the largest unsigned value, 2^64 - 1, reads as -1. One more
  // sets the error and stays at that limit; signed overflow likewise stops at the nearest limit.
  // Malformed text, and a minus sign in an unsigned scan, give 0 with the error.
  const Case cases[] = {
      {"42", true, 42, false},
      {" -42 ", true, -42, false},
      {"+7", false, 7, false},
      {"-42", false, 0, true},
      {"18446744073709551615", false, -1, false},
      {"18446744073709551616", false, -1, true},
      {"9223372036854775808", true, std::numeric_limits<int64_t>::max(), true},
      {"-9223372036854775809", true, std::numeric_limits<int64_t>::min(), true},
      {"12a", true, 0, true},
      {"1.5", true, 0, true},
      {"", true, 0, true},
      {"0x10", false, 0, true},
  };
  for (const Case& c : cases) {
    void* string = NewString(c.text);
    bool error = false;
    EXPECT_EQ(ScanParameterBasic(&string, c.isSigned, nullptr, nullptr, &error), c.value) << c.text;
    EXPECT_EQ(error, c.fails) << c.text;
    // The second scan starts with the flag already set. It must stay set even for good text such
    // as \"42\", so a caller can scan several parameters and test one flag at the end.
    bool earlier = true;
    ScanParameterBasic(&string, c.isSigned, nullptr, nullptr, &earlier);
    EXPECT_TRUE(earlier) << c.text;
    Release(string);
  }
}

// Format functions as the library writes them: a new String into the slot.
int g_formatCalls = 0;
// Holds the statement passed to the latest IntegerArgument call. NothingArgument counts its calls
// but leaves this alone.
const void* g_statementSeen = nullptr;

void IntegerArgument(void* slot, const void* value, const void* statement) {
  ++g_formatCalls;
  g_statementSeen = statement;
  void* string = StringAlloc(&HERE);
  // A failed allocation skips the append and stores null in the slot, which is how the
  // running-out-of-memory test reaches FormatXArgs through this callback.
  if (string != nullptr) AppendInt(string, *static_cast<const int64_t*>(value), 8, statement);
  *static_cast<void**>(slot) = string;
}

// Leaves the slot untouched, so FormatXArgs has to treat an unfilled slot as an empty piece.
void NothingArgument(void*, const void*, const void*) {
  ++g_formatCalls;
}

TEST_F(StringConversion, FormatXArgsReplacesEachPlaceholderInOrder) {
  const int64_t numbers[] = {24, 16, 3};
  const void* values[] = {&numbers[0], &numbers[1], &numbers[2]};
  const FormatArgFunction functions[] = {&IntegerArgument, &IntegerArgument, &IntegerArgument};
  struct Case {
    const char* format;
    int64_t count;
    const char* expected;
    int calls;
  };
  // Placeholders and arguments are paired from the left. Surplus placeholders stay as \"@\", and
  // surplus arguments are not even formatted: \"only @\" with three arguments makes one call.
  const Case cases[] = {
      {"source size @ must be a multiple of @.", 2, "source size 24 must be a multiple of 16.", 2},
      {"@ @ @ @", 2, "24 16 @ @", 2},
      {"only @", 3, "only 24", 1},
      {"no placeholder", 3, "no placeholder", 0},
      {"x@y", 0, "x@y", 0},
      {"", 1, "", 0},
      {"\xE2\x98\xBA@\xE2\x98\xBA", 1,
       "\xE2\x98\xBA"
       "24\xE2\x98\xBA",
       1},
  };
  for (const Case& c : cases) {
    g_formatCalls = 0;
    // Any non-null address works as a marker: finding null afterwards proves that the callback ran
    // and was given no statement.
    g_statementSeen = &g_formatCalls;
    void* format = NewString(c.format);
    EXPECT_EQ(TakeHolder(FormatXArgs(&format, c.count, values, functions)), c.expected) << c.format;
    EXPECT_EQ(g_formatCalls, c.calls) << c.format;
    if (c.calls > 0) {
      EXPECT_EQ(g_statementSeen, nullptr);
    }
    Release(format);
  }
}

TEST_F(StringConversion, FormatXArgsWithAnEmptyPieceANullFunctionOrNoMemory) {
  const int64_t number = 5;
  const void* values[] = {&number, &number};
  // The null function at index 1 must be recorded as a fault and yield an empty piece, while the
  // text around both placeholders survives.
  const FormatArgFunction functions[] = {&NothingArgument, nullptr};
  void* format = NewString("[@][@]");
  EXPECT_EQ(TakeHolder(FormatXArgs(&format, 2, values, functions)), "[][]");
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{"FormatXArgs argument 1 has no format function"});

  const FormatArgFunction integers[] = {&IntegerArgument, &IntegerArgument};
  // Four blocks for the two pieces, two for the result, one for the holder: any of them missing
  // answers null and leaves nothing behind.
  for (int64_t nth = 1; nth <= 8; ++nth) {
    session_.Memory().SetFault({nth, true});
    void* holder = FormatXArgs(&format, 2, values, integers);
    // The fault is cleared before anything else allocates, so it can hit only the call under test.
    session_.Memory().SetFault({});
    EXPECT_EQ(holder != nullptr, nth == 8) << "failing from allocation " << nth;
    if (holder != nullptr) {
      EXPECT_EQ(TakeHolder(holder), "[5][5]");
    }
  }
  Release(format);
}

TEST_F(StringConversion, EnumerationTextsNameMembersFlagsAndValuesWithoutMember) {
  // Names lie end to end, each closed by a NUL, in the order of the values array. The literal's
  // own terminator adds one more NUL, so an empty name marks the end of the list.
  static const char snapNames[] = "NONE\0IGNORE_SELECTED\0IGNORE_AXIS\0POINTSONLY\0SURFACEONLY\0";
  static const int64_t snapValues[] = {0, 1, 2, 4, 8};
  static const char audienceNames[] = "DEBUGGER\0DEVELOPERS\0USERS\0ALL\0";
  static const int64_t audienceValues[] = {2, 4, 8, 14};
  static const char dragNames[] = "ESCAPE\0FINISHED\0CONTINUE\0";
  static const int64_t dragValues[] = {1, 2, 3};
  static const char priorityNames[] = "IDLE\0LOWEST\0";
  static const int64_t priorityValues[] = {-127, -63};
  static const char highNames[] = "NONE\0HIGH\0";
  // This constant is positive in 64 bits. The sign-extended case below equals it only once the
  // value has been cut to its 4 bytes.
  static const int64_t highValues[] = {0, 0x80000000ll};
  struct Case {
    const char* type;
    int64_t size;
    bool flags;
    const char* names;
    const int64_t* values;
    int64_t value;
    const char* expected;
  };
  // An exact member wins over a combination: 14 is ALL, not 2|4|8. Otherwise flags are split, 5
  // into 1 and 4, and leftover bits are added in hexadecimal, as in 0x41 = 1 + 0x40. If no member
  // matches at all, the type name wraps the value, in hexadecimal for flags and in decimal for
  // plain enumerations.
  const Case cases[] = {
      {"SNAPFLAGS", 4, true, snapNames, snapValues, 0, "NONE"},
      {"SNAPFLAGS", 4, true, snapNames, snapValues, 5, "IGNORE_SELECTED|POINTSONLY"},
      {"SNAPFLAGS", 4, true, snapNames, snapValues, 0x41, "IGNORE_SELECTED|0x40"},
      {"SNAPFLAGS", 4, true, snapNames, snapValues, 0x40, "SNAPFLAGS(0x40)"},
      {"TARGETAUDIENCE", 4, true, audienceNames, audienceValues, 14, "ALL"},
      {"TARGETAUDIENCE", 4, true, audienceNames, audienceValues, 6, "DEBUGGER|DEVELOPERS"},
      {"TARGETAUDIENCE", 4, true, audienceNames, audienceValues, 0, "TARGETAUDIENCE(0x0)"},
      {"MOUSEDRAGRESULT", 4, false, dragNames, dragValues, 3, "CONTINUE"},
      {"MOUSEDRAGRESULT", 4, false, dragNames, dragValues, 7, "MOUSEDRAGRESULT(7)"},
      {"THREADPRIORITY", 2, false, priorityNames, priorityValues, -63, "LOWEST"},
      {"THREADPRIORITY", 2, false, priorityNames, priorityValues, -5, "THREADPRIORITY(-5)"},
      // A 32-bit flag set whose top bit arrives sign-extended.
      {"HIGHFLAGS", 4, true, highNames, highValues, static_cast<int64_t>(0xFFFFFFFF80000000ull), "HIGH"},
  };
  for (const Case& c : cases) {
    void* slot = nullptr;
    StringPrivateEnumToString(&slot, c.value, c.type, c.size, c.flags, c.values, c.names, nullptr);
    EXPECT_EQ(Text(slot), c.expected) << c.type << " " << c.value;
    Release(slot);
  }
  // No member at all: a one-byte block and no values, read no further than that byte.
  auto empty = std::make_unique<char[]>(1);
  empty[0] = '\0';
  void* slot = nullptr;
  StringPrivateEnumToString(&slot, 0, "INNERMOST_MEMBER", 4, false, nullptr, empty.get(), nullptr);
  EXPECT_EQ(Text(slot), "INNERMOST_MEMBER(0)");
  Release(slot);
}

}  // namespace
