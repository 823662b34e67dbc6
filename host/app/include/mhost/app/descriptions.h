#pragma once
// The description library (1000467): settings descriptions and their identifiers. An identifier lives
// in the plug-in's 16 bytes: word 0 points to the host's list of levels, word 1 holds a magic word.
//
// Byte offsets (8, registering a description, is the registrations' entry):
//   16  Desc* (): a new empty description
//   24  void (Desc** variable): frees it and clears the variable
//   40  bool (const ParamId*, int32_t id): the identifier's first level has that id
//   80  C* (Desc*, const ParamId*, void*): the settings container of the element, or null
//   176 void (ParamId* storage): constructs an empty identifier
//   184 void (ParamId*): destroys it
//   192 void (ParamId*, const Level*): makes it that single level
//   200 void (ParamId*, const Level*): appends a level
//   208 void (ParamId*): checks that the identifier is live and leaves it as it is
//   216 const Level* (const ParamId*, uint32_t index): the level, or an all-zero level past the last
//   232 void (const ParamId* source, ParamId*): copies source into the constructed identifier
//   416 const ParamId* (ParamId* temporary, int32_t value): makes the live temporary the one level (value,
//       0, 0) and answers it
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "mhost/app/settings.h"

namespace mhost {

struct ParamLevel {
  int32_t id = 0, type = 0, creator = 0;
};
static_assert(sizeof(ParamLevel) == 12);

inline constexpr uint32_t DESCRIPTION_LIBRARY_ID = 1000467;
inline constexpr int64_t DESCRIPTION_FREE_OFFSET = 24, DESCRIPTION_INIT_ID_OFFSET = 176,
                         DESCRIPTION_FREE_ID_OFFSET = 184;

inline constexpr uint64_t PARAMID_MAGIC = 0x2144494D41524150ull;  // "PARAMID!"

// A description as loaded for a plug-in object: its elements' containers, owned by the host.
struct DescriptionObject {
  std::map<int32_t, void*> elements;
};

class DescriptionRegistry {
 public:
  ~DescriptionRegistry();

  // The levels of a live identifier, or null with a fault.
  std::vector<ParamLevel>* Levels(const void* id, const char* operation);
  DescriptionObject* Find(const void* description, const char* operation);

  void InitId(void* storage);
  void FreeId(void* id);
  DescriptionObject* NewDescription();
  void FreeDescription(DescriptionObject* description);
  // Faults for every identifier and description the plug-in never freed, where the library offered
  // the entry that destroys it; then forgets them.
  void ReportAndRelease(bool idsDestroyable = true, bool descriptionsFreeable = true);

 private:
  std::set<std::vector<ParamLevel>*> ids_;
  std::set<DescriptionObject*> descriptions_;
};

// The library's built-in entries by byte offset.
std::map<int64_t, void*> DescriptionLibraryEntries();

}  // namespace mhost
