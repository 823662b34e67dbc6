#pragma once
// Callbacks handed to the host that pass its call on to one virtual operation of the data object they
// are given. The call is the whole body, so each compiles to the dispatch-table load and a tail jump.
#include <cstddef>
#include <cstdint>

namespace mrv {

using Callback = void*;  // a forwarding function; its signature is the operation's own

// One forwarder per slot of the plug-in data classes: it follows the dispatch table of whatever object
// it is given, so the same function serves slot N of the tool record and of the companion record,
// whose classes have different operations there. C++ has no function that passes on arguments of a
// signature it does not know, so each is written in assembly (mrv_forward.cpp): load the table, jump
// through the slot's entry, every argument register and the result untouched.
inline constexpr int32_t FORWARD_SLOT_LAST = 22;
// Slot 0, the destructor, takes two entries of the table (complete and deleting destruction).
inline constexpr int64_t SlotEntryOffset(int32_t slot) {
  return 8 * (static_cast<int64_t>(slot) + 1);
}
// The forwarder of slot 1 ... FORWARD_SLOT_LAST, or null for any other slot.
Callback ForwardSlot(int32_t slot);

// Fills a record's callback table with the forwarders of its slots, in the record's order.
template <size_t N>
void FillSlotCallbacks(Callback (&to)[N], const int32_t (&slots)[N]) {
  for (size_t i = 0; i < N; ++i) to[i] = ForwardSlot(slots[i]);
}

template <auto OPERATION>
struct Forward;

template <typename C, typename R, typename... A, R (C::*OPERATION)(A...)>
struct Forward<OPERATION> {
  static R Call(C* object, A... args) { return (object->*OPERATION)(args...); }
};

template <auto OPERATION>
Callback ForwardTo() {
  return reinterpret_cast<Callback>(&Forward<OPERATION>::Call);
}

// Fills a record's callback table from a list in the record's order.
template <size_t N>
void CopyCallbacks(Callback (&to)[N], const Callback (&from)[N]) {
  for (size_t i = 0; i < N; ++i) to[i] = from[i];
}

}  // namespace mrv
