/*
 * Offers the plug-in a snapping library: engines that look for the object point or grid point
 * nearest to a query on the screen. The entries are reached by offset through SnapLibraryEntries.
 * An engine is allocated, bound to a document and a view by SnapInit, queried through SnapPoint
 * and given back through FreeEngine; until it is bound, queries find nothing. Entries of the Keep
 * family record their arguments as 64-bit words in the library's calls, and some of them do
 * further work or return an answer.
 */
#include "mhost/app/snapping.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "mhost/app/host_application.h"
#include "mhost/app/session.h"
#include "mhost/app/settings.h"
#include "mhost/core/objects.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

SnapLibrary::~SnapLibrary() {
  ReportAndRelease();
}

SnapEngine* SnapLibrary::NewEngine() {
  auto* engine = new SnapEngine();
  engines_.insert(engine);
  ++made_;
  return engine;
}

void SnapLibrary::FreeEngine(SnapEngine* engine) {
  engines_.erase(engine);
  delete engine;
}

// The address is only compared with the live engines and not followed, so a stale or foreign
// pointer ends in a fault and null.
SnapEngine* SnapLibrary::Find(const void* engine, const char* operation) {
  auto it = engines_.find(static_cast<SnapEngine*>(const_cast<void*>(engine)));
  if (it != engines_.end()) return *it;
  Session::RecordFault(std::string(operation) + " with something that is not a live snapping engine");
  return nullptr;
}

// Without freeOffered the engines are deleted but no fault is recorded. Clearing the set keeps the
// destructor's run from deleting them again.
void SnapLibrary::ReportAndRelease(bool freeOffered) {
  if (!engines_.empty() && freeOffered)
    Session::RecordFault(std::to_string(engines_.size()) + " snapping engines were never freed");
  for (SnapEngine* engine : engines_) delete engine;
  engines_.clear();
}

std::optional<SnapTarget> SnapLibrary::Snap(const SnapEngine& engine, const Vec3& point,
                                            bool ignoreSelected) const {
  if (engine.document == nullptr || engine.view == nullptr) return std::nullopt;
  const Camera& camera = engine.view->camera;
  const Vec3 screen = camera.WorldToScreen(point);
  std::optional<SnapTarget> best;
  // The radius is a screen distance and the first one to beat. A target exactly at it counts, and
  // of two equally near the later wins: a point at offset zero replaces its object's own position,
  // so the hit names component 0 instead of -1.
  double bestDistance = settings.radius;
  const auto consider = [&](const SnapTarget& target) {
    const Vec3 at = camera.WorldToScreen(target.point);
    if (at.z <= 0) return;  // behind the camera
    const double distance = std::hypot(at.x - screen.x, at.y - screen.y);
    if (distance <= bestDistance) {
      bestDistance = distance;
      best = target;
    }
  };
  for (const auto& object : engine.document->objects) {
    // A drag's own objects are the selected ones: told apart inline before their ancestors are walked.
    if (ignoreSelected && (object->selected || Document::InSelection(object->parent))) continue;
    consider({object->position, object.get(), -1, SNAP_KIND_POINT});
    for (size_t i = 0; i < object->points.size(); ++i) {
      consider(
          {object->position + object->points[i], object.get(), static_cast<int32_t>(i), SNAP_KIND_POINT});
    }
  }
  // Object points win over the grid.
  if (!best && settings.grid && settings.gridSpacing > 0) {
    // Rounds to the nearest multiple: with spacing 50, 130 / 50 = 2.6 becomes 3 and so 150. The
    // grid point must still lie within the screen radius.
    const auto round = [&](double v) { return std::round(v / settings.gridSpacing) * settings.gridSpacing; };
    consider({{round(point.x), round(point.y), round(point.z)}, nullptr, -1, SNAP_KIND_GRID});
  }
  return best;
}

