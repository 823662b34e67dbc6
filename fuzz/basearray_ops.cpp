// Array operations in any order against std::vector, for the host-allocated array and the buffered one:
// the same elements in the same order after every step, and every refused range changing nothing.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "zarnu/basearray.h"

namespace {

// The count is checked before the elements, because std::equal walks as many array elements as the
// reference holds.
template <typename Array>
void Compare(const Array& array, const std::vector<int32_t>& reference) {
  fuzzsupport::Expect(array.GetCount() == static_cast<int64_t>(reference.size()), "count");
  fuzzsupport::Expect(array.GetCapacity() >= array.GetCount(), "capacity below the count");
  fuzzsupport::Expect(std::equal(reference.begin(), reference.end(), array.begin()), "elements");
}

// Keeps two arrays, each with its own reference, so that copying between them can be tested too.
// Each step picks one pair, applies the same operation to both sides and compares them.
template <typename Array>
void Run(fuzzsupport::Bytes& bytes) {
  Array arrays[2];
  std::vector<int32_t> references[2];
  while (!bytes.Empty()) {
    const int which = static_cast<int>(bytes.Below(2));
    Array& array = arrays[which];
    std::vector<int32_t>& reference = references[which];
    const auto count = static_cast<int64_t>(reference.size());
    // Positions and counts a little beyond the valid ones, and negative ones.
    const int64_t position = static_cast<int64_t>(bytes.Below(40)) - 4;
    const int64_t n = static_cast<int64_t>(bytes.Below(40)) - 4;
    // The range must lie inside the array: with 5 elements, position 3 and n 2 is valid, n 3 is
    // not. An empty range at the very end is valid.
    const bool valid = position >= 0 && n >= 0 && position + n <= count;
    switch (bytes.Below(9)) {
      case 0: {
        const int32_t value = bytes.Byte();
        fuzzsupport::Expect(array.Append(value) != nullptr, "append failed");
        reference.push_back(value);
        break;
      }
      case 1: {
        // Insertion may also start at the end, and n of 0 must still answer a non-null gap.
        // Inserted elements are expected to be zero.
        const bool fits = position >= 0 && position <= count && n >= 0;
        int32_t* gap = array.Insert(position, n);
        fuzzsupport::Expect((gap != nullptr) == fits, "insert answer");
        if (fits) reference.insert(reference.begin() + position, static_cast<size_t>(n), 0);
        break;
      }
      case 2: {
        const bool resized = array.Resize(n);
        fuzzsupport::Expect(resized == (n >= 0), "resize answer");
        // Growing must fill the new elements with zero, as the reference does.
        if (resized) reference.resize(static_cast<size_t>(n), 0);
        break;
      }
      case 3:
        fuzzsupport::Expect(array.Erase(position, n) == valid, "erase answer");
        if (valid) reference.erase(reference.begin() + position, reference.begin() + position + n);
        break;
      case 4:
        fuzzsupport::Expect(array.SwapErase(position, n) == valid, "swap-erase answer");
        if (valid) {
          // The gap takes the last elements, as many as fit and as there are behind it.
          const int64_t moved = std::min(count - position - n, n);
          for (int64_t i = 0; i < moved; ++i)
            reference[static_cast<size_t>(position + i)] = reference[static_cast<size_t>(count - moved + i)];
          reference.resize(static_cast<size_t>(count - n));
        }
        break;
      case 5: {
        // n is room on top of the current count. The reference stays as it is, so the comparison
        // below proves that reserving adds no elements.
        int32_t* end = array.ReserveForAppend(n);
        fuzzsupport::Expect((end != nullptr) == (n >= 0), "reserve answer");
        if (end != nullptr) fuzzsupport::Expect(array.GetCapacity() >= count + n, "reserved too little");
        break;
      }
      case 6:
        // Unlike Reset below, Flush is held only to an empty array and may keep its capacity.
        array.Flush();
        reference.clear();
        break;
      case 7:
        array.Reset();
        reference.clear();
        fuzzsupport::Expect(array.GetCapacity() == 0, "reset keeps memory");
        break;
      default:
        // Only the target is compared after this step; the source is checked when a later step
        // picks it.
        fuzzsupport::Expect(array.CopyFrom(arrays[1 - which]).Success(), "copy failed");
        reference = references[1 - which];
        break;
    }
    Compare(array, reference);
  }
}

}  // namespace

// The first flag chooses the array type, and the remaining bytes drive the steps. Counts can pass
// the buffered array's 8 elements, so both its inline and its allocated storage are reached. The
// leak check is declared ahead of the run, so it is destroyed after the arrays are gone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::AttachedHost();
  fuzzsupport::NoLeak noLeak;
  fuzzsupport::Bytes bytes(data, size);
  if (bytes.Flag()) {
    Run<zarnu::BaseArray<int32_t>>(bytes);
  } else {
    Run<zarnu::BufferedBaseArray<int32_t, 8>>(bytes);
  }
  return 0;
}
