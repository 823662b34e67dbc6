#pragma once
// The machinery under zarnu::Format: the pattern check, the adapter that turns a Formatter into the
// core's format function, and the pieces the frameworks' formatters share.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zarnu/string.h"

namespace zarnu {

template <typename T, typename = void>
struct Formatter;

namespace detail {

// False for every type, but only once the type is known: the missing formatter's assertion.
template <typename T>
inline constexpr bool FORMATTER_MISSING = false;

// Deliberately not constexpr: reaching one while a pattern is checked stops the build with its name.
void FormatPatternPlaceholdersDoNotMatchTheArguments();
void FormatPatternIsNull();

// The core replaces every "@" it has an argument for: each one counts.
consteval int64_t CountPlaceholders(const char* pattern) {
  int64_t count = 0;
  for (const char* c = pattern; *c != 0; ++c) count += *c == '@' ? 1 : 0;
  return count;
}

// One argument as the core's format function sees it: the value and where a failed write is noted, so
// that a piece the core could not make fails the whole text instead of vanishing from it.
struct FormatArgument {
  const void* value;
  bool* failed;
};

template <typename T>
void WriteFormatArgument(String* slot, const void* argument, const FormatStatement* /*formatStatement*/) {
  const auto* a = static_cast<const FormatArgument*>(argument);
  Formatter<T>::Write(*slot, *static_cast<const T*>(a->value));
  if (slot->IsNull()) *a->failed = true;
}

// The pieces the frameworks' formatters share. A C text of length -1 runs to its NUL, otherwise to its
// first NUL within length bytes; null prints "nullptr", as does a null object.
void WriteCText(String& slot, const char* text, int64_t length);
void WriteObject(String& slot, const void* object);
void WriteDouble(String& slot, double value);
void WriteString(String& slot, const String& text);
void WriteBool(String& slot, bool value);

// The integer of the same width and signedness that a ToString overload takes; char prints as itself,
// the byte integers (signed and unsigned char) as numbers.
template <typename T>
using FormatInteger = std::conditional_t<
    std::is_same_v<T, char> || std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>, T,
    std::conditional_t<
        std::is_signed_v<T>,
        std::conditional_t<sizeof(T) <= 2, int16_t, std::conditional_t<sizeof(T) == 4, int32_t, int64_t>>,
        std::conditional_t<sizeof(T) <= 2, uint16_t,
                           std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>>;

// Formats the prepared arguments: the empty (null) String when the core or a formatter failed, the
// core's holder freed either way.
String FormatPrepared(const char* pattern, int64_t count, const void* const* values,
                      const FormatArgFunction* functions, const bool& failed);

}  // namespace detail
}  // namespace zarnu
