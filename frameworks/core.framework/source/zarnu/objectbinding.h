#pragma once
// Interface binding. Non-virtual interfaces are process-wide method tables that the host fills; before
// it binds one it runs the interface's installer, which puts the plug-in's stubs into the slots whose
// results only the plug-in can build. Virtual interfaces are reached through an object's class method
// table at the offset the host writes into the INTERFACE record.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zarnu/errorbase.h"
#include "zarnu/object.h"
#include "zarnu/utilities/resultbase.h"

namespace zarnu {

// NULL_RETURN_TYPE: what a method answers, one byte per slot handed to the host by the installer.
#define ZARNU_NULL_RETURN_TYPE_MEMBERS(X) \
  X(VOID_ZERO, 0)                         \
  X(VOID_ZERO_FREE_FUNCTION, 1)           \
  X(INTEGRAL_ZERO, 2)                     \
  X(FLOAT_ZERO, 3)                        \
  X(DOUBLE_ZERO, 4)                       \
  X(POINTER_TO_ZERO, 5)                   \
  X(OTHER, 6)
ZARNU_ENUM(NULL_RETURN_TYPE, uint8_t, PLAIN, ZARNU_NULL_RETURN_TYPE_MEMBERS)

// The host function an installer ends with: (record, table, kinds, method count) -> its answer.
using HostInstallFunction = void* (*)(NonVirtualInterfaceRecord* record, void** table, const uint8_t* kinds,
                                      int64_t methodCount);

struct VirtualInterfaceRecord {
  static constexpr int64_t OFFSET_UNSET = INT64_MIN;

  EntityBase header;
  uint64_t reserved56;
  uint64_t reserved64;
  int64_t offset;
  void* dataType;
  // SINGLE_BASE: the one base record; otherwise a null-terminated array of base records.
  const void* bases;
  const char* methodNames;
  Id nameId;
  const char* typeName;
  uint64_t reserved128;
  int64_t reserved136;

