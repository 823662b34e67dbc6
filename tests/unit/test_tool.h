#pragma once
// A small description tool of the tests' own: the inherited behaviour, plus a record of what the
// derived slots were asked. Compiled like plug-in code, without run-time type information.
#include "mrv_toolplugin.h"

namespace testsupport {

class TestTool : public mrv::DescriptionToolData {
 public:
  static constexpr int32_t ID = 1030693;

  int32_t GetPluginId() override;
  void InitSettings(void* context, mrv::SettingsContainer* settings) override;

  int32_t initSettingsCalls = 0;
  void* initSettingsContext = nullptr;
};

// A tool with a panel of its own, to see the inherited panel steps.
class PanelTool : public TestTool {
 public:
  mrv::PanelData* CreatePanel(void* context, void* handle, int32_t value) override;
  mrv::PanelData* panel = nullptr;
};

// A tool built in host memory the way the plug-in builds its own: zero-filled, then constructed.
TestTool* NewTestTool();
void DeleteTestTool(TestTool*& tool);

}  // namespace testsupport
