#include "mrv_sceneops.h"

#include <cstring>

#include "mrv_description.h"

namespace mrv {

namespace {

constexpr int32_t WRITE_FLAGS = 8;
// The host wants this parameter written with flag 128 beside the write flag.
constexpr int32_t PARAMETER_WRITTEN_WITH_FLAG_128 = 1020;
// The ids written with other flags than WRITE_FLAGS.
constexpr struct {
  int32_t id;
  int32_t flags;
} WRITE_FLAGS_OF[] = {{PARAMETER_WRITTEN_WITH_FLAG_128, WRITE_FLAGS | 128}};

int32_t WriteFlags(int32_t id) {
  for (const auto& entry : WRITE_FLAGS_OF) {
    if (entry.id == id) return entry.flags;
  }
  return WRITE_FLAGS;
}

// The unnamed pointer only selects the overload, since C++ cannot overload on the return type
// alone.
int32_t Convert(const DataValue* value, int32_t*) {
  return DataValueGetInt32(value);
}
double Convert(const DataValue* value, double*) {
  return DataValueGetFloat(value);
}
RealPair Convert(const DataValue* value, RealPair*) {
  return DataValueGetRealPair(value);
}

DataValue Fill(int32_t value) {
  // Going through uint32_t keeps the sign out of the upper half: -1 becomes payload
  // 0x00000000FFFFFFFF.
  return DataValue{DATA_TYPE_INT32, 0, static_cast<uint64_t>(static_cast<uint32_t>(value))};
}
DataValue Fill(double value) {
  DataValue data{DATA_TYPE_FLOAT, 0, 0};
  std::memcpy(&data.payload, &value, sizeof(value));
  return data;
}

}  // namespace

template <typename T>
T ReadParameterValue(HostObject* object, int32_t id, T fallback) {
  DataValue value{};
  ParamId param{};
  ParamIdInit(&param, id);
  const bool read = ReadParameter(object, &param, &value, 0);
  ParamIdFree(&param);
  // Must run before DataValueFree, which releases whatever the payload refers to.
  const T result = read ? Convert(&value, static_cast<T*>(nullptr)) : fallback;
  DataValueFree(&value);
  return result;
}

template <typename T>
bool WriteParameterValue(HostObject* object, int32_t id, T value) {
  DataValue data = Fill(value);
  ParamId param{};
  ParamIdInit(&param, id);
  const bool written = WriteParameter(object, &param, &data, WriteFlags(id));
  ParamIdFree(&param);
  DataValueFree(&data);
  return written;
}

// The template bodies are visible only here, so another T needs its own instantiation plus a
// matching Convert or Fill.
template int32_t ReadParameterValue<int32_t>(HostObject*, int32_t, int32_t);
template double ReadParameterValue<double>(HostObject*, int32_t, double);
template RealPair ReadParameterValue<RealPair>(HostObject*, int32_t, RealPair);
template bool WriteParameterValue<int32_t>(HostObject*, int32_t, int32_t);
template bool WriteParameterValue<double>(HostObject*, int32_t, double);

bool InComponentMode(HostObject* object) {
  // A missing parameter reads as 0, which gives false.
  const int32_t mode = ReadInt32Parameter(object, PARAMETER_SELECTION_MODE);
  return mode == 5 || mode == 6 || mode == 7;
}

}  // namespace mrv
