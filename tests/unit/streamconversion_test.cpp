// Texts through the core's stream conversions: the UTF-8 codecs both ways, piece by piece, the
// block-size error with its message and place, converter errors and converters that stall.
#include "zarnu/streamconversion.h"

#include <gtest/gtest.h>

#include <string>

#include "mhost/core/binding.h"
#include "mhost/core/errors.h"
#include "mhost/core/streams.h"
#include "mhost/core/strings.h"
#include "string_fixture.h"
#include "zarnu/diagnosticstring.h"
#include "zarnu/errorbase.h"

namespace {

using mhost::StreamConversionKind;

class StreamConversionTest : public testsupport::StringTest {
 protected:
  static const void* Codec(const void* cell) { return *static_cast<const void* const*>(cell); }

  static zarnu::String Utf32(const std::u32string& text) {
    zarnu::String string;
    EXPECT_TRUE(zarnu::SetUtf32(string, text.data(), static_cast<int64_t>(text.size())).Success());
    return string;
  }

  static std::u32string Characters(const zarnu::String& string) {
    std::u32string text;
    EXPECT_TRUE(mhost::StringText(string.GetObject(), &text));
    return text;
  }

  mhost::ErrorView View(const void* error) {
    const auto view = session_->Core().Errors().View(error);
    EXPECT_TRUE(view.has_value()) << "not an error object";
    return view.value_or(mhost::ErrorView{});
  }

  // A converter of the host's: released at the end of the test.
  const void* Conversion(StreamConversionKind kind) {
    void* conversion = session_->Core().Streams().NewConversion(kind);
    EXPECT_NE(conversion, nullptr);
    made_.push_back(conversion);
    return conversion;
  }

  // The conversion once as it is, then once with each of its requests to the host's allocator
  // refused in turn; every outcome goes to check, with whether a request was refused.
  template <typename Check>
  void Sweep(const void* converter, const zarnu::String& source, Check check) {
    auto& memory = session_->Memory();
    memory.SetFault({});
    const auto clean = zarnu::ConvertString(converter, source);
    const int64_t attempts = memory.Attempts();
    check(clean, false);
    ASSERT_GT(attempts, 0);
    for (int64_t nth = 1; nth <= attempts; ++nth) {
      SCOPED_TRACE(nth);
      memory.SetFault({nth, false});
      const auto result = zarnu::ConvertString(converter, source);
      memory.SetFault({});
      check(result, true);
    }
  }

  void TearDown() override {
    for (void* conversion : made_) session_->Core().Streams().Release(conversion);
    made_.clear();
    StringTest::TearDown();
  }

