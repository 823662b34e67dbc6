#pragma once
// The host's own shared objects as the host application uses them: strings (the core's string objects,
// core/strings.h) and file names. Each lives in an allocator block with the count word in front; the
// payload starts with a magic word that identifies it.
#include <cstdint>
#include <string>

#include "mhost/core/strings.h"

namespace mhost {

class Allocator;

inline constexpr uint64_t FILENAME_MAGIC = 0x454D414E4C494646ull;  // "FFILNAME"

// A new string object from UTF-8 text with one reference, or null when out of memory.
void* MakeStringObject(Allocator& allocator, const std::string& utf8);
// The UTF-8 text of a string object; null reads as empty. False when the object is not a host string.
bool StringObjectText(const void* object, std::string* utf8);

// A new file-name object with one reference, or null when out of memory.
void* MakeFilenameObject(Allocator& allocator, const std::string& path);
bool FilenameObjectText(const void* object, std::string* path);

// Drops one reference and frees the object (with its data) with the last one.
void ReleaseObject(Allocator& allocator, void* object);
void RetainObject(void* object);

}  // namespace mhost