  // Exit clean-up: the host's data type is released and the name reset.
  ~VirtualInterfaceRecord();
};
static_assert(offsetof(VirtualInterfaceRecord, offset) == 72);
static_assert(offsetof(VirtualInterfaceRecord, dataType) == 80);
static_assert(offsetof(VirtualInterfaceRecord, bases) == 88);
static_assert(offsetof(VirtualInterfaceRecord, methodNames) == 96);
static_assert(offsetof(VirtualInterfaceRecord, nameId) == 104);
static_assert(offsetof(VirtualInterfaceRecord, typeName) == 120);
static_assert(offsetof(VirtualInterfaceRecord, reserved128) == 128);
static_assert(offsetof(VirtualInterfaceRecord, reserved136) == 136);
static_assert(sizeof(VirtualInterfaceRecord) == 144);

// The form for the static methods of a virtual interface: no fallback, the flags last. Each declaration
// takes its id as a text, hashed at load, or as an Id hashed at build time (Id::Constant).
NonVirtualInterfaceRecord* DeclareStaticInterface(NonVirtualInterfaceRecord* record, const char* id,
                                                  void** methods, void* hostWord, const char* methodNames,
                                                  int64_t methodCount, MethodInstaller installer,
                                                  TranslationUnitRecord* owner, uint32_t flags);
NonVirtualInterfaceRecord* DeclareStaticInterface(NonVirtualInterfaceRecord* record, const Id& id,
                                                  void** methods, void* hostWord, const char* methodNames,
                                                  int64_t methodCount, MethodInstaller installer,
                                                  TranslationUnitRecord* owner, uint32_t flags);

VirtualInterfaceRecord* DeclareVirtualInterface(VirtualInterfaceRecord* record, const char* id,
                                                const char* typeName, VirtualInterfaceRecord* const* bases,
                                                const char* methodNames, TranslationUnitRecord* owner,
                                                uint32_t flags);
VirtualInterfaceRecord* DeclareVirtualInterface(VirtualInterfaceRecord* record, const Id& id,
                                                const char* typeName, VirtualInterfaceRecord* const* bases,
                                                const char* methodNames, TranslationUnitRecord* owner,
                                                uint32_t flags);
// The single-base form: SINGLE_BASE is added and the base record itself is kept.
VirtualInterfaceRecord* DeclareVirtualInterface(VirtualInterfaceRecord* record, const char* id,
                                                const char* typeName, VirtualInterfaceRecord* base,
                                                const char* methodNames, TranslationUnitRecord* owner,
                                                uint32_t flags);
VirtualInterfaceRecord* DeclareVirtualInterface(VirtualInterfaceRecord* record, const Id& id,
                                                const char* typeName, VirtualInterfaceRecord* base,
                                                const char* methodNames, TranslationUnitRecord* owner,
                                                uint32_t flags);

// Whether the interface can be used now: through the host's initialiser, else its fallback. With report
// set, an interface that stays unresolved writes three diagnostic lines and stops in a debugger.
bool Resolve(NonVirtualInterfaceRecord* record, bool report);

// A slot the host may be binding on another thread right now (a first resolution): read as one word.
inline void* LoadSlot(void* const* table, int32_t slot) {
  return std::atomic_ref<void*>(const_cast<void*&>(table[slot])).load(std::memory_order_acquire);
}

// The function in a slot of a method table, as the caller's signature.
template <typename Fn, typename Slot>
inline Fn Method(void* const* table, Slot slot) {
  return reinterpret_cast<Fn>(LoadSlot(table, static_cast<int32_t>(slot)));
}

template <typename Slot>
inline void*& SlotOf(void** table, Slot slot) {
  return table[static_cast<int32_t>(slot)];
}

// Method i of an interface on an object: the object's first word is its class's method table; the
// interface's entries start at its offset, 16 bytes each, read with a bias of one byte: the function
// at +1, the this-adjustment at +9.
template <typename R, typename... A>
inline R VirtualCall(const VirtualInterfaceRecord& iface, const void* object, int64_t method, A... args) {
  const char* table;
  std::memcpy(&table, object, sizeof(table));
  const char* entry = table + iface.offset + 16 * method;
  R (*function)(const void*, A...);
  int64_t adjust;
  std::memcpy(&function, entry + 1, sizeof(function));
  std::memcpy(&adjust, entry + 9, sizeof(adjust));
  return function(static_cast<const char*>(object) + adjust, args...);
}

// Wire forms of results the stubs answer beside Result<T>.
struct ArrayMem {
  void* data;
  int64_t count;
  int64_t capacity;
};
static_assert(offsetof(ArrayMem, count) == 8);
static_assert(sizeof(ArrayMem) == 24);

struct CStringDataMem {
  const char* text;
  int64_t length;
};
static_assert(offsetof(CStringDataMem, length) == 8);
static_assert(sizeof(CStringDataMem) == 16);

// Every installer ends here: the host learns the interface's record, table and result kinds.
template <typename I>
void* ForwardInstall(void* hostFunction, void** table) {
  return reinterpret_cast<HostInstallFunction>(hostFunction)(&I::record, table, I::RESULT_KINDS,
                                                             I::METHOD_COUNT);
}

namespace binding {

// The slot's function once the interface resolved; null when it did not, or when the host left the stub
// itself in the slot (calling it would only come back here).
template <typename I, int32_t S, typename Fn>
inline Fn Resolved(bool report, Fn self) {
  if (!Resolve(&I::record, report)) return nullptr;
  const Fn function = reinterpret_cast<Fn>(LoadSlot(I::methods, S));
  return function == self ? nullptr : function;
}

}  // namespace binding

// Pattern 1, results with an error channel: resolve silently, else the UNRESOLVED null-return error.
template <typename I, int32_t S, typename R, typename... A>
R SilentStub(A... args) {
  if (const auto function = binding::Resolved<I, S>(false, &SilentStub<I, S, R, A...>))
    return function(args...);
  R result{};
  result.error = static_cast<ErrorObject*>(*PrivateGetNullReturnError(NULL_RETURN_REASON::UNRESOLVED));
  return result;
}

// Pattern 1 for a result that comes back through the caller's result memory.
template <typename I, int32_t S, typename R, typename... A>
R* SlotSilentStub(R* slot, A... args) {
  if (const auto function = binding::Resolved<I, S>(false, &SlotSilentStub<I, S, R, A...>)) {
    return function(slot, args...);
  }
  *slot = R{};
  slot->error = static_cast<ErrorObject*>(*PrivateGetNullReturnError(NULL_RETURN_REASON::UNRESOLVED));
  return slot;
}

// Pattern 2, plain results: resolve with a report, else the empty value.
template <typename I, int32_t S, typename R, typename... A>
R ReportingStub(A... args) {
  if (const auto function = binding::Resolved<I, S>(true, &ReportingStub<I, S, R, A...>))
    return function(args...);
  return R{};
}

// A release that cannot reach the host has nothing left to do: it answers success.
template <typename I, int32_t S, typename R, typename... A>
R ReleaseStub(A... args) {
  if (const auto function = binding::Resolved<I, S>(false, &ReleaseStub<I, S, R, A...>))
    return function(args...);
  return R{};
}

// For an OTHER method whose signature the declaration does not know: the integer argument registers
// are passed on unchanged and two result words come back; unresolved, it reports and answers zeros.
struct OpaqueWords {
  uintptr_t first;
  uintptr_t second;
};

template <typename I, int32_t S>
OpaqueWords OpaqueStub(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f) {
  if (const auto function = binding::Resolved<I, S>(true, &OpaqueStub<I, S>))
    return function(a, b, c, d, e, f);
  return OpaqueWords{0, 0};
}

}  // namespace zarnu
