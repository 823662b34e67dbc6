#pragma once
// The processor's instruction-set features, read once from the host's machine information when the
// module is initialised. All false until then.
#include <cstddef>
#include <cstdint>

#include "zarnu/utilities/resultbase.h"

namespace zarnu {

struct CpuFeatureFlags {
  bool sse2;
  bool sse3;
  bool ssse3;
  bool sse41;
  bool sse42;
  bool avx;
  bool fma;
  bool aes;
  bool pclmulqdq;
  bool avx2;
};
static_assert(offsetof(CpuFeatureFlags, sse2) == 0);
static_assert(offsetof(CpuFeatureFlags, avx) == 5);
static_assert(offsetof(CpuFeatureFlags, avx2) == 9);
static_assert(sizeof(CpuFeatureFlags) == 10);

extern CpuFeatureFlags g_cpuFeatures;

// The initialisation target "cpuidinit": a unit that reads the flags names it in its use list.
struct DependencyRecord;
extern DependencyRecord g_cpuidDependency;

// Init function of the cpuid unit: each flag is true only when the machine information holds a value of
// the registered type "bool" that is true under its key. Always succeeds.
Result<void> InitCpuFeatures();

}  // namespace zarnu
