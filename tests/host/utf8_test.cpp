// UTF-8 as the core runtime decodes and encodes it: ill-formed input becomes U+FFFD, one per maximal
// ill-formed subpart, and decoding never reads past the given bytes.
#include "mhost/core/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char32_t R = mhost::REPLACEMENT_CHARACTER;

// Each case compares the whole decoded text, so both the number of replacement characters and the
// place where decoding resumes are checked.
TEST(Utf8, DecodesWellFormedAndReplacesIllFormedSequences) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string expected;
  };
  // The count of R follows from how far a sequence could still be valid. E2 98 may begin a
  // character, so cut off by "A" it gives one R and the "A" survives. 80 cannot follow E0, so E0
  // 80 80 gives one R for the lead and one for each stray 80, three in all.
  const Case cases[] = {
      {"ascii", "Tarrow", U"Tarrow"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes", "\xE2\x98\xBA", U"\u263A"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"edges of the ranges", "\x7F\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", U"\x7F\u0080\uFFFF\U0010FFFF"},
      {"embedded NUL", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
      {"overlong two bytes", "\xC0\x80", {R, R}},
      {"overlong three bytes", "\xE0\x80\x80", {R, R, R}},
      {"overlong four bytes", "\xF0\x80\x80\x80", {R, R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"bytes above F4", "\xF5\xFF", {R, R}},
      {"stray continuation",
       "a\x80"
       "b",
       {U'a', R, U'b'}},
      {"cut off by the next character",
       "\xE2\x98"
       "A",
       {R, U'A'}},
      {"cut off before a new lead", "\xF0\x9F\xC3\xA9", {R, U'\u00E9'}},
      {"truncated two of three at the end", "a\xE2\x98", {U'a', R}},
      {"truncated three of four at the end", "\xF0\x9F\x98", {R}},
      {"lone lead at the end", "\xC3", {R}},
  };
  for (const Case& c : cases) EXPECT_EQ(mhost::DecodeUtf8(c.bytes), c.expected) << c.what;
}

TEST(Utf8, ATruncatedSequenceAtTheEndOfTheBufferIsNotReadPast) {
  // Exactly sized heap copies: the sanitizer build reports any byte read beyond them.
  for (const std::string& bytes : {std::string("\xF0"), std::string("\xF0\x9F"), std::string("\xF0\x9F\x98"),
                                   std::string("\xE2\x98"), std::string("\xC3")}) {
    // The buffer has no terminating NUL, unlike the string it is copied from, so even a read of
    // one byte too many falls outside the allocation.
    auto buffer = std::make_unique<char[]>(bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    // Each input is the valid beginning of one longer character, so one R is expected whether one,
    // two or three bytes are present.
    EXPECT_EQ(mhost::DecodeUtf8(std::string_view(buffer.get(), bytes.size())), std::u32string(1, R))
        << bytes.size() << " bytes";
  }
}

TEST(Utf8, EncodesScalarsAndReplacesWhatIsNone) {
  EXPECT_EQ(mhost::EncodeUtf8(U"A\u00E9\u263A\U0001F600"), "A\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80");
  // D800 and DFFF are the ends of the surrogate range and 110000 is the first value past Unicode;
  // each becomes EF BF BD, the encoding of U+FFFD.
  EXPECT_EQ(mhost::EncodeUtf8(std::u32string{0xD800, 0xDFFF, 0x110000}),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // The round trip holds only for well-formed text; this one has a character of each length from
  // one to four bytes, ending with U+10FFFF.
  const std::string text = "z\xC3\xA9\xE2\x98\xBA\xF4\x8F\xBF\xBF";
  EXPECT_EQ(mhost::EncodeUtf8(mhost::DecodeUtf8(text)), text);
}

}  // namespace
