#include <windows.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "mhost/app/platform.h"

namespace mhost {

namespace {

std::string LastErrorText() {
  // Read first, since later calls may overwrite the thread's error code.
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.pop_back();
  return reason;
}

}  // namespace

std::vector<MemoryRange> LoadedModule::Segments() const {
  // A PE image is mapped whole, from its base to its size of image.
  if (handle_ == nullptr) return {};
  const auto* base = static_cast<const unsigned char*>(handle_);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto begin = reinterpret_cast<uintptr_t>(base);
  return {{begin, begin + nt->OptionalHeader.SizeOfImage}};
}

bool LoadedModule::Open(const std::string& path, std::string* error) {
  // The old library goes first, so a failed Open leaves no library held.
  Close();
  // A PE image's imports are all bound when it is mapped; a missing one fails here.
  handle_ = LoadLibraryW(std::filesystem::path(path).wstring().c_str());
  if (handle_ == nullptr) {
    *error = LastErrorText();
    return false;
  }
  return true;
}

void* LoadedModule::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void LoadedModule::Close() {
  if (handle_ == nullptr) return;
  FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

bool LoadedModule::IsMapped(const std::string& path) {
  return GetModuleHandleW(std::filesystem::path(path).wstring().c_str()) != nullptr;
}

const char* LoadedModule::Suffix() {
  return ".dll";
}

std::string ExecutablePath() {
  std::array<wchar_t, 32768> buffer{};
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A length equal to the buffer size means the path was cut off.
  if (length == 0 || length >= buffer.size()) return std::string();
  return std::filesystem::path(buffer.data()).generic_string();
}

std::FILE* StartProgram(const std::string& commandLine) {
  // Text mode: the program's line ends read as line feeds.
  return _popen(commandLine.c_str(), "r");
}

int FinishProgram(std::FILE* output) {
  return _pclose(output);
}

// The code 0x80000003 is negative as an int, so both sides are compared as DWORD.
bool EndedAtBreakpoint(int status) {
  // An unhandled exception ends the process with the exception's code.
  return static_cast<DWORD>(status) == static_cast<DWORD>(EXCEPTION_BREAKPOINT);
}

}  // namespace mhost
