// Strings made, shared, formatted and scanned through the stand-in core.
#include <cstdint>
#include <string>

#include "string_fixture.h"
#include "zarnu/baseref.h"
#include "zarnu/formatstatement.h"

namespace {

using testsupport::StringTest;
using zarnu::String;

TEST_F(StringTest, EmptyCTextGivesAnEmptyButRealString) {
  // A length of -1 reads up to the terminator; a length of 3 takes the first three characters of a
  // longer text.
  const String empty = zarnu::StringFromCText("", -1);
  ASSERT_FALSE(empty.IsNull());
  EXPECT_EQ(Text(empty), "");
  EXPECT_EQ(Text(zarnu::StringFromCText("abcdef", 3)), "abc");
}

TEST_F(StringTest, WritingOneOfTwoReferencesLeavesTheOtherUnchanged) {
  const String original = zarnu::StringFromCText("move", -1);
  String copy = original;
  // The count word moves by 16 for one reference: 32 while two Strings share the object. The
  // append gives copy an object of its own, which takes one reference off the original and leaves
  // 16 on both.
  EXPECT_EQ(zarnu::CountWord(original.GetObject()), 32u);
  zarnu::AppendCText(copy, " tool");
  EXPECT_NE(copy.GetObject(), original.GetObject());
  EXPECT_EQ(Text(original), "move");
  EXPECT_EQ(Text(copy), "move tool");
  EXPECT_EQ(zarnu::CountWord(copy.GetObject()), 16u);
  EXPECT_EQ(zarnu::CountWord(original.GetObject()), 16u);
  // ConcatCText returns a new text and leaves its operand alone, whereas AppendCText changes the
  // String it is given.
  EXPECT_EQ(Text(zarnu::ConcatCText(original, "!")), "move!");
  EXPECT_EQ(Text(original), "move");
}

TEST_F(StringTest, LiteralsAreTheCoresSharedObjects) {
  const String& first = zarnu::StringLiteral("nullptr");
  const String& second = zarnu::StringLiteral("nullptr");
  EXPECT_EQ(first.GetObject(), second.GetObject());
  String kept = first;
  // kept shares the literal's object until this write, which must move it to a copy; a write in
  // place would change the text for every holder of the literal.
  zarnu::AppendCText(kept, "!");
  EXPECT_EQ(Text(first), "nullptr");
  EXPECT_EQ(Text(kept), "nullptr!");
}

TEST_F(StringTest, ByteStringsRoundTrip) {
  const zarnu::CString bytes = zarnu::CStringFromString(zarnu::StringFromCText("tarrow", -1));
  int64_t length = 0;
  // The length leaves out the terminator: six for the six letters.
  EXPECT_STREQ(zarnu::CStringText(bytes, &length), "tarrow");
  EXPECT_EQ(length, 6);
  EXPECT_EQ(Text(zarnu::StringFromCString(bytes)), "tarrow");
  String line = zarnu::StringFromCText("name: ", -1);
  zarnu::AppendCString(line, bytes);
  EXPECT_EQ(Text(line), "name: tarrow");
  // A null String reads as the empty text.
  EXPECT_STREQ(zarnu::CStringText(zarnu::CStringFromString(String())), "");
}

// Replaces the core's GetInternalData and reports no buffer, with a length of 0.
zarnu::CStringDataMem NoInternalData(const void*) {
  return {nullptr, 0};
}

// An object the core gives no internal data reads as the shared empty literal, which is never written.
TEST_F(StringTest, AByteStringWithoutInternalDataComesBackEmpty) {
  // The method table is static and outlives the test, so the slot is written through Keep, which
  // restores it in TearDown. It has to be replaced before the conversion that calls it.
  Keep(&zarnu::CStringInterface::methods[static_cast<int>(zarnu::CStringInterface::SLOT::GetInternalData)],
       reinterpret_cast<void*>(&NoInternalData));
  const zarnu::CString bytes = zarnu::CStringFromString(zarnu::StringFromCText("tarrow", -1));
  EXPECT_TRUE(bytes.IsNull());
  EXPECT_STREQ(zarnu::CStringText(bytes), "");
}

TEST_F(StringTest, CharactersAndNumbersFollowTheirRules) {
  zarnu::FormatStatement hex;
  ASSERT_TRUE(hex.Set("int", zarnu::CStringFromCText("x")).Success());
  // A default statement is not the same as none: with a null statement 'A' prints as the letter,
  // with this one as its code 65.
  const zarnu::FormatStatement plain;
  // The wider character types print as numbers even without a statement: U+263A is 9786 and
  // U+1F600 is 128512. The largest uint64_t must not turn negative, and hex turns 255 into ff.
  struct Case {
    String text;
    const char* expected;
  } cases[] = {
      {zarnu::ToString('A', nullptr), "A"},
      {zarnu::ToString('A', &plain), "65"},
      {zarnu::ToString(static_cast<char>(-1), &plain), "-1"},
      {zarnu::ToString(static_cast<unsigned char>(255), &plain), "255"},
      {zarnu::ToString(u'\u263A', nullptr), "9786"},
      {zarnu::ToString(U'\U0001F600', nullptr), "128512"},
      {zarnu::ToString(int16_t{-7}, nullptr), "-7"},
      {zarnu::ToString(int64_t{255}, &hex), "ff"},
      {zarnu::ToString(uint64_t{18446744073709551615u}, nullptr), "18446744073709551615"},
      {zarnu::ToString("C text", nullptr), "C text"},
      {zarnu::ObjectToString(nullptr, nullptr), "nullptr"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.text), c.expected);
}

TEST_F(StringTest, ArraysOfCharactersPrintInBraces) {
  // An array of char32_t prints its elements as numbers. The character array below prints letters
  // unless a statement is given; then a and b become 97 and 98. An empty array gives {} and a null
  // pointer gives nullptr.
  zarnu::BaseArray<char32_t> numbers;
  for (char32_t c : {U'\1', U'\2', U'\3'}) ASSERT_NE(numbers.Append(c), nullptr);
  EXPECT_EQ(Text(zarnu::ToString(&numbers, nullptr)), "{1,2,3}");
  const zarnu::BaseArray<char32_t> none;
  EXPECT_EQ(Text(zarnu::ToString(&none, nullptr)), "{}");
  EXPECT_EQ(Text(zarnu::ToString(static_cast<const zarnu::BaseArray<char32_t>*>(nullptr), nullptr)),
            "nullptr");

  zarnu::BufferedCharArray letters;
  ASSERT_NE(letters.Append('a'), nullptr);
  ASSERT_NE(letters.Append('b'), nullptr);
  EXPECT_EQ(Text(zarnu::ToString(&letters, nullptr)), "{a,b}");
  const zarnu::FormatStatement plain;
  EXPECT_EQ(Text(zarnu::ToString(&letters, &plain)), "{97,98}");
  EXPECT_EQ(Text(zarnu::ToString(static_cast<const zarnu::BufferedCharArray*>(nullptr), nullptr)), "nullptr");
}

template <typename T>
void ExpectScan(const char* text, T expected, bool error) {
  T value{};
  // Starts as the opposite of what is expected, so ScanValue has to write the flag on success as
  // well as on failure.
  bool failed = !error;
  zarnu::ScanValue(value, zarnu::StringFromCText(text, -1), nullptr, nullptr, failed);
  EXPECT_EQ(value, expected) << text;
  EXPECT_EQ(failed, error) << text;
}

TEST_F(StringTest, ScannedValuesAreNarrowedAndFlagged) {
  // An integer that does not fit is flagged but still stored with its high bits cut: 300 - 256 =
  // 44, -129 + 256 = 127 and 40000 - 65536 = -25536. A float beyond its range, such as 1e39, gives
  // 0 instead, and so does text that is no number.
  ExpectScan<uint8_t>("300", 44, true);
  ExpectScan<uint8_t>("255", 255, false);
  ExpectScan<int8_t>("-129", 127, true);
  ExpectScan<int8_t>("-128", -128, false);
  ExpectScan<int16_t>("40000", -25536, true);
  ExpectScan<uint32_t>("4294967296", 0, true);
  ExpectScan<int64_t>("-9000000000", -9000000000, false);
  ExpectScan<int32_t>("twelve", 0, true);
  ExpectScan<float>("1e39", 0.0f, true);
  ExpectScan<float>("-1e39", 0.0f, true);
  ExpectScan<float>("3.4028234663852886e38", 3.4028234663852886e38f, false);
  ExpectScan<double>("0.25", 0.25, false);
}

TEST_F(StringTest, FormatStringReplacesEachPlaceholderInOrder) {
  const int64_t size = 12, block = 8;
  // Values are passed by address and paired by index with the functions that print them, so both
  // arrays need as many elements as the count given to FormatString.
  const void* values[] = {&size, &block};
  const zarnu::FormatArgFunction functions[] = {&zarnu::FormatInt64, &zarnu::FormatInt64};
  zarnu::StringHolder* holder =
      zarnu::FormatString("source size @ must be a multiple of @.", 2, values, functions);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(Text(holder->string), "source size 12 must be a multiple of 8.");
  // The caller owns the holder; freeing it also nulls the caller's pointer.
  zarnu::FreeStringHolder(holder);
  EXPECT_EQ(holder, nullptr);

  const void* nothing = nullptr;
  // One step more indirect than the numbers above: the element points to a variable that holds the
  // object pointer. That pointer is null here, so the placeholder prints as nullptr.
  const void* reference[] = {&nothing};
  const zarnu::FormatArgFunction byReference[] = {&zarnu::FormatObjectReference};
  holder = zarnu::FormatString("[@]", 1, reference, byReference);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(Text(holder->string), "[nullptr]");
  zarnu::FreeStringHolder(holder);
  EXPECT_STREQ(zarnu::DebugText(nullptr), "nullptr");
  EXPECT_STREQ(zarnu::DebugTextOfReference(nullptr), "");
}

TEST_F(StringTest, FailedAllocationGivesANullStringThatPrintsNothing) {
  mhost::AllocationFault everyAllocation;
  everyAllocation.nth = 1;
  // The fault begins with the first request and stays on, so a second attempt at allocating fails
  // too.
  everyAllocation.persistent = true;
  session_->Memory().SetFault(everyAllocation);
  const String failed = zarnu::StringFromCText("lost", -1);
  EXPECT_TRUE(failed.IsNull());
  EXPECT_EQ(zarnu::ToString(int32_t{5}, nullptr).GetObject(), nullptr);
  // The fault is lifted before the text is read, so the empty result comes from the null String
  // itself and not from another refused request.
  session_->Memory().SetFault(mhost::AllocationFault{});
  EXPECT_EQ(Text(failed), "");
}

}  // namespace
