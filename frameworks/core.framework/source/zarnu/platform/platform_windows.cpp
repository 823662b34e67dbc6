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
