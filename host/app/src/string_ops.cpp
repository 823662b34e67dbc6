#include "mhost/app/string_ops.h"

#include <algorithm>
#include <string>

#include "mhost/app/host_application.h"
#include "mhost/app/session.h"
#include "mhost/core/objects.h"
#include "mhost/core/strings.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

constexpr int32_t STRING_OPS = 5;

bool TextOf(const void* reference, std::u32string* text, const char* operation) {
  text->clear();
  if (reference == nullptr) {
    Session::RecordFault(std::string(operation) + " given no String");
    return false;
  }
  if (!StringText(wire::ReadPointer(reference, 0), text)) {
    Session::RecordFault(std::string(operation) + " given an object that is not a host string");
    return false;
  }
  return true;
}

// Replaces the reference's object by a new one with the text: the host never writes a shared object.
void StoreText(void* reference, const std::u32string& text) {
  Allocator& memory = Session::Current()->Memory();
  void* object = NewStringObject(memory, text);
  if (object == nullptr) return;  // out of memory: the text stays as it was
  ReleaseObject(memory, wire::ReadPointer(reference, 0));
  wire::Write<void*>(reference, 0, object);
}

bool Find(const void* text, const void* what, int32_t* position, int32_t start) {
  Session::Current()->App().CountCall(STRING_OPS, 5);
  std::u32string haystack, needle;
  const bool ok = TextOf(text, &haystack, "StringOps find") && TextOf(what, &needle, "StringOps find");
  // A bad argument or negative start counts as not found and gives position -1. Searching "abcabc"
  // for "bc" from 2 gives 4.
  const size_t found =
      ok && start >= 0 ? haystack.find(needle, static_cast<size_t>(start)) : std::u32string::npos;
  if (position != nullptr) *position = found == std::u32string::npos ? -1 : static_cast<int32_t>(found);
  return found != std::u32string::npos;
}

void Erase(void* text, int64_t position, int64_t count) {
  Session::Current()->App().CountCall(STRING_OPS, 7);
  std::u32string content;
  if (!TextOf(text, &content, "StringOps erase") || position < 0 ||
      static_cast<size_t>(position) > content.size()) {
    return;
  }
  content.erase(static_cast<size_t>(position), count < 0 ? std::u32string::npos : static_cast<size_t>(count));
  StoreText(text, content);
}

void Insert(void* text, int64_t position, const void* insert, int64_t start, int64_t count) {
  Session::Current()->App().CountCall(STRING_OPS, 8);
  std::u32string content, piece;
  if (!TextOf(text, &content, "StringOps insert") || !TextOf(insert, &piece, "StringOps insert")) return;
  if (position < 0 || static_cast<size_t>(position) > content.size()) return;
  const size_t from = start < 0 ? 0 : std::min(static_cast<size_t>(start), piece.size());
  content.insert(static_cast<size_t>(position),
                 piece.substr(from, count < 0 ? std::u32string::npos : static_cast<size_t>(count)));
  StoreText(text, content);
}

int32_t Compare(const void* a, const void* b) {
  Session::Current()->App().CountCall(STRING_OPS, 16);
  std::u32string left, right;
  // The results are not checked: a null reference records its fault and then compares as empty
  // text.
  TextOf(a, &left, "StringOps compare");
  TextOf(b, &right, "StringOps compare");
  const int order = left.compare(right);
  // Reduces the result to exactly -1, 0 or 1, as compare promises only a sign. The order is by
  // code unit value, not by locale.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

void InstallStringOps(HostApplication& app) {
  app.SetEntry(STRING_OPS, 5, MHOST_TRACED_AS("StringFind", "", Find));
  app.SetEntry(STRING_OPS, 7, MHOST_TRACED_AS("StringErase", "", Erase));
  app.SetEntry(STRING_OPS, 8, MHOST_TRACED_AS("StringInsert", "", Insert));
  app.SetEntry(STRING_OPS, 16, MHOST_TRACED_AS("StringCompare", "", Compare));
}

}  // namespace mhost
