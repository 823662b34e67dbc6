#pragma once
// A plug-in file checked before the system loader maps it: the loader trusts the file's headers, and a
// file cut short inside a loadable segment ends the process with a bus error on first touch.
#include <string>
#include <vector>

namespace mhost {

// True when the path names a regular file holding a shared module for this machine (ELF or PE, one
// implementation per platform) whose headers and loaded contents all lie within the file; otherwise
// false with one line saying why.
bool CheckModuleFile(const std::string& path, std::string* error);

// The names of the dynamic symbols a module file defines and exports itself, read from the file by the
// same reader as the check above; false with one line saying why when they cannot be read.
bool ReadOwnExports(const std::string& path, std::vector<std::string>* names, std::string* error);

}  // namespace mhost
