/*
 * Generates constexpr |, & and ! for a flag enumeration by computing on its underlying integers,
 * so combined values keep the enumeration's type.
 */
#pragma once
// Bit operations for enumerations whose values are flags to be combined.
#include <type_traits>

// Use it in the enumeration's own namespace so that argument-dependent lookup finds the operators.
// With flags 1 and 4 set, testing 2 gives 5 & 2 = 0, so ! answers true.
#define MRV_FLAG_SET(T)                                               \
  constexpr T operator|(T a, T b) {                                   \
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(a) | \
                          static_cast<std::underlying_type_t<T>>(b)); \
  }                                                                   \
  constexpr T operator&(T a, T b) {                                   \
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(a) & \
                          static_cast<std::underlying_type_t<T>>(b)); \
  }                                                                   \
  constexpr bool operator!(T a) {                                     \
    return static_cast<std::underlying_type_t<T>>(a) == 0;            \
  }
