#include "drag_hosts.h"

#include <new>

#include "mrv_library.h"
#include "mrv_pmain.h"
#include "mrv_snapping.h"
#include "mrv_toolplugin.h"
#include "zarnu/memory.h"
#include "zarnu/object.h"

namespace benchhost {

namespace {

constexpr uint32_t SNAP_LIBRARY_ID = 440000112;
// CONTINUE has to equal mrv::MOUSEDRAGRESULT::CONTINUE, which HandWrittenDrag compares each poll
// with; otherwise its loop would end before the first step.
constexpr int32_t CONTINUE = 3, FINISHED = 2;
constexpr int32_t CHANNEL_1 = 1;
// Larger than the highest index installed below, 98; the constructor writes entries without a
// bounds check.
constexpr int32_t SUB_TABLE_ENTRIES = 256;

ConstantHost& Host() {
  return *ConstantHost::Current();
}

// Every entry below does a fixed amount of work whatever the selection.
void* FindRegisteredPlugin(uint32_t id, int32_t) {
  return id == SNAP_LIBRARY_ID ? &Host() : nullptr;
}
bool GetPluginInfo(void*, uint32_t*, uint32_t*, void** table) {
  *table = Host().SnapTable();
  return true;
}
void RedrawViews(int32_t, intptr_t) {}
void BeginMouseDrag(void*, int32_t, double, double, int32_t) {}
int32_t PollMouseDrag(void*, double* dx, double* dy, void*) {
  // TakeStep answers the count before lowering it: after SetSteps(2) the polls see 2, 1 and 0,
  // which is two steps and then the end. The count stays at 0, so each drag needs its own
  // SetSteps.
  const bool step = Host().TakeStep() > 0;
  *dx = step ? 1 : 0;
  *dy = 0;
  return step ? CONTINUE : FINISHED;
}
int32_t FinishMouseDrag(void*) {
  return FINISHED;
}
void NotifyChange(int32_t) {}
void* ContainerInit(void* storage, int32_t, const void*) {
  return storage;
}
void ContainerFree(void*) {}
double GetFloat(const void*, int32_t, double preset) {
  return preset;
}
// Ignores both the id and the preset, so every integer setting reads as 1.
int32_t GetInt32(const void*, int32_t, int32_t) {
  return CHANNEL_1;
}
// An object's address is the address of its vector in positions_, as ArrayGet hands it out, so
// reading or moving an object is one copy.
void* GetObjectPosition(void* object, void* result) {
  *static_cast<mrv::Vector*>(result) = *static_cast<const mrv::Vector*>(object);
  return result;
}
void SetObjectPosition(void* object, const void* position) {
  *static_cast<mrv::Vector*>(object) = *static_cast<const mrv::Vector*>(position);
}
// Nothing to collect: ArrayCount and ArrayGet answer from the host whichever array they are given.
void CollectSelectedObjects(void*, void*, int32_t) {}
void RevertLastUndo(void*, int32_t) {}
void RecordUndo(void*, int32_t, void*, void*) {}
// Serves both directions, so world and screen coordinates coincide on this host.
void* Convert(void* result, void*, const void* point) {
  *static_cast<mrv::Vector*>(result) = *static_cast<const mrv::Vector*>(point);
  return result;
}
void* ArrayAlloc() {
  return Host().Selection();
}
void ArrayFree(void** variable) {
  *variable = nullptr;
}
int32_t ArrayCount(const void*) {
  return Host().Count();
}
void* ArrayGet(const void*, int32_t index) {
  return &Host().Positions()[index];
}
void ArrayFlush(void*) {}
bool SnapInit(void*, void*, void*, int32_t) {
  return true;
}
// Leaves the hit as the caller prepared it.
bool SnapPoint(void*, const void*, void*, int32_t) {
  return false;
}
int32_t SetSnapReference(void*, void*, const void*, int32_t) {
  return 0;
}
bool EndSnapDrag(void*) {
  return true;
}
void* AllocSnapEngine() {
  return Host().Engine();
}
void FreeSnapEngine(void** engine) {
  *engine = nullptr;
}

struct Entry {
  int32_t position, index;
  void* function;
};

template <typename F>
void* As(F* function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace

ConstantHost::ConstantHost(int32_t objects) : previousTable_(mrv::g_hostTable) {
  positions_.resize(static_cast<size_t>(objects));
  // Object 9, for example, starts at {9, 2, 0}. The vector must not be resized later, because
  // object pointers lead into it.
  for (int32_t i = 0; i < objects; ++i) positions_[static_cast<size_t>(i)] = {double(i), double(i % 7), 0};
  // One row more than there are positions, so that a position indexes its row directly and row 0
  // stays unused. Entries not listed below remain null.
  subTables_.assign(mrv::HOSTPOSITION_LAST + 1, std::vector<void*>(SUB_TABLE_ENTRIES, nullptr));
  const Entry entries[] = {
      {mrv::GENERAL_OPS, 29, As(&RedrawViews)},
      {mrv::GENERAL_OPS, 49, As(&BeginMouseDrag)},
      {mrv::GENERAL_OPS, 50, As(&PollMouseDrag)},
      {mrv::GENERAL_OPS, 51, As(&FinishMouseDrag)},
      {mrv::GENERAL_OPS, 56, As(&FindRegisteredPlugin)},
      {mrv::GENERAL_OPS, 60, As(&GetPluginInfo)},
      {mrv::GENERAL_OPS, 78, As(&NotifyChange)},
      {mrv::SETTINGS_CONTAINER_OPS, 5, As(&ContainerInit)},
      {mrv::SETTINGS_CONTAINER_OPS, 7, As(&ContainerFree)},
      {mrv::SETTINGS_CONTAINER_OPS, 38, As(&GetFloat)},
      {mrv::SETTINGS_CONTAINER_OPS, 40, As(&GetInt32)},
      {mrv::SCENE_OBJECT_OPS, 3, As(&GetObjectPosition)},
      {mrv::SCENE_OBJECT_OPS, 4, As(&SetObjectPosition)},
      {mrv::SCENE_DOCUMENT_OPS, 35, As(&CollectSelectedObjects)},
      {mrv::SCENE_DOCUMENT_OPS, 48, As(&RevertLastUndo)},
      {mrv::SCENE_DOCUMENT_OPS, 98, As(&RecordUndo)},
      {mrv::EDITOR_VIEW_OPS, 11, As(&Convert)},
      {mrv::EDITOR_VIEW_OPS, 12, As(&Convert)},
      {mrv::OBJECT_ARRAY_OPS, 34, As(&ArrayAlloc)},
      {mrv::OBJECT_ARRAY_OPS, 35, As(&ArrayFree)},
      {mrv::OBJECT_ARRAY_OPS, 36, As(&ArrayCount)},
      {mrv::OBJECT_ARRAY_OPS, 37, As(&ArrayGet)},
      {mrv::OBJECT_ARRAY_OPS, 39, As(&ArrayFlush)},
  };
  for (const Entry& entry : entries)
    subTables_[static_cast<size_t>(entry.position)][static_cast<size_t>(entry.index)] = entry.function;
  table_.version = mrv::API_VERSION;
  // Positions count from 1 but the root table from 0: position 1 goes to subTables[0]. The table
  // keeps raw pointers into the rows, so they must not grow afterwards.
  for (int32_t position = 1; position <= mrv::HOSTPOSITION_LAST; ++position)
    table_.subTables[position - 1] = subTables_[static_cast<size_t>(position)].data();
  // The snapping library: the header word and size, then entries by byte offset up to 776.
  constexpr int64_t SNAP_SIZE = 776;
  // 776 / 8 + 1 gives 98 words, so byte offset 776 still falls on the last one, word 97.
  snapTable_.assign(SNAP_SIZE / 8 + 1, 0);
  snapTable_[0] = static_cast<uint64_t>(SNAP_SIZE) << 32;
  // Offsets must be multiples of 8: offset 40 is word 5, and anything between would round down
  // onto its neighbour.
  const auto put = [&](int64_t offset, void* function) {
    snapTable_[static_cast<size_t>(offset / 8)] = reinterpret_cast<uint64_t>(function);
  };
  put(8, As(&SnapInit));
  put(24, As(&SnapPoint));
  put(40, As(&SetSnapReference));
  put(48, As(&EndSnapDrag));
  put(64, As(&AllocSnapEngine));
  put(72, As(&FreeSnapEngine));
  current_ = this;
  mrv::g_hostTable = &table_;
  // The cache may still hold the library of an earlier host; emptying it makes the next look-up go
  // through this host's table.
  mrv::g_snapLibraryCache = {};
}

// Hosts must go in the reverse order of their installation, since each restores the table it
// found. The cache is emptied because it may point into snapTable_, which is about to be freed.
ConstantHost::~ConstantHost() {
  mrv::g_hostTable = previousTable_;
  mrv::g_snapLibraryCache = {};
  current_ = nullptr;
}

// Each step places objects at start plus total offset, not at their last position plus a delta, so
// rounding does not build up. Over the constant host with start {0, 0, 500}, the first step gives
// current {1, 0, 500} and offset {1, 0, 0}. Objects stay where the drag leaves them, and the next
// drag starts from there.
void HandWrittenDrag(ConstantHost& host, const mrv::Vector& start) {
  mrv::ViewWindow* const window = host.Window();
  mrv::EditorView* const view = host.View();
  mrv::ObjectArray* const selection = host.Selection();
  mrv::SnapEngine* const engine = host.Engine();
  // Like any drag, it moves every object from where it was at the press, kept apart from the objects.
  const std::vector<mrv::Vector> starts(host.Positions(), host.Positions() + host.Count());
  const mrv::Vector* const startPositions = starts.data();
  const int64_t startCount = host.Count();
  const auto poll = mrv::PollMouseDragOp::Entry();
  const auto worldToScreen = mrv::WorldToScreenOp::Entry();
  const auto screenToWorld = mrv::ScreenToWorldOp::Entry();
  const auto snapPoint = mrv::SnapPointOp::Entry();
  const auto redraw = mrv::RedrawViewsOp::Entry();
  const auto arrayCount = mrv::ObjectArrayCountOp::Entry();
  const auto arrayGet = mrv::ObjectArrayGetOp::Entry();
  const auto setPosition = mrv::SetObjectPositionOp::Entry();
  mrv::SettingsContainer channels{};
  mrv::SnapHit hit;
  double x = 0, y = 0, dx = 0, dy = 0;
  while (poll(window, &dx, &dy, &channels) == mrv::MOUSEDRAGRESULT::CONTINUE) {
    if (dx == 0 && dy == 0) continue;
    x += dx;
    y += dy;
    // The hit is shared by all steps, so a snap from the step before must be cleared.
    mrv::ResetSnapHit(&hit);
    mrv::Vector startOnScreen;
    worldToScreen(&startOnScreen, view, &start);
    // The pointer gives only x and y; the depth is that of the start point on screen.
    const mrv::Vector screen{x, y, startOnScreen.z};
    mrv::Vector current;
    screenToWorld(&current, view, &screen);
    const bool snapped = snapPoint != nullptr && snapPoint(engine, &current, &hit, 1);
    if (mrv::IsSnapped(snapped, hit)) current = hit.matrix.offset;
    const mrv::Vector offset = current - start;
    // The count is asked again for every object, as part of the host calls being measured;
    // startCount keeps the index within the copied starts.
    for (int32_t i = 0; i < arrayCount(selection) && i < startCount; ++i) {
      mrv::SceneObject* object = arrayGet(selection, i);
      if (object == nullptr) continue;
      const mrv::Vector moved = startPositions[i] + offset;
      setPosition(object, &moved);
    }
    redraw(static_cast<mrv::DRAWFLAGS>(1282), 0);
  }
}

Tool::Tool() {
  // The tool is built in place in zeroed framework memory, which is why the destructor hands it to
  // DestroyData instead of using delete.
  tool_ = static_cast<tarrow::TarrowTool*>(zarnu::AllocClear(sizeof(tarrow::TarrowTool), {"bench", 1, 0}));
  new (tool_) tarrow::TarrowTool();
}

Tool::~Tool() {
  mrv::DestroyData(tool_);
}

StandIn::StandIn(int32_t objects, mhost::HostOptions options) {
  session_.emplace(std::move(options));
  // These globals outlive a session, so entries left by an earlier host are dropped before the new
  // one is attached.
  mrv::g_snapLibraryCache = {};
  mrv::g_descriptionLibraryCache = {};
  mrv::g_iconLibraryCache = {};
  session_->Attach(&g_zarnu, &mrv_main);
  session_->SystemInit();
  mhost::Scene& scene = session_->App().GetScene();
  document_ = scene.AddDocument("bench");
  view_ = scene.AddView(document_);
  window_ = scene.AddWindow(view_);
  std::vector<mhost::Object*> all;
  // A grid 256 wide, centred near the origin: object 300 lands at {-84, -127, 0}. Beyond 65536
  // objects the positions repeat.
  for (int32_t i = 0; i < objects; ++i)
    all.push_back(document_->AddObject("object", {double(i % 256) - 128, double(i / 256 % 256) - 128, 0}));
  document_->Select(all);
  mhost::SettingsStore event;
  event.values[mrv::EVENT_MOUSE_X] = 400.0;
  event.values[mrv::EVENT_MOUSE_Y] = 300.0;
  event.values[mrv::EVENT_CHANNEL] = 1;
  event_ = scene.MakeEventContainer(event);
}

StandIn::~StandIn() {
  session_->End();
  session_->Unload();
}

bool StandIn::Drag(Tool& tool, int64_t steps) {
  // Replaces the script of the previous drag; zero steps leave it empty, so the drag goes straight
  // to its Escape.
  window_->script.assign(static_cast<size_t>(steps), mhost::DragStep{1, 0});
  window_->end = mhost::DRAG_ESCAPE;
  session_->App().GetScene().BeginMouseEvent();
  return tool->HandleMouseInput(
      reinterpret_cast<mrv::SceneDocument*>(document_), nullptr, reinterpret_cast<mrv::EditorView*>(view_),
      reinterpret_cast<mrv::ViewWindow*>(window_), static_cast<const mrv::SettingsContainer*>(event_));
}

}  // namespace benchhost
