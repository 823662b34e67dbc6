// Outside text on one line: control bytes and broken UTF-8 escaped, well-formed text kept, long text
// cut at a character with its length.
#include "mhost/core/printable.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, EscapesWhatWouldBreakALineAndKeepsText) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"Crate", "Crate"},
      {"Kiste \xC3\xBC \xE2\x82\xAC \xF0\x9F\x93\xA6", "Kiste \xC3\xBC \xE2\x82\xAC \xF0\x9F\x93\xA6"},
      {"Cr\0ate"s, "Cr\\x00ate"},
      {"line\nbreak\r\ttab", "line\\nbreak\\r\\ttab"},
      {"C:\\Users\\me\\scene.json", "C:\\Users\\me\\scene.json"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {"\xC2\x9B"
       "c1",
       "\\xC2\\x9Bc1"},                     // a C1 control, well-formed but no text
      {"\xFF\xC3", "\\xFF\\xC3"},           // no UTF-8, and a lead byte cut off
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},     // U+FFFD as written
  };
  for (const auto& [text, printed] : cases) EXPECT_EQ(mhost::Printable(text), printed);
}

TEST(Printable, LongTextIsCutAtACharacterWithItsLength) {
  EXPECT_EQ(mhost::Printable(std::string(131072, 'v'), 10), "vvvvvvvvvv... (131072 bytes)");
  // Two-byte characters: the fifth would pass the limit, so four remain whole.
  std::string umlauts;
  for (int i = 0; i < 8; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(mhost::Printable(umlauts, 9), "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC... (16 bytes)");
  // An escape is never split either.
  EXPECT_EQ(mhost::Printable("ab\n", 3), "ab... (3 bytes)");
  EXPECT_EQ(mhost::Printable(std::string(80, 'x')), std::string(80, 'x'));
}

}  // namespace
