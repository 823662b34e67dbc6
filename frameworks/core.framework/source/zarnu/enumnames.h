#pragma once
// Enumerations written once, as data: a member list macro X(NAME, value) gives the enumeration type, its
// constant name table and its ToString. The tables exist for printing only; the core composes the text
// (PrivateEnumToString of the string interface) and nothing is registered at start-up.
//
//   #define ZARNU_SNAPFLAGS_MEMBERS(X) X(NONE, 0) X(IGNORE_SELECTED, 1)
//   ZARNU_ENUM(SNAPFLAGS, int32_t, FLAG_SET, ZARNU_SNAPFLAGS_MEMBERS)
//
// An enumeration inside a class declares its type with ZARNU_ENUM_MEMBERS in the class body and its
// table after the class with ZARNU_ENUM_NAMES (the printed name is then "Class::NAME").
#include <cstdint>
#include <type_traits>

namespace zarnu {

template <typename TAG>
class TextReference;
struct StringTag;
using String = TextReference<StringTag>;
struct FormatStatement;

// One constant per enumeration, never written. The member count is the number of names before the
// empty one that closes the block; values holds exactly that many entries, null without members.
struct EnumNameTable {
  const char* typeName;
  int64_t size;
  bool flagSet;
  const char* names;
  const int64_t* values;
};

// The value widened by the signedness of the underlying type: sign-extended for signed, zero-extended for
// unsigned types.
template <typename E>
constexpr int64_t WidenEnumValue(E value) {
  return static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(value));
}

// The core's text of a widened value by the table; empty when the core cannot compose it.
String EnumToString(const EnumNameTable& table, int64_t value, const FormatStatement* formatStatement);

// ToString of every declared enumeration; EnumNames is found next to the enumeration. The text type is
// a parameter only so that this header needs no string declarations.
template <typename E, typename S = String>
requires std::is_enum_v<E> && requires(E e) {
  EnumNames(e);
}
S ToString(E value, const FormatStatement* formatStatement) {
  return EnumToString(EnumNames(value), WidenEnumValue(value), formatStatement);
}

}  // namespace zarnu

#define ZARNU_ENUM_MEMBER_(name, value) name = value,
#define ZARNU_ENUM_NAME_(name, value) #name "\0"
#define ZARNU_ENUM_COUNT_(name, value) +1
#define ZARNU_ENUM_KIND_PLAIN false
#define ZARNU_ENUM_KIND_FLAG_SET true

// The members inside the braces of an enumeration declared by hand (class scope).
#define ZARNU_ENUM_MEMBERS(MEMBERS) MEMBERS(ZARNU_ENUM_MEMBER_)

// The name table and the look-up ToString uses; at namespace scope, after the enumeration.
#define ZARNU_ENUM_NAMES(TYPE, TYPE_TEXT, KIND, MEMBERS)                                               \
  inline const ::zarnu::EnumNameTable& EnumNames(TYPE) {                                               \
    using TYPE_ALIAS_ [[maybe_unused]] = TYPE;                                                         \
    static constexpr int64_t COUNT_ = 0 MEMBERS(ZARNU_ENUM_COUNT_);                                    \
    static constexpr int64_t VALUES_[COUNT_ > 0 ? COUNT_ : 1] = {MEMBERS(ZARNU_ENUM_VALUE_)};          \
    static constexpr ::zarnu::EnumNameTable TABLE_ = {TYPE_TEXT, sizeof(TYPE), ZARNU_ENUM_KIND_##KIND, \
                                                      MEMBERS(ZARNU_ENUM_NAME_) "",                    \
                                                      COUNT_ > 0 ? VALUES_ : nullptr};                 \
    return TABLE_;                                                                                     \
  }
#define ZARNU_ENUM_VALUE_(name, value) ::zarnu::WidenEnumValue(TYPE_ALIAS_::name),

// Bit operations of a flag set.
#define ZARNU_FLAG_OPERATORS_FLAG_SET(T)                               \
  constexpr T operator|(T a, T b) {                                    \
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(a) |  \
                          static_cast<std::underlying_type_t<T>>(b));  \
  }                                                                    \
  constexpr T operator&(T a, T b) {                                    \
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(a) &  \
                          static_cast<std::underlying_type_t<T>>(b));  \
  }                                                                    \
  constexpr T operator~(T a) {                                         \
    return static_cast<T>(~static_cast<std::underlying_type_t<T>>(a)); \
  }                                                                    \
  constexpr bool operator!(T a) {                                      \
    return static_cast<std::underlying_type_t<T>>(a) == 0;             \
  }
#define ZARNU_FLAG_OPERATORS_PLAIN(T)

// A scoped enumeration at namespace scope with its table, its ToString and, for a flag set, its bit
// operations.
#define ZARNU_ENUM(NAME, UNDERLYING, KIND, MEMBERS)             \
  enum class NAME : UNDERLYING { MEMBERS(ZARNU_ENUM_MEMBER_) }; \
  ZARNU_ENUM_NAMES(NAME, #NAME, KIND, MEMBERS)                  \
  ZARNU_FLAG_OPERATORS_##KIND(NAME)
