#pragma once
// Diagnostic lines of the frameworks: programming errors, failed assertions and internal reports become
// one line each, shown on the core's console once the core is up and on standard output and the
// debugger's output before. A critical report may stop in an attached debugger; nothing here ends the
// process.
#include <cstdint>

#include "zarnu/enumnames.h"
#include "zarnu/sourcelocation.h"

namespace zarnu {

// The low three bits are the output type; a report may carry more than one.
#define ZARNU_OUTPUT_MEMBERS(X) \
  X(DIAGNOSTIC, 1)              \
  X(WARNING, 2)                 \
  X(CRITICAL, 4)                \
  X(NOLINEBREAK, 0x20000000)    \
  X(HEADER, 0x40000000)
ZARNU_ENUM(OUTPUT, int32_t, FLAG_SET, ZARNU_OUTPUT_MEMBERS)

constexpr bool HasAny(OUTPUT set, OUTPUT bits) {
  return !!(set & bits);
}

inline constexpr OUTPUT OUTPUT_TYPES = OUTPUT::DIAGNOSTIC | OUTPUT::WARNING | OUTPUT::CRITICAL;
// Assertions, stops and error reports.
inline constexpr OUTPUT OUTPUT_CRITICAL_REPORT = OUTPUT::CRITICAL | OUTPUT::HEADER;

// The output types shown. NOLINEBREAK marks that the core has not answered yet.
extern OUTPUT g_outputMask;
extern bool g_outputInitialised;
// Taken at load and again by the first report.
extern bool g_debuggerAttached;
extern bool g_enableDebugBreak;

// One report: flags, text (null reads as empty), the line and source file it comes from.
void DiagnosticOutput(OUTPUT flags, const char* text, int64_t line, const char* file);

// Hands one finished line to the core's console when the core is up, else to standard output and the
// debugger's output. The line is not split.
void ConsoleWrite(const char* text, const SourceLocation& location);

// Breaks into the debugger when one is attached and debug breaks are enabled; else does nothing.
void DebugStop();

// A critical line with the caller's position, then DebugStop.
void CriticalStop(const char* text, int64_t line, const char* file);

}  // namespace zarnu
