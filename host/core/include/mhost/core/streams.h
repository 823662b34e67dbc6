#pragma once
// The core runtime's stream conversions: objects of core classes implementing
// "net.zarnu.interface.streamconversion". The UTF-8 encoding and decoding are published as
// "net.zarnu.stringencoding.utf8" and "net.zarnu.stringdecoding.utf8" (and implement the string
// encoding or decoding interface besides); the hexadecimal decoding is for the host's own callers.
//
// Calling convention (the library's side is its result layout):
// - GetBlockSize (method 0): (self) -> signed 64-bit, the source elements of one block.
// - Convert (method 1): (self, source elements (32-bit), count, pointer to the consumed count, the
//   output as an appendable array of 32-bit elements, flush byte) -> {error word, done byte} by value.
//   A call converts what it can, stores how many elements it took and answers done once it has
//   taken everything with flush set. The UTF-8 encoding writes one element per byte (0 to 255),
//   non-scalar code points as U+FFFD; the UTF-8 decoding reads elements as bytes (an element above
//   255 is an illegal argument), leaves a sequence cut off by the end of a piece for the next call
//   and decodes it as ill-formed only on flush; the hexadecimal decoding (block size 2) turns each
//   pair of digits into one element, and anything but a digit is an illegal argument.
#include <cstdint>
#include <map>

namespace mhost {

class CoreRegistry;
class HostClass;
class CoreContext;

inline constexpr uint64_t STREAM_MAGIC = 0x4D41455254535348ull;  // "HSSTREAM"

enum class StreamConversionKind : int32_t { UTF8_ENCODING, UTF8_DECODING, HEX_DECODING };

class CoreStreams {
 public:
  explicit CoreStreams(CoreContext& context) : context_(context) {}
  CoreStreams(const CoreStreams&) = delete;
  CoreStreams& operator=(const CoreStreams&) = delete;

  // Before the binding: publishes the two UTF-8 codecs.
  void Bind(CoreRegistry& registry);
  // Forgets the classes (their tables belong to the binding).
  void Clear() { classes_.clear(); }

  // A new converter with one reference (count word 16); null when out of memory or before the
  // binding has placed the interfaces.
  void* NewConversion(StreamConversionKind kind);
  // Drops one reference; the last one frees the converter.
  void Release(void* conversion);
  // Whether the object is one of this core's converters.
  static bool IsConversion(const void* object);

 private:
  const HostClass* ClassFor(StreamConversionKind kind);

  CoreContext& context_;
  std::map<StreamConversionKind, const HostClass*> classes_;
};

}  // namespace mhost
