#pragma once
// The host's file-name objects: one pointer-sized word in the plug-in's memory, built in place by the host.
#include <cstddef>

#include "mrv_hostops.h"
#include "zarnu/string.h"

namespace mrv {

struct Filename {
  void* object;  // [host owns] the host's file-name object; released by FreeFilename
};
static_assert(sizeof(Filename) == 8);

// [hosted, main thread, caller owns] Constructs an empty file name in place; free it with FreeFilename.
inline void FilenameInit(Filename* name) {
  HostOp<FILENAME_OPS, 17, void(Filename*)>::Call(name);
}
// [hosted, main thread] Destroys the file name in place; the word's remaining reference is the caller's
// to release (FreeFilename does both).
inline void FilenameDestroy(Filename* name) {
  HostOp<FILENAME_OPS, 18, void(Filename*)>::Call(name);
}
// [hosted, main thread] Copies source into destination, which must have been constructed.
inline void FilenameCopy(const Filename* source, Filename* destination) {
  HostOp<FILENAME_OPS, 19, void(const Filename*, Filename*)>::Call(source, destination);
}
// [hosted, main thread] Sets the name from a text; the caller keeps its text.
inline void FilenameSetString(Filename* name, const zarnu::String* text) {
  HostOp<FILENAME_OPS, 7, void(Filename*, const zarnu::String*)>::Call(name, text);
}
inline void FilenameSetCText(Filename* name, const char* text) {
  HostOp<FILENAME_OPS, 25, void(Filename*, const char*)>::Call(name, text);
}
// [hosted, main thread] Appends one more component in place.
inline void FilenameAppend(Filename* name, const Filename* component) {
  HostOp<FILENAME_OPS, 16, void(Filename*, const Filename*)>::Call(name, component);
}
// [hosted, main thread] Removes the suffix of the last component in place.
inline void FilenameRemoveSuffix(Filename* name) {
  HostOp<FILENAME_OPS, 26, void(Filename*)>::Call(name);
}
// [hosted, main thread] Whether the two names are the same.
inline bool FilenamesEqual(const Filename* a, const Filename* b) {
  return HostOp<FILENAME_OPS, 15, bool(const Filename*, const Filename*)>::Call(a, b);
}

// [hosted, main thread] Whether a directory (directory true) or a file (false) of that name exists.
inline bool FileExists(const Filename* name, bool directory) {
  return HostOp<GENERAL_OPS, 1, bool(const Filename*, bool)>::Call(name, directory);
}
// [hosted, main thread] Makes one directory whose parent exists; false when it exists already or cannot
// be made.
inline bool MakeOneDirectory(const Filename* name) {
  return HostOp<GENERAL_OPS, 6, bool(const Filename*)>::Call(name);
}
// [hosted, main thread] Makes the directory and every missing directory above it; true when it exists
// afterwards.
bool MakeDirectory(const Filename& name);

// [hosted, main thread, takes] Destroys a file name and releases what its word still holds.
void FreeFilename(Filename* name);

// A file name produced through a result slot: the temporary slot is a constructed name.
template <>
struct ResultSlot<Filename> {
  // [hosted, main thread, caller owns] Constructs the empty name in place.
  static void Prepare(Filename* name) { FilenameInit(name); }
};
// Result through a reference slot, for an entry that produces a file name.
template <int32_t POSITION, int32_t ENTRY, typename... A>
using HostFilenameOp = HostResultOp<POSITION, ENTRY, Filename, &FreeFilename, A...>;

// [hosted, main thread, caller owns] New file names, each the caller's to free with FreeFilename: an
// empty one, or one from a text or a copy.
Filename MakeFilename();
Filename FilenameFromCText(const char* text);
Filename FilenameFromString(const zarnu::String& text);
Filename CopyFilename(const Filename& source);
// [hosted, main thread, caller owns] The folder holding the name, freed with FreeFilename.
Filename FilenameDirectory(const Filename& name);
// [hosted, main thread, caller owns] The name's last component, freed with FreeFilename.
Filename FilenameLastComponent(const Filename& name);
// [hosted, main thread, caller owns] A copy of base with one more component, freed with FreeFilename.
Filename JoinFilename(const Filename& base, const Filename& component);
Filename JoinFilename(const Filename& base, const char* component);
// [hosted, main thread, caller owns] The host's start-up directory, freed with FreeFilename.
Filename GetStartupDirectory();

// [hosted, main thread, caller owns] The name's text as a new String, released with it.
zarnu::String FilenameText(const Filename& name);

}  // namespace mrv
