/*
 * Keeps the descriptions and description identifiers a plug-in creates, and answers the
 * description library's entries on them. An identifier is 16 bytes of the plug-in's own storage: a
 * pointer to a list of levels at byte 0 and a magic number at byte 8. The registry owns the lists
 * and the descriptions and holds the live ones in two sets. The entry functions reach it through
 * Descriptions, which counts the call, and have Levels or Find check a pointer before they use it.
 * An identifier must be initialised before any other use and destroyed once.
 */
#include "mhost/app/descriptions.h"

#include "mhost/app/host_application.h"
#include "mhost/app/session.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

DescriptionRegistry::~DescriptionRegistry() {
  ReportAndRelease();
}

// The magic number is tested first, then the list pointer is looked up among the live ones before
// anyone reads through it. A byte copy of an identifier passes too and shares the list; once
// either is destroyed, the other is refused.
std::vector<ParamLevel>* DescriptionRegistry::Levels(const void* id, const char* operation) {
  if (id != nullptr && wire::Read<uint64_t>(id, 8) == PARAMID_MAGIC) {
    auto* levels = wire::Read<std::vector<ParamLevel>*>(id, 0);
    if (ids_.count(levels) != 0) return levels;
  }
  // Storage the plug-in cleared and could not construct, for want of the constructor entry.
  if (id != nullptr && wire::Read<uint64_t>(id, 0) == 0 && wire::Read<uint64_t>(id, 8) == 0 &&
      !Session::Current()->App().LibraryOffers(DESCRIPTION_LIBRARY_ID, DESCRIPTION_INIT_ID_OFFSET))
    return nullptr;
  Session::RecordFault(std::string(operation) + " with something that is not a live description identifier");
  return nullptr;
}

// The address is only compared with the live ones, so a freed or foreign pointer is not read. Null
// is never among them and is a fault as well.
DescriptionObject* DescriptionRegistry::Find(const void* description, const char* operation) {
  auto* object = static_cast<DescriptionObject*>(const_cast<void*>(description));
  if (descriptions_.count(object) != 0) return object;
  Session::RecordFault(std::string(operation) + " with something that is not a live description");
  return nullptr;
}

// Earlier content of the storage is not looked at. Building twice in the same place leaves the
// first list in ids_, where ReportAndRelease counts it as never destroyed.
void DescriptionRegistry::InitId(void* storage) {
  if (storage == nullptr) {
    Session::RecordFault("description identifier built in null storage");
    return;
  }
  auto* levels = new std::vector<ParamLevel>();
  ids_.insert(levels);
  wire::Write<std::vector<ParamLevel>*>(storage, 0, levels);
  wire::Write<uint64_t>(storage, 8, PARAMID_MAGIC);
}

void DescriptionRegistry::FreeId(void* id) {
  std::vector<ParamLevel>* levels = Levels(id, "description identifier destroy");
  if (levels == nullptr) return;
  ids_.erase(levels);
  delete levels;
  // With both words cleared, the storage no longer passes the magic test, so a later use cannot
  // reach the deleted list.
  wire::Write<uint64_t>(id, 0, 0);
  wire::Write<uint64_t>(id, 8, 0);
}

DescriptionObject* DescriptionRegistry::NewDescription() {
  auto* description = new DescriptionObject();
  descriptions_.insert(description);
  return description;
}

// Deletes whatever it is given, so the caller must have had the pointer confirmed by Find.
void DescriptionRegistry::FreeDescription(DescriptionObject* description) {
  descriptions_.erase(description);
  delete description;
}

// The flags decide only whether leftovers are faults; they are deleted in either case. Clearing
// the sets lets the destructor run this again without effect.
void DescriptionRegistry::ReportAndRelease(bool idsDestroyable, bool descriptionsFreeable) {
  if (idsDestroyable && !ids_.empty())
    Session::RecordFault(std::to_string(ids_.size()) + " description identifiers were never destroyed");
  if (descriptionsFreeable && !descriptions_.empty())
    Session::RecordFault(std::to_string(descriptions_.size()) + " descriptions were never freed");
  for (auto* levels : ids_) delete levels;
  ids_.clear();
  for (auto* description : descriptions_) delete description;
  descriptions_.clear();
}

