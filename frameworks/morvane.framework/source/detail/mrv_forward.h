#pragma once
// Callbacks handed to the host that pass its call on to one virtual operation of the data object they
// are given. The call is the whole body, so each compiles to the dispatch-table load and a tail jump.
#include <cstddef>

namespace mrv {

using Callback = void*;  // a forwarding function; its signature is the operation's own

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
