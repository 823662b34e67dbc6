#pragma once
// What the fuzz targets share: a reader that takes the input apart, and the stand-in host attached to
// the framework image linked into the target, kept for the whole run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "mhost/app/session.h"

namespace fuzzsupport {

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t Below(uint32_t limit) { return limit == 0 ? 0 : Byte() % limit; }
  bool Flag() { return (Byte() & 1) != 0; }
  // Up to maximum bytes, each one of the alphabet's characters.
  std::string Text(size_t maximum, std::string_view alphabet) {
    std::string text(Below(static_cast<uint32_t>(maximum + 1)), ' ');
    for (char& c : text) c = alphabet[Byte() % alphabet.size()];
    return text;
  }
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(data_ + at_), size_ - (at_ < size_ ? at_ : size_));
    at_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A disagreement with the reference: reported and made a crash, so that the fuzzer keeps the input.
[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

inline void Expect(bool condition, const std::string& what) {
  if (!condition) Finding(what);
}

// The stand-in attached to this image and its table handed over, at the first input. Each input must
// leave the host's allocator as it found it.
mhost::Session& AttachedHost();

class NoLeak {
 public:
  NoLeak() : blocks_(AttachedHost().Memory().LiveBlocks()) {}
  ~NoLeak() {
    Expect(AttachedHost().Memory().LiveBlocks() == blocks_, "blocks left in the host's allocator");
    Expect(AttachedHost().Faults().empty(),
           "a host fault: " +
               (AttachedHost().Faults().empty() ? std::string() : AttachedHost().Faults().front()));
  }

 private:
  int64_t blocks_;
};

}  // namespace fuzzsupport
