/*
 * Converts between UTF-8 bytes and code points, putting REPLACEMENT_CHARACTER where the input is
 * malformed instead of reporting an error. Decoding looks up a rule for each lead byte and checks
 * the following bytes against it. Encoding first replaces surrogates and values past U+10FFFF,
 * then writes one to four bytes.
 */
#include "mhost/core/utf8.h"

#include <cstdint>

namespace mhost {

namespace {

// The well-formed byte sequences: the second byte's range depends on the lead byte, every later one
// is 0x80..0xBF. Narrowing the second byte is what rejects overlong forms, surrogates and values
// above U+10FFFF.
struct LeadRule {
  int continuations;
  unsigned char secondLow, secondHigh;
  char32_t bits;
};

// E0 and ED, like F0 and F4, have narrower second bytes; ED must be tested before the general
// E1..EF range, which would also match it. Continuation bytes, C0, C1 and F5 upwards cannot lead
// and give false.
bool RuleFor(unsigned char lead, LeadRule* rule) {
  if (lead >= 0xC2 && lead <= 0xDF)
    *rule = {1, 0x80, 0xBF, lead & 0x1Fu};
  else if (lead == 0xE0)
    *rule = {2, 0xA0, 0xBF, lead & 0x0Fu};
  else if (lead == 0xED)
    *rule = {2, 0x80, 0x9F, lead & 0x0Fu};
  else if (lead >= 0xE1 && lead <= 0xEF)
    *rule = {2, 0x80, 0xBF, lead & 0x0Fu};
  else if (lead == 0xF0)
    *rule = {3, 0x90, 0xBF, lead & 0x07u};
  else if (lead == 0xF4)
    *rule = {3, 0x80, 0x8F, lead & 0x07u};
  else if (lead >= 0xF1 && lead <= 0xF3)
    *rule = {3, 0x80, 0xBF, lead & 0x07u};
  else
    return false;
  return true;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view bytes) {
  std::u32string out;
  // Each byte yields at most one code point, so this is enough room.
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++at;
      continue;
    }
    LeadRule rule{};
    if (!RuleFor(lead, &rule)) {
      out.push_back(REPLACEMENT_CHARACTER);
      ++at;
      continue;
    }
    char32_t value = rule.bits;
    size_t next = at + 1;
    bool complete = true;
    for (int i = 0; i < rule.continuations; ++i, ++next) {
      const unsigned char low = i == 0 ? rule.secondLow : 0x80, high = i == 0 ? rule.secondHigh : 0xBF;
      if (next >= bytes.size() || static_cast<unsigned char>(bytes[next]) < low ||
          static_cast<unsigned char>(bytes[next]) > high) {
        complete = false;
        break;
      }
      // Each continuation adds six bits: E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
      value = (value << 6) | (static_cast<unsigned char>(bytes[next]) & 0x3Fu);
    }
    // An incomplete sequence is replaced as a whole up to the byte that broke it; that byte starts anew.
    out.push_back(complete ? value : REPLACEMENT_CHARACTER);
    // next is at least at + 1, so the loop moves on. E2 82 41 gives one replacement, and 41 is
    // then read as 'A'.
    at = next;
  }
  return out;
}

char32_t ScalarOrReplacement(char32_t codePoint) {
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  return surrogate || codePoint > 0x10FFFF ? REPLACEMENT_CHARACTER : codePoint;
}

// The branches hold up to 7, 11, 16 and 21 bits. U+20AC takes the third and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t codePoint) {
  const char32_t c = ScalarOrReplacement(codePoint);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  // A lower bound, as each code point takes at least one byte; the string grows for longer ones.
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

}  // namespace mhost
