#include "zarnu/format.h"

#include <string.h>

namespace zarnu {
namespace detail {

void WriteCText(String& slot, const char* text, int64_t length) {
  if (text == nullptr) {
    slot = StringLiteral("nullptr");
    return;
  }
  // A bounded array may hold its NUL early, or none.
  slot = StringFromCText(text,
                         length < 0 ? -1 : static_cast<int64_t>(strnlen(text, static_cast<size_t>(length))));
}

void WriteObject(String& slot, const void* object) {
  slot = ObjectToString(object, nullptr);
}

void WriteDouble(String& slot, double value) {
  slot = ToString(value, nullptr);
}

// A null reference is the empty text, written as the core's empty literal: a null slot means failure.
void WriteString(String& slot, const String& text) {
  slot = text.IsNull() ? StringLiteral("") : text;
}

void WriteBool(String& slot, bool value) {
  slot = value ? StringLiteral("true") : StringLiteral("false");
}

String FormatPrepared(const char* pattern, int64_t count, const void* const* values,
                      const FormatArgFunction* functions, const bool& failed) {
  StringHolder* holder = FormatString(pattern, count, values, functions);
  String text;
  if (holder != nullptr && !failed) text = static_cast<String&&>(holder->string);
  FreeStringHolder(holder);
  return text;
}

}  // namespace detail
}  // namespace zarnu
