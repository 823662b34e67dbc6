#pragma once
// The Tarrow Move Tool: drags every selected object by one common, snapped offset.
#include <cstdint>

#include "mrv_geometry.h"
#include "mrv_snapping.h"
#include "mrv_toolplugin.h"

namespace tarrow {

inline constexpr int32_t TARROW_TOOL_ID = 1030693;
inline constexpr char TARROW_TOOL_NAME[] = "Tarrow Move Tool";
inline constexpr char TARROW_TOOL_ICON[] = "tarrow_move_tool.tif";
inline constexpr char TARROW_DESCRIPTION[] = "tooltarrow";

// Event keys are four-character codes read as big-endian integers.
constexpr int32_t FourCharacters(const char (&code)[5]) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
                              static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
                              static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

inline constexpr int32_t EVENT_MOUSE_X = FourCharacters("ipvx");
inline constexpr int32_t EVENT_MOUSE_Y = FourCharacters("ipvy");
inline constexpr int32_t EVENT_CHANNEL = FourCharacters("ipca");
inline constexpr int32_t EVENT_CURSOR_REMOVED = FourCharacters("cirm");

// Settings of the snapping library that the tool's defaults fill in.
inline constexpr int32_t SNAP_SETTINGS = 440000119;
inline constexpr int32_t SNAP_ENABLED = 440000121;
inline constexpr int32_t SNAP_RADIUS = 440000120;
inline constexpr int32_t SNAP_SETTINGS_A = 440000115;
inline constexpr int32_t SNAP_SETTINGS_B = 440000123;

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
