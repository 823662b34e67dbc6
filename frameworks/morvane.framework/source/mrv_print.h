#pragma once
// Lines on the host's console made by zarnu::Format, and the text of the host's vectors:
//
//   mrv::Print("moved @ objects to @", count, offset);  // moved 3 objects to (1, 2, 3)
#include "mrv_generalops.h"
#include "mrv_geometry.h"
#include "zarnu/format.h"

namespace mrv {

// [hosted, main thread] Prints the formatted line on the host's console; false, printing nothing, when
// the line could not be made.
template <typename... Args>
bool Print(zarnu::FormatPattern<std::type_identity_t<Args>...> pattern, const Args&... args) {
  const zarnu::String line = zarnu::Format<Args...>(pattern, args...);
  if (line.IsNull()) return false;
  ConsolePrint(&line);
  return true;
}

}  // namespace mrv

// ---- Behind the author's API: the text of a vector, "(x, y, z)", each component as a double prints ----

template <>
struct zarnu::Formatter<mrv::Vector> {
  static void Write(zarnu::String& slot, const mrv::Vector& v) {
    slot = zarnu::Format("(@, @, @)", v.x, v.y, v.z);
  }
};
