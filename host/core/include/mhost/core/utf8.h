#pragma once
// UTF-8 as the core runtime reads and writes it. Decoding never reads past the given length and turns
// every ill-formed sequence into U+FFFD, one per maximal ill-formed subpart (overlong forms, surrogates,
// code points above U+10FFFF, stray continuation bytes, sequences cut off by the end of the input).
#include <cstddef>
#include <string>
#include <string_view>

namespace mhost {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

std::u32string DecodeUtf8(std::string_view bytes);
// Appends one code point; surrogates and values above U+10FFFF are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);
std::string EncodeUtf8(std::u32string_view text);
// The code point itself when it is a Unicode scalar value, else U+FFFD.
char32_t ScalarOrReplacement(char32_t codePoint);

}  // namespace mhost
