#pragma once
// Where a module's records may lie: the module's own mapped segments. The host walks the module record
// through these bounds before it reads it, so a record that points elsewhere (garbage, another
// library, freed memory) is answered with one line instead of a crash in the host.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mhost {

struct MemoryRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;  // one past the last byte
};

class RecordBounds {
 public:
  // No ranges: anything goes (an image linked into the program, whose records are the program's own).
  explicit RecordBounds(std::vector<MemoryRange> ranges = {}) : ranges_(std::move(ranges)) {}
  bool Unbounded() const { return ranges_.empty(); }
  // Whether size bytes from pointer lie within one range.
  bool Holds(const void* pointer, size_t size) const;
  // Whether a text starts in a range and ends there, within maxBytes.
  bool HoldsText(const void* text, size_t maxBytes = 1 << 16) const;

  // Walks everything the host reads of the module record from zarnu: the root, the module, unit and
  // entity records on every list, their texts and tables, the requests and nodes they chain. Answers the
  // first record or field that lies outside, in one line; empty when all lie inside.
  std::string Walk(const void* zarnu) const;

 private:
  const MemoryRange* RangeOf(const void* pointer) const;
  std::vector<MemoryRange> ranges_;
};

}  // namespace mhost
