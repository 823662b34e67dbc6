#pragma once
// Diagnostic lines of the frameworks: programming errors and failed assertions become one line each,
// and a debugger break when one is attached and allowed. Nothing here ends the process.
#include <cstdint>

namespace zarnu {

enum OUTPUT : uint32_t {
  OUTPUT_DIAGNOSTIC = 1,
  OUTPUT_WARNING = 2,
  OUTPUT_CRITICAL = 4,
  OUTPUT_NOLINEBREAK = 0x20000000,
  OUTPUT_HEADER = 0x40000000,
};
inline constexpr uint32_t OUTPUT_TYPES = 7;
inline constexpr uint32_t OUTPUT_CRITICAL_REPORT = OUTPUT_CRITICAL | OUTPUT_HEADER;

void DiagnosticOutput(uint32_t flags, const char* text, int64_t line, const char* file);

// Breaks into the debugger when one is attached and debug breaks are enabled; else does nothing.
void DebugStop();

// A critical line at the caller's position followed by DebugStop.
void CriticalStop(const char* text, int64_t line, const char* file);

extern bool g_enableDebugBreak;

}  // namespace zarnu
