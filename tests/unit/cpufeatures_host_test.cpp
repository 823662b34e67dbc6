// The processor features the library reads at binding match what this machine's processor reports.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "attached_session.h"
#include "zarnu/cpufeatures.h"

namespace {

using CpuFeaturesTest = testsupport::AttachedTest;

// Compares the flags that InitCpuFeatures writes to g_cpuFeatures with two independent readings:
// the compiler's processor builtins in the first test and the kernel's flag words, collected by
// KernelFlags, in the second. Both tests clear the global before attaching, so a result left by an
// earlier test cannot pass for a new one. On machines other than 64-bit x86 the first test checks
// only that the reading succeeds.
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

// The kernel's own reading: the flag words of the first processor in /proc/cpuinfo.
std::set<std::string> KernelFlags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // Accepts only a line that begins with "flags"; a line such as "vmx flags" has the word
    // further on and is passed over.
    if (line.rfind("flags", 0) != 0) continue;
    // Without a colon, find gives npos, adding 1 wraps to 0 and the whole line is split.
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string word; words >> word;) flags.insert(word);
    return flags;
  }
  return {};
}

TEST_F(CpuFeaturesTest, FlagsAgreeWithTheKernel) {
  const std::set<std::string> kernel = KernelFlags();
  // An empty set would demand that all flags be false, so a machine whose file has no such line is
  // skipped.
  if (kernel.empty()) GTEST_SKIP() << "no processor flags in /proc/cpuinfo on this machine";
  zarnu::g_cpuFeatures = {};
  Attach();
  ASSERT_EQ(zarnu::InitCpuFeatures().error, nullptr);
  const zarnu::CpuFeatureFlags& flags = zarnu::g_cpuFeatures;
  // The kernel uses some names of its own: SSE3 is listed as "pni", and the dots of 4.1 and 4.2
  // become underscores.
  const std::pair<bool, const char*> cases[] = {
      {flags.sse2, "sse2"},           {flags.sse3, "pni"},  {flags.ssse3, "ssse3"}, {flags.sse41, "sse4_1"},
      {flags.sse42, "sse4_2"},        {flags.avx, "avx"},   {flags.fma, "fma"},     {flags.aes, "aes"},
      {flags.pclmulqdq, "pclmulqdq"}, {flags.avx2, "avx2"},
  };
  for (const auto& [flag, name] : cases) EXPECT_EQ(flag, kernel.count(name) != 0) << name;
}

}  // namespace
