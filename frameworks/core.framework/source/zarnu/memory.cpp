#include "zarnu/memory.h"

#include "zarnu/baseref.h"
#include "zarnu/diagnostics.h"
#include "zarnu/interfaces.h"

namespace zarnu {

namespace {

using AllocFn = void* (*)(int64_t, const SourceLocation*);
using ReallocFn = void* (*)(void*, int64_t, const SourceLocation*);
using FreeFn = void (*)(void*);
using FreeWithDestructorFn = void (*)(void*, Destructor);

// Before the host binds the system interface nothing can own a block, so a non-null pointer here is a
// programming error. It is reported and the block is left alone.
void DefaultFree(void* block) {
  if (block == nullptr) return;
  CriticalStop("Stop: Free called before the memory hooks were bound.", __LINE__, __FILE__);
}

void IgnoreObject(void* /*object*/) {}

// Written at load so that clean-up running before binding or after unbinding never calls an empty slot.
[[maybe_unused]] const bool g_defaultHooksWritten = [] {
  SlotOf(SystemInterface::methods, SystemInterface::SLOT::Free) = reinterpret_cast<void*>(&DefaultFree);
  SlotOf(WeakRefServicesInterface::methods, WeakRefServicesInterface::SLOT::RemoveWeakReference) =
      reinterpret_cast<void*>(&IgnoreObject);
  SlotOf(DataTypeLibInterface::methods, DataTypeLibInterface::SLOT::PrivateHandleUnreferencedType) =
      reinterpret_cast<void*>(&IgnoreObject);
  return true;
}();

}  // namespace

void* Alloc(int64_t size, const SourceLocation& location) {
  return Method<AllocFn>(SystemInterface::methods, SystemInterface::SLOT::Alloc)(size, &location);
}

void* AllocClear(int64_t size, const SourceLocation& location) {
  return Method<AllocFn>(SystemInterface::methods, SystemInterface::SLOT::AllocClear)(size, &location);
}

void* Realloc(void* block, int64_t size, const SourceLocation& location) {
  return Method<ReallocFn>(SystemInterface::methods, SystemInterface::SLOT::Realloc)(block, size, &location);
}

void ReleaseDataTypeReference(void*& dataType) {
  if (dataType != nullptr) {
    ReleaseReference(dataType, [](void* type) {
      Method<FreeFn>(DataTypeLibInterface::methods,
                     DataTypeLibInterface::SLOT::PrivateHandleUnreferencedType)(type);
    });
  }
  dataType = nullptr;
}

void Free(void* block) {
  Method<FreeFn>(SystemInterface::methods, SystemInterface::SLOT::Free)(block);
}

void FreeWithDestructorI(void* object, Destructor destructor) {
  Method<FreeWithDestructorFn>(SystemInterface::methods, SystemInterface::SLOT::FreeWithDestructorI)(
      object, destructor);
}

}  // namespace zarnu
