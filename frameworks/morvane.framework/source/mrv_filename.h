#pragma once
// The host's file-name objects: one pointer-sized word in the plug-in's memory, built in place by the host.
#include <cstddef>

#include "mrv_hosttable.h"

namespace mrv {

struct Filename {
  void* object;
};
static_assert(sizeof(Filename) == 8);

// Constructs an empty file name in place.
inline void FilenameInit(Filename* name) { HostOp<FILENAME_OPS, 17, void(Filename*)>::Call(name); }
// Destroys the file name in place; the word's remaining reference is the caller's to release.
inline void FilenameDestroy(Filename* name) { HostOp<FILENAME_OPS, 18, void(Filename*)>::Call(name); }
// Copies source into destination, which must have been constructed.
inline void FilenameCopy(const Filename* source, Filename* destination) {
  HostOp<FILENAME_OPS, 19, void(const Filename*, Filename*)>::Call(source, destination);
}

// Destroys a file name and releases what its word still holds.
void FreeFilename(Filename* name);

}  // namespace mrv
