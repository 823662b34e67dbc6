#include "mhost/app/stored_texts.h"

#include <cstring>

#include "mhost/app/host_application.h"
#include "mhost/app/session.h"
#include "mhost/core/allocator.h"
#include "mhost/core/trace.h"

namespace mhost {

namespace {

constexpr int64_t STORED_TEXT_BYTES = 32;

StoredTexts& Texts(int32_t entry) {
  Session::Current()->App().CountCall(TABLE_STORED_TEXTS, entry);
  return Session::Current()->App().Texts();
}

void* StoredTextAlloc() {
  return Texts(0).Alloc();
}

void StoredTextFree(void* object) {
  Texts(1).Free(object);
}

bool ReadBytes(const void* object, void* buffer, int64_t count) {
  const std::string* text = Texts(7).Find(object, "position 10.7");
  if (buffer == nullptr && count > 0) {
    Session::RecordFault("position 10.7 given no buffer");
    return false;
  }
  if (text == nullptr || count < 0 || static_cast<uint64_t>(count) > text->size() + 1) return false;
  std::memcpy(buffer, text->c_str(), static_cast<size_t>(count));
  return true;
}

int64_t ByteCount(const void* object) {
  const std::string* text = Texts(26).Find(object, "position 10.26");
  // An empty text answers 1 for its terminator, so 0 means only an unknown object.
  return text != nullptr ? static_cast<int64_t>(text->size()) + 1 : 0;
}

}  // namespace

StoredTexts::~StoredTexts() {
  ReportAndRelease();
}

void* StoredTexts::Alloc() {
  void* object = allocator_.Alloc(STORED_TEXT_BYTES, true, nullptr, 0);
  if (object != nullptr) texts_.emplace(object, std::string());
  return object;
}

void StoredTexts::Free(void* object) {
  // Null is ignored silently; an unknown or already freed pointer is recorded by Find and never
  // reaches the allocator.
  if (object == nullptr || Find(object, "position 10.1") == nullptr) return;
  texts_.erase(object);
  allocator_.Free(object);
}

std::string* StoredTexts::Find(const void* object, const char* entry) {
  auto it = texts_.find(object);
  if (it != texts_.end()) return &it->second;
  Session::RecordFault(std::string(entry) + " given a pointer that is no live object of position 10");
  return nullptr;
}

void StoredTexts::ReportAndRelease() {
  for (const auto& [object, text] : texts_) {
    Session::RecordFault("an object of position 10 was never freed");
    allocator_.Free(const_cast<void*>(object));
  }
  // Cleared after the loop, since erasing inside it would invalidate the iteration.
  texts_.clear();
}

void InstallStoredTextEntries(HostApplication& app) {
  app.SetEntry(TABLE_STORED_TEXTS, 0, MHOST_TRACED(StoredTextAlloc));
  app.SetEntry(TABLE_STORED_TEXTS, 1, MHOST_TRACED(StoredTextFree));
  app.SetEntry(TABLE_STORED_TEXTS, 7, MHOST_TRACED_AS("StoredTextReadBytes", "", ReadBytes));
  app.SetEntry(TABLE_STORED_TEXTS, 26, MHOST_TRACED_AS("StoredTextByteCount", "", ByteCount));
}

}  // namespace mhost
