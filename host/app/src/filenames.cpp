/*
 * Implements the host's table entries for file names, together with a few file entries of the
 * general table, on top of path functions that work on plain strings. A name word is a slot that
 * holds a reference to a name object, and null stands for an empty name. Entries read the text out
 * of the word, compute a new text, and then either swap the word's object through SetName or hand
 * a new object to the host's result places through Produce. Each entry counts its call before
 * doing anything else. InstallFilenameEntries puts the entries into the host's tables.
 */
#include "mhost/app/filenames.h"

#include <sys/stat.h>

#include <filesystem>

#include "mhost/app/constants.h"
#include "mhost/app/host_application.h"
#include "mhost/app/platform.h"
#include "mhost/app/result_places.h"
#include "mhost/app/session.h"
#include "mhost/core/objects.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

// Stops at one character so that the root survives: "/a//" gives "/a", while "//" gives "/". An
// empty path stays empty.
std::string Trimmed(const std::string& path) {
  std::string text = path;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The text of a name word; a word holding anything but a file name is a fault and reads as empty.
std::string NameText(const void* name, const char* entry) {
  std::string text;
  const void* object = name == nullptr ? nullptr : wire::ReadPointer(name, 0);
  if (!FilenameObjectText(object, &text)) {
    Session::RecordFault(std::string(entry) + " given a word that holds no file name");
    text.clear();
  }
  return text;
}

// A new name object for the entry; null, as without memory, when the entry is refused.
void* NameObject(const std::string& text, int32_t position, int32_t entry) {
  // Refused advances a counter for the entry it watches, so it is asked once per call, and before
  // the empty test so that calls with an empty text count too.
  if (Host().App().Refused(position, entry)) return nullptr;
  return text.empty() ? nullptr : MakeFilenameObject(Host().Memory(), text);
}

// Releases the old reference before making the new object, so the text must already have been read
// out of the word. A refused entry or an empty text leaves the word null, not with its old name.
void SetName(void* name, const std::string& text, int32_t entry) {
  ReleaseObject(Host().Memory(), wire::ReadPointer(name, 0));
  wire::Write<void*>(name, 0, NameObject(text, TABLE_FILENAMES, entry));
}

// A produced reference goes to a place of the host's own; the caller's slot is left as it was.
void* Produce(const char* entry, void* object) {
  return Host().App().Results().Hold(entry, object);
}

// Takes the word as uninitialised and releases nothing, so a word that already holds a name must
// go through FilenameFree first.
void FilenameInit(void** name) {
  Host().App().CountCall(TABLE_FILENAMES, 17);
  *name = nullptr;
}

void FilenameFree(void** name) {
  Host().App().CountCall(TABLE_FILENAMES, 18);
  ReleaseObject(Host().Memory(), *name);
  *name = nullptr;
}

// File names are shared by reference, like every copy-on-write object of the host.
void FilenameCopy(void* const* source, void** destination) {
  Host().App().CountCall(TABLE_FILENAMES, 19);
  // Copying a word onto itself would release the object before retaining it. Two different words
  // sharing one object need no such test, since the source's own reference keeps it alive.
  if (source == destination) return;
  ReleaseObject(Host().Memory(), *destination);
  *destination = *source;
  if (*destination != nullptr) RetainObject(*destination);
}

void FilenameSetCString(void* name, const char* text) {
  Host().App().CountCall(TABLE_FILENAMES, 25);
  SetName(name, text == nullptr ? std::string() : std::string(text), 25);
}

// A word that holds no string records a fault and then still sets the name, to empty, so the old
// name is gone either way.
void FilenameSetString(void* name, const void* text) {
  Host().App().CountCall(TABLE_FILENAMES, 7);
  std::string utf8;
  if (!StringObjectText(text == nullptr ? nullptr : wire::ReadPointer(text, 0), &utf8)) {
    Session::RecordFault("file name 9.7 given a word that holds no string");
    utf8.clear();
  }
  SetName(name, utf8, 7);
}

// Builds a string object directly and not through NameObject, so an entry refusal has no effect
// here.
void* FilenameAsString(void*, const void* name) {
  Host().App().CountCall(TABLE_FILENAMES, 6);
  return Produce("file name 9.6", MakeStringObject(Host().Memory(), NameText(name, "file name 9.6")));
}

void* FilenameDirectory(void*, const void* name) {
  Host().App().CountCall(TABLE_FILENAMES, 8);
  return Produce("file name 9.8",
                 NameObject(ParentPath(NameText(name, "file name 9.8")), TABLE_FILENAMES, 8));
}

void* FilenameLastComponent(void*, const void* name) {
  Host().App().CountCall(TABLE_FILENAMES, 9);
  return Produce("file name 9.9",
                 NameObject(LastComponent(NameText(name, "file name 9.9")), TABLE_FILENAMES, 9));
}

// Compares text only, apart from trailing slashes: "/a/b/" equals "/a/b", but "/a/./b" does not.
// Words that hold no file name read as empty and so equal each other, after a fault for each.
bool FilenameEqual(const void* a, const void* b) {
  Host().App().CountCall(TABLE_FILENAMES, 15);
  return Trimmed(NameText(a, "file name 9.15")) == Trimmed(NameText(b, "file name 9.15"));
}

void FilenameAppend(void* name, const void* component) {
  Host().App().CountCall(TABLE_FILENAMES, 16);
  // Read both first: the component may be the name itself.
  const std::string path = NameText(name, "file name 9.16");
  const std::string part = NameText(component, "file name 9.16");
  SetName(name, JoinPath(path, part), 16);
}

void FilenameRemoveSuffix(void* name) {
  Host().App().CountCall(TABLE_FILENAMES, 26);
  SetName(name, WithoutSuffix(NameText(name, "file name 9.26")), 26);
}

// With directory false, whatever exists and is not a directory counts, devices included. stat
// follows symbolic links, so a link to a directory is a directory and a dangling link does not
// exist.
bool FileExists(const void* name, bool directory) {
  Host().App().CountCall(TABLE_GENERAL, 1);
  const std::string path = NameText(name, "general 1.1");
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return false;
  return directory ? S_ISDIR(info.st_mode) : !S_ISDIR(info.st_mode);
}

bool CreateDirectory(const void* name) {
  Host().App().CountCall(TABLE_GENERAL, 6);
  const std::string path = NameText(name, "general 1.6");
  std::error_code error;
  // Creates the last level only, so the parent must exist. The result is false for a directory
  // that is already there, and the error argument turns file system errors into false instead of
  // an exception.
  return !path.empty() && std::filesystem::create_directory(path, error);
}

void* GetStartupDirectory(void*) {
  Host().App().CountCall(TABLE_GENERAL, 8);
  return Produce("general 1.8", NameObject(StartupDirectory(Host().Options()), TABLE_GENERAL, 8));
}

}  // namespace

