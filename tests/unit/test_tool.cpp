/*
 * Gives the tests description tools built in zero-filled host memory and destroyed through
 * DestroyData. InitSettings notes the call and its context before running the inherited version,
 * so a test sees both the request and its effect.
 */
#include "test_tool.h"

#include <new>

namespace testsupport {

namespace {
constexpr zarnu::SourceLocation SITE{"test_tool", 1, 0};
}

int32_t TestTool::GetPluginId() {
  return ID;
}

void TestTool::InitSettings(void* context, mrv::SettingsContainer* settings) {
  ++initSettingsCalls;
  initSettingsContext = context;
  DescriptionToolData::InitSettings(context, settings);
}

mrv::PanelData* PanelTool::CreatePanel(void*, void*, int32_t) {
  return panel;
}

TestTool* NewTestTool() {
  void* memory = zarnu::AllocClear(sizeof(TestTool), SITE);
  return memory != nullptr ? new (memory) TestTool() : nullptr;
}

void DeleteTestTool(TestTool*& tool) {
  mrv::DestroyData(tool);
  tool = nullptr;
}

}  // namespace testsupport
