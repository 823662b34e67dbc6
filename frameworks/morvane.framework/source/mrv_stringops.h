#pragma once
// The host's text operations on zarnu Strings (position 5). Entries 7 and 8 change the text the
// reference holds; the host gives the reference an object of its own first when the one it holds is
// shared.
#include <cstdint>

#include "mrv_hosttable.h"
#include "zarnu/string.h"

namespace mrv {

// The host's shared empty string; entry 0 is data, read and never called.
inline const zarnu::String* HostEmptyString() {
  return static_cast<const zarnu::String*>(HostEntry(STRING_OPS, 0));
}
// The first position of search in text at or after start; false when there is none.
inline bool StringFind(const zarnu::String* text, const zarnu::String* search, int32_t* position,
                       int32_t start) {
  return HostOp<STRING_OPS, 5, bool(const zarnu::String*, const zarnu::String*, int32_t*, int32_t)>::Call(
      text, search, position, start);
}
// Erases count characters at position.
inline void StringErase(zarnu::String* text, int64_t position, int64_t count) {
  HostOp<STRING_OPS, 7, void(zarnu::String*, int64_t, int64_t)>::Call(text, position, count);
}
// Inserts count characters of insert from start at position; -1 and -1 select all of insert.
inline void StringInsert(zarnu::String* text, int64_t position, const zarnu::String* insert, int64_t start,
                         int64_t count) {
  HostOp<STRING_OPS, 8, void(zarnu::String*, int64_t, const zarnu::String*, int64_t, int64_t)>::Call(
      text, position, insert, start, count);
}
// Orders two texts: 0 when equal.
inline int32_t StringCompare(const zarnu::String* a, const zarnu::String* b) {
  return HostOp<STRING_OPS, 16, int32_t(const zarnu::String*, const zarnu::String*)>::Call(a, b);
}

}  // namespace mrv
