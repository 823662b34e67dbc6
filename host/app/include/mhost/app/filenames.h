#pragma once
// The host's file names. A file name is one pointer-sized word in the caller's memory holding a
// file-name object (objects.h), null for the empty name; every entry that makes a name puts a new
// object with one reference into the word. Paths use '/' and are compared as texts.
//
// FilenameOps (position 9):
//   6  String* (String* slot, const Filename* name): the name's text as a new String (result places)
//   7  void (Filename* name, const String* text): sets the name from a String; null reads as empty
//   8  Filename* (Filename* slot, const Filename* name): the folder holding the name (result places)
//   9  Filename* (Filename* slot, const Filename* name): the name's last component (result places)
//   15 bool (const Filename* a, const Filename* b): true when both name the same path
//   16 void (Filename* name, const Filename* component): appends one more component in place
//   17 void (Filename* name): constructs the empty name in place
//   18 void (Filename* name): destroys in place, dropping the word's reference and clearing the word
//   19 void (const Filename* source, Filename* destination): destination shares source's object
//   25 void (Filename* name, const char* text): sets the name from UTF-8 text; null reads as empty
//   26 void (Filename* name): removes the suffix (".so") of the last component in place
// GeneralOps (position 1):
//   1  bool (const Filename* name, bool directory): a directory (flag true) or a file (false) is there
//   6  bool (const Filename* name): creates one directory; false when it exists or cannot be made
//   8  Filename* (Filename* slot): the host's start-up directory (result places)
// The entries that produce a name or a text answer a word of the host's own and leave the slot alone
// (result_places.h). A name word that is written is released first; a name that cannot be allocated
// stays empty.
#include <string>

namespace mhost {

class HostApplication;
struct HostOptions;

void InstallFilenameEntries(HostApplication& app);

// The start-up directory: the option when one is given, else the folder of the running program.
std::string StartupDirectory(const HostOptions& options);
// The plug-in file name the host hands over: a relative option is taken inside the start-up directory.
std::string PluginFilePath(const HostOptions& options);

// Path arithmetic of the entries above, on texts.
std::string ParentPath(const std::string& path);
std::string LastComponent(const std::string& path);
std::string WithoutSuffix(const std::string& path);
std::string JoinPath(const std::string& path, const std::string& component);

}  // namespace mhost