namespace {

// Counts the call under the negated library id, with the offset as entry. Functions that have gone
// through Keep fetch the library directly, since a second pass here would count them twice.
SnapLibrary& Library(int64_t offset) {
  Session::Current()->App().CountCall(-static_cast<int32_t>(SNAP_LIBRARY_ID), static_cast<int32_t>(offset));
  return Session::Current()->App().Snapping();
}

bool SnapInit(void* pointer, void* document, void* view, int32_t) {
  SnapLibrary& library = Library(8);
  SnapEngine* engine = library.Find(pointer, "snapping initialisation");
  if (engine == nullptr) return false;
  // The attempt counts even if it fails, and the engine takes the document and view found even
  // when the library is disabled and the answer is false.
  ++engine->inits;
  Scene& scene = Session::Current()->App().GetScene();
  engine->document = scene.FindDocument(document, "snapping initialisation");
  engine->view = scene.FindView(view, "snapping initialisation");
  return library.settings.enabled && engine->document != nullptr && engine->view != nullptr;
}

void WriteHit(void* hit, const SnapTarget& target) {
  // The position comes first, then three unit axes: twelve doubles in bytes 0 to 95, with object,
  // component and kind behind them. A grid hit carries a null object and component -1.
  const double matrix[12] = {target.point.x, target.point.y, target.point.z, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (size_t i = 0; i < 12; ++i) wire::Write<double>(hit, 8 * i, matrix[i]);
  wire::Write<void*>(hit, 96, static_cast<HostObject*>(target.object));
  wire::Write<int32_t>(hit, 104, target.component);
  wire::Write<int32_t>(hit, 112, target.kind);
}

// The snap settings a tool keeps in its settings, in the library's range of ids.
constexpr int32_t TOOL_SNAP_SETTINGS = 440000119, TOOL_SNAP_ENABLED = 440000121;

// The tool the host drives snaps unless its own snap settings switch snapping off.
bool ToolSnaps(const SnapLibrary& library) {
  // A gap anywhere between the tool's settings and the flag means snapping is on; only a stored
  // false turns it off. Peek is used so that such a gap records no fault.
  if (library.toolSettings == nullptr) return true;
  const SettingsStore* settings = Session::Current()->App().Settings().Peek(library.toolSettings);
  const SettingsStore* snap = settings != nullptr ? settings->Container(TOOL_SNAP_SETTINGS) : nullptr;
  const bool* enabled = snap != nullptr ? snap->Bool(TOOL_SNAP_ENABLED) : nullptr;
  return enabled == nullptr || *enabled;
}

bool SnapPoint(void* pointer, const void* point, void* hit, int32_t flags) {
  SnapLibrary& library = Library(24);
  SnapEngine* engine = library.Find(pointer, "snap query");
  if (engine == nullptr) return false;
  if (point == nullptr || hit == nullptr) {
    Session::RecordFault("snap query without a point or a hit");
    return false;
  }
  ++engine->queries;
  const Vec3 world{wire::Read<double>(point, 0), wire::Read<double>(point, 8), wire::Read<double>(point, 16)};
  const std::optional<SnapTarget> target =
      ToolSnaps(library) ? library.Snap(*engine, world, (flags & 1) != 0) : std::nullopt;
  // Bit 0 of flags leaves out selected objects and also keeps shown as it was. last follows both
  // kinds of query and becomes empty on a miss, when hit stays unwritten.
  if ((flags & 1) == 0) engine->shown = target;
  engine->last = target;
  if (!target) return false;
  WriteHit(hit, *target);
  return true;
}

int32_t SetReference(void* pointer, void* document, const void* matrix, int32_t) {
  SnapLibrary& library = Library(40);
  SnapEngine* engine = library.Find(pointer, "snap reference");
  Session::Current()->App().GetScene().FindDocument(document, "snap reference");
  if (engine == nullptr || matrix == nullptr) return 0;
  // The twelve doubles are copied, so the reference does not depend on the caller's matrix after
  // the return.
  std::vector<double> values(12);
  for (size_t i = 0; i < 12; ++i) values[i] = wire::Read<double>(matrix, 8 * i);
  engine->reference = values;
  return 1;
}

bool EndDrag(void* pointer) {
  SnapEngine* engine = Library(48).Find(pointer, "snap drag end");
  if (engine == nullptr) return false;
  ++engine->drags;
  return true;
}

void* AllocEngine() {
  return Library(64).NewEngine();
}

// Clears the caller's pointer even when it named no live engine. A second free through the same
// variable therefore looks up null and records a fault.
void FreeEngine(void** variable) {
  SnapLibrary& library = Library(SNAP_FREE_ENGINE_OFFSET);
  if (variable == nullptr) {
    Session::RecordFault("snapping engine free without a variable");
    return;
  }
  if (SnapEngine* engine = library.Find(*variable, "snapping engine free")) library.FreeEngine(engine);
  *variable = nullptr;
}

// The entries whose meaning is the library's own keep each call as words.
template <typename T>
uint64_t Word(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uint64_t>(value);
  } else if constexpr (std::is_same_v<T, double>) {
    // A cast would cut the fraction, turning 0.5 into 0, so the bits are copied instead.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
  } else {
    // Signed values are sign-extended: an int32 of -1 is kept as 64 set bits.
    return static_cast<uint64_t>(value);
  }
}

template <int64_t OFFSET, typename... A>
void Keep(A... args) {
  Library(OFFSET).calls.push_back({OFFSET, {Word(args)...}});
}

template <int64_t OFFSET>
bool KeepP(void* p) {
  Keep<OFFSET>(p);
  return true;
}

bool Keep32(void* p, void* a, void* b, bool flag, void* c, int32_t value) {
  Keep<32>(p, a, b, flag, c, value);
  return true;
}

template <int64_t OFFSET>
void KeepPA(void* p, void* a) {
  Keep<OFFSET>(p, a);
}

template <int64_t OFFSET>
void KeepPAN(void* p, void* a, uint32_t n) {
  Keep<OFFSET>(p, a, n);
}

constexpr size_t MODE_RECORD_SIZE = 376, MODE_INFO = 0, MODE_DESTROY = 8, MODE_CALLBACKS = 160,
                 MODE_CALLBACK_COUNT = 10;
constexpr size_t MODE_PASSED[] = {128, 136, 144, 152};  // the pointers and values the mode passes on

bool RegisterMode(int32_t id, const void* name, void* first, void* second, int32_t value, const void* record,
                  int32_t info) {
  // Kept before the checks, so a refused registration appears in calls too.
  Keep<264>(id, name, first, second, value, record, info);
  SnapLibrary& library = Session::Current()->App().Snapping();
  std::string text;
  // name holds a pointer to the string object, hence the extra read before the text is taken.
  if (record == nullptr || name == nullptr || !StringObjectText(wire::ReadPointer(name, 0), &text)) {
    Session::RecordFault("snapping mode registration without a record or a name");
    return false;
  }
  // A usable record repeats info in its first field and has no null at MODE_DESTROY or among its
  // ten callbacks.
  bool sound = wire::Read<int32_t>(record, MODE_INFO) == info && wire::ReadPointer(record, MODE_DESTROY);
  for (size_t i = 0; i < MODE_CALLBACK_COUNT; ++i)
    sound = sound && wire::ReadPointer(record, MODE_CALLBACKS + 8 * i) != nullptr;
  const auto passed = [](size_t at) {
    for (size_t start : MODE_PASSED) {
      if (at >= start && at < start + 8) return true;
    }
    return false;
  };
  // The rest must be zero. This loop checks bytes 16 to 127 and 240 to 375, lets 128 to 159 hold
  // anything and skips the callbacks at 160 to 239; bytes 4 to 7 are tested below.
  for (size_t at = 16; at < MODE_RECORD_SIZE; ++at) {
    if (at >= MODE_CALLBACKS && at < MODE_CALLBACKS + 8 * MODE_CALLBACK_COUNT) continue;
    if (!passed(at)) sound = sound && wire::Read<uint8_t>(record, at) == 0;
  }
  if (wire::Read<int32_t>(record, 4) != 0) sound = false;
  if (!sound) {
    Session::RecordFault("snapping mode " + text + " registered with a record the library cannot use");
    return false;
  }
  // Appended without a search for the id, so registering one twice leaves two modes.
  library.modes.push_back({id, text, info});
  return true;
}

bool Keep272(uint32_t n, void* p) {
  Keep<272>(n, p);
  return true;
}

void Keep280(uint32_t n, bool flag, void* p) {
  Keep<280>(n, flag, p);
}

// Each call builds a new host-owned container from the settings of the moment, and later changes
// do not reach it. It lasts until the settings registry releases it, and a destroy by the plug-in
// is refused with a fault.
const void* LibrarySettings(void* temporary, void* p, uint32_t n) {
  Keep<288>(temporary, p, n);
  SnapLibrary& library = Session::Current()->App().Snapping();
  SettingsStore content;
  content.values[SNAP_SETTING_ENABLED] = library.settings.enabled;
  content.values[SNAP_SETTING_RADIUS] = library.settings.radius;
  return Session::Current()->App().Settings().MakeHostContainer(content);
}

void Keep320(void* p, void* a, uint32_t n, double x) {
  Keep<320>(p, a, n, x);
}

bool Keep520(void* p, void* a, void* b, void* c) {
  Keep<520>(p, a, b, c);
  return true;
}

int32_t EngineCount(void* p) {
  Keep<528>(p);
  return static_cast<int32_t>(Session::Current()->App().Snapping().Engines().size());
}

void Keep544(void* p, uint32_t n) {
  Keep<544>(p, n);
}

// The answer is the host's own frame; temporary is recorded but not filled.
const void* WorkingFrame(void* temporary, void* a, void* b) {
  Keep<552>(temporary, a, b);
  return SNAP_WORKING_FRAME;
}

}  // namespace

