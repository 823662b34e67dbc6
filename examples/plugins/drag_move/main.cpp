// The Drag Move Tool: a drag in a view moves the selection with the mouse, the point snapped onto the
// objects around it, one undo entry per object; Escape puts everything back.
#include "mrv.h"

namespace {

constexpr int32_t DRAG_MOVE_TOOL_ID = 1059003;  // plug-in ids are unique among all a host loads
constexpr double HOVER_DEPTH = 500.0;           // in front of the camera, in world units

class DragMoveTool : public mrv::ToolData {
 public:
  int32_t GetPluginId() override { return DRAG_MOVE_TOOL_ID; }
  // The hover shows its snap target only while the session's engine lives, so it ends with the tool.
  void EndTool() override { snap_.End(); }

  bool ShowCursorInfo(mrv::SceneDocument* document, mrv::SettingsContainer*, mrv::EditorView* view, double x,
                      double y, const mrv::SettingsContainer* event) override {
    if (mrv::GetContainerId(event) == mrv::EVENT_CURSOR_REMOVED || !snap_.Bind(document, view)) return false;
    bool snapped = false;
    snap_.Snap(mrv::ScreenToWorld(view, {x, y, HOVER_DEPTH}), mrv::SNAP_QUERY_PRESS, &snapped);
    return snapped;
  }

  bool HandleMouseInput(mrv::SceneDocument* document, mrv::SettingsContainer*, mrv::EditorView* view,
                        mrv::ViewWindow* window, const mrv::SettingsContainer* event) override {
    const int32_t channel = mrv::DragChannel(mrv::GetInt32(event, mrv::EVENT_CHANNEL, 0));
    if (channel == 0) return true;  // a button that drags nothing
    mrv::Selection selection(document);
    if (selection.Count() == 0) return selection.Valid();  // false only when memory ran out
    zarnu::BaseArray<mrv::Vector> starts;
    bool escaped = false;
    {
      mrv::ChangeScope change(document);
      for (mrv::SceneObject* object : selection) {
        if (starts.Append(mrv::GetObjectPosition(object)) == nullptr) return false;
        mrv::RecordUndo(document, mrv::UNDOTYPE::CHANGE, object, nullptr);
      }
      // The selection moves in the plane of its first object, at that object's depth in the view.
      const double depth = mrv::WorldToScreen(view, starts[0]).z;
      const double x = mrv::GetFloat(event, mrv::EVENT_MOUSE_X, 0.0);
      const double y = mrv::GetFloat(event, mrv::EVENT_MOUSE_Y, 0.0);
      const mrv::Vector start = mrv::ScreenToWorld(view, {x, y, depth});
      snap_.Bind(document, view);
      snap_.BeginDrag(document, start);
      mrv::MouseDrag drag(window, channel, x, y);
      while (drag.Next()) {
        const mrv::Vector point = mrv::ScreenToWorld(view, {drag.X(), drag.Y(), depth});
        const mrv::Vector offset = snap_.Snap(point, mrv::SNAP_QUERY_DRAG) - start;
        int64_t i = 0;
        for (mrv::SceneObject* object : selection) mrv::SetObjectPosition(object, starts[i++] + offset);
        mrv::RedrawViews(mrv::DRAWFLAGS::ONLY_ACTIVE_VIEW, 0);
      }
      escaped = drag.Finish() == mrv::MOUSEDRAGRESULT::ESCAPE;
    }
    if (escaped) mrv::RevertLastUndo(document, 0);
    snap_.EndDrag();
    selection.Flush();
    return true;
  }

 private:
  mrv::SnapSession snap_;
};

}  // namespace

namespace mrv {

bool OnPluginStart() {
  return RegisterTool<DragMoveTool>(DRAG_MOVE_TOOL_ID, "Drag Move Tool", 0, nullptr,
                                    "Drags the selection, snapped; Escape puts it back");
}
bool OnPluginMessage(int32_t id, intptr_t /*data*/) {
  return id == MESSAGE_LOAD_RESOURCE;
}
void OnPluginEnd() {}

}  // namespace mrv
