#pragma once
// The shapes a host operation takes. Each operation is declared once by its position, entry and
// signature over one of these; only the composites are written out by hand.
#include <cstdint>

#include "mrv_hosttable.h"
#include "mrv_library.h"
#include "zarnu/string.h"

namespace mrv {

// Forward: HostOp<POSITION, ENTRY, Signature>::Call (mrv_hosttable.h).

// Call and adapt: the entry's answer compared with zero.
template <int32_t POSITION, int32_t ENTRY, typename Signature>
struct HostBoolOp;

template <int32_t POSITION, int32_t ENTRY, typename R, typename... A>
struct HostBoolOp<POSITION, ENTRY, R(A...)> {
  static bool Call(A... args) { return HostOp<POSITION, ENTRY, R(A...)>::Call(args...) != R{}; }
};

// Call and adapt: the exact opposite of an equality entry.
template <int32_t POSITION, int32_t ENTRY, typename Signature>
struct HostNotOp;

template <int32_t POSITION, int32_t ENTRY, typename... A>
struct HostNotOp<POSITION, ENTRY, bool(A...)> {
  static bool Call(A... args) { return !HostOp<POSITION, ENTRY, bool(A...)>::Call(args...); }
};

// Result through a reference slot. REF is a one-word reference (a pointer to a shared object, a file
// name word); moving it leaves the source null, and RELEASE drops what a word still holds. The entry gets
// a temporary slot and answers where the produced reference lies, which need not be the slot: the
// reference is moved out of that place, the place cleared, and the temporary released.
template <typename REF>
concept ReferenceWord = sizeof(REF) == sizeof(void*) && requires(REF& word) {
  REF(static_cast<REF&&>(word));
};

// How a temporary slot of REF is made before the call: a reference starts null. A value the host builds
// in place (a file name) specialises it.
template <typename REF>
struct ResultSlot {
  static void Prepare(REF*) {}
};

template <int32_t POSITION, int32_t ENTRY, typename REF, void (*RELEASE)(REF*), typename... A>
requires ReferenceWord<REF>
struct HostResultOp {
  static REF Call(A... args) {
    REF slot{};
    ResultSlot<REF>::Prepare(&slot);
    REF* produced = HostOp<POSITION, ENTRY, REF*(REF*, A...)>::Call(&slot, args...);
    REF result{};
    if (produced != nullptr) {
      result = static_cast<REF&&>(*produced);
      *produced = REF{};
    } else {
      ResultSlot<REF>::Prepare(&result);
    }
    RELEASE(&slot);
    return result;
  }
};

// The release of a String result slot.
inline void ReleaseString(zarnu::String* text) {
  text->Reset();
}
// Result through a reference slot, for an entry that produces a String.
template <int32_t POSITION, int32_t ENTRY, typename... A>
using HostStringOp = HostResultOp<POSITION, ENTRY, zarnu::String, &ReleaseString, A...>;

// Free and clear, for entries that take the object: the variable is null afterwards, so a freed
// object is never left reachable. SKIP_NULL spares the host a call for an empty variable.
template <int32_t POSITION, int32_t ENTRY, typename T, bool SKIP_NULL = false>
struct HostFreeOp {
  static void Call(T*& object) {
    if (SKIP_NULL && object == nullptr) return;
    HostOp<POSITION, ENTRY, void(T*)>::Call(object);
    object = nullptr;
  }
};

// Free and clear, for entries that take the address of the caller's variable.
template <int32_t POSITION, int32_t ENTRY, typename T>
struct HostFreeAtOp {
  static void Call(T*& object) {
    HostOp<POSITION, ENTRY, void(T**)>::Call(&object);
    object = nullptr;
  }
};

// In-place value: the host builds, copies or destroys a value in memory the caller provides; the
// operation answers that memory.
template <int32_t POSITION, int32_t ENTRY, typename Signature>
struct HostInPlaceOp;

template <int32_t POSITION, int32_t ENTRY, typename T, typename... A>
struct HostInPlaceOp<POSITION, ENTRY, T*(T*, A...)> {
  static T* Call(T* storage, A... args) {
    HostOp<POSITION, ENTRY, void(T*, A...)>::Call(storage, args...);
    return storage;
  }
};

// Library operation: the entry at byte OFFSET of library LIBRARY, looked up for that very offset
// through the library's one cache slot. A missing library, a table too short or a null entry gives
// the neutral answer, a value-initialised R, and calls nothing. Operations with another neutral answer
// take Entry() and decide themselves.
template <uint32_t LIBRARY, LibraryCache& CACHE, int64_t OFFSET, typename Signature>
struct LibraryOp;

template <uint32_t LIBRARY, LibraryCache& CACHE, int64_t OFFSET, typename R, typename... A>
struct LibraryOp<LIBRARY, CACHE, OFFSET, R(A...)> {
  using Function = R (*)(A...);

  static Function Entry() {
    const LibraryTable* table = LookupLibrary(LIBRARY, OFFSET, &CACHE);
    return table != nullptr ? reinterpret_cast<Function>(LibraryEntry(table, OFFSET)) : nullptr;
  }

  // A filled slot costs its load, the size check and the entry's null test before the call. The empty
  // slot is met once: its fetch is out of line with the call, so that the filled slot's path saves no
  // register for it.
  static R Call(A... args) {
    const LibraryTable* table = std::atomic_ref<LibraryTable*>(CACHE.table).load(std::memory_order_relaxed);
    if (table == nullptr) [[unlikely]]
      return FetchAndCall(args...);
    return CallIn(table, args...);
  }

 private:
  static R CallIn(const LibraryTable* table, A... args) {
    if (OFFSET > static_cast<int64_t>(table->size)) return R();
    const auto function = reinterpret_cast<Function>(LibraryEntry(table, OFFSET));
    if (function == nullptr) return R();
    return function(args...);
  }

  [[gnu::noinline, gnu::cold]] static R FetchAndCall(A... args) {
    const LibraryTable* table = FetchLibrary(LIBRARY, OFFSET, &CACHE);
    if (table == nullptr) return R();
    return CallIn(table, args...);
  }
};

}  // namespace mrv
