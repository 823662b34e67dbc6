#pragma once
// The Tarrow Move Tool: drags every selected object by one common, snapped offset.
#include <cstdint>

#include "mrv_geometry.h"
#include "mrv_input.h"
#include "mrv_snapping.h"
#include "mrv_toolplugin.h"

namespace tarrow {

inline constexpr int32_t TARROW_TOOL_ID = 1030693;
inline constexpr char TARROW_TOOL_NAME[] = "Tarrow Move Tool";
inline constexpr char TARROW_TOOL_ICON[] = "tarrow_move_tool.tif";
inline constexpr char TARROW_DESCRIPTION[] = "tooltarrow";

class TarrowTool : public mrv::DescriptionToolData {
 public:
  TarrowTool() : snapEngine(nullptr) {}
  ~TarrowTool() override { FreeEngine(); }

  void EndTool() override { FreeEngine(); }
  bool HandleMouseInput(mrv::SceneDocument* document, mrv::SettingsContainer* settings, mrv::EditorView* view,
                        mrv::ViewWindow* window, const mrv::SettingsContainer* event) override;
  bool ShowCursorInfo(mrv::SceneDocument* document, mrv::SettingsContainer* settings, mrv::EditorView* view,
                      double x, double y, const mrv::SettingsContainer* event) override;
  zarnu::String* GetDescriptionName(zarnu::String* name) override;
  int32_t GetToolState() override { return TOOL_STATE; }
  void InitSettings(void* context, mrv::SettingsContainer* settings) override;
  int32_t GetPluginId() override { return TARROW_TOOL_ID; }

  // Made on the first drag or hover and kept for later ones; freed when the host ends the tool's use.
  mrv::SnapEngine* snapEngine;

 private:
  void FreeEngine();
  // The engine, made on first use; null when snapping is unavailable.
  mrv::SnapEngine* Engine();
};
static_assert(sizeof(TarrowTool) == 24);

}  // namespace tarrow
