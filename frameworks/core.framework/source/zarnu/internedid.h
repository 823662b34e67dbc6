#pragma once
// Interned identifiers: the host keeps one shared block per text, which begins with an Id and carries a
// count word in front. A null InternedId reads as the empty identifier.
#include <cstddef>
#include <cstdint>

#include "zarnu/string.h"
#include "zarnu/utilities/apibaseid.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

struct InternedId {
  const Id* block = nullptr;

  constexpr InternedId() = default;
  InternedId(const InternedId&) = delete;
  InternedId& operator=(const InternedId&) = delete;
  ~InternedId() { Reset(); }

  // Each answers the host's error, or out of memory with the held identifier unchanged. On success the
  // held identifier is replaced by the host's block for the text (null for the empty text).
  Result<void> Init(const char* text);
  Result<void> InitFromBlock(const void* bytes, int64_t maximum);
  Result<void> InitFromString(const String& string);
  Result<void> InitFromCString(const CString& cstring);
  // The identifier's text as a core string, decoded as UTF-8.
  String ToString() const;
  // Drops this holder's reference; the last one goes back to the host through PrivateFreeInternedId.
  void Reset();

  const Id& Get() const { return block != nullptr ? *block : EmptyId(); }

 private:
  Result<void> Intern(const Id& text);
};
static_assert(offsetof(InternedId, block) == 0);
static_assert(sizeof(InternedId) == 8);

}  // namespace zarnu
