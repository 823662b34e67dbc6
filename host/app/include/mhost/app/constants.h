#pragma once
// The numbers the host and a plug-in exchange, named once for the whole stand-in host. They are the
// host's side of the contract, written from what the calling code expects; the stand-in never takes
// them from a framework header.
#include <cstdint>

namespace mhost {

// The action codes of the plug-in's entry function and the answers the host relies on.
inline constexpr int32_t ENTRY_SYSTEM_INIT = 1;  // first: the host table; third: the plug-in's file name
inline constexpr int32_t ENTRY_START = 2;        // answers 1 when the plug-in registered what it offers
inline constexpr int32_t ENTRY_END = 3;          // answers 1
inline constexpr int32_t ENTRY_QUERY = 4;        // answers ENTRY_QUERY_ANSWER
inline constexpr int32_t ENTRY_MESSAGE = 6;      // first: the message id; second: the message data
inline constexpr int32_t ENTRY_QUERY_ANSWER = 5;
inline constexpr int32_t ENTRY_UNHANDLED = -1;  // an action or message the plug-in does not handle
inline constexpr int32_t ENTRY_REJECTED = -3;   // system initialisation of a host too old for it

// Message ids of the entry's message action.
inline constexpr int32_t MESSAGE_LOAD_RESOURCE = 1;  // sent once after system initialisation

}  // namespace mhost
