#pragma once
// Results of core operations that can fail: word 0 is the error object, null on success, and the value
// follows. A result never owns its error: the pointer is borrowed from the thread's current error, held
// by the host, or from a published prototype. A caller that keeps an error past the next core call adds
// a reference of its own.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zarnu/sourcelocation.h"

namespace zarnu {

// Error objects belong to the host; the frameworks only hold pointers to them.
struct ErrorObject;

template <typename T = void>
struct Result {
  ErrorObject* error;  // [borrowed, null ok] The failure, null on success; see above for how long it lives.
  T value;             // [value] The empty value of T whenever error is set.

  // [any time, any thread] Whether the operation succeeded, or failed.
  bool Success() const { return error == nullptr; }
  bool Failure() const { return error != nullptr; }
};

template <>
struct Result<void> {
  ErrorObject* error;  // [borrowed, null ok] The failure, null on success.

  // [any time, any thread] Whether the operation succeeded, or failed.
  bool Success() const { return error == nullptr; }
  bool Failure() const { return error != nullptr; }
};

// The successful result without a value.
inline constexpr Result<void> OK = {nullptr};

// [any time, any thread] A successful result carrying the value.
template <typename T>
inline Result<T> ResultValue(T value) {
  return Result<T>{nullptr, static_cast<T&&>(value)};
}

// [any time, any thread, null ok] A failed result: the error (borrowed as a result holds it) and the
// empty value of T.
template <typename T = void>
inline Result<T> ResultFailure(ErrorObject* error) {
  if constexpr (std::is_void_v<T>) {
    return Result<void>{error};
  } else {
    return Result<T>{error, T{}};
  }
}

// ---- Behind the author's API: the layout the host reads, and the frameworks' own failure sites ----

static_assert(offsetof(Result<void>, error) == 0);
static_assert(sizeof(Result<void>) == 8);
static_assert(offsetof(Result<void*>, error) == 0);
static_assert(offsetof(Result<void*>, value) == 8);
static_assert(sizeof(Result<void*>) == 16);
static_assert(offsetof(Result<int64_t>, value) == 8);
static_assert(sizeof(Result<int64_t>) == 16);
static_assert(offsetof(Result<bool>, value) == 8);
static_assert(sizeof(Result<bool>) == 16);
// A result comes back by value the platform's way for a plain two-word aggregate, as the host declares
// its answer: in two registers on Linux, through memory the caller passes on Windows x64. A non-trivial
// copy would send it through memory on Linux too, where the host answers in registers.
static_assert(std::is_trivially_copyable_v<Result<void*>> && std::is_trivially_copyable_v<Result<double>> &&
              std::is_trivially_copyable_v<Result<bool>>);

// Where failed allocations are reported: most sites use the first, string and format code the second.
inline constexpr SourceLocation RESULTBASE_OUT_OF_MEMORY = {"zarnu/utilities/resultbase", 1217, 0};
inline constexpr SourceLocation RESULTBASE_OUT_OF_MEMORY_FORMAT = {"zarnu/utilities/resultbase", 1248, 0};

}  // namespace zarnu
