#pragma once
// StringOps (position 5): text operations of the host application on zarnu String references (a word
// holding a string object). Entry 0 is data, the shared empty string; positions count characters.
//   5  bool (const String* text, const String* what, int32_t* position, int32_t start): finds what from
//      start on; false, position -1, when absent
//   7  void (String* text, int64_t position, int64_t count): erases count characters (-1: to the end)
//   8  void (String* text, int64_t position, const String* insert, int64_t start, int64_t count): inserts
//      count characters of insert from start (-1, -1: all of it); a shared text is copied first
//   16 int32_t (const String* a, const String* b): -1, 0 or 1, character by character
namespace mhost {

class HostApplication;

void InstallStringOps(HostApplication& app);

}  // namespace mhost
