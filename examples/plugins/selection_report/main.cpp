// The Selection Report plug-in: one tool; a click in a view prints how many objects are selected and
// where their centre lies.
#include "mrv.h"

namespace {

// Plug-in ids are unique among everything a host loads; this one is the example's own.
constexpr int32_t REPORT_TOOL_ID = 1059001;
// Texts of res/strings.mres.
constexpr int32_t NAME_STRING = 1000;
constexpr int32_t HELP_STRING = 1001;
constexpr int32_t NOTHING_SELECTED_STRING = 1002;

// A text of the plug-in's resource; the fallback when the resource lacks it.
const zarnu::String& Text(int32_t id, const zarnu::String& fallback) {
  const zarnu::String* text = mrv::LoadString(&mrv::g_pluginResource, id);
  return text != nullptr && zarnu::GetLength(*text) > 0 ? *text : fallback;
}

class SelectionReportTool : public mrv::DescriptionToolData {
 public:
  int32_t GetPluginId() override { return REPORT_TOOL_ID; }

  bool HandleMouseInput(mrv::SceneDocument* document, mrv::SettingsContainer* /*settings*/,
                        mrv::EditorView* /*view*/, mrv::ViewWindow* /*window*/,
                        const mrv::SettingsContainer* event) override {
    if (mrv::GetInt32(event, mrv::EVENT_CHANNEL, 0) != mrv::INPUT_CHANNEL_LEFT) return true;
    mrv::Selection selection(document);
    if (!selection.Valid()) return false;
    int64_t count = 0;
    mrv::Vector centre{0, 0, 0};
    for (mrv::SceneObject* object : selection) {
      centre = centre + mrv::GetObjectPosition(object);
      ++count;
    }
    if (count == 0) {
      mrv::ConsolePrint(&Text(NOTHING_SELECTED_STRING, zarnu::StringLiteral("nothing is selected")));
      return true;
    }
    mrv::Print("Selection Report: @ selected, centre @", count, centre * (1.0 / static_cast<double>(count)));
    return true;
  }
};

}  // namespace

namespace mrv {

// MESSAGE_LOAD_RESOURCE comes before the start: the resource folder res/ beside the module loads here.
bool OnPluginMessage(int32_t id, intptr_t /*data*/) {
  return id == MESSAGE_LOAD_RESOURCE && g_pluginResource.Init();
}

bool OnPluginStart() {
  const zarnu::String& name = Text(NAME_STRING, zarnu::StringLiteral("Selection Report"));
  return RegisterTool<SelectionReportTool>(ZARNU_SITE, REPORT_TOOL_ID, name, 0,
                                           ResourceIcon("selection_report.tif"), Text(HELP_STRING, name));
}

void OnPluginEnd() {}

}  // namespace mrv
