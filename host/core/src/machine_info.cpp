#include "mhost/core/machine_info.h"

#include <cstring>
#include <map>
#include <string>

#include "mhost/core/allocator.h"
#include "mhost/core/context.h"
#include "mhost/core/options.h"
#include "mhost/core/runtime.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

constexpr uint64_t DICTIONARY_MAGIC = 0x4F464E4948434D48ull;  // "HMCHINFO"

bool Supports(const std::string& feature) {
#if defined(__x86_64__) || defined(__i386__)
  // The processor data must be set up before __builtin_cpu_supports is asked. The table is then
  // filled once, on the first call; names it lacks answer false.
  __builtin_cpu_init();
  static const std::map<std::string, bool> features = {
      {"sse2", __builtin_cpu_supports("sse2") != 0},        {"sse3", __builtin_cpu_supports("sse3") != 0},
      {"ssse3", __builtin_cpu_supports("ssse3") != 0},      {"sse41", __builtin_cpu_supports("sse4.1") != 0},
      {"sse42", __builtin_cpu_supports("sse4.2") != 0},     {"avx", __builtin_cpu_supports("avx") != 0},
      {"fma", __builtin_cpu_supports("fma") != 0},          {"aes", __builtin_cpu_supports("aes") != 0},
      {"pclmulqdq", __builtin_cpu_supports("pclmul") != 0}, {"avx2", __builtin_cpu_supports("avx2") != 0},
  };
  auto it = features.find(feature);
  return it != features.end() && it->second;
#else
  (void)feature;
  return false;
#endif
}

// One dictionary serves every caller; like the type, it keeps a reference of the host's own.
alignas(16) uint64_t g_dictionary[2] = {1024 * wire::ONE_REFERENCE, DICTIONARY_MAGIC};

void* GetMachineInfo(void* slot) {
  __atomic_fetch_add(&g_dictionary[0], wire::ONE_REFERENCE, __ATOMIC_SEQ_CST);
  wire::Write<void*>(slot, 0, nullptr);
  wire::Write<void*>(slot, 8, &g_dictionary[1]);
  return slot;
}

void* GetData(void* slot, const void* dictionary, const void* key) {
  static constexpr char SUPPORT_PREFIX[] = "net.zarnu.machineinfo.support";
  bool value = false;
  if (dictionary == nullptr || wire::Read<uint64_t>(dictionary, 0) != DICTIONARY_MAGIC) {
    CoreContext::RecordFault("data dictionary GetData given an object that is no machine information");
  } else {
    const std::string text = key != nullptr ? wire::ReadText(key, 0) : std::string();
    if (text.rfind(SUPPORT_PREFIX, 0) == 0) value = Supports(text.substr(sizeof(SUPPORT_PREFIX) - 1));
  }
  // Every Data handed out holds a reference to its type.
  CoreDataTypes& types = CoreContext::Current()->Core().DataTypes();
  void* type = types.Find("net.zarnu.datatype.bool");
  if (type != nullptr) {
    wire::CountWordOf(type).fetch_add(wire::ONE_REFERENCE);
    types.CountValues(type, 1);
  }
  wire::Write<void*>(slot, 0, nullptr);
  wire::Write<const void*>(slot, 8, type);
  wire::Write<uint64_t>(slot, 16, value ? 1 : 0);
  return slot;
}

void FreeDictionary(void* dictionary) {
  CoreContext::Current()->Memory().Free(dictionary);
}

}  // namespace

std::vector<CoreMethod> ApplicationMethods() {
  return {{"GetMachineInfo@c916016dbfde0060", MHOST_TRACED(GetMachineInfo)}};
}

std::vector<CoreMethod> DataDictionaryMethods() {
  return {{"GetData@2eae62019803af60", MHOST_TRACED(GetData)}, {"Free@0", MHOST_TRACED(FreeDictionary)}};
}

}  // namespace mhost
