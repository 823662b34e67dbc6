#pragma once
// Settings descriptions and their identifiers, served by the description library; without it each
// operation gives its neutral answer. A ParamId lives in the caller's 16 bytes and is built, copied and
// destroyed there by the library.
#include <cstddef>
#include <cstdint>

#include "detail/mrv_descriptionentries.h"
#include "mrv_hostops.h"

namespace mrv {

struct SettingsContainer;

// One level of a description identifier; a zero data type or creator matches any.
struct ParamLevel {
  int32_t id;       // [value] 0 ends an identifier
  int32_t type;     // [value] the data type; 0 matches any
  int32_t creator;  // [value] 0 matches any
};
static_assert(offsetof(ParamLevel, id) == 0);
static_assert(offsetof(ParamLevel, type) == 4);
static_assert(offsetof(ParamLevel, creator) == 8);
static_assert(sizeof(ParamLevel) == 12);

// [any time, any thread] Whether two levels match; an all-zero level equals only another all-zero level.
bool operator==(const ParamLevel& a, const ParamLevel& b);

struct ParamId {
  alignas(8) unsigned char storage[16];  // [host owns] the library's, built and freed only by it
};
static_assert(sizeof(ParamId) == 16);

struct Description {
  Description() = delete;
};

// [hosted, main thread, caller owns, may answer null] A new empty description, freed with FreeDescription.
inline Description* AllocDescription() {
  return DescriptionOp<16, Description*()>::Call();
}
// [hosted, main thread, takes, null ok] Frees the description the variable holds and clears the
// variable; a null one is not passed on.
void FreeDescription(Description*& description);
// [hosted, main thread] Whether the identifier matches the id.
inline bool ParamIdMatches(const ParamId* id, int32_t value) {
  return DescriptionOp<40, bool(const ParamId*, int32_t)>::Call(id, value);
}
// [hosted, main thread, borrowed, may answer null] The settings container of an element of the
// description, the description's while it lives.
inline SettingsContainer* GetElementContainer(Description* description, const ParamId* element,
                                              void* reserved) {
  return DescriptionOp<80, SettingsContainer*(Description*, const ParamId*, void*)>::Call(description,
                                                                                          element, reserved);
}

// [hosted, main thread, caller owns] Constructs an empty identifier in storage; free it with ParamIdFree.
inline void ParamIdInit(ParamId* storage) {
  DescriptionOp<176, void(ParamId*)>::Call(storage);
}
// [hosted, main thread] Destroys the identifier in place.
inline void ParamIdFree(ParamId* id) {
  DescriptionOp<184, void(ParamId*)>::Call(id);
}
// [hosted, main thread] Makes the identifier a single level.
inline void ParamIdSetLevel(ParamId* id, const ParamLevel* level) {
  DescriptionOp<192, void(ParamId*, const ParamLevel*)>::Call(id, level);
}
// [hosted, main thread] Adds one more level.
inline void ParamIdPushLevel(ParamId* id, const ParamLevel* level) {
  DescriptionOp<200, void(ParamId*, const ParamLevel*)>::Call(id, level);
}
// [hosted, main thread] Copies source into the constructed identifier.
inline void ParamIdCopy(const ParamId* source, ParamId* id) {
  DescriptionOp<232, void(const ParamId*, ParamId*)>::Call(source, id);
}
// [hosted, main thread, borrowed] The level at index, the identifier's until it changes; past the last
// level, and without the library, the all-zero level that ends every sequence.
const ParamLevel* ParamIdLevel(const ParamId* id, uint32_t index);

// [hosted, main thread, caller owns] Constructs id as one level (data type and creator 0), one level
// record, or one to three levels; free it with ParamIdFree.
void ParamIdInit(ParamId* id, int32_t value);
void ParamIdInit(ParamId* id, const ParamLevel& first);
void ParamIdInit(ParamId* id, const ParamLevel& first, const ParamLevel& second);
void ParamIdInit(ParamId* id, const ParamLevel& first, const ParamLevel& second, const ParamLevel& third);

// [hosted, main thread] The library's operation at byte 208, on the identifier alone; nothing happens
// without it.
inline void ParamIdOp208(ParamId* id) {
  DescriptionOp<208, void(ParamId*)>::Call(id);
}
// [hosted, main thread, caller owns] Constructs id afresh from the identifier the library's entry at
// byte 416 fills from value (copied through ParamIdCopy, the library's temporary destroyed after it);
// without that entry, from value alone as by ParamIdInit (id, value). Answers id; free it with ParamIdFree.
ParamId* ParamIdInitOp416(ParamId* id, int32_t value);

// [hosted, main thread] The number of levels before the first level whose id is 0.
int32_t ParamIdDepth(const ParamId* id);

// [hosted, main thread, null ok] Prefix test: true when every level of a matches the level of b at the
// same index and a has at least one level; b may be longer. matched (may be null) receives the number
// of matched levels.
bool ParamIdMatches(const ParamId* a, const ParamId* b, int32_t* matched);

}  // namespace mrv
