#pragma once
// Memory comes only from the host's allocator, through the memory hooks of the system interface. Every
// block carries the 8-byte count word in front of it.
#include <cstdint>

#include "zarnu/sourcelocation.h"

namespace zarnu {

using Destructor = void (*)(void* object);

// [bound, any thread, caller owns, may answer null] A block of size bytes, freed with Free; null when out
// of memory.
void* Alloc(int64_t size, const SourceLocation& location);
// [bound, any thread, caller owns, may answer null] The same with every byte zero.
void* AllocClear(int64_t size, const SourceLocation& location);
// [bound, any thread, caller owns, null ok, may answer null] The block resized; null allocates. Null when
// out of memory, the old block then stays valid and the caller's.
void* Realloc(void* block, int64_t size, const SourceLocation& location);
// [bound, any thread, takes, null ok] Gives a plain block back to the host.
void Free(void* block);
// [bound, any thread, takes, null ok] Drops a reference to a data type the host filled in and clears the
// word; harmless before binding.
void ReleaseDataTypeReference(void*& dataType);
// [bound, any thread, takes] Runs the destructor on the object and frees its block; never null.
void FreeWithDestructorI(void* object, Destructor destructor);

// [bound, any thread, takes, null ok] Destroys and frees a plug-in object that is not reference-counted
// and leaves the caller's pointer null.
template <typename T>
void DeleteObject(T*& object) {
  if (object == nullptr) return;
  FreeWithDestructorI(object, [](void* p) { static_cast<T*>(p)->~T(); });
  object = nullptr;
}

}  // namespace zarnu
