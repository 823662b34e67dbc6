/*
 * Fills in the records that describe virtual and static interfaces to the host, and resolves a
 * static interface when one of its stubs is called. The declaration overloads reduce to one
 * constructor for virtual records and to the form with a fallback parameter for static ones. At
 * call time a stub asks Resolve, which tries the host's initialiser, then the record's fallback;
 * on true the stub reads its slot again. The record destructors release the data types at exit.
 */
#include "zarnu/objectbinding.h"

#include <atomic>

#include "zarnu/baseref.h"
#include "zarnu/diagnostics.h"
#include "zarnu/interfaces.h"
#include "zarnu/memory.h"

namespace zarnu {

namespace {

// The reports of binding name the module that declares the records.
constexpr char OBJECT_SOURCE[] = "object";
// These numbers go out as the line argument of the reports, beside OBJECT_SOURCE; they are fixed
// and do not follow the lines of this source.
constexpr int64_t LINE_NO_INITIALIZER = 139;
constexpr int64_t LINE_UNRESOLVABLE = 347;
constexpr int64_t LINE_UNRESOLVABLE_ID = 348;
constexpr int64_t LINE_UNRESOLVABLE_STOP = 349;

// Words the host writes while other threads may read them.
template <typename T>
T LoadHostWord(const T& word) {
  // atomic_ref binds to a non-const object, hence the cast; the word is only read. Acquire order
  // makes what the host wrote before a release store of this word visible once the new value is
  // seen.
  return std::atomic_ref<T>(const_cast<T&>(word)).load(std::memory_order_acquire);
}

// A failed header check also answers the record, so the returned pointer does not tell success
// from failure; the fields below then keep their previous contents.
VirtualInterfaceRecord* ConstructVirtual(VirtualInterfaceRecord* record, const Id& id, const char* typeName,
                                         const void* bases, const char* methodNames,
                                         TranslationUnitRecord* owner, uint32_t flags) {
  // Kind INTERFACE: the header's checks reset the flags word first.
  if (!ConstructEntity(&record->header, EntityBase::INTERFACE, id, owner, flags)) return record;
  record->reserved56 = 0;
  record->reserved64 = 0;
  // VirtualCall adds this offset to the class table without a check, so the host must have
  // replaced the marker before the first call through the interface.
  record->offset = VirtualInterfaceRecord::OFFSET_UNSET;
  record->dataType = nullptr;
  // Kept untyped: SINGLE_BASE in the flags decides whether this is read as one record or as a
  // null-terminated array of records.
  record->bases = bases;
  record->methodNames = methodNames != nullptr ? methodNames : "";
  record->nameId = id;
  record->typeName = typeName;
  record->reserved128 = 0;
  record->reserved136 = -1;
  return record;
}

}  // namespace

// Only a type the host filled is released; the hook's default keeps this harmless before binding.
NonVirtualInterfaceRecord::~NonVirtualInterfaceRecord() {
  ReleaseDataTypeReference(dataType);
}

VirtualInterfaceRecord::~VirtualInterfaceRecord() {
  ReleaseDataTypeReference(dataType);
  nameId.Reset();
}

NonVirtualInterfaceRecord* DeclareStaticInterface(NonVirtualInterfaceRecord* record, const char* id,
                                                  void** methods, void* hostWord, const char* methodNames,
                                                  int64_t methodCount, MethodInstaller installer,
                                                  TranslationUnitRecord* owner, uint32_t flags) {
  // The null argument before the owner selects the overload with a fallback parameter; without a
  // fallback, only the host can make Resolve succeed.
  return DeclareStaticInterface(record, Id::Literal(id), methods, hostWord, methodNames, methodCount,
                                installer, nullptr, owner, flags);
}

NonVirtualInterfaceRecord* DeclareStaticInterface(NonVirtualInterfaceRecord* record, const Id& id,
                                                  void** methods, void* hostWord, const char* methodNames,
                                                  int64_t methodCount, MethodInstaller installer,
                                                  TranslationUnitRecord* owner, uint32_t flags) {
  return DeclareStaticInterface(record, id, methods, hostWord, methodNames, methodCount, installer, nullptr,
                                owner, flags);
}

VirtualInterfaceRecord* DeclareVirtualInterface(VirtualInterfaceRecord* record, const char* id,
                                                const char* typeName, VirtualInterfaceRecord* const* bases,
                                                const char* methodNames, TranslationUnitRecord* owner,
                                                uint32_t flags) {
  return ConstructVirtual(record, Id::Literal(id), typeName, bases, methodNames, owner, flags);
}

VirtualInterfaceRecord* DeclareVirtualInterface(VirtualInterfaceRecord* record, const Id& id,
                                                const char* typeName, VirtualInterfaceRecord* const* bases,
                                                const char* methodNames, TranslationUnitRecord* owner,
                                                uint32_t flags) {
  return ConstructVirtual(record, id, typeName, bases, methodNames, owner, flags);
}

VirtualInterfaceRecord* DeclareVirtualInterface(VirtualInterfaceRecord* record, const char* id,
                                                const char* typeName, VirtualInterfaceRecord* base,
                                                const char* methodNames, TranslationUnitRecord* owner,
                                                uint32_t flags) {
  // The flag must accompany a bare record pointer, or its reader would take the record's own words
  // for an array of base pointers.
  return ConstructVirtual(record, Id::Literal(id), typeName, base, methodNames, owner,
                          flags | EntityBase::SINGLE_BASE);
}

VirtualInterfaceRecord* DeclareVirtualInterface(VirtualInterfaceRecord* record, const Id& id,
                                                const char* typeName, VirtualInterfaceRecord* base,
                                                const char* methodNames, TranslationUnitRecord* owner,
                                                uint32_t flags) {
  return ConstructVirtual(record, id, typeName, base, methodNames, owner, flags | EntityBase::SINGLE_BASE);
}

bool Resolve(NonVirtualInterfaceRecord* record, bool report) {
  // A null handle skips the initialiser altogether, leaving the outcome to the fallback.
  void* const handle = LoadHostWord(record->handle);
  if (handle != nullptr) {
    const Initializer initializer = LoadHostWord(g_zarnu.initializer);
    if (initializer == nullptr) {
      // A host error with no way on through the host: the fallback below is all that is left.
      DiagnosticOutput(OUTPUT_CRITICAL_REPORT, "Assertion failed: g_zarnu.GetInitializer()",
                       LINE_NO_INITIALIZER, OBJECT_SOURCE);
      DebugStop();
    } else {
      InitializerResult buffer{nullptr, nullptr};
      const InitializerResult* answer = initializer(&buffer, handle, &record->header.id);
      // Success needs both an answer and a null error in it; a null answer counts as failure and
      // falls through like an error.
      if (answer != nullptr && answer->error == nullptr) return true;
    }
  }
  if (record->fallback != nullptr) {
    // The fallback returns nothing, so having one counts as resolved. It runs again on each call
    // that the host does not satisfy, and must tolerate repetition.
    record->fallback(record->methods);
    return true;
  }
  // Stubs that can carry an error in their result pass false and end here quietly.
  if (!report) return false;
  DiagnosticOutput(OUTPUT::DIAGNOSTIC | OUTPUT::NOLINEBREAK, "Method invocation of unresolvable interface ",
                   LINE_UNRESOLVABLE, OBJECT_SOURCE);
  DiagnosticOutput(OUTPUT::DIAGNOSTIC, record->header.id.text, LINE_UNRESOLVABLE_ID, OBJECT_SOURCE);
  DiagnosticOutput(OUTPUT_CRITICAL_REPORT, "Stop", LINE_UNRESOLVABLE_STOP, OBJECT_SOURCE);
  DebugStop();
  // Reached when DebugStop returns; the reporting stubs then answer an empty value.
  return false;
}

}  // namespace zarnu