// The numbers here must agree with those each function passes to CountCall and NameObject, or
// calls are counted and refused under the wrong entry.
void InstallFilenameEntries(HostApplication& app) {
  app.SetEntry(TABLE_FILENAMES, 6, MHOST_TRACED(FilenameAsString));
  app.SetEntry(TABLE_FILENAMES, 7, MHOST_TRACED(FilenameSetString));
  app.SetEntry(TABLE_FILENAMES, 8, MHOST_TRACED(FilenameDirectory));
  app.SetEntry(TABLE_FILENAMES, 9, MHOST_TRACED(FilenameLastComponent));
  app.SetEntry(TABLE_FILENAMES, 15, MHOST_TRACED_AS("FilenameEqual", "..-", FilenameEqual));
  app.SetEntry(TABLE_FILENAMES, 16, MHOST_TRACED(FilenameAppend));
  app.SetEntry(TABLE_FILENAMES, 17, MHOST_TRACED(FilenameInit));
  app.SetEntry(TABLE_FILENAMES, 18, MHOST_TRACED(FilenameFree));
  app.SetEntry(TABLE_FILENAMES, 19, MHOST_TRACED(FilenameCopy));
  app.SetEntry(TABLE_FILENAMES, 25, MHOST_TRACED(FilenameSetCString));
  app.SetEntry(TABLE_FILENAMES, 26, MHOST_TRACED(FilenameRemoveSuffix));
  app.SetEntry(TABLE_GENERAL, 1, MHOST_TRACED(FileExists));
  app.SetEntry(TABLE_GENERAL, 6, MHOST_TRACED(CreateDirectory));
  app.SetEntry(TABLE_GENERAL, 8, MHOST_TRACED(GetStartupDirectory));
}

// A configured directory wins, then the directory of the executable, then "." when the
// executable's path is unknown.
std::string StartupDirectory(const HostOptions& options) {
  if (!options.startupDirectory.empty()) return Trimmed(options.startupDirectory);
  const std::string self = ExecutablePath();
  return self.empty() ? std::string(".") : ParentPath(self);
}

std::string PluginFilePath(const HostOptions& options) {
  const std::string& name = options.pluginFileName;
  // Rooted names stand as they are; on Windows a drive may come first.
  if (name.empty() || std::filesystem::path(name).has_root_directory()) return name;
  // A relative name is resolved against the start-up directory, not the process's working
  // directory.
  return JoinPath(StartupDirectory(options), name);
}

// "/a/b/" gives "/a", "/a" gives "/", and both "a" and "/" give an empty text, which NameObject
// turns into null.
std::string ParentPath(const std::string& path) {
  const std::string text = Trimmed(path);
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos || text == "/") return std::string();
  return slash == 0 ? std::string("/") : text.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const std::string text = Trimmed(path);
  if (text == "/") return std::string();
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string WithoutSuffix(const std::string& path) {
  std::string text = Trimmed(path);
  const size_t slash = text.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // The search covers the whole path, so the test below also rejects a dot in a directory: in
  // "/a.b/c" the dot is at 2 and the last component starts at 5. Only the last suffix goes:
  // "a.tar.gz" becomes "a.tar".
  const size_t dot = text.rfind('.');
  // A leading dot names a hidden file, not a suffix.
  if (dot == std::string::npos || dot <= start) return text;
  return text.substr(0, dot);
}

// Leading slashes of the component are dropped, so a rooted component extends the path instead of
// replacing it: "/a" and "/b/" give "/a/b".
std::string JoinPath(const std::string& path, const std::string& component) {
  size_t first = 0;
  while (first < component.size() && component[first] == '/') ++first;
  const std::string part = Trimmed(component.substr(first));
  if (part.empty()) return path;
  // With nothing to join to, the component keeps its leading slashes, so "/b/" becomes "/b" and
  // stays rooted.
  if (path.empty()) return Trimmed(component);
  return path.back() == '/' ? path + part : path + "/" + part;
}

}  // namespace mhost
