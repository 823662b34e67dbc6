#pragma once
// The few operating-system calls of the frameworks; one implementation file per platform.

namespace zarnu::platform {

// True when a debugger is attached to this process right now.
bool IsDebuggerAttached();

// Hands one finished text to the attached debugger's output, if the platform has such a channel.
void DebuggerOutput(const char* text);

// Breakpoint trap; only called when a debugger is attached.
void BreakIntoDebugger();

}  // namespace zarnu::platform
