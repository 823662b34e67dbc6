#include "mhost/program/tool_record.h"

#include "mhost/app/registrations.h"
#include "mhost/core/wire.h"

namespace mhost {

namespace {

// Byte offsets of the tool record's data object and callbacks.
constexpr size_t TOOL_DATA = 64, ON_START = 144, ON_END = 152, ON_MOUSE = 160, ON_CURSOR = 176,
                 ON_QUERY = 232, ON_ENABLED = 248, ON_MESSAGE = 264, ON_INIT_SETTINGS = 272;

using MouseCallback = bool (*)(void*, void*, void*, void*, void*, void*);
using CursorCallback = bool (*)(void*, void*, void*, void*, double, double, void*);
using InitSettingsCallback = void (*)(void*, void*, void*);
using StartCallback = bool (*)(void*);
using EndCallback = void (*)(void*);
using QueryCallback = bool (*)(void*, void*, void*, const void*, int32_t*);
using EnabledCallback = bool (*)(void*, void*, void*, const void*, void*, int32_t, void*);
using MessageCallback = bool (*)(void*, void*, void*, int32_t, void*);

}  // namespace

ToolRecord::ToolRecord(const Registration& registration)
    : record_(registration.record.data()), data_(wire::ReadPointer(record_, TOOL_DATA)) {}

void ToolRecord::InitSettings(void* settings) const {
  if (auto callback = wire::Read<InitSettingsCallback>(record_, ON_INIT_SETTINGS))
    callback(data_, nullptr, settings);
}

bool ToolRecord::Start() const {
  const auto callback = wire::Read<StartCallback>(record_, ON_START);
  return callback == nullptr || callback(data_);
}

void ToolRecord::End() const {
  if (auto callback = wire::Read<EndCallback>(record_, ON_END)) callback(data_);
}

bool ToolRecord::Mouse(void* document, void* settings, void* view, void* window, void* event) const {
  const auto callback = wire::Read<MouseCallback>(record_, ON_MOUSE);
  return callback != nullptr && callback(data_, document, settings, view, window, event);
}

bool ToolRecord::Cursor(void* document, void* settings, void* view, double x, double y, void* event) const {
  const auto callback = wire::Read<CursorCallback>(record_, ON_CURSOR);
  return callback != nullptr && callback(data_, document, settings, view, x, y, event);
}

bool ToolRecord::HasParameterCallbacks() const {
  return wire::Read<QueryCallback>(record_, ON_QUERY) != nullptr &&
         wire::Read<EnabledCallback>(record_, ON_ENABLED) != nullptr &&
         wire::Read<MessageCallback>(record_, ON_MESSAGE) != nullptr;
}

bool ToolRecord::Query(void* document, void* settings, const void* id, int32_t* flags) const {
  const auto callback = wire::Read<QueryCallback>(record_, ON_QUERY);
  return callback != nullptr && callback(data_, document, settings, id, flags);
}

bool ToolRecord::Enabled(void* document, void* settings, const void* id) const {
  const auto callback = wire::Read<EnabledCallback>(record_, ON_ENABLED);
  return callback != nullptr && callback(data_, document, settings, id, nullptr, 0, nullptr);
}

bool ToolRecord::Message(void* document, void* settings, int32_t type, void* data) const {
  const auto callback = wire::Read<MessageCallback>(record_, ON_MESSAGE);
  return callback != nullptr && callback(data_, document, settings, type, data);
}

const Registration* FirstTool(const Registrations& registrations) {
  for (const auto& registration : registrations.Plugins()) {
    if (registration.kind == PLUGIN_KIND_TOOL) return &registration;
  }
  return nullptr;
}

}  // namespace mhost
