#pragma once
// Raising errors. A raised error is an exclusive copy of a prototype the host publishes, stamped with
// the place of the failure and handed to the host as the thread's current error. Failures that happen
// before or without the host use shared null-return errors, which need no allocation.
#include <cstdint>

#include "zarnu/enumnames.h"
#include "zarnu/sourcelocation.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

template <typename TAG>
class TextReference;
struct StringTag;

// The standard error kinds; any other value raises UNKNOWN.
#define ZARNU_ERROR_TYPE_MEMBERS(X) \
  X(OUT_OF_MEMORY, 0)               \
  X(NULLPTR, 1)                     \
  X(ILLEGAL_ARGUMENT, 2)            \
  X(ILLEGAL_STATE, 3)               \
  X(NOT_IMPLEMENTED, 4)             \
  X(UNRESOLVED, 5)                  \
  X(UNKNOWN, 6)
ZARNU_ENUM(ERROR_TYPE, int32_t, PLAIN, ZARNU_ERROR_TYPE_MEMBERS)

#define ZARNU_NULL_RETURN_REASON_MEMBERS(X) \
  X(NULLPTR, 0)                             \
  X(MAKE_WRITABLE_FAILED, 1)                \
  X(UNRESOLVED, 2)                          \
  X(NULLIMPL, 3)
ZARNU_ENUM(NULL_RETURN_REASON, int32_t, PLAIN, ZARNU_NULL_RETURN_REASON_MEMBERS)

#define ZARNU_SINGLE_VALUE_MEMBERS(X) X(VALUE, 1)
ZARNU_ENUM(ERROR_OK, int32_t, PLAIN, ZARNU_SINGLE_VALUE_MEMBERS)
ZARNU_ENUM(ERROR_FAILED, int32_t, PLAIN, ZARNU_SINGLE_VALUE_MEMBERS)

// [bound, any thread, borrowed, may answer null] Raises the standard error of the kind at the location
// as the thread's current error, for word 0 of a result; valid until a later failure replaces that
// (AddReference keeps it). Null only when the host has neither the prototype nor a current error.
ErrorObject* RaiseError(const SourceLocation& location, ERROR_TYPE kind);
// [bound, any thread, borrowed, may answer null] The same, the raised error also carrying the message.
ErrorObject* RaiseError(const SourceLocation& location, ERROR_TYPE kind,
                        const TextReference<StringTag>& message);

// [bound, any thread, borrowed, may answer null] The same for the error a published prototype other than
// the standard kinds' gives.
struct DeclarationRecord;
ErrorObject* RaiseError(const SourceLocation& location, DeclarationRecord& prototype,
                        const TextReference<StringTag>& message);

// [bound, any thread, takes] Drops one reference to an error object (or any object of a virtual
// interface), never null; the last one hands it back to the host.
void ReleaseObjectReference(const void* object);

// ---- Behind the author's API: the shared errors of failures that happen before or without the host ----

// The reference cell of the shared error for the reason; never null, but the cell reads null when the
// host has no such error. Nothing is created, copied or written.
void* const* PrivateGetNullReturnError(NULL_RETURN_REASON reason);

// A failed result carrying the shared null-return error of the reason and the empty value of T.
template <typename T = void>
inline Result<T> NullReturnResult(NULL_RETURN_REASON reason) {
  return ResultFailure<T>(static_cast<ErrorObject*>(*PrivateGetNullReturnError(reason)));
}

}  // namespace zarnu
