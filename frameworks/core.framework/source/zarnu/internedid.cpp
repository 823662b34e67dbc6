/*
 * Exchanges a text for the host's shared block and gives the reference back later. The
 * initialisers build a temporary Id and hand it to Intern, which asks the host and keeps the block
 * it answers; Reset drops that block and is also what the destructor calls.
 */
#include "zarnu/internedid.h"

#include "zarnu/baseref.h"
#include "zarnu/errorbase.h"
#include "zarnu/interfaces.h"

namespace zarnu {

namespace {

using GetInternedIdFn = Result<const Id*> (*)(const Id* text);
using FreeInternedIdFn = void (*)(void* block);

void FreeInternedId(void* block) {
  auto release =
      Method<FreeInternedIdFn>(SystemInterface::methods, SystemInterface::SLOT::PrivateFreeInternedId);
  // Without the host nothing can hold a block it made.
  if (release != nullptr) release(block);
}

}  // namespace

// An unresolved slot returns before Reset, so the held block survives. After Reset the old block
// may be gone, so text must not be the Id inside it; the callers pass temporaries.
Result<void> InternedId::Intern(const Id& text) {
  auto get = Method<GetInternedIdFn>(SystemInterface::methods, SystemInterface::SLOT::PrivateGetInternedId);
  if (get == nullptr) return NullReturnResult(NULL_RETURN_REASON::UNRESOLVED);
  Reset();
  const Result<const Id*> interned = get(&text);
  block = interned.value;
  return ResultFailure(interned.error);
}

Result<void> InternedId::Init(const char* text) {
  // The host keeps its own copy of the text; the temporary goes when this returns.
  Id copy;
  if (!copy.InitCopy(text))
    return ResultFailure(RaiseError(RESULTBASE_OUT_OF_MEMORY, ERROR_TYPE::OUT_OF_MEMORY));
  return Intern(copy);
}

Result<void> InternedId::InitFromBlock(const void* bytes, int64_t maximum) {
  Id copy;
  if (!copy.InitFromBlock(bytes, maximum)) {
    return ResultFailure(RaiseError(RESULTBASE_OUT_OF_MEMORY, ERROR_TYPE::OUT_OF_MEMORY));
  }
  return Intern(copy);
}

void InternedId::Reset() {
  if (block != nullptr) ReleaseReference(block, &FreeInternedId);
  block = nullptr;
}

void Id::Assign(const InternedId& other) {
  Assign(other.Get());
}

}  // namespace zarnu
