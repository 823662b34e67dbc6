/*
 * Turns a widened enumeration value into text by passing its name table to the core's compose
 * method, which ToString of each declared enumeration relies on.
 */
#include "zarnu/enumnames.h"

#include "zarnu/interfaces.h"
#include "zarnu/string.h"

namespace zarnu {

namespace {

using EnumToStringFn = String* (*)(String* slot, int64_t value, const char* typeName, int64_t size,
                                   bool flagSet, const int64_t* values, const char* names,
                                   const FormatStatement* formatStatement);

}  // namespace

String EnumToString(const EnumNameTable& table, int64_t value, const FormatStatement* formatStatement) {
  String result;
  const auto compose =
      Method<EnumToStringFn>(StringInterface::methods, StringInterface::SLOT::PrivateEnumToString);
  // Without the method the caller gets the null String, not an error.
  if (compose == nullptr) return result;
  String slot;
  // The text is taken from the slot; the returned pointer is not needed.
  compose(&slot, value, table.typeName, table.size, table.flagSet, table.values, table.names,
          formatStatement);
  // The slot's reference moves out; whatever it still held goes with it.
  result = static_cast<String&&>(slot);
  return result;
}

}  // namespace zarnu
