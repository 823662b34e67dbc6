#pragma once
// Core enumerations that belong to no single subsystem of this framework: comparison answers, equality
// modes, thread priorities and the tag enumerations that select overloads.
#include <cstdint>

#include "zarnu/enumnames.h"
#include "zarnu/errorbase.h"

namespace zarnu {

// INCOMPARABLE is the answer of a comparison between values that have no order.
#define ZARNU_COMPARERESULT_MEMBERS(X) X(LESS, -1) X(EQUAL, 0) X(GREATER, 1) X(INCOMPARABLE, -2)
ZARNU_ENUM(COMPARERESULT, int32_t, PLAIN, ZARNU_COMPARERESULT_MEMBERS)

#define ZARNU_EQUALITY_MEMBERS(X) X(SHALLOW, 0) X(DEEP, 1)
ZARNU_ENUM(EQUALITY, int32_t, PLAIN, ZARNU_EQUALITY_MEMBERS)

#define ZARNU_THREADPRIORITY_MEMBERS(X) X(LOW, -63) X(LOWEST, -127)
ZARNU_ENUM(THREADPRIORITY, int16_t, PLAIN, ZARNU_THREADPRIORITY_MEMBERS)

// Tags: each selects an overload or a constructor form; their one member is their only value.
#define ZARNU_ENUM_DONT_INITIALIZE_MEMBERS(X) X(VALUE, 0)
ZARNU_ENUM(ENUM_DONT_INITIALIZE, int32_t, PLAIN, ZARNU_ENUM_DONT_INITIALIZE_MEMBERS)
ZARNU_ENUM(IN_PLACE_TYPE, int32_t, PLAIN, ZARNU_SINGLE_VALUE_MEMBERS)
ZARNU_ENUM(NO_VALUE_TYPE, int32_t, PLAIN, ZARNU_SINGLE_VALUE_MEMBERS)
ZARNU_ENUM(NO_MATCH_TYPE, int32_t, PLAIN, ZARNU_SINGLE_VALUE_MEMBERS)

// Marks a structure without members of its own.
#define ZARNU_INNERMOST_MEMBER_MEMBERS(X)
ZARNU_ENUM(INNERMOST_MEMBER, int32_t, PLAIN, ZARNU_INNERMOST_MEMBER_MEMBERS)

}  // namespace zarnu
