/*
 * Serves the plug-in's entries for 16-byte data values, with a type id at byte 0 and the payload
 * bits at byte 8, and the lookup of a settings value by its code. Every entry first counts its
 * call with the active session. The value entries then refuse null with a fault, and work on a
 * ParameterValue copy taken by ReadDataValue; Write puts such a copy back.
 */
#include "mhost/app/data_values.h"

#include <cstring>
#include <string>

#include "mhost/app/constants.h"
#include "mhost/app/host_application.h"
#include "mhost/app/images.h"
#include "mhost/app/session.h"
#include "mhost/app/settings.h"
#include "mhost/core/trace.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

void Count(int32_t position, int32_t entry) {
  Session::Current()->App().CountCall(position, entry);
}

// Bytes 4 to 7 belong to neither type nor payload and are zeroed, so that all 16 bytes are
// defined.
void Write(void* value, const ParameterValue& content) {
  wire::Write<int32_t>(value, 0, content.type);
  wire::Write<int32_t>(value, 4, 0);
  wire::Write<uint64_t>(value, 8, content.payload);
}

// An int32 sits in the low half of the payload, so 0xFFFFFFFF there gives -1.0. A real is the
// payload's bits taken as they are, and other types give 0.
double AsFloat(const ParameterValue& value) {
  if (value.type == DATA_TYPE_INT32) return static_cast<int32_t>(static_cast<uint32_t>(value.payload));
  if (value.type == DATA_TYPE_REAL) {
    double result;
    std::memcpy(&result, &value.payload, sizeof(result));
    return result;
  }
  return 0;
}

// Handed to the plug-in by value, so the order and type of the fields are part of the call.
struct Pair {
  double first, second;
};

// A value entry handed no value would read or write through null: the plug-in's fault, answered
// neutrally.
bool Given(const void* value, const char* entry) {
  if (value != nullptr) return true;
  Session::RecordFault(std::string(entry) + " given no value");
  return false;
}

// Overwrites the value with a default one and releases no memory.
void DataValueFree(void* value) {
  Count(TABLE_VALUES, 0);
  if (Given(value, "value 33.0")) Write(value, ParameterValue{});
}

void CopyDataValue(void* destination, const void* source) {
  Count(TABLE_VALUES, 3);
  if (destination == nullptr || source == nullptr) {
    Session::RecordFault("value 33.3 without a destination or a source");
    return;
  }
  // The source is read in full before anything is written, so source and destination may be the
  // same value.
  Write(destination, ReadDataValue(source));
}

// A real is cut toward zero: 2.9 gives 2 and -2.9 gives -2. Types other than int32 and real give
// 0.
int32_t DataValueGetInt32(const void* value) {
  Count(TABLE_VALUES, 14);
  if (!Given(value, "value 33.14")) return 0;
  const ParameterValue parameter = ReadDataValue(value);
  if (parameter.type == DATA_TYPE_INT32)
    return static_cast<int32_t>(static_cast<uint32_t>(parameter.payload));
  return static_cast<int32_t>(AsFloat(parameter));
}

double DataValueGetFloat(const void* value) {
  Count(TABLE_VALUES, 15);
  if (!Given(value, "value 33.15")) return 0;
  return AsFloat(ReadDataValue(value));
}

// A packed pair is widened from two floats, and a single real fills both halves: 2.5 gives 2.5 and
// 2.5. An int32 is not converted and gives zeros.
Pair DataValueGetPair(const void* value) {
  Count(TABLE_VALUES, 20);
  if (!Given(value, "value 33.20")) return {0, 0};
  const ParameterValue parameter = ReadDataValue(value);
  if (parameter.type == DATA_TYPE_REAL_PAIR) {
    float halves[2];
    std::memcpy(halves, &parameter.payload, sizeof(halves));
    return {halves[0], halves[1]};
  }
  if (parameter.type == DATA_TYPE_REAL) return {AsFloat(parameter), AsFloat(parameter)};
  return {0, 0};
}

// The code becomes a signed key by its bits. An integer under the key is preferred to a real, and
// a missing container or value answers type 0.
ValueWord CodeValue(uint32_t code, const void* container) {
  Count(TABLE_GENERAL, 83);
  const SettingsStore* store = Session::Current()->App().Settings().Find(container, "general 1.83");
  const auto key = static_cast<int32_t>(code);
  if (store != nullptr) {
    // Going through uint32_t keeps the upper half of the payload zero: -1 becomes
    // 0x00000000FFFFFFFF.
    if (const int32_t* integer = store->Int32(key))
      return {DATA_TYPE_INT32, 0, static_cast<uint64_t>(static_cast<uint32_t>(*integer))};
    if (const double* real = store->Float(key)) {
      ValueWord value{DATA_TYPE_REAL, 0, 0};
      std::memcpy(&value.payload, real, sizeof(*real));
      return value;
    }
  }
  return {0, 0, 0};
}

}  // namespace

ParameterValue ReadDataValue(const void* value) {
  return {wire::Read<int32_t>(value, 0), wire::Read<uint64_t>(value, 8)};
}

// Packs the floats in the order in which DataValueGetPair unpacks them, so 1 and 2 come back as 1
// and 2.
ParameterValue RealPairValue(float first, float second) {
  ParameterValue value{DATA_TYPE_REAL_PAIR, 0};
  const float halves[2] = {first, second};
  std::memcpy(&value.payload, halves, sizeof(halves));
  return value;
}

void InstallDataValueEntries(HostApplication& app) {
  app.SetEntry(TABLE_VALUES, 0, MHOST_TRACED(DataValueFree));
  app.SetEntry(TABLE_VALUES, 3, MHOST_TRACED(CopyDataValue));
  app.SetEntry(TABLE_VALUES, 14, MHOST_TRACED(DataValueGetInt32));
  app.SetEntry(TABLE_VALUES, 15, MHOST_TRACED(DataValueGetFloat));
  app.SetEntry(TABLE_VALUES, 20, MHOST_TRACED(DataValueGetPair));
  app.SetEntry(TABLE_GENERAL, 83, MHOST_TRACED(CodeValue));
}

}  // namespace mhost
