#pragma once
#include <cstddef>
#include <cstdint>

namespace zarnu {

// Tags every allocation, clone request and raised error with the place that made it. The host keeps the
// pointer, so a site is one constant record; the three words are the host's and fixed.
struct SourceLocation {
  const char* file;   // [borrowed] The file's name without folder and extension, constant for the run.
  int64_t line;       // [value] The line in that file.
  uint64_t reserved;  // [value] Always 0.
};
static_assert(offsetof(SourceLocation, file) == 0);
static_assert(offsetof(SourceLocation, line) == 8);
static_assert(offsetof(SourceLocation, reserved) == 16);
static_assert(sizeof(SourceLocation) == 24);

}  // namespace zarnu

// [any time, any thread, borrowed] The site of the line it stands on, {"name", line, 0}, as a constant
// record of static storage made at compile time: zarnu::AllocClear(size, ZARNU_SITE).
#define ZARNU_SITE                                                                                         \
  (::zarnu::detail::Site<::zarnu::detail::SiteNameOf<::zarnu::detail::SiteNameLength(__FILE__)>(__FILE__), \
                         __LINE__>::record)

// ---- Behind the author's API: how ZARNU_SITE makes its record ----

namespace zarnu::detail {

// A name as a template argument: every use of the same file and line names the one record.
template <size_t N>
struct SiteName {
  char text[N];
};

// Where the name begins: after the last folder separator, of either system.
constexpr size_t SiteNameStart(const char* path) {
  size_t start = 0;
  for (size_t i = 0; path[i] != 0; ++i) {
    if (path[i] == '/' || path[i] == '\\') start = i + 1;
  }
  return start;
}

// The name's length without its extension (from its last dot on; a leading dot is no extension).
constexpr size_t SiteNameLength(const char* path) {
  const size_t start = SiteNameStart(path);
  size_t end = start;
  while (path[end] != 0) ++end;
  for (size_t i = end; i > start + 1; --i) {
    if (path[i - 1] == '.') return i - 1 - start;
  }
  return end - start;
}

template <size_t LENGTH>
consteval SiteName<LENGTH + 1> SiteNameOf(const char* path) {
  SiteName<LENGTH + 1> name{};
  const size_t start = SiteNameStart(path);
  for (size_t i = 0; i < LENGTH; ++i) name.text[i] = path[start + i];
  name.text[LENGTH] = 0;
  return name;
}

template <SiteName NAME, int64_t LINE>
struct Site {
  static constexpr SourceLocation record = {NAME.text, LINE, 0};
};

}  // namespace zarnu::detail
