#include <windows.h>

#include "zarnu/platform/platform.h"

namespace zarnu::platform {

bool IsDebuggerAttached() {
  return IsDebuggerPresent() != 0;
}

void DebuggerOutput(const char* text) {
  if (text != nullptr) OutputDebugStringA(text);
}

void BreakIntoDebugger() {
  DebugBreak();
}

}  // namespace zarnu::platform

// The loader's notification of process and thread attach and detach. The C runtime's start-up has run
// the static initialisers before it; nothing here depends on which notification this is.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
