/*
 * Fills the global feature flags from a dictionary of machine information, driven by one table
 * that ties each key to its flag. A static initialiser first requests the interned keys; the init
 * function can look them up only after the host has bound them. It then asks the application
 * interface for the dictionary, reads one value per table row and releases the dictionary.
 * Failures along the way end as false flags, not as an error.
 */
#include "zarnu/cpufeatures.h"

#include "zarnu/baseref.h"
#include "zarnu/datatypebase.h"
#include "zarnu/interfaces.h"
#include "zarnu/internedid.h"
#include "zarnu/object.h"

namespace zarnu {

constinit CpuFeatureFlags g_cpuFeatures = {};

namespace {

// Keys are interned by the host when it binds the module.
InternedId g_keySse2, g_keySse3, g_keySsse3, g_keySse41, g_keySse42, g_keyAvx, g_keyFma, g_keyAes,
    g_keyPclmulqdq, g_keyAvx2;

struct Feature {
  InternedId* key;
  const char* text;
  // A pointer to member, so one loop can write whichever flag the row names.
  bool CpuFeatureFlags::*flag;
};

constexpr Feature FEATURES[] = {
    {&g_keySse2, "net.zarnu.machineinfo.supportsse2", &CpuFeatureFlags::sse2},
    {&g_keySse3, "net.zarnu.machineinfo.supportsse3", &CpuFeatureFlags::sse3},
    {&g_keySsse3, "net.zarnu.machineinfo.supportssse3", &CpuFeatureFlags::ssse3},
    {&g_keySse41, "net.zarnu.machineinfo.supportsse41", &CpuFeatureFlags::sse41},
    {&g_keySse42, "net.zarnu.machineinfo.supportsse42", &CpuFeatureFlags::sse42},
    {&g_keyAvx, "net.zarnu.machineinfo.supportavx", &CpuFeatureFlags::avx},
    {&g_keyFma, "net.zarnu.machineinfo.supportfma", &CpuFeatureFlags::fma},
    {&g_keyAes, "net.zarnu.machineinfo.supportaes", &CpuFeatureFlags::aes},
    {&g_keyPclmulqdq, "net.zarnu.machineinfo.supportpclmulqdq", &CpuFeatureFlags::pclmulqdq},
    {&g_keyAvx2, "net.zarnu.machineinfo.supportavx2", &CpuFeatureFlags::avx2},
};
constexpr int64_t FEATURE_COUNT = sizeof(FEATURES) / sizeof(FEATURES[0]);

// One request record per table row, kept in static storage because its address is handed to
// RequestInternedId.
constinit InternedIdRequest g_keyRequests[FEATURE_COUNT] = {};

[[maybe_unused]] const bool g_keysRequested = [] {
  for (int64_t i = 0; i < FEATURE_COUNT; ++i)
    RequestInternedId(&g_keyRequests[i], FEATURES[i].key, FEATURES[i].text, &g_coreFrameworkModule);
  return true;
}();

using GetMachineInfoFn = Result<void*>* (*)(Result<void*>* slot);
using GetDataFn = Result<Data>* (*)(Result<Data>* slot, const void* dictionary, const Id* key);
using FreeFn = void (*)(void* object);

// A value of the registered type "bool" reads as itself; any other value as false.
bool ReadBool(const Data& data) {
  const Result<const void*> read = TypedRead(data, g_dataTypeBool.registration);
  // The value pointer is read only after a successful read; the order of the two operands matters.
  return read.Success() && *static_cast<const bool*>(read.value);
}

void ReleaseDictionary(void* dictionary) {
  if (const auto free = Method<FreeFn>(DataDictionaryInterface::methods, DataDictionaryInterface::SLOT::Free))
    free(dictionary);
}

}  // namespace

Result<void> InitCpuFeatures() {
  // Clearing first leaves every flag false when the loop below is skipped, also on a repeated
  // initialisation.
  g_cpuFeatures = {};
  void* dictionary = nullptr;
  // An application interface the core cannot resolve has no machine information to give.
  const bool applicationUp = Resolve(&ApplicationInterface::record, false);
  if (const auto machineInfo = !applicationUp
                                   ? nullptr
                                   : Method<GetMachineInfoFn>(ApplicationInterface::methods,
                                                              ApplicationInterface::SLOT::GetMachineInfo)) {
    Result<void*> answer{nullptr, nullptr};
    if (machineInfo(&answer)->Success()) dictionary = answer.value;
  }
  // Without a dictionary from the application, the lookups go to the interface's host word
  // instead. If that is null too, no lookup takes place.
  const void* source = dictionary != nullptr ? dictionary : DataDictionaryInterface::hostWord;
  const auto getData =
      Method<GetDataFn>(DataDictionaryInterface::methods, DataDictionaryInterface::SLOT::GetData);
  if (source != nullptr && getData != nullptr) {
    for (const Feature& feature : FEATURES) {
      // The value's destructor gives back what the answer holds.
      Result<Data> value{nullptr, {}};
      getData(&value, source, &feature.key->Get());
      // A failed lookup gives false for that flag alone: without a value for supportavx2, avx2 is
      // false and the other nine keep their own answers.
      g_cpuFeatures.*feature.flag = value.Success() && ReadBool(value.value);
    }
  }
  // Only the dictionary received above is released, not the host word, and only after the last
  // lookup has used it.
  if (dictionary != nullptr) ReleaseReference(dictionary, &ReleaseDictionary);
  return OK;
}

}  // namespace zarnu
