// A whole story of the plug-in whose bytes choose the drags, what the snapping library answers and which
// allocation the host refuses: it ends with no host fault and no block left, and Escape restores.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "mhost/scene_script.h"
#include "mhost/snapping.h"
#include "mhost/story.h"
#include "mhost/wire.h"
#include "mrv_library.h"
#include "mrv_pmain.h"
#include "mrv_resource.h"
#include "zarnu/object.h"

namespace {

using SnapFunction = bool (*)(void*, const void*, void*, int32_t);

fuzzsupport::Bytes* g_bytes = nullptr;
SnapFunction g_realSnap = nullptr;

// The library's answer, no target, or a target the bytes place near the query.
bool ChosenSnap(void* engine, const void* point, void* hit, int32_t flags) {
  switch (g_bytes->Below(3)) {
    case 0:
      return g_realSnap(engine, point, hit, flags);
    case 1:
      return false;
    default:
      if (point == nullptr || hit == nullptr) return false;
      for (size_t i = 0; i < 12; ++i) {
        const double offset = i < 3 ? (static_cast<double>(g_bytes->Byte()) - 128) / 64 : 0;
        const double identity = i == 3 || i == 7 || i == 11 ? 1 : 0;
        mhost::wire::Write<double>(hit, 8 * i,
                                   (i < 3 ? mhost::wire::Read<double>(point, 8 * i) : identity) + offset);
      }
      mhost::wire::Write<void*>(hit, 96, nullptr);
      mhost::wire::Write<int32_t>(hit, 104, -1);
      mhost::wire::Write<int32_t>(hit, 112, mhost::SNAP_KIND_POINT);
      return true;
  }
}

const mhost::SceneScript& DefaultScene() {
  static const mhost::SceneScript scene = [] {
    std::string error;
    auto script = mhost::ParseSceneScript(mhost::DefaultSceneJson(), "default scene", &error);
    if (!script) fuzzsupport::Finding(error);
    return *script;
  }();
  return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Bytes bytes(data, size);
  g_bytes = &bytes;
  mhost::SceneScript script = DefaultScene();
  script.snapRadius = 1 + bytes.Below(40);
  script.drags.clear();
  const uint32_t drags = 1 + bytes.Below(3);
  for (uint32_t d = 0; d < drags; ++d) {
    mhost::ScriptDrag drag;
    const uint32_t steps = 1 + bytes.Below(6);
    for (uint32_t s = 0; s < steps; ++s) {
      drag.steps.push_back(
          {static_cast<double>(bytes.Byte()) * 2.5, static_cast<double>(bytes.Byte()) * 1.875});
    }
    drag.escape = bytes.Flag();
    script.drags.push_back(drag);
  }
  mhost::StoryOptions options;
  options.image = &g_zarnu;
  options.imageMain = &mrv_main;
  options.quiet = true;
  const uint8_t fault = bytes.Byte();
  if (fault >= 128) options.host.allocationFault = {fault - 127, bytes.Flag()};
  mhost::LibraryOptions* snapping = options.host.Library(mhost::SNAP_LIBRARY_ID);
  g_realSnap = reinterpret_cast<SnapFunction>(snapping->entries[24]);
  snapping->entries[24] = reinterpret_cast<void*>(&ChosenSnap);
  // What the image keeps from the last session: the library cache slots and the resource's state.
  mrv::g_snapLibraryCache = {};
  mrv::g_descriptionLibraryCache = {};
  mrv::g_iconLibraryCache = {};
  mrv::g_pluginResource = mrv::PluginResource{};
  mhost::StoryReport report;
  options.report = &report;
  const int status = mhost::RunStory(script, options);
  fuzzsupport::Expect(report.faults.empty(),
                      "a host fault: " + (report.faults.empty() ? std::string() : report.faults.front()));
  fuzzsupport::Expect(report.leaks.empty(),
                      "a block left: " + (report.leaks.empty() ? std::string() : report.leaks.front()));
  fuzzsupport::Expect(status == 0, "the story did not go as a host expects");
  g_bytes = nullptr;
  return 0;
}
