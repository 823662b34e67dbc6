#include "mrv_description.h"

namespace mrv {

namespace {

constexpr ParamLevel EMPTY_LEVEL{0, 0, 0};

bool IsEmpty(const ParamLevel& level) {
  return level.id == 0 && level.type == 0 && level.creator == 0;
}

// Zero on either side matches anything.
bool PartMatches(int32_t a, int32_t b) {
  return a == b || a == 0 || b == 0;
}

bool LevelMatches(const ParamLevel& a, const ParamLevel& b) {
  return a.id == b.id && PartMatches(a.type, b.type) && PartMatches(a.creator, b.creator);
}

}  // namespace

bool operator==(const ParamLevel& a, const ParamLevel& b) {
  // Settled first because zeros act as wildcards below: {0, 0, 0} would otherwise equal {0, 5, 0}.
  // Equality is not transitive either: {7, 0, 0} equals both {7, 1, 0} and {7, 2, 0}, which differ
  // from each other.
  if (IsEmpty(a) || IsEmpty(b)) return IsEmpty(a) && IsEmpty(b);
  return LevelMatches(a, b);
}

void FreeDescription(Description*& description) {
  if (description != nullptr) DescriptionOp<24, void(Description**)>::Call(&description);
  description = nullptr;
}

const ParamLevel* ParamIdLevel(const ParamId* id, uint32_t index) {
  const auto function = DescriptionOp<216, const ParamLevel*(const ParamId*, uint32_t)>::Entry();
  if (function == nullptr) return &EMPTY_LEVEL;
  // Callers read the level at once; a host without one answers null.
  const ParamLevel* level = function(id, index);
  return level != nullptr ? level : &EMPTY_LEVEL;
}

void ParamIdInit(ParamId* id, int32_t value) {
  ParamIdInit(id, ParamLevel{value, 0, 0});
}

void ParamIdInit(ParamId* id, const ParamLevel& first) {
  ParamIdInit(id);
  ParamIdSetLevel(id, &first);
}

void ParamIdInit(ParamId* id, const ParamLevel& first, const ParamLevel& second) {
  ParamIdInit(id, first);
  ParamIdPushLevel(id, &second);
}

void ParamIdInit(ParamId* id, const ParamLevel& first, const ParamLevel& second, const ParamLevel& third) {
  ParamIdInit(id, first, second);
  ParamIdPushLevel(id, &third);
}

namespace {

// The caller's identifier constructed afresh from what a filling entry answered, and the temporary the
// entry filled destroyed; an entry that answers nothing leaves the caller's identifier empty.
void ConstructFrom(ParamId* id, const ParamId* answer, ParamId* temporary) {
  ParamIdInit(id);
  if (answer != nullptr) ParamIdCopy(answer, id);
  ParamIdFree(temporary);
}

}  // namespace

ParamId* ParamIdInitOp416(ParamId* id, int32_t value) {
  const auto function = DescriptionOp<416, const ParamId*(ParamId*, int32_t)>::Entry();
  if (function == nullptr) {
    ParamIdInit(id, value);
    return id;
  }
  ParamId temporary;
  ParamIdInit(&temporary);
  ConstructFrom(id, function(&temporary, value), &temporary);
  return id;
}

int32_t ParamIdDepth(const ParamId* id) {
  int32_t depth = 0;
  while (ParamIdLevel(id, static_cast<uint32_t>(depth))->id != 0) ++depth;
  return depth;
}

bool ParamIdMatches(const ParamId* a, const ParamId* b, int32_t* matched) {
  uint32_t count = 0;
  const ParamLevel* level = ParamIdLevel(a, 0);
  // A shorter b needs no length check, since its closing id of 0 cannot equal a non-zero id.
  while (level->id != 0 && LevelMatches(*level, *ParamIdLevel(b, count))) {
    ++count;
    level = ParamIdLevel(a, count);
  }
  if (matched != nullptr) *matched = static_cast<int32_t>(count);
  // With two levels in a and three in b, the first two matching, this is true; swapped, matched is
  // still 2 but the answer is false.
  return count > 0 && level->id == 0;
}

}  // namespace mrv
