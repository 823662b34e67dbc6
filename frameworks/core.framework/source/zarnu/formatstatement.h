#pragma once
// Format options handed to the core's conversions: a map from option names to option values, both
// byte strings. The statement is one word, its map; the core reads the map by offset. The option the
// library itself sets is "int" = "x" (hexadecimal integers).
#include <cstddef>
#include <cstdint>

#include "zarnu/hashmap.h"
#include "zarnu/string.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

struct FormatStatement {
  // An empty map. A map that cannot be allocated is reported and the statement holds none.
  FormatStatement();
  FormatStatement(const FormatStatement& other);
  FormatStatement& operator=(const FormatStatement& other);
  ~FormatStatement();

  // The option's value with one new reference; the one under the empty name when the option is
  // missing; null when neither is there.
  CString Get(const char* name) const;
  // Sets the option, replacing its value when it is there.
  Result<void> Set(const char* name, const CString& value);

  HashMap* map;
};
static_assert(offsetof(FormatStatement, map) == 0);
static_assert(sizeof(FormatStatement) == 8);

// An address as hexadecimal: a copy of the caller's options whose "int" is the caller's when it holds a
// text, else "x".
String AddressToString(const void* address, const FormatStatement* formatStatement);

}  // namespace zarnu
