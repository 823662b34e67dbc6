/*
 * Registers a snapping mode by packing the caller's pass-through values and ten forwarding
 * callbacks into one record, then calling the snapping library's registration entry with it.
 */
#include "mrv_snapmode.h"

#include "mrv_hostops.h"
#include "mrv_library.h"

namespace mrv {

bool RegisterSnapMode(int32_t id, const zarnu::String* name, int32_t info,
                      const SnapModeArguments& arguments) {
  // Value initialisation zeroes the reserved bytes, which are never set below.
  SnapModeRecord record{};
  record.info = info;
  record.destroy = &DestroyDataCallback;
  record.pointer128 = arguments.pointer128;
  record.pointer136 = arguments.pointer136;
  record.value144 = arguments.value144;
  record.value148 = arguments.value148;
  record.pointer152 = arguments.pointer152;
  // Order matters: index 0 lands at byte 160 of the record and reaches ModeHook1, index 9 at byte
  // 232 and reaches ModeHook10.
  const Callback callbacks[] = {
      ForwardTo<&SnapModeData::ModeHook1>(), ForwardTo<&SnapModeData::ModeHook2>(),
      ForwardTo<&SnapModeData::ModeHook3>(), ForwardTo<&SnapModeData::ModeHook4>(),
      ForwardTo<&SnapModeData::ModeHook5>(), ForwardTo<&SnapModeData::ModeHook6>(),
      ForwardTo<&SnapModeData::ModeHook7>(), ForwardTo<&SnapModeData::ModeHook8>(),
      ForwardTo<&SnapModeData::ModeHook9>(), ForwardTo<&SnapModeData::ModeHook10>(),
  };
  CopyCallbacks(record.callbacks, callbacks);
  // info travels twice, inside the record and as the last argument.
  return LibraryOp<SNAP_LIBRARY, g_snapLibraryCache, 264,
                   bool(int32_t, const zarnu::String*, void*, void*, int32_t, SnapModeRecord*,
                        int32_t)>::Call(id, name, arguments.first, arguments.second, arguments.value, &record,
                                        info);
}

}  // namespace mrv