namespace {

// Has static lifetime because Level hands out its address.
const ParamLevel EMPTY_LEVEL{};

// The negated library id keeps these calls apart from those of the table positions; the byte
// offset serves as the entry number.
DescriptionRegistry& Descriptions(int64_t offset) {
  Session::Current()->App().CountCall(-static_cast<int32_t>(DESCRIPTION_LIBRARY_ID),
                                      static_cast<int32_t>(offset));
  return Session::Current()->App().Descriptions();
}

ParamLevel ReadLevel(const void* level) {
  return {wire::Read<int32_t>(level, 0), wire::Read<int32_t>(level, 4), wire::Read<int32_t>(level, 8)};
}

void* AllocDescription() {
  return Descriptions(16).NewDescription();
}

// The variable is cleared even when its content was refused, so a stale pointer does not stay
// behind. A variable that already holds null is a fault from Find.
void FreeDescription(void** variable) {
  auto& registry = Descriptions(DESCRIPTION_FREE_OFFSET);
  if (variable == nullptr) {
    Session::RecordFault("description free without a variable");
    return;
  }
  if (DescriptionObject* description = registry.Find(*variable, "description free")) {
    registry.FreeDescription(description);
  }
  *variable = nullptr;
}

// Only the first level counts: an identifier with levels 5 and 7 matches 5 and not 7. One without
// levels matches nothing.
bool Matches(const void* id, int32_t value) {
  const std::vector<ParamLevel>* levels = Descriptions(40).Levels(id, "identifier match");
  return levels != nullptr && !levels->empty() && levels->front().id == value;
}

// Both arguments are looked up before either is tested, so two bad ones give two faults. The
// element is chosen by the first level's id alone, and an unknown id answers null without a fault.
void* GetElementContainer(void* pointer, const void* id, void*) {
  auto& registry = Descriptions(80);
  DescriptionObject* description = registry.Find(pointer, "element container");
  const std::vector<ParamLevel>* levels = registry.Levels(id, "element container");
  if (description == nullptr || levels == nullptr || levels->empty()) return nullptr;
  auto it = description->elements.find(levels->front().id);
  return it != description->elements.end() ? it->second : nullptr;
}

void InitId(void* storage) {
  Descriptions(DESCRIPTION_INIT_ID_OFFSET).InitId(storage);
}
void FreeId(void* id) {
  Descriptions(DESCRIPTION_FREE_ID_OFFSET).FreeId(id);
}

// Replaces the whole list: levels 5 and 7 set to 9 leave just 9. A null level changes nothing and
// is no fault.
void SetLevel(void* id, const void* level) {
  std::vector<ParamLevel>* levels = Descriptions(192).Levels(id, "identifier level set");
  if (levels != nullptr && level != nullptr) *levels = {ReadLevel(level)};
}

void PushLevel(void* id, const void* level) {
  std::vector<ParamLevel>* levels = Descriptions(200).Levels(id, "identifier level push");
  if (levels != nullptr && level != nullptr) levels->push_back(ReadLevel(level));
}

// The answer points into the identifier's own list, so it holds only until the levels change or
// the identifier is destroyed. An index past the end, or a refused identifier, gives the empty
// level and never null.
const ParamLevel* Level(const void* id, uint32_t index) {
  const std::vector<ParamLevel>* levels = Descriptions(216).Levels(id, "identifier level");
  if (levels == nullptr || index >= levels->size()) return &EMPTY_LEVEL;
  return &(*levels)[index];
}

// Changes nothing; the lookup is made for the fault it records on a bad identifier.
void Check208(void* id) {
  Descriptions(208).Levels(id, "identifier operation 208");
}

// The temporary must already be an initialised identifier. It ends with a single level, value as
// its id and zeros after it, and is itself the answer.
const void* Fill416(void* temporary, int32_t value) {
  std::vector<ParamLevel>* levels = Descriptions(416).Levels(temporary, "identifier fill 416");
  if (levels == nullptr) return nullptr;
  *levels = {ParamLevel{value, 0, 0}};
  return temporary;
}

// The levels are copied, so the two identifiers stay independent afterwards. Both are looked up
// first, and a refused one leaves the target as it was.
void Copy(const void* source, void* id) {
  auto& registry = Descriptions(232);
  const std::vector<ParamLevel>* from = registry.Levels(source, "identifier copy");
  std::vector<ParamLevel>* to = registry.Levels(id, "identifier copy");
  if (from != nullptr && to != nullptr && from != to) *to = *from;
}

}  // namespace

// Each key is the byte offset that its function also passes to Descriptions, as 40 for Matches, so
// a change has to be made in both places.
std::map<int64_t, void*> DescriptionLibraryEntries() {
  return {
      {16, MHOST_TRACED(AllocDescription)},
      {24, MHOST_TRACED(FreeDescription)},
      {40, MHOST_TRACED_AS("DescriptionMatches", "", Matches)},
      {80, MHOST_TRACED(GetElementContainer)},
      {176, MHOST_TRACED_AS("ParamIdInit", "", InitId)},
      {184, MHOST_TRACED_AS("ParamIdFree", "", FreeId)},
      {192, MHOST_TRACED_AS("ParamIdSetLevel", "", SetLevel)},
      {200, MHOST_TRACED_AS("ParamIdPushLevel", "", PushLevel)},
      {208, MHOST_TRACED_AS("DescriptionEntry208", "", Check208)},
      {216, MHOST_TRACED_AS("ParamIdLevel", "", Level)},
      {232, MHOST_TRACED_AS("ParamIdCopy", "", Copy)},
      {416, MHOST_TRACED_AS("DescriptionEntry416", "", Fill416)},
  };
}

}  // namespace mhost
