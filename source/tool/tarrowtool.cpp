#include "tool/tarrowtool.h"

#include "zarnu/basearray.h"
#include "zarnu/errorbase.h"
#include "zarnu/string.h"
#include "zarnu/utilities/resultbase.h"

namespace tarrow {

namespace {

// Screen depth of the press position.
constexpr double PRESS_DEPTH = 500.0;
constexpr auto DRAG_FLAGS = mrv::MOUSEDRAGFLAGS::DONTHIDEMOUSE | mrv::MOUSEDRAGFLAGS::NOMOVE;
constexpr auto REDRAW_FLAGS =
    mrv::DRAWFLAGS::ONLY_ACTIVE_VIEW | mrv::DRAWFLAGS::NO_ANIMATION | mrv::DRAWFLAGS::NO_THREAD;
static_assert(static_cast<int32_t>(DRAG_FLAGS) == 3 && static_cast<int32_t>(REDRAW_FLAGS) == 1282);

// Releases what a drag held on every way out of it.
struct DragResources {
  mrv::SettingsContainer channels;
  mrv::ObjectArray* selection = nullptr;
  zarnu::BaseArray<mrv::Vector> startPositions;

  DragResources() { mrv::SettingsContainerInit(&channels, mrv::NO_CONTAINER_ID, nullptr); }
  ~DragResources() {
    startPositions.Reset();
    mrv::ObjectArrayFree(selection);
    mrv::SettingsContainerFree(&channels);
  }
};

// The drag's steps, until the host's poll ends it: every object moves from its start position by the
// offset of the snapped mouse point from the start point. Kept out of line, so that the set-up's values
// leave the loop every register.
[[gnu::noinline]] void FollowMouse(mrv::ViewWindow* window, mrv::EditorView* view, mrv::SnapEngine* engine,
                                   mrv::SettingsContainer* channels, mrv::ObjectArray* selection,
                                   const zarnu::BaseArray<mrv::Vector>& starts, const mrv::Vector& start,
                                   double x, double y) {
  // The host's tables are its promise for the whole drag: the entries a step calls are read once. A
  // missing snapping entry leaves every point unsnapped, as the operation's neutral answer would.
  const auto poll = mrv::PollMouseDragOp::Entry();
  const auto worldToScreen = mrv::WorldToScreenOp::Entry();
  const auto screenToWorld = mrv::ScreenToWorldOp::Entry();
  const auto snapPoint = mrv::SnapPointOp::Entry();
  const auto redraw = mrv::RedrawViewsOp::Entry();
  const auto arrayCount = mrv::ObjectArrayCountOp::Entry();
  const auto arrayGet = mrv::ObjectArrayGetOp::Entry();
  const auto setPosition = mrv::SetObjectPositionOp::Entry();
  const mrv::Vector* const startPositions = starts.GetFirst();
  const int64_t startCount = starts.GetCount();
  mrv::SnapHit hit;
  double dx = 0;
  double dy = 0;
  while (poll(window, &dx, &dy, channels) == mrv::MOUSEDRAGRESULT::CONTINUE) {
    if (dx == 0 && dy == 0) continue;
    x += dx;
    y += dy;
    mrv::ResetSnapHit(&hit);
    mrv::Vector startOnScreen;
    worldToScreen(&startOnScreen, view, &start);
    const mrv::Vector screen{x, y, startOnScreen.z};
    mrv::Vector current;
    screenToWorld(&current, view, &screen);
    const bool snapped = snapPoint != nullptr && snapPoint(engine, &current, &hit, mrv::SNAP_QUERY_DRAG);
    if (mrv::IsSnapped(snapped, hit)) current = hit.matrix.offset;
    const mrv::Vector offset = current - start;
    for (int32_t i = 0; i < arrayCount(selection) && i < startCount; ++i) {
      mrv::SceneObject* object = arrayGet(selection, i);
      if (object == nullptr) continue;
      const mrv::Vector moved = startPositions[i] + offset;
      setPosition(object, &moved);
    }
    redraw(REDRAW_FLAGS, 0);
  }
}

}  // namespace

void TarrowTool::FreeEngine() {
  if (snapEngine != nullptr) mrv::FreeSnapEngine(snapEngine);
  snapEngine = nullptr;
}

mrv::SnapEngine* TarrowTool::Engine() {
  if (snapEngine == nullptr) snapEngine = mrv::AllocSnapEngine();
  return snapEngine;
}

bool TarrowTool::HandleMouseInput(mrv::SceneDocument* document, mrv::SettingsContainer* /*settings*/,
                                  mrv::EditorView* view, mrv::ViewWindow* window,
                                  const mrv::SettingsContainer* event) {
  DragResources drag;
  double x = mrv::GetFloat(event, mrv::EVENT_MOUSE_X, 0.0);
  double y = mrv::GetFloat(event, mrv::EVENT_MOUSE_Y, 0.0);
  mrv::SnapHit hit;
  mrv::ResetSnapHit(&hit);
  const mrv::Vector press{x, y, PRESS_DEPTH};
  mrv::Vector start;
  mrv::ScreenToWorld(&start, view, &press);

  const int32_t dragChannel = mrv::DragChannel(mrv::GetInt32(event, mrv::EVENT_CHANNEL, 0));
  if (dragChannel == 0) return true;  // not a drag of ours

  drag.selection = mrv::ObjectArrayAlloc();
  if (drag.selection == nullptr) return false;
  mrv::CollectSelectedObjects(document, drag.selection, mrv::GETACTIVEOBJECTFLAGS::CHILDREN);
  if (mrv::ObjectArrayCount(drag.selection) <= 0) return true;

  // One start position per selection entry, so that entry i always moves from element i; an entry the
  // host gives no object for keeps a placeholder that is never applied.
  for (int32_t i = 0; i < mrv::ObjectArrayCount(drag.selection); ++i) {
    mrv::SceneObject* object = mrv::ObjectArrayGet(drag.selection, i);
    mrv::Vector position{0, 0, 0};
    if (object != nullptr) mrv::GetObjectPosition(object, &position);
    if (drag.startPositions.Append(position) == nullptr) {
      zarnu::RaiseError(zarnu::RESULTBASE_OUT_OF_MEMORY_FORMAT, zarnu::ERROR_TYPE::OUT_OF_MEMORY);
      return false;
    }
    mrv::RecordUndo(document, mrv::UNDOTYPE::CHANGE, object, nullptr);
  }

  mrv::SnapEngine* engine = Engine();
  if (engine == nullptr || !mrv::SnapInit(engine, document, view, 0)) {
    mrv::ObjectArrayFlush(drag.selection);
    return false;
  }

  const bool pressSnapped = mrv::SnapPoint(engine, &start, &hit, mrv::SNAP_QUERY_PRESS);
  if (mrv::IsSnapped(pressSnapped, hit)) start = hit.matrix.offset;
  mrv::Matrix reference = mrv::IDENTITY_MATRIX;
  if (hit.kind != mrv::NO_SNAP) {
    reference = hit.matrix;
  } else {
    reference.offset = start;
  }
  mrv::SetSnapReference(engine, document, &reference, 0);
  mrv::BeginMouseDrag(window, dragChannel, x, y, DRAG_FLAGS);

  FollowMouse(window, view, engine, &drag.channels, drag.selection, drag.startPositions, start, x, y);

  if (mrv::FinishMouseDrag(window) == mrv::MOUSEDRAGRESULT::ESCAPE) mrv::RevertLastUndo(document, 0);
  mrv::EndSnapDrag(engine);
  mrv::ObjectArrayFlush(drag.selection);
  mrv::NotifyChange(mrv::EVENT::NONE);
  return true;
}

bool TarrowTool::ShowCursorInfo(mrv::SceneDocument* document, mrv::SettingsContainer* /*settings*/,
                                mrv::EditorView* view, double x, double y,
                                const mrv::SettingsContainer* event) {
  if (mrv::GetContainerId(event) == mrv::EVENT_CURSOR_REMOVED) return true;
  mrv::SnapEngine* engine = Engine();
  if (engine == nullptr || !mrv::SnapInit(engine, document, view, 0)) return false;
  const mrv::Vector screen{x, y, PRESS_DEPTH};
  mrv::Vector point;
  mrv::ScreenToWorld(&point, view, &screen);
  mrv::SnapHit hit;
  mrv::ResetSnapHit(&hit);
  // The library shows the target itself; the answer is not ours to use.
  mrv::SnapPoint(engine, &point, &hit, mrv::SNAP_QUERY_PRESS);
  return true;
}

zarnu::String* TarrowTool::GetDescriptionName(zarnu::String* name) {
  *name = zarnu::String();
  // Empty when the text cannot be made: the registration then goes on without a description.
  *name = zarnu::StringFromCText(TARROW_DESCRIPTION, -1);
  return name;
}

void TarrowTool::InitSettings(void* context, mrv::SettingsContainer* settings) {
  DescriptionToolData::InitSettings(context, settings);
  mrv::SettingsContainer a;
  mrv::SettingsContainerInit(&a, mrv::NO_CONTAINER_ID, nullptr);
  mrv::SetBool(&a, mrv::SNAP_ENABLED, true);
  mrv::SettingsContainer b;
  mrv::SettingsContainerInit(&b, mrv::NO_CONTAINER_ID, nullptr);
  mrv::SetBool(&b, mrv::SNAP_ENABLED, true);
  mrv::SetFloat(&b, mrv::SNAP_RADIUS, 10.0);
  mrv::SetContainer(&b, mrv::SNAP_POINT_TARGETS, &a);
  mrv::SetContainer(&b, mrv::SNAP_GUIDE_TARGETS, &a);
  mrv::SetContainer(settings, mrv::SNAP_SETTINGS, &b);
  mrv::SettingsContainerFree(&b);
  mrv::SettingsContainerFree(&a);
}

}  // namespace tarrow
