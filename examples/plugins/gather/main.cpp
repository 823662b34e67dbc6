// The Gather Tool: a click in a view moves every selected object to (1, 2, 3), one undo step for all.
#include "mrv.h"

namespace {

constexpr int32_t GATHER_TOOL_ID = 1059002;  // plug-in ids are unique among all a host loads
constexpr mrv::Vector TARGET{1, 2, 3};

class GatherTool : public mrv::ToolData {
 public:
  int32_t GetPluginId() override { return GATHER_TOOL_ID; }

  bool HandleMouseInput(mrv::SceneDocument* document, mrv::SettingsContainer*, mrv::EditorView*,
                        mrv::ViewWindow*, const mrv::SettingsContainer*) override {
    mrv::Selection selection(document);
    if (!selection.Valid()) return false;
    mrv::ChangeScope change(document);
    int64_t moved = 0;
    for (mrv::SceneObject* object : selection) {
      mrv::RecordUndo(document, mrv::UNDOTYPE::CHANGE, object, nullptr);
      mrv::SetObjectPosition(object, TARGET);
      ++moved;
    }
    mrv::Print("moved @ objects to @", moved, TARGET);
    return true;
  }
};

}  // namespace

namespace mrv {

bool OnPluginStart() {
  return RegisterTool<GatherTool>(GATHER_TOOL_ID, "Gather Tool", 0, nullptr,
                                  "Moves the selection to (1, 2, 3)");
}
bool OnPluginMessage(int32_t id, intptr_t /*data*/) {
  return id == MESSAGE_LOAD_RESOURCE;
}
void OnPluginEnd() {}

}  // namespace mrv
