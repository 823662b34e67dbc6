#pragma once
// Texts through the core's stream conversions: its text encodings and decodings and any other
// converter of 32-bit elements. A converter takes its source in whole blocks of a fixed size and is
// driven piece by piece until it reports that it is done.
//
// The converter's own methods (net.zarnu.interface.streamconversion):
// - GetBlockSize (self) -> the number of source elements that make one block; a source must hold a
//   whole number of blocks. Below 1 means no constraint.
// - Convert (self, source, count, consumed, output, flush) -> Result<bool>: converts up to count
//   elements, appending what it produces through the appendable array, and stores in consumed how
//   many elements it took; without flush it may leave an incomplete tail for the next call. Answers
//   true once the whole conversion is written.
#include <cstdint>

#include "zarnu/arraycallbacks.h"
#include "zarnu/string.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

// The most source elements handed to one Convert call (rounded down to whole blocks).
inline constexpr int64_t STREAM_CONVERSION_PIECE = 4096;

// The source's characters through the converter (an object of the stream-conversion interface) into
// a new String. A source that is not a whole number of blocks fails with an illegal-state error
// naming both sizes; a converter's error is passed on; the result is then the empty String.
Result<String> ConvertString(const void* converter, const String& source);

}  // namespace zarnu
