// The core's string and byte-string objects: their count word, copy on write, the literal cache, the
// byte arrays handed back, and the default logger.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core_strings_fixture.h"

namespace {

using mhost::CountWord;
using namespace mhost::core;
using stringsupport::HERE;

// Exercises the core's string calls and checks them by text, count word and recorded faults. A
// count word grows by 16 per reference and carries flags below that, so 16 is one owner, 32 is
// two, and 24 is one reference with bit 3 set. Writers work in place and need an unshared object,
// which is why the tests retain, copy and release in a fixed order. Calls that can fail report
// through an error slot, and misuse also leaves a fault line. Memory faults injected through the
// session drive the allocation failure paths.
class CoreStrings : public stringsupport::CoreStringsTest {};

TEST_F(CoreStrings, NewObjectsHoldOneReferenceAndTheirDecodedText) {
  void* empty = StringAlloc(&HERE);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CountWord(empty), 16u);
  EXPECT_EQ(StringGetLength(empty), 0);
  EXPECT_EQ(Text(empty), "");

  // The slot starts out non-null, so the null expected below proves that a successful call clears
  // it and doesn't merely leave it alone.
  void* error = &error;
  const char text[] = "caf\xC3\xA9 \xE2\x98 !";
  // A length of -1 reads up to the NUL. The cut-off sequence E2 98 becomes a single U+FFFD, which
  // gives c, a, f, é, space, U+FFFD, space and ! as the 8 code points.
  StringSetCString(&error, empty, text, -1, nullptr);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(Text(empty), "caf\xC3\xA9 \xEF\xBF\xBD !");
  EXPECT_EQ(StringGetLength(empty), 8);  // code points, the broken sequence counting one
  // An explicit length counts bytes, and setting replaces the old text: 3 bytes leave just "caf".
  StringSetCString(&error, empty, text, 3, nullptr);
  EXPECT_EQ(Text(empty), "caf");

  CStringArrayResult array{};
  StringGetCString(&array, empty, nullptr);
  EXPECT_EQ(array.error, nullptr);
  ASSERT_EQ(array.count, 3);
  // Capacity includes the terminating NUL, count does not: 3 characters need 4 bytes.
  EXPECT_EQ(array.capacity, 4);
  EXPECT_STREQ(array.data, "caf");
  // The array belongs to the caller and goes back to the session's allocator separately from the
  // string.
  session_.Memory().Free(array.data);
  Release(empty);
}

TEST_F(CoreStrings, AWriteToASharedObjectIsRefusedAndACopyLeavesTheOtherReferenceUnchanged) {
  void* shared = NewString("abc");
  mhost::RetainObject(shared);  // a second reference
  void* error = nullptr;
  void* tail = NewString("def");
  StringAppend(&error, shared, &tail);
  EXPECT_NE(error, nullptr);
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{"String Append changes a shared object (count word 32)"});
  EXPECT_EQ(Text(shared), "abc");

  // What the library's unsharing does: copy, write the copy, drop its reference to the shared one.
  void* copy = StringAllocCopy(&HERE, shared);
  ASSERT_NE(copy, nullptr);
  Release(shared);
  // The error slot still holds the refusal from the shared append, so this call must also reset
  // it. The copy has a single owner, which is what lets the append through.
  StringAppend(&error, copy, &tail);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(Text(copy), "abcdef");
  EXPECT_EQ(CountWord(copy), 16u);
  EXPECT_EQ(Text(shared), "abc");
  EXPECT_EQ(CountWord(shared), 16u);
  // One reference is left on each object here: the second one on the shared string was dropped
  // after the copy.
  for (void* object : {shared, copy, tail}) Release(object);
}

TEST_F(CoreStrings, MethodsRefuseObjectsOfAnotherKindAndNullObjects) {
  void* bytes = NewCString("x");
  void* error = nullptr;
  StringSetCString(&error, bytes, "y", 1, nullptr);
  EXPECT_NE(error, nullptr);
  // Without this reset the error of the first call would satisfy the check on the second.
  error = nullptr;
  CStringSetCString(&error, nullptr, "y", 1);
  EXPECT_NE(error, nullptr);
  // The length call has no error slot, so a null object answers 0 and only the fault line tells of
  // the misuse.
  EXPECT_EQ(StringGetLength(nullptr), 0);
  EXPECT_EQ(TakeFaults(), (std::vector<std::string>{"String SetCString called with an object of another kind",
                                                    "CString SetCString called with a null object",
                                                    "String GetLength called with a null object"}));
  EXPECT_EQ(Bytes(bytes), "x");
  Release(bytes);
}

