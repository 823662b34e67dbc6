// The processor features the library reads at binding match what this machine's processor reports.
#include <gtest/gtest.h>

#include "attached_session.h"
#include "zarnu/cpufeatures.h"

namespace {

using CpuFeaturesTest = testsupport::AttachedTest;

TEST_F(CpuFeaturesTest, FlagsComeFromThisMachinesProcessor) {
  zarnu::g_cpuFeatures = {};
  Attach();
  ASSERT_EQ(zarnu::InitCpuFeatures().error, nullptr);
#if defined(__x86_64__)
  __builtin_cpu_init();
  const zarnu::CpuFeatureFlags& flags = zarnu::g_cpuFeatures;
  EXPECT_TRUE(flags.sse2);  // every 64-bit x86 processor has it
  EXPECT_EQ(flags.sse3, __builtin_cpu_supports("sse3") != 0);
  EXPECT_EQ(flags.ssse3, __builtin_cpu_supports("ssse3") != 0);
  EXPECT_EQ(flags.sse41, __builtin_cpu_supports("sse4.1") != 0);
  EXPECT_EQ(flags.sse42, __builtin_cpu_supports("sse4.2") != 0);
  EXPECT_EQ(flags.avx, __builtin_cpu_supports("avx") != 0);
  EXPECT_EQ(flags.fma, __builtin_cpu_supports("fma") != 0);
  EXPECT_EQ(flags.aes, __builtin_cpu_supports("aes") != 0);
  EXPECT_EQ(flags.pclmulqdq, __builtin_cpu_supports("pclmul") != 0);
  EXPECT_EQ(flags.avx2, __builtin_cpu_supports("avx2") != 0);
#endif
}

}  // namespace
