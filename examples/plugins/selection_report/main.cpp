// The Selection Report plug-in: one tool; a click in a view prints how many objects are selected and
// where their centre lies.
#include <new>

#include "mrv_basebitmap.h"
#include "mrv_generalops.h"
#include "mrv_plugin.h"
#include "mrv_resource.h"
#include "mrv_sceneops.h"
#include "mrv_settings.h"
#include "mrv_toolregistration.h"
#include "zarnu/memory.h"
#include "zarnu/string.h"

namespace {

// Plug-in ids are unique among everything a host loads; this one is the example's own.
constexpr int32_t REPORT_TOOL_ID = 1059001;
// Texts of res/strings.mres.
constexpr int32_t NAME_STRING = 1000;
constexpr int32_t HELP_STRING = 1001;
constexpr int32_t NOTHING_SELECTED_STRING = 1002;
// The mouse button of an input event: 'ipca', a four-character code read as a big-endian integer.
constexpr int32_t EVENT_CHANNEL = 'i' << 24 | 'p' << 16 | 'c' << 8 | 'a';
constexpr int32_t LEFT_BUTTON = 1;
constexpr zarnu::SourceLocation TOOL_SITE{"main", __LINE__, 0};

// A text of the plug-in's resource; the fallback when the resource lacks it.
const zarnu::String& Text(int32_t id, const zarnu::String& fallback) {
  const zarnu::String* text = mrv::LoadString(&mrv::g_pluginResource, id);
  return text != nullptr && zarnu::GetLength(*text) > 0 ? *text : fallback;
}

// Prints "@"-formatted text on the host console; a line that cannot be made prints nothing.
void PrintFormatted(const char* format, int64_t count, const void* const* values,
                    const zarnu::FormatArgFunction* functions) {
  zarnu::StringHolder* line = zarnu::FormatString(format, count, values, functions);
  if (line == nullptr) return;
  mrv::ConsolePrint(&line->string);
  zarnu::FreeStringHolder(line);
}

class SelectionReportTool : public mrv::DescriptionToolData {
 public:
  int32_t GetPluginId() override { return REPORT_TOOL_ID; }

  bool HandleMouseInput(mrv::SceneDocument* document, mrv::SettingsContainer* /*settings*/,
                        mrv::EditorView* /*view*/, mrv::ViewWindow* /*window*/,
                        const mrv::SettingsContainer* event) override {
    if (mrv::GetInt32(event, EVENT_CHANNEL, 0) != LEFT_BUTTON) return true;
    mrv::ObjectArray* selection = mrv::ObjectArrayAlloc();
    if (selection == nullptr) return false;
    mrv::CollectSelectedObjects(document, selection, mrv::GETACTIVEOBJECTFLAGS::CHILDREN);
    int64_t count = 0;
    mrv::Vector centre{0, 0, 0};
    for (int32_t i = 0; i < mrv::ObjectArrayCount(selection); ++i) {
      mrv::SceneObject* object = mrv::ObjectArrayGet(selection, i);
      if (object == nullptr) continue;
      mrv::Vector position{0, 0, 0};
      mrv::GetObjectPosition(object, &position);
      centre = centre + position;
      ++count;
    }
    mrv::ObjectArrayFree(selection);
    if (count == 0) {
      mrv::ConsolePrint(&Text(NOTHING_SELECTED_STRING, zarnu::StringLiteral("nothing is selected")));
      return true;
    }
    centre = centre * (1.0 / static_cast<double>(count));
    const void* values[] = {&count, &centre.x, &centre.y, &centre.z};
    const zarnu::FormatArgFunction functions[] = {&zarnu::FormatInt64, &zarnu::FormatFloat64,
                                                  &zarnu::FormatFloat64, &zarnu::FormatFloat64};
    PrintFormatted("Selection Report: @ selected, centre (@, @, @)", 4, values, functions);
    return true;
  }
};

}  // namespace

namespace mrv {

// Message 1 comes before the start: the resource folder res/ beside the module loads here.
bool OnPluginMessage(int32_t id, intptr_t /*data*/) {
  return id == 1 && g_pluginResource.Init();
}

bool OnPluginStart() {
  // Objects the host will own come from its allocator, zero-filled, and are built in place.
  void* memory = zarnu::AllocClear(sizeof(SelectionReportTool), TOOL_SITE);
  SelectionReportTool* tool = memory != nullptr ? new (memory) SelectionReportTool() : nullptr;
  const zarnu::String& name = Text(NAME_STRING, zarnu::StringLiteral("Selection Report"));
  const zarnu::String& help = Text(HELP_STRING, name);
  ResourceBitmap icon;
  icon.Load(&zarnu::StringLiteral("selection_report.tif"), 1.0);
  bool taken = false;
  const bool registered = RegisterTool(REPORT_TOOL_ID, &name, 0, icon.GetBitmap(), &help, tool, &taken);
  icon.Free();
  // A tool the host did not take is still ours to delete.
  if (!taken) DestroyData(tool);
  return registered;
}

void OnPluginEnd() {}

}  // namespace mrv
