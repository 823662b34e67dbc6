/*
 * Declares the records through which error prototypes are found, each with the id it is published
 * under beside it. A record can be handed to the RaiseError overload that takes a prototype, which
 * is how errors beyond the ERROR_TYPE kinds are raised. These lines are declarations only, so a
 * new entry also needs exactly one definition in a source file.
 */
#pragma once
// The error prototypes the host publishes; raising an error copies one of them.
#include "zarnu/object.h"

namespace zarnu {

// ERROR_TYPE has no constant for this error, so it is raised by its record. The records are not
// const because RaiseError takes the prototype by non-const reference.
extern DeclarationRecord g_errorDisabled;                // "net.zarnu.error.disabled"
extern DeclarationRecord g_errorErrno;                   // "net.zarnu.error.errno"
extern DeclarationRecord g_errorFileFormat;              // "net.zarnu.error.fileformat"
extern DeclarationRecord g_errorFunctionNotImplemented;  // "net.zarnu.error.functionnotimplemented"
extern DeclarationRecord g_errorIllegalArgument;         // "net.zarnu.error.illegalargument"
extern DeclarationRecord g_errorIllegalState;            // "net.zarnu.error.illegalstate"
// Another error without an ERROR_TYPE constant: passing a number outside that enumeration would
// raise UNKNOWN instead of this one.
extern DeclarationRecord g_errorIo;                      // "net.zarnu.error.io"
extern DeclarationRecord g_errorJob;                     // "net.zarnu.error.job"
extern DeclarationRecord g_errorNSystem;                 // "net.zarnu.error.nsystem"
extern DeclarationRecord g_errorNullptr;                 // "net.zarnu.error.nullptr"
extern DeclarationRecord g_errorOutOfMemory;             // "net.zarnu.error.outofmemory"
extern DeclarationRecord g_errorShutdown;                // "net.zarnu.error.shutdown"
extern DeclarationRecord g_errorSystem;                  // "net.zarnu.error.system"
extern DeclarationRecord g_errorSystemProcessKilled;     // "net.zarnu.error.systemprocesskilled"
extern DeclarationRecord g_errorSystemProcessOperation;  // "net.zarnu.error.systemprocessoperation"
extern DeclarationRecord g_errorThreadCancelled;         // "net.zarnu.error.threadcancelled"
extern DeclarationRecord g_errorUnexpected;              // "net.zarnu.error.unexpected"
extern DeclarationRecord g_errorUnknown;                 // "net.zarnu.error.unknown"
extern DeclarationRecord g_errorUnknownFileSize;         // "net.zarnu.error.unknownfilesize"
extern DeclarationRecord g_errorUnregisteredDataType;    // "net.zarnu.error.unregistereddatatype"
extern DeclarationRecord g_errorUnresolved;              // "net.zarnu.error.unresolved"
extern DeclarationRecord g_errorUnsupportedArgument;     // "net.zarnu.error.unsupportedargument"
extern DeclarationRecord g_errorUnsupportedOperation;    // "net.zarnu.error.unsupportedoperation"

}  // namespace zarnu
