// The real module's configuration values as the stand-in host registers and sets them.
#include "mhost/core/configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/plugin_fixture.h"

namespace {

using ModuleConfigurationTest = testsupport::SessionTest;

TEST_F(ModuleConfigurationTest, TheModulesValuesAreRegisteredAndSetFromTheEnvironment) {
  mhost::HostOptions options;
  // Only one variable has a value here. For any other name the lambda returns null, which leaves
  // g_enableParallelFor at its default.
  options.environment = [](const char* name) -> const char* {
    return std::string(name) == "MORVANE_HOST_CONFIG_g_enableDebugBreak" ? "no" : nullptr;
  };
  LoadPlugin(std::move(options));
  // The whole listing is compared, so "no" must read back as false, the source must be named, and
  // no further value may appear.
  EXPECT_EQ(Host().Core().Configuration().Listing(),
            (std::vector<std::string>{
                "configuration g_enableDebugBreak = false (bool, development, from the environment)",
                "configuration g_enableParallelFor = true (bool, development, default)"}));
}

}  // namespace