 private:
  std::vector<void*> made_;
};

// One of each UTF-8 length, then the bytes they encode to.
const std::u32string MIXED = U"a\u00e9\u20ac\U0001F600";
const std::u32string MIXED_BYTES = {0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80};

TEST_F(StreamConversionTest, Utf8CodecsConvertBothWays) {
  const void* encoding = Codec(zarnu::Utf8Encoding());
  const void* decoding = Codec(zarnu::Utf8Decoding());
  ASSERT_NE(encoding, nullptr);
  ASSERT_NE(decoding, nullptr);

  const auto encoded = zarnu::ConvertString(encoding, Utf32(MIXED));
  ASSERT_TRUE(encoded.Success());
  EXPECT_EQ(Characters(encoded.value), MIXED_BYTES);

  const auto decoded = zarnu::ConvertString(decoding, encoded.value);
  ASSERT_TRUE(decoded.Success());
  EXPECT_EQ(Characters(decoded.value), MIXED);

  // An empty source converts to an empty but real text; a null String reads as empty.
  const auto empty = zarnu::ConvertString(decoding, zarnu::String());
  ASSERT_TRUE(empty.Success());
  EXPECT_FALSE(empty.value.IsNull());
  EXPECT_EQ(Characters(empty.value), U"");
}

TEST_F(StreamConversionTest, SequencesCutByAPieceBoundaryDecodeWhole) {
  // Three-byte sequences: the piece boundaries (powers of two) fall inside sequences.
  std::u32string text;
  for (int i = 0; i < 3000; ++i) text += U"\u20ac";
  const auto encoded = zarnu::ConvertString(Codec(zarnu::Utf8Encoding()), Utf32(text));
  ASSERT_TRUE(encoded.Success());
  ASSERT_GT(zarnu::GetLength(encoded.value), 2 * zarnu::STREAM_CONVERSION_PIECE);
  const auto decoded = zarnu::ConvertString(Codec(zarnu::Utf8Decoding()), encoded.value);
  ASSERT_TRUE(decoded.Success());
  EXPECT_EQ(Characters(decoded.value), text);

  // A sequence cut off by the end of the whole source is ill-formed: one replacement character.
  const auto cut = zarnu::ConvertString(Codec(zarnu::Utf8Decoding()), Utf32({0x61, 0xE2, 0x82}));
  ASSERT_TRUE(cut.Success());
  EXPECT_EQ(Characters(cut.value), U"a\uFFFD");
}

TEST_F(StreamConversionTest, ASourceOfPartBlocksFailsNamingBothSizes) {
  const void* hex = Conversion(StreamConversionKind::HEX_DECODING);
  const auto whole = zarnu::ConvertString(hex, Utf32(U"414243"));
  ASSERT_TRUE(whole.Success());
  EXPECT_EQ(Characters(whole.value), U"ABC");

  const auto part = zarnu::ConvertString(hex, Utf32(U"41424"));
  ASSERT_TRUE(part.Failure());
  EXPECT_TRUE(part.value.IsNull());
  const auto view = View(part.error);
  EXPECT_EQ(view.id, "net.zarnu.error.illegalstate");
  EXPECT_EQ(view.message, "source size 5 must be a multiple of 2.");
  EXPECT_EQ(view.file, "zarnu/streamconversion");
  EXPECT_EQ(view.line, 123);
  EXPECT_EQ(session_->Core().Errors().CurrentError(), part.error);

  // The message reaches a report of the error.
  const size_t before = session_->Core().Binding().ConsoleOutput().size();
  zarnu::ReportUnhandledError(part.error);
  const auto& console = session_->Core().Binding().ConsoleOutput();
  ASSERT_EQ(console.size(), before + 1);
  EXPECT_NE(console.back().find("net.zarnu.error.illegalstate: source size 5 must be a multiple of 2. "
                                "[zarnu/streamconversion:123]"),
            std::string::npos)
      << console.back();
}

TEST_F(StreamConversionTest, FailuresGiveAnErrorAndTheEmptyString) {
  // The converter's own error is passed on.
  const auto refused = zarnu::ConvertString(Conversion(StreamConversionKind::HEX_DECODING), Utf32(U"4G"));
  ASSERT_TRUE(refused.Failure());
  EXPECT_TRUE(refused.value.IsNull());
  EXPECT_EQ(View(refused.error).id, "net.zarnu.error.illegalargument");

  const auto noConverter = zarnu::ConvertString(nullptr, Utf32(U"abc"));
  ASSERT_TRUE(noConverter.Failure());
  EXPECT_EQ(static_cast<void*>(noConverter.error),
            session_->Core().Errors().Prototype("net.zarnu.error.nullptr"));
}

TEST_F(StreamConversionTest, EveryRefusedAllocationFailsCleanly) {
  Sweep(Codec(zarnu::Utf8Encoding()), Utf32(MIXED),
        [](const zarnu::Result<zarnu::String>& result, bool refused) {
          if (!refused) {
            ASSERT_TRUE(result.Success());
          }
          if (result.Success()) {
            EXPECT_EQ(Characters(result.value), MIXED_BYTES);
          } else {
            EXPECT_NE(result.error, nullptr);
            EXPECT_TRUE(result.value.IsNull());
          }
        });
  // Leaks are reported by the fixture when the session ends.
}

TEST_F(StreamConversionTest, TheBlockSizeErrorIsRaisedEvenWhenItsMessageCannotBeMade) {
  Sweep(Conversion(StreamConversionKind::HEX_DECODING), Utf32(U"abc"),
        [this](const zarnu::Result<zarnu::String>& result, bool) {
          ASSERT_TRUE(result.Failure());
          EXPECT_TRUE(result.value.IsNull());
          // Reading the source may run out of memory first; past it the error is always the block
          // size's, its message whole, without a number that could not be printed, or left out, and
          // without a place when no copy of the prototype could be made.
          const auto view = View(result.error);
          if (view.id == "net.zarnu.error.outofmemory") return;
          EXPECT_EQ(view.id, "net.zarnu.error.illegalstate");
          if (view.located) {
            EXPECT_EQ(view.line, 123);
          }
          if (!view.message.empty()) {
            EXPECT_NE(view.message.find(" must be a multiple of "), std::string::npos) << view.message;
          }
        });
}

// A converter of the test's own: a block size below 1 and a Convert that takes nothing and never
// finishes.
int64_t NoBlockSize(const void*) {
  return 0;
}
struct Step {
  void* error;
  bool done;
};
Step Stall(const void*, const char32_t*, int64_t, int64_t* consumed, const void*, bool) {
  *consumed = 0;
  return {nullptr, false};
}

TEST_F(StreamConversionTest, AConverterThatMakesNoProgressIsStopped) {
  mhost::ClassSpec stalls;
  stalls.name = "stalling conversion";
  stalls.interfaces["net.zarnu.interface.object"].resize(5);
  stalls.interfaces["net.zarnu.interface.streamconversion"] = {{reinterpret_cast<void*>(&NoBlockSize), 0},
                                                               {reinterpret_cast<void*>(&Stall), 0}};
  auto& binding = session_->Core().Binding();
  void* stalling = binding.NewObject(binding.DefineClass(stalls), 16);
  ASSERT_NE(stalling, nullptr);
  // A block size below 1 puts no constraint on the source: the three characters reach Convert.
  const auto result = zarnu::ConvertString(stalling, Utf32(U"abc"));
  ASSERT_TRUE(result.Failure());
  const auto view = View(result.error);
  EXPECT_EQ(view.id, "net.zarnu.error.illegalstate");
  EXPECT_EQ(view.file, "zarnu/streamconversion");
  EXPECT_NE(view.line, 123);
  session_->Memory().Free(stalling);
}

}  // namespace
