#pragma once
#include <cstddef>
#include <cstdint>

namespace zarnu {

// Tags every allocation, clone request and raised error with the place that made it. Shared with the
// host, so the three words are fixed; sites keep one constant record each.
struct SourceLocation {
  const char* file;
  int64_t line;
  uint64_t reserved;
};
static_assert(offsetof(SourceLocation, file) == 0);
static_assert(offsetof(SourceLocation, line) == 8);
static_assert(offsetof(SourceLocation, reserved) == 16);
static_assert(sizeof(SourceLocation) == 24);

}  // namespace zarnu
