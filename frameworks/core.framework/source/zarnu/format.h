#pragma once
// Texts of values for people: Format("moved @ objects to @", count, position) answers a String in which
// each "@" of the pattern is replaced, in order, by the text of the matching argument. It allocates
// nothing but the text: the arguments are passed to the core in arrays on the stack.
//
// The pattern is a literal whose "@" are counted when the call is compiled: their number must equal the
// number of arguments, and a mismatch stops the build naming
// FormatPatternPlaceholdersDoNotMatchTheArguments. The core replaces every "@" it has an argument for and
// knows no escape, so a literal "@" is passed as an argument: Format("@ at @", user, "@").
//
// Each argument type has a Formatter, a struct whose static Write(String& slot, const T& value) writes
// the value's text into the slot. The frameworks have one for every integer (char prints as a
// character, the other integers, bytes too, as numbers), float (as the double it widens
// to) and double, bool ("true", "false"), String (as it stands), C texts and character arrays (to the
// first NUL, never past the array's end; null prints "nullptr"), Id (its text), error objects and
// results (the error as the core prints it; null and a success print "nullptr") and every ZARNU_ENUM
// (its ToString). Another type gets one by specialising zarnu::Formatter<T> next to the type, before
// the first Format of it; the second parameter is free for an enable_if condition. A Write that leaves
// the slot null has failed, and so has the whole Format: an empty text is written as the core's empty
// literal, StringLiteral("").
//
//   template <>
//   struct zarnu::Formatter<Angle> {
//     static void Write(zarnu::String& slot, const Angle& angle) {
//       slot = zarnu::Format("@ deg", angle.degrees);
//     }
//   };
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zarnu/detail/format.h"
#include "zarnu/enumnames.h"
#include "zarnu/string.h"
#include "zarnu/utilities/apibaseid.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

// [any time, any thread] The formatter of a type that has none: a Format of it does not compile.
template <typename T, typename>
struct Formatter {
  static_assert(detail::FORMATTER_MISSING<T>, "no zarnu::Formatter for this argument type: specialise one");
};

// [any time, any thread] The pattern of a Format with these arguments, its "@" counted at compile time.
template <typename... Args>
struct FormatPattern {
  // [borrowed] The literal itself, valid for the whole run of the module.
  const char* text;

  // [any time, any thread] A literal at the call stands for the pattern, hence not explicit.
  // NOLINTNEXTLINE(google-explicit-constructor)
  consteval FormatPattern(const char* literal) : text(literal) {
    if (literal == nullptr) detail::FormatPatternIsNull();
    if (detail::CountPlaceholders(literal) != static_cast<int64_t>(sizeof...(Args)))
      detail::FormatPatternPlaceholdersDoNotMatchTheArguments();
  }
};

// [bound, any thread, caller owns] The pattern with each "@" replaced by its argument's text, a new
// String; the empty (null) String before binding or when any part of the text could not be made.
template <typename... Args>
String Format(FormatPattern<std::type_identity_t<Args>...> pattern, const Args&... args) {
  constexpr size_t COUNT = sizeof...(Args);
  bool failed = false;
  // One spare slot keeps the arrays legal without arguments.
  const detail::FormatArgument arguments[COUNT + 1] = {{&args, &failed}..., {nullptr, nullptr}};
  const void* values[COUNT + 1] = {};
  for (size_t i = 0; i < COUNT; ++i) values[i] = &arguments[i];
  const FormatArgFunction functions[COUNT + 1] = {&detail::WriteFormatArgument<std::remove_cvref_t<Args>>...,
                                                  nullptr};
  return detail::FormatPrepared(pattern.text, static_cast<int64_t>(COUNT), values, functions, failed);
}

// ---- Behind the author's API: the frameworks' formatters; each writes its value's text, or leaves the
// slot null ----

template <typename T>
struct Formatter<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Write(String& slot, const T& value) {
    slot = ToString(static_cast<detail::FormatInteger<T>>(value), nullptr);
  }
};
template <>
struct Formatter<bool> {
  static void Write(String& slot, const bool& value) { detail::WriteBool(slot, value); }
};
template <>
struct Formatter<double> {
  static void Write(String& slot, const double& value) { detail::WriteDouble(slot, value); }
};
template <>
struct Formatter<float> {
  static void Write(String& slot, const float& value) { detail::WriteDouble(slot, value); }
};
template <>
struct Formatter<String> {
  static void Write(String& slot, const String& value) { detail::WriteString(slot, value); }
};
template <>
struct Formatter<const char*> {
  static void Write(String& slot, const char* const& value) { detail::WriteCText(slot, value, -1); }
};
template <>
struct Formatter<char*> {
  static void Write(String& slot, char* const& value) { detail::WriteCText(slot, value, -1); }
};
template <size_t N>
struct Formatter<char[N]> {
  static void Write(String& slot, const char (&value)[N]) { detail::WriteCText(slot, value, N); }
};
template <>
struct Formatter<Id> {
  static void Write(String& slot, const Id& value) {
    detail::WriteCText(slot, value.text != nullptr ? value.text : "", static_cast<int64_t>(value.Length()));
  }
};
template <>
struct Formatter<ErrorObject*> {
  static void Write(String& slot, ErrorObject* const& value) { detail::WriteObject(slot, value); }
};
template <>
struct Formatter<const ErrorObject*> {
  static void Write(String& slot, const ErrorObject* const& value) { detail::WriteObject(slot, value); }
};
template <typename T>
struct Formatter<Result<T>> {
  static void Write(String& slot, const Result<T>& value) { detail::WriteObject(slot, value.error); }
};
template <typename E>
inline constexpr bool HAS_ENUM_NAMES = requires(E e) {
  EnumNames(e);
};
template <typename E>
struct Formatter<E, std::enable_if_t<std::is_enum_v<E> && HAS_ENUM_NAMES<E>>> {
  static void Write(String& slot, const E& value) { slot = ToString(value, nullptr); }
};

}  // namespace zarnu