// The error source of the core's string methods is the process's: a session that bound nothing gets the
// same answer after another session bound (and let go of) a module as before any did.
TEST_F(CoreStrings, AFailureAnswersAlikeAfterAnotherSessionBoundAModule) {
  // One session is active at a time: the test's steps aside while the other runs.
  mhost::Session* const mine = mhost::Session::Exchange(nullptr);
  {
    mhost::Session other;
    EXPECT_TRUE(other.Load(MRV_PLUGIN_PATH)) << other.Error();
  }
  mhost::Session::Exchange(mine);
  void* error = nullptr;
  CStringSetCString(&error, nullptr, "y", 1);
  EXPECT_NE(error, nullptr);
  EXPECT_EQ(TakeFaults(), (std::vector<std::string>{"CString SetCString called with a null object"}));
}

TEST_F(CoreStrings, TheLiteralCacheAnswersTheSameSharedStringForTheSameTextAndLength) {
  void* const* first = StringGetAndCacheConstString("nullptr", 7, -1);
  void* const* again = StringGetAndCacheConstString("nullptr", 7, -1);
  // The length is part of the key: the same literal pointer with 4 gives another slot, holding
  // "null". Comparing the returned slots rather than the texts shows which calls hit the same
  // entry.
  void* const* shorter = StringGetAndCacheConstString("nullptr", 4, -1);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, shorter);
  EXPECT_EQ(Text(*first), "nullptr");
  EXPECT_EQ(Text(*shorter), "null");
  // The cache's own reference carries host bit 3: a writer sees it shared and copies first.
  EXPECT_EQ(CountWord(*first), 24u);

  void* const* bytes = CStringGetAndCacheConstString("nullptr", 7);
  EXPECT_EQ(bytes, CStringGetAndCacheConstString("nullptr", 7));
  EXPECT_EQ(Bytes(*bytes), "nullptr");

  // A reference kept by the library outlives the cache.
  void* kept = *first;
  // The extra reference has to be taken before the cache is released. The object pointer is copied
  // out first because the slot belongs to the cache and isn't read again afterwards.
  mhost::RetainObject(kept);
  mhost::ReleaseStringCore(session_);
  EXPECT_EQ(Text(kept), "nullptr");
  Release(kept);
}

TEST_F(CoreStrings, ALiteralThatCannotBeAllocatedIsANullStringAndNotKept) {
  // Just the first allocation fails; the second lookup below succeeds without the fault being
  // lifted.
  session_.Memory().SetFault({1, false});
  void* const* failed = StringGetAndCacheConstString("{", 1, -1);
  // The caller gets a valid slot even on failure, so it can dereference the result and must test
  // the string inside. Caching that null would make the failure permanent for this literal.
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(*failed, nullptr);
  void* const* cached = StringGetAndCacheConstString("{", 1, -1);
  ASSERT_NE(*cached, nullptr);
  EXPECT_EQ(Text(*cached), "{");
}

TEST_F(CoreStrings, DefaultInstancesAreSharedEmptyTexts) {
  void* string = mhost::DefaultStringInstance();
  void* bytes = mhost::DefaultCStringInstance();
  ASSERT_NE(string, nullptr);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(string, mhost::DefaultStringInstance());
  EXPECT_EQ(Text(string), "");
  EXPECT_EQ(CStringGetInternalData(bytes).length, 0);
  // An empty byte string still has readable, terminated data, never a null pointer here.
  EXPECT_STREQ(CStringGetInternalData(bytes).data, "");
  EXPECT_EQ(CountWord(string), 24u);
}

TEST_F(CoreStrings, AByteStringIsInitialisedFilledAndCopiedOut) {
  void* bytes = CStringAlloc(&HERE);
  EXPECT_EQ(CStringInit(bytes, 5, 0), nullptr);
  InternalData data = CStringGetInternalData(bytes);
  ASSERT_EQ(data.length, 5);
  // Reads one byte past the length on purpose: the buffer holds 5 zeroed bytes plus a NUL.
  EXPECT_EQ(std::string(data.data, 6), std::string(6, '\0'));
  // Fills the object's own buffer through the pointer it handed out. Copying exactly 5 bytes keeps
  // the NUL at index 5.
  std::memcpy(const_cast<char*>(data.data), "hello", 5);
  EXPECT_EQ(CStringGetLength(bytes), 5);

  void* error = nullptr;
  CStringAppendBytes(&error, bytes, " world", -1);
  EXPECT_EQ(error, nullptr);
  char block[8];
  // Filling the block with x makes sure the terminator found below was written by the call: 7
  // characters and a NUL fill all 8 bytes.
  std::memset(block, 'x', sizeof(block));
  CStringGetCStringBlock(bytes, block, sizeof(block));
  EXPECT_STREQ(block, "hello w");  // cut to capacity - 1

  void* copy = CStringAllocCopy(&HERE, bytes);
  CStringAppend(&error, copy, &bytes);
  EXPECT_EQ(Bytes(copy), "hello worldhello world");
  EXPECT_EQ(Bytes(bytes), "hello world");
  Release(copy);
  Release(bytes);
}

