#pragma once
// Snapping modes: a plug-in may register one with the snapping library (its entry at byte 264) as a
// record of ten callbacks, each forwarding to one slot of the mode's data object.
#include <cstddef>
#include <cstdint>

#include "detail/mrv_forward.h"
#include "detail/mrv_toolrecords.h"
#include "mrv_toolplugin.h"
#include "zarnu/string.h"

namespace mrv {

// The mode's data class: slots 1 to 10 after the destructor, in the library's order. The slots have no
// names of their own; each answers false until a mode overrides it.
class SnapModeData : public BaseData {
 public:
  virtual bool ModeHook1() { return false; }
  virtual bool ModeHook2() { return false; }
  virtual bool ModeHook3() { return false; }
  virtual bool ModeHook4() { return false; }
  virtual bool ModeHook5() { return false; }
  virtual bool ModeHook6() { return false; }
  virtual bool ModeHook7() { return false; }
  virtual bool ModeHook8() { return false; }
  virtual bool ModeHook9() { return false; }
  virtual bool ModeHook10() { return false; }
};
static_assert(sizeof(SnapModeData) == 8);

struct SnapModeRecord {
  int32_t info;
  int32_t reserved4;
  DestroyCallback destroy;
  uint8_t reserved16[112];
  void* pointer128;
  void* pointer136;
  int32_t value144;
  int32_t value148;
  void* pointer152;
  Callback callbacks[10];  // slots 1 to 10 of the mode's data object
  uint8_t reserved240[136];
};
static_assert(offsetof(SnapModeRecord, info) == 0);
static_assert(offsetof(SnapModeRecord, destroy) == 8);
static_assert(offsetof(SnapModeRecord, pointer128) == 128);
static_assert(offsetof(SnapModeRecord, pointer136) == 136);
static_assert(offsetof(SnapModeRecord, value144) == 144);
static_assert(offsetof(SnapModeRecord, value148) == 148);
static_assert(offsetof(SnapModeRecord, pointer152) == 152);
static_assert(offsetof(SnapModeRecord, callbacks) == 160);
static_assert(offsetof(SnapModeRecord, reserved240) == 240);
static_assert(sizeof(SnapModeRecord) == 376);

// What a mode registration passes through to the library beside its callbacks.
struct SnapModeArguments {
  void* first = nullptr;   // handed to the entry after the name
  void* second = nullptr;  // handed to the entry after the first
  int32_t value = 0;       // handed to the entry after the second
  void* pointer128 = nullptr;
  void* pointer136 = nullptr;
  int32_t value144 = 0;
  int32_t value148 = 0;
  void* pointer152 = nullptr;
};

// Builds the record on the stack and asks the snapping library to register the mode; false when the
// library or its entry is missing or it refuses.
bool RegisterSnapMode(int32_t id, const zarnu::String* name, int32_t info,
                      const SnapModeArguments& arguments);

}  // namespace mrv
