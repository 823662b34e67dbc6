// One drag of the real plug-in per input, in a session started once: the bytes choose the path, the
// end (release or Escape), what the snapping library answers at each query and which allocation of the
// drag the host refuses. Every drag is handled unless memory was refused, leaves no block and no host
// fault behind, and Escape leaves every position as it was.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mhost/app/constants.h"
#include "mhost/app/registrations.h"
#include "mhost/app/scene.h"
#include "mhost/app/snapping.h"
#include "mhost/core/wire.h"
#include "mhost/program/scene_script.h"
#include "mrv_pmain.h"
#include "zarnu/object.h"

namespace {

using SnapFunction = bool (*)(void*, const void*, void*, int32_t);
using MouseCallback = bool (*)(void*, void*, void*, void*, void*, void*);
constexpr size_t TOOL_DATA = 64, ON_MOUSE = 160;

fuzzsupport::Bytes* g_bytes = nullptr;
SnapFunction g_realSnap = nullptr;

// The library's answer, no target, or a target the bytes place near the query.
bool ChosenSnap(void* engine, const void* point, void* hit, int32_t flags) {
  switch (g_bytes != nullptr ? g_bytes->Below(3) : 0) {
    case 0:
      return g_realSnap(engine, point, hit, flags);
    case 1:
      return false;
    default:
      if (point == nullptr || hit == nullptr) return false;
      for (size_t i = 0; i < 12; ++i) {
        const double near = i < 3 ? mhost::wire::Read<double>(point, 8 * i) +
                                        (static_cast<double>(g_bytes->Byte()) - 128) / 64
                                  : (i == 3 || i == 7 || i == 11 ? 1 : 0);
        mhost::wire::Write<double>(hit, 8 * i, near);
      }
      mhost::wire::Write<void*>(hit, 96, nullptr);
      mhost::wire::Write<int32_t>(hit, 104, -1);
      mhost::wire::Write<int32_t>(hit, 112, mhost::SNAP_KIND_POINT);
      return true;
  }
}

int64_t PluginBlocks(mhost::Session& host) {
  int64_t count = 0;
  for (const std::string& block : host.Memory().LeakReport())
    count += block.ends_with("from the host") ? 0 : 1;
  return count;
}

struct Stage {
  std::optional<mhost::Session> session;
  void* tool = nullptr;
  MouseCallback mouse = nullptr;
  mhost::Document* document = nullptr;
  mhost::View* view = nullptr;
  mhost::Window* window = nullptr;
  void* event = nullptr;                                      // the press event, refilled for every drag
  std::vector<std::pair<mhost::Object*, mhost::Vec3>> start;  // every object and where it begins
};

// The default scene's objects, camera and snapping, with the plug-in started and its tool registered.
void Build(Stage& built) {
  mhost::HostOptions options;
  // The image linked into this program is the tool's, whose resources lie beside its module.
  options.pluginFileName = "tarrowtool.so";
  mhost::LibraryOptions* snapping = options.Library(mhost::SNAP_LIBRARY_ID);
  g_realSnap = reinterpret_cast<SnapFunction>(snapping->entries[24]);
  snapping->entries[24] = reinterpret_cast<void*>(&ChosenSnap);
  mhost::Session& host = built.session.emplace(options);
  if (!host.Attach(&g_zarnu, &mrv_main)) fuzzsupport::Finding("the stand-in did not attach: " + host.Error());
  if (host.SystemInit() != 1 || host.LoadResource() != 1 || host.Start() != 1)
    fuzzsupport::Finding("the plug-in did not start");
  const mhost::Registration* tool = host.App().Registered().Find(mhost::PLUGIN_KIND_TOOL, 1030693);
  if (tool == nullptr) fuzzsupport::Finding("no tool was registered");
  built.tool = mhost::wire::ReadPointer(tool->record.data(), TOOL_DATA);
  built.mouse = mhost::wire::Read<MouseCallback>(tool->record.data(), ON_MOUSE);
  std::string error;
  const auto script = mhost::ParseSceneScript(mhost::DefaultSceneJson(), "default scene", &error);
  if (!script) fuzzsupport::Finding(error);
  mhost::Scene& world = host.App().GetScene();
  built.document = world.AddDocument("scene");
  built.view = world.AddView(built.document);
  built.window = world.AddWindow(built.view);
  const mhost::Vec3 centre{script->camera.center[0], script->camera.center[1], script->camera.center[2]};
  built.view->camera.LookAt({centre.x, centre.y, centre.z - 1000}, centre);
  built.view->camera.focal = script->camera.pixelsPerUnit * 1000;
  built.view->camera.width = script->camera.width;
  built.view->camera.height = script->camera.height;
  std::vector<mhost::Object*> selection;
  for (const auto& item : script->objects) {
    mhost::Object* object =
        built.document->AddObject(item.name, {item.position[0], item.position[1], item.position[2]});
    built.start.emplace_back(object, object->position);
    if (item.selected) selection.push_back(object);
  }
  built.document->Select(selection);
  built.event = world.MakeEventContainer({});
}

Stage& TheStage() {
  static Stage stage;
  if (!stage.session) Build(stage);
  return stage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Stage& stage = TheStage();
  mhost::Session& host = *stage.session;
  fuzzsupport::Bytes bytes(data, size);
  for (const auto& [object, position] : stage.start) object->position = position;
  stage.document->undo.clear();

  mhost::Window& window = *stage.window;
  window.script.clear();
  const double pressX = bytes.Byte() * 2.5, pressY = bytes.Byte() * 1.875;
  const uint32_t steps = bytes.Below(8);
  for (uint32_t s = 0; s < steps; ++s) {
    window.script.push_back(
        {(static_cast<double>(bytes.Byte()) - 128) / 2, (static_cast<double>(bytes.Byte()) - 128) / 2});
  }
  const bool escape = bytes.Flag();
  window.end = escape ? mhost::DRAG_ESCAPE : mhost::DRAG_FINISHED;
  const uint8_t fault = bytes.Byte();
  mhost::SettingsStore* event = host.App().Settings().Find(stage.event, "fuzz press event");
  event->values = {
      {mhost::KEY_X, pressX}, {mhost::KEY_Y, pressY}, {mhost::KEY_CHANNEL, mhost::INPUT_CHANNEL_LEFT}};
  host.App().GetScene().BeginMouseEvent();

  const int64_t pluginBlocks = PluginBlocks(host);
  // Counted from the press on.
  if (fault >= 96) host.Memory().SetFault({(fault - 95) / 2, (fault & 1) != 0});
  g_bytes = &bytes;
  const bool handled = stage.mouse(stage.tool, stage.document, nullptr, stage.view, &window, stage.event);
  g_bytes = nullptr;
  const bool refused = host.Memory().Refusals() > 0;
  host.Memory().SetFault({});

  // Out of memory the tool may give the drag up; otherwise it handles it.
  fuzzsupport::Expect(handled || refused,
                      "the tool did not handle the drag pressed at " + std::to_string(pressX) + ", " +
                          std::to_string(pressY) +
                          (host.Faults().empty() ? std::string() : ": " + host.Faults().front()));
  // Blocks the plug-in asked for carry its source position; the host's own (its current and fallback
  // errors among them) are the host's to keep until unload.
  const int64_t pluginBlocksAfter = PluginBlocks(host);
  if (pluginBlocksAfter != pluginBlocks) {
    fuzzsupport::Finding("the drag left " + std::to_string(pluginBlocksAfter - pluginBlocks) +
                         " of the plug-in's blocks behind");
  }
  fuzzsupport::Expect(host.Faults().empty(),
                      "a host fault: " + (host.Faults().empty() ? std::string() : host.Faults().front()));
  if (escape && !refused) {
    for (const auto& [object, position] : stage.start) {
      fuzzsupport::Expect(object->position == position, "Escape did not restore " + object->name);
    }
  }
  return 0;
}
