#pragma once
// Operations of host positions without a name of their own that plug-ins reach: the object class of
// position 10 with its stored text, and the free operations of position 16.
#include <cstdint>

#include "mrv_hostops.h"
#include "zarnu/string.h"

namespace mrv {

inline constexpr int32_t POSITION_10 = 10, POSITION_16 = 16;

// The object class of position 10.
struct Position10Object {
  Position10Object() = delete;
};

// A new object, or null.
inline Position10Object* AllocPosition10Object() {
  return HostOp<POSITION_10, 0, Position10Object*()>::Call();
}
inline void FreePosition10Object(Position10Object*& object) {
  HostFreeOp<POSITION_10, 1, Position10Object>::Call(object);
}
// The number of bytes of the object's stored text, its terminating zero included.
inline int64_t GetStoredByteCount(const Position10Object* object) {
  return HostOp<POSITION_10, 26, int64_t(const Position10Object*)>::Call(object);
}
// Copies count bytes of the stored text into buffer.
inline bool ReadStoredBytes(const Position10Object* object, void* buffer, int64_t count) {
  return HostOp<POSITION_10, 7, bool(const Position10Object*, void*, int64_t)>::Call(object, buffer, count);
}
// The stored text as a new String: every byte but the terminating one. Empty when there is none or the
// buffer cannot be had.
zarnu::String ReadStoredText(const Position10Object* object);

// Frees a host object handed out by a position 16 operation and clears the variable; an empty variable
// is not passed on.
template <typename T>
void FreePosition16Object(T*& object) {
  HostFreeOp<POSITION_16, 4, T, true>::Call(object);
}

}  // namespace mrv
