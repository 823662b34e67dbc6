#pragma once
// Input events and coordinates, as a tool meets them.
//
// HandleMouseInput's event (a press in a view), a container with id NO_CONTAINER_ID holding:
//   EVENT_MOUSE_X, EVENT_MOUSE_Y  real (GetFloat)   the press point in view pixels, x to the right and
//                                                   y down from the view's top left corner
//   EVENT_CHANNEL                 int32 (GetInt32)  the button: INPUT_CHANNEL_LEFT, _RIGHT or _MIDDLE
//                                                   (4 and 5 for further buttons)
// ShowCursorInfo's event: the cursor point comes as the operation's x and y (view pixels); the
// container may hold the same point under EVENT_MOUSE_X and EVENT_MOUSE_Y. When the cursor has left
// the view the container's own id (GetContainerId) is EVENT_CURSOR_REMOVED, it holds nothing, and x
// and y are the last point. No event carries keyboard qualifiers: a tool that reads an entry the
// event does not hold gets its preset.
//
// A drag: BeginMouseDrag takes a drag channel, DRAG_CHANNEL_LEFT or DRAG_CHANNEL_RIGHT
// (DragChannel(event channel)), and the press point; each PollMouseDrag answers the movement since
// the previous poll, so the mouse point is the press plus every movement so far (mrv::MouseDrag keeps
// it).
//
// Points: a screen point is (x, y, depth), x and y in view pixels and depth the distance in front of
// the camera along its view direction, in world units. WorldToScreen answers a world point's depth
// as z; ScreenToWorld of (x, y, depth) is the world point under (x, y) at that depth, and the two are
// inverse to each other at the same depth. A drag keeps its points at one depth, usually that of the
// point it started from. The snapping library takes and answers world points (mrv_snapping.h).
#include <cstdint>

namespace mrv {

// [any time, any thread] A four-character code as the host reads it: a big-endian 32-bit integer.
constexpr int32_t FourCharacterCode(const char (&code)[5]) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
                              static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
                              static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

// Entries of an event container, and the id of the removal event's container.
inline constexpr int32_t EVENT_MOUSE_X = FourCharacterCode("ipvx");         // real
inline constexpr int32_t EVENT_MOUSE_Y = FourCharacterCode("ipvy");         // real
inline constexpr int32_t EVENT_CHANNEL = FourCharacterCode("ipca");         // int32
inline constexpr int32_t EVENT_CURSOR_REMOVED = FourCharacterCode("cirm");  // a container id
static_assert(EVENT_MOUSE_X == 0x69707678 && EVENT_CHANNEL == 0x69706361 &&
              EVENT_CURSOR_REMOVED == 0x6369726D);

// The buttons an event's EVENT_CHANNEL names.
inline constexpr int32_t INPUT_CHANNEL_LEFT = 1;
inline constexpr int32_t INPUT_CHANNEL_RIGHT = 2;
inline constexpr int32_t INPUT_CHANNEL_MIDDLE = 3;

// The channels BeginMouseDrag takes for a drag of the left and of the right button.
inline constexpr int32_t DRAG_CHANNEL_LEFT = 0xF000;
inline constexpr int32_t DRAG_CHANNEL_RIGHT = 0xF001;

// [any time, any thread] The drag channel for an event's button; 0 for a button that starts no drag.
constexpr int32_t DragChannel(int32_t inputChannel) {
  return inputChannel == INPUT_CHANNEL_LEFT    ? DRAG_CHANNEL_LEFT
         : inputChannel == INPUT_CHANNEL_RIGHT ? DRAG_CHANNEL_RIGHT
                                               : 0;
}

}  // namespace mrv
