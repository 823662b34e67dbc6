#pragma once
// Settings descriptions and their identifiers, served by the description library. A ParamId lives in
// the caller's 16 bytes and is built, copied and destroyed there by the library.
#include <cstddef>
#include <cstdint>

#include "mrv_hostops.h"

namespace mrv {

struct SettingsContainer;

// One level of a description identifier; a zero data type or creator matches any.
struct ParamLevel {
  int32_t id;
  int32_t type;
  int32_t creator;
};
static_assert(offsetof(ParamLevel, id) == 0);
static_assert(offsetof(ParamLevel, type) == 4);
static_assert(offsetof(ParamLevel, creator) == 8);
static_assert(sizeof(ParamLevel) == 12);

// An all-zero level equals only another all-zero level.
bool operator==(const ParamLevel& a, const ParamLevel& b);

struct ParamId {
  alignas(8) unsigned char storage[16];  // the library's
};
static_assert(sizeof(ParamId) == 16);

struct Description {
  Description() = delete;
};

template <int64_t OFFSET, typename Signature>
using DescriptionOp = LibraryOp<DESCRIPTION_LIBRARY, g_descriptionLibraryCache, OFFSET, Signature>;

inline Description* AllocDescription() {
  return DescriptionOp<16, Description*()>::Call();
}
// Frees the description the variable holds and clears the variable; an empty one is not passed on.
void FreeDescription(Description*& description);
// Whether the identifier matches the id.
inline bool ParamIdMatches(const ParamId* id, int32_t value) {
  return DescriptionOp<40, bool(const ParamId*, int32_t)>::Call(id, value);
}
// The settings container of an element of the description, or null.
inline SettingsContainer* GetElementContainer(Description* description, const ParamId* element,
                                              void* reserved) {
  return DescriptionOp<80, SettingsContainer*(Description*, const ParamId*, void*)>::Call(description,
                                                                                          element, reserved);
}

inline void ParamIdInit(ParamId* storage) {
  DescriptionOp<176, void(ParamId*)>::Call(storage);
}
inline void ParamIdFree(ParamId* id) {
  DescriptionOp<184, void(ParamId*)>::Call(id);
}
// Makes the identifier a single level.
inline void ParamIdSetLevel(ParamId* id, const ParamLevel* level) {
  DescriptionOp<192, void(ParamId*, const ParamLevel*)>::Call(id, level);
}
inline void ParamIdPushLevel(ParamId* id, const ParamLevel* level) {
  DescriptionOp<200, void(ParamId*, const ParamLevel*)>::Call(id, level);
}
// Copies source into the constructed identifier.
inline void ParamIdCopy(const ParamId* source, ParamId* id) {
  DescriptionOp<232, void(const ParamId*, ParamId*)>::Call(source, id);
}
// The level at index; past the last level, and without the library, the all-zero level that ends
// every sequence.
const ParamLevel* ParamIdLevel(const ParamId* id, uint32_t index);

// Constructs id as one level (data type and creator 0), one level record, or one to three levels.
void ParamIdInit(ParamId* id, int32_t value);
void ParamIdInit(ParamId* id, const ParamLevel& first);
void ParamIdInit(ParamId* id, const ParamLevel& first, const ParamLevel& second);
void ParamIdInit(ParamId* id, const ParamLevel& first, const ParamLevel& second, const ParamLevel& third);

// The number of levels before the first level whose id is 0.
int32_t ParamIdDepth(const ParamId* id);

// Prefix test: true when every level of a matches the level of b at the same index and a has at
// least one level; b may be longer. matched (may be null) receives the number of matched levels.
bool ParamIdMatches(const ParamId* a, const ParamId* b, int32_t* matched);

}  // namespace mrv
