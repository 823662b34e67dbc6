#include "mhost/app/snapping.h"

#include <cmath>

#include "mhost/app/host_application.h"
#include "mhost/app/session.h"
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

SnapEngine* SnapLibrary::Find(const void* engine, const char* operation) {
  auto it = engines_.find(static_cast<SnapEngine*>(const_cast<void*>(engine)));
  if (it != engines_.end()) return *it;
  Session::RecordFault(std::string(operation) + " with something that is not a live snapping engine");
  return nullptr;
}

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
    const auto round = [&](double v) { return std::round(v / settings.gridSpacing) * settings.gridSpacing; };
    consider({{round(point.x), round(point.y), round(point.z)}, nullptr, -1, SNAP_KIND_GRID});
  }
  return best;
}

namespace {

constexpr uint32_t LIBRARY = SNAP_LIBRARY_ID;

SnapLibrary& Library(int64_t offset) {
  Session::Current()->App().CountCall(-static_cast<int32_t>(LIBRARY), static_cast<int32_t>(offset));
  return Session::Current()->App().Snapping();
}

bool Init(void* pointer, void* document, void* view, int32_t) {
  SnapLibrary& library = Library(8);
  SnapEngine* engine = library.Find(pointer, "snapping initialisation");
  if (engine == nullptr) return false;
  ++engine->inits;
  Scene& scene = Session::Current()->App().GetScene();
  engine->document = scene.FindDocument(document, "snapping initialisation");
  engine->view = scene.FindView(view, "snapping initialisation");
  return library.settings.enabled && engine->document != nullptr && engine->view != nullptr;
}

void WriteHit(void* hit, const SnapTarget& target) {
  const double matrix[12] = {target.point.x, target.point.y, target.point.z, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (size_t i = 0; i < 12; ++i) wire::Write<double>(hit, 8 * i, matrix[i]);
  wire::Write<void*>(hit, 96, static_cast<HostObject*>(target.object));
  wire::Write<int32_t>(hit, 104, target.component);
  wire::Write<int32_t>(hit, 112, target.kind);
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
  const std::optional<SnapTarget> target = library.Snap(*engine, world, (flags & 1) != 0);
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

void FreeEngine(void** variable) {
  SnapLibrary& library = Library(SNAP_FREE_ENGINE_OFFSET);
  if (variable == nullptr) {
    Session::RecordFault("snapping engine free without a variable");
    return;
  }
  if (SnapEngine* engine = library.Find(*variable, "snapping engine free")) library.FreeEngine(engine);
  *variable = nullptr;
}

}  // namespace

std::map<int64_t, void*> SnapLibraryEntries() {
  return {
      {8, reinterpret_cast<void*>(&Init)},
      {24, reinterpret_cast<void*>(&SnapPoint)},
      {40, reinterpret_cast<void*>(&SetReference)},
      {48, reinterpret_cast<void*>(&EndDrag)},
      {64, reinterpret_cast<void*>(&AllocEngine)},
      {SNAP_FREE_ENGINE_OFFSET, reinterpret_cast<void*>(&FreeEngine)},
  };
}

}  // namespace mhost
