#include "mrv_filename.h"

#include "zarnu/baseref.h"
#include "zarnu/memory.h"

namespace mrv {

void FreeFilename(Filename* name) {
  FilenameDestroy(name);
  // Destroying comes first and may leave a reference in the word, which is released here; clearing
  // the word then leaves no stale pointer.
  if (name->object != nullptr) {
    zarnu::ReleaseReference(name->object, &zarnu::Free);
    name->object = nullptr;
  }
}

Filename MakeFilename() {
  Filename name{};
  FilenameInit(&name);
  return name;
}

Filename FilenameFromCText(const char* text) {
  Filename name = MakeFilename();
  FilenameSetCText(&name, text);
  return name;
}

Filename FilenameFromString(const zarnu::String& text) {
  Filename name = MakeFilename();
  FilenameSetString(&name, &text);
  return name;
}

Filename CopyFilename(const Filename& source) {
  Filename name = MakeFilename();
  FilenameCopy(&source, &name);
  return name;
}

Filename FilenameDirectory(const Filename& name) {
  return HostFilenameOp<FILENAME_OPS, 8, const Filename*>::Call(&name);
}

Filename FilenameLastComponent(const Filename& name) {
  return HostFilenameOp<FILENAME_OPS, 9, const Filename*>::Call(&name);
}

Filename JoinFilename(const Filename& base, const Filename& component) {
  Filename joined = CopyFilename(base);
  FilenameAppend(&joined, &component);
  return joined;
}

Filename JoinFilename(const Filename& base, const char* component) {
  Filename part = FilenameFromCText(component);
  Filename joined = JoinFilename(base, part);
  FreeFilename(&part);
  return joined;
}

Filename GetStartupDirectory() {
  return HostFilenameOp<GENERAL_OPS, 8>::Call();
}

bool MakeDirectory(const Filename& name) {
  Filename parent = FilenameDirectory(name);
  // An empty parent, or one equal to the name itself, marks the top of the path and ends the
  // recursion.
  const bool hasParent = zarnu::GetLength(FilenameText(parent)) != 0 && !FilenamesEqual(&parent, &name);
  // For a/b/c where only a exists, the call for c recurses to b, finds a, makes b and then makes
  // c.
  const bool parentReady = !hasParent || FileExists(&parent, true) || MakeDirectory(parent);
  FreeFilename(&parent);
  if (!parentReady) return false;
  // The existence test comes first because MakeOneDirectory answers false for a directory that is
  // already there.
  return FileExists(&name, true) || MakeOneDirectory(&name);
}

zarnu::String FilenameText(const Filename& name) {
  return HostStringOp<FILENAME_OPS, 6, const Filename*>::Call(&name);
}

}  // namespace mrv
