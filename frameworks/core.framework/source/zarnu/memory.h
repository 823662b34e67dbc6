#pragma once
// Memory comes only from the host's allocator, through the memory hooks of the system interface. Every
// block carries the 8-byte count word in front of it.
#include <cstdint>

#include "zarnu/sourcelocation.h"

namespace zarnu {

using Destructor = void (*)(void* object);

// Null when out of memory.
void* Alloc(int64_t size, const SourceLocation& location);
// Null when out of memory; the block's bytes are zero.
void* AllocClear(int64_t size, const SourceLocation& location);
// Null when out of memory, the old block then stays valid and the caller's. A null block allocates.
void* Realloc(void* block, int64_t size, const SourceLocation& location);
// Release hook of plain blocks; null is harmless.
void Free(void* block);
// Drops a reference to a data type the host filled in and clears the word; null is skipped. Data types go
// back through the data-type library, whose default keeps this harmless before binding.
void ReleaseDataTypeReference(void*& dataType);
// Runs the destructor on the object and frees its block; the object must not be null.
void FreeWithDestructorI(void* object, Destructor destructor);

// Deletes a plug-in object that is not reference-counted and leaves the caller's pointer null.
template <typename T>
void DeleteObject(T*& object) {
  if (object == nullptr) return;
  FreeWithDestructorI(object, [](void* p) { static_cast<T*>(p)->~T(); });
  object = nullptr;
}

}  // namespace zarnu
