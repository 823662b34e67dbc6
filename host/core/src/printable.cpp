#include "mhost/core/printable.h"

#include <cstdio>

#include "mhost/core/utf8.h"

namespace mhost {

namespace {

// The length of the well-formed, printable character at the start of text; 0 when it is none.
size_t PrintableCharacter(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || length > text.size()) return 0;
  const std::u32string decoded = DecodeUtf8(text.substr(0, length));
  if (decoded.size() != 1) return 0;
  const char32_t c = decoded[0];
  // C1 controls move terminals as C0 ones do; a decoded U+FFFD is ill-formed unless it was written.
  if (c >= 0x80 && c <= 0x9F) return 0;
  if (c == REPLACEMENT_CHARACTER && text.substr(0, 3) != "\xEF\xBF\xBD") return 0;
  return length;
}

std::string Escape(unsigned char byte) {
  switch (byte) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default: {
      char text[8];
      std::snprintf(text, sizeof(text), "\\x%02X", byte);
      return text;
    }
  }
}

}  // namespace

std::string Printable(std::string_view text, size_t maxBytes) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t length = PrintableCharacter(text.substr(at));
    const std::string piece =
        length > 0 ? std::string(text.substr(at, length)) : Escape(static_cast<unsigned char>(text[at]));
    if (out.size() + piece.size() > maxBytes) {
      return out + "... (" + std::to_string(text.size()) + " bytes)";
    }
    out += piece;
    at += length > 0 ? length : 1;
  }
  return out;
}

}  // namespace mhost
