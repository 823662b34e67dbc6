#pragma once
// Typed data values in the plug-in's memory: a 32-bit type id at byte 0, the payload at byte 8, 16 bytes
// in all. The host's values are plain: 15 a 32-bit integer, 19 a real, and a pair of reals of the
// stand-in's own type DATA_TYPE_REAL_PAIR, its two halves kept as 32-bit floats in the payload.
//
// DataValueOps (position 33), besides the menu entries 18 and 21 (menus.h):
//   0  void (Value*): empties it
//   3  void (Value* destination, const Value* source): destination becomes a copy of source
//   14 int32_t (const Value*); 15 double (const Value*): the value converted, 0 for other types
//   20 Pair (const Value*): a pair of reals as two doubles; a real x reads as (x, x), others as (0, 0)
// GeneralOps (position 1):
//   83 Value (uint32_t code, const C* container): the container's integer or real under the code as a new
//      value, the empty value for anything else
#include <cstdint>

#include "mhost/app/scene.h"

namespace mhost {

class HostApplication;

inline constexpr int32_t DATA_TYPE_REAL_PAIR = 1000020;

ParameterValue ReadDataValue(const void* value);
ParameterValue RealPairValue(float first, float second);

void InstallDataValueEntries(HostApplication& app);

}  // namespace mhost
