#include "mrv_sceneops.h"

#include <cstring>

#include "mrv_description.h"

namespace mrv {

namespace {

constexpr int32_t WRITE_FLAGS = 8;
// Parameter 1020 is written with one more flag bit than the others.
constexpr int32_t WRITE_FLAGS_1020 = 136;

// Reads the parameter into value; the caller converts and frees it.
bool ReadOneLevel(HostObject* object, int32_t id, DataValue* value) {
  ParamId param{};
  ParamIdInit(&param, id);
  const bool read = ReadParameter(object, &param, value, 0);
  ParamIdFree(&param);
  return read;
}

bool WriteOneLevel(HostObject* object, int32_t id, DataValue* value) {
  ParamId param{};
  ParamIdInit(&param, id);
  const bool written = WriteParameter(object, &param, value, id == 1020 ? WRITE_FLAGS_1020 : WRITE_FLAGS);
  ParamIdFree(&param);
  DataValueFree(value);
  return written;
}

}  // namespace

int32_t ReadInt32Parameter(HostObject* object, int32_t id) {
  DataValue value{};
  const int32_t result = ReadOneLevel(object, id, &value) ? DataValueGetInt32(&value) : 0;
  DataValueFree(&value);
  return result;
}

double ReadFloatParameter(HostObject* object, int32_t id) {
  DataValue value{};
  const double result = ReadOneLevel(object, id, &value) ? DataValueGetFloat(&value) : 0.0;
  DataValueFree(&value);
  return result;
}

bool WriteInt32Parameter(HostObject* object, int32_t id, int32_t value) {
  DataValue data{DATA_TYPE_INT32, 0, static_cast<uint64_t>(static_cast<uint32_t>(value))};
  return WriteOneLevel(object, id, &data);
}

bool WriteFloatParameter(HostObject* object, int32_t id, double value) {
  DataValue data{DATA_TYPE_FLOAT, 0, 0};
  std::memcpy(&data.payload, &value, sizeof(value));
  return WriteOneLevel(object, id, &data);
}

}  // namespace mrv
