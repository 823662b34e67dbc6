#pragma once
// The host object class of position 10 as far as plug-ins use it: an object holding a stored text, read
// as a byte count and then the bytes, the terminating zero included. Each object is an allocator block
// the plug-in holds by pointer.
//
// Position 10:
//   0  void* (): a new object with an empty text, or null when out of memory
//   1  void (void* object): frees it; null does nothing
//   7  bool (const void* object, void* buffer, int64_t count): copies the first count bytes of the text
//      and its zero; false for a count beyond them
//   26 int64_t (const void* object): the text's length plus one
#include <cstdint>
#include <map>
#include <string>

namespace mhost {

class Allocator;
class HostApplication;

class StoredTexts {
 public:
  explicit StoredTexts(Allocator& allocator) : allocator_(allocator) {}
  ~StoredTexts();
  StoredTexts(const StoredTexts&) = delete;
  StoredTexts& operator=(const StoredTexts&) = delete;

  void* Alloc();
  void Free(void* object);
  // The text of a live object, or null after recording a fault.
  std::string* Find(const void* object, const char* entry);
  // Faults for every object the plug-in never freed; then frees them.
  void ReportAndRelease();

 private:
  Allocator& allocator_;
  std::map<const void*, std::string> texts_;
};

void InstallStoredTextEntries(HostApplication& app);

}  // namespace mhost