// Each key must equal the offset its function passes to Library or Keep, or calls are counted and
// kept under another entry.
std::map<int64_t, void*> SnapLibraryEntries() {
  return {
      {8, MHOST_TRACED(SnapInit)},
      {16, MHOST_TRACED_AS("SnapEntry16", "", KeepP<16>)},
      {24, MHOST_TRACED_AS("SnapPoint", ".p..-", SnapPoint)},
      {32, MHOST_TRACED_AS("SnapEntry32", "", Keep32)},
      {40, MHOST_TRACED_AS("SnapSetReference", "", SetReference)},
      {48, MHOST_TRACED_AS("SnapEndDrag", "", EndDrag)},
      {56, MHOST_TRACED_AS("SnapEntry56", "", KeepPA<56>)},
      {64, MHOST_TRACED_AS("SnapAllocEngine", "", AllocEngine)},
      {SNAP_FREE_ENGINE_OFFSET, MHOST_TRACED_AS("SnapFreeEngine", "", FreeEngine)},
      {264, MHOST_TRACED_AS("SnapRegisterMode", "", RegisterMode)},
      {272, MHOST_TRACED_AS("SnapEntry272", "", Keep272)},
      {280, MHOST_TRACED_AS("SnapEntry280", "", Keep280)},
      {288, MHOST_TRACED_AS("SnapLibrarySettings", "", LibrarySettings)},
      {296, MHOST_TRACED_AS("SnapEntry296", "", KeepPAN<296>)},
      {304, MHOST_TRACED_AS("SnapEntry304", "", KeepP<304>)},
      {312, MHOST_TRACED_AS("SnapEntry312", "", KeepPAN<312>)},
      {320, MHOST_TRACED_AS("SnapEntry320", "", Keep320)},
      {520, MHOST_TRACED_AS("SnapEntry520", "", Keep520)},
      {528, MHOST_TRACED_AS("SnapEngineCount", "", EngineCount)},
      {536, MHOST_TRACED_AS("SnapEntry536", "", KeepP<536>)},
      {544, MHOST_TRACED_AS("SnapEntry544", "", Keep544)},
      {552, MHOST_TRACED_AS("SnapWorkingFrame", "", WorkingFrame)},
      {776, MHOST_TRACED_AS("SnapEntry776", "", KeepPA<776>)},
  };
}

}  // namespace mhost