TEST_F(CoreStrings, FailedAllocationsLeaveTheObjectAsItWas) {
  void* string = NewString("kept");
  // This fault repeats, so every allocating call below fails until the fault is cleared.
  session_.Memory().SetFault({1, true});
  EXPECT_EQ(StringAlloc(&HERE), nullptr);
  EXPECT_EQ(StringAllocCopy(&HERE, string), nullptr);
  void* error = nullptr;
  const std::string longer(100, 'z');
  StringSetCString(&error, string, longer.c_str(), -1, nullptr);
  EXPECT_NE(error, nullptr);
  EXPECT_EQ(Text(string), "kept");
  CStringArrayResult array{};
  StringGetCString(&array, string, nullptr);
  EXPECT_NE(array.error, nullptr);
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(array.capacity, 0);
  // A failed result points its data at its own field, so the pointer is not null yet owns no
  // memory and must not be freed.
  EXPECT_EQ(array.data, reinterpret_cast<char*>(&array.data));
  session_.Memory().SetFault({});
  Release(string);
}

// A byte array handed over as an appendable array: {table, array}, slot 17 appends a zero byte.
struct AppendableBytes {
  void* table[25] = {};
  std::vector<char> bytes;
  int64_t room = 1 << 20;
  struct Object {
    void* const* table;
    // Holds pointers into this very struct, so a copied AppendableBytes would still append to the
    // original.
    AppendableBytes* array;
  } object{table, this};

  AppendableBytes() {
    // Append returns addresses inside the vector. Reserving up front keeps them valid while the
    // array stays within 4096 bytes, since push_back then never reallocates.
    bytes.reserve(4096);
    table[17] = reinterpret_cast<void*>(&Append);
  }
  static void* Append(const void* arrayObject) {
    auto* self = static_cast<const Object*>(arrayObject)->array;
    // A null answer means the array is full, which the string call must turn into an error.
    if (static_cast<int64_t>(self->bytes.size()) >= self->room) return nullptr;
    self->bytes.push_back('\0');
    return &self->bytes.back();
  }
};

TEST_F(CoreStrings, AppendArrayReceivesTheUtf8TextWithoutNul) {
  void* string = NewString("a\xC3\xA9z");
  AppendableBytes line;
  line.bytes.assign({'>', ' '});
  void* error = &error;
  StringGetCStringAppendArray(&error, string, &line.object, nullptr);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(std::string(line.bytes.begin(), line.bytes.end()), "> a\xC3\xA9z");

  // The line already holds 6 bytes, "> " plus the 4 of the text, so the first append is refused.
  // That is an error but no fault: the list below names just the missing entry.
  line.room = 4;
  StringGetCStringAppendArray(&error, string, &line.object, nullptr);
  EXPECT_NE(error, nullptr);

  line.table[17] = nullptr;
  StringGetCStringAppendArray(&error, string, &line.object, nullptr);
  EXPECT_NE(error, nullptr);
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{
                              "String GetCStringAppendArray was given an array without an append entry"});
  Release(string);
}

TEST_F(CoreStrings, TheDefaultLoggerRecordsLinesAndJoinsThoseWithoutLineBreak) {
  void* logger = mhost::DefaultLogger();
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(logger, mhost::DefaultLogger());
  const stringsupport::Location where{"zarnu/logger", 42, 0};
  void* first = NewString("part one, ");
  void* second = NewString("part two");
  void* error = &error;
  // Flag 8 leaves the line open, and the next write without it completes the line. Two writes thus
  // make lines[0], and the third makes lines[1].
  LoggerWrite(&error, logger, 14, &first, &where, 1 | 8);
  EXPECT_EQ(error, nullptr);
  LoggerWrite(&error, logger, 14, &second, &where, 1);
  LoggerWrite(&error, logger, 8, &second, nullptr, 4);
  const auto lines = mhost::LoggedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "part one, part two");
  EXPECT_EQ(lines[0].audience, 14);
  EXPECT_EQ(lines[0].file, "zarnu/logger");
  EXPECT_EQ(lines[0].line, 42);
  EXPECT_EQ(lines[1].text, "part two");
  EXPECT_EQ(lines[1].meta, 4);

  // Passes a string where the logger belongs; the call must recognise its own logger object before
  // using it.
  LoggerWrite(&error, first, 14, &second, nullptr, 1);
  EXPECT_NE(error, nullptr);
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{"logger Write called without the host's logger"});
  Release(first);
  Release(second);
}

}  // namespace
