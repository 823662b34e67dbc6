/*
 * Calls a registered tool's callbacks straight from the raw bytes of its record. Each method reads
 * a function pointer at a fixed offset, checks it for null and passes it to Cross with the tool's
 * data pointer as first argument. Cross makes the call and, when a trace is recording, logs the
 * arguments and the answer around it.
 */
#include "mhost/program/tool_record.h"

#include "mhost/app/registrations.h"
#include "mhost/core/trace.h"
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

// A callback called as a host calls it, and written to the trace when one is recording.
template <typename Callback, typename... A>
auto Cross(const char* name, size_t offset, Callback callback, A... args) {
  Trace* trace = Trace::Active();
  // Without a recording trace the callback is called directly, and no label or trace entry is
  // built.
  if (trace == nullptr || !trace->Recording()) return callback(args...);
  // The entry is labelled by offset, so StartTool shows as "tool record +144". Arguments are
  // logged left to right before the callback runs.
  Trace::Call call(*trace, "callback", name, "tool record +" + std::to_string(offset), "");
  (trace_detail::Pass(call, args), ...);
  // A void result cannot be stored in a variable, so callbacks without an answer need their own
  // branch, chosen at compile time.
  if constexpr (std::is_void_v<decltype(callback(args...))>) {
    callback(args...);
  } else {
    const auto answer = callback(args...);
    trace_detail::Answer(call, answer);
    return answer;
  }
}

// Keeps a pointer into the registration's bytes rather than a copy, so the registration must
// outlive this object and its record must not be resized. The data pointer is read once here,
// through record_, while callbacks are read again on each call.
ToolRecord::ToolRecord(const Registration& registration)
    : record_(registration.record.data()), data_(wire::ReadPointer(record_, TOOL_DATA)) {}

void ToolRecord::InitSettings(void* settings) const {
  // Null goes in the position where Mouse and Cursor pass the document.
  if (auto callback = wire::Read<InitSettingsCallback>(record_, ON_INIT_SETTINGS))
    Cross("InitSettings", ON_INIT_SETTINGS, callback, data_, static_cast<void*>(nullptr), settings);
}

// A missing start callback counts as success, unlike the other bool callbacks here, where a
// missing one gives false.
bool ToolRecord::Start() const {
  const auto callback = wire::Read<StartCallback>(record_, ON_START);
  return callback == nullptr || Cross("StartTool", ON_START, callback, data_);
}

void ToolRecord::End() const {
  if (auto callback = wire::Read<EndCallback>(record_, ON_END)) Cross("EndTool", ON_END, callback, data_);
}

bool ToolRecord::Mouse(void* document, void* settings, void* view, void* window, void* event) const {
  const auto callback = wire::Read<MouseCallback>(record_, ON_MOUSE);
  return callback != nullptr &&
         Cross("HandleMouseInput", ON_MOUSE, callback, data_, document, settings, view, window, event);
}

bool ToolRecord::Cursor(void* document, void* settings, void* view, double x, double y, void* event) const {
  const auto callback = wire::Read<CursorCallback>(record_, ON_CURSOR);
  return callback != nullptr &&
         Cross("ShowCursorInfo", ON_CURSOR, callback, data_, document, settings, view, x, y, event);
}

// True only when all three callbacks are present; one null pointer among them is enough for false.
bool ToolRecord::HasParameterCallbacks() const {
  return wire::Read<QueryCallback>(record_, ON_QUERY) != nullptr &&
         wire::Read<EnabledCallback>(record_, ON_ENABLED) != nullptr &&
         wire::Read<MessageCallback>(record_, ON_MESSAGE) != nullptr;
}

// False can mean that the callback is absent or that it answered false; HasParameterCallbacks
// tells the two apart.
bool ToolRecord::Query(void* document, void* settings, const void* id, int32_t* flags) const {
  const auto callback = wire::Read<QueryCallback>(record_, ON_QUERY);
  return callback != nullptr &&
         Cross("QueryParameter", ON_QUERY, callback, data_, document, settings, id, flags);
}

// The callback takes three more arguments than this method offers, and they are always sent as
// null, 0 and null.
bool ToolRecord::Enabled(void* document, void* settings, const void* id) const {
  const auto callback = wire::Read<EnabledCallback>(record_, ON_ENABLED);
  return callback != nullptr &&
         Cross("IsParameterEnabled", ON_ENABLED, callback, data_, document, settings, id,
               static_cast<void*>(nullptr), int32_t{0}, static_cast<void*>(nullptr));
}

bool ToolRecord::Message(void* document, void* settings, int32_t type, void* data) const {
  const auto callback = wire::Read<MessageCallback>(record_, ON_MESSAGE);
  return callback != nullptr &&
         Cross("HandleMessage", ON_MESSAGE, callback, data_, document, settings, type, data);
}

// Returns the first tool in registration order, or null if there is none. The loop binds by
// reference because the element's address is returned; a by-value loop variable would leave the
// caller with a dangling pointer.
const Registration* FirstTool(const Registrations& registrations) {
  for (const auto& registration : registrations.Plugins()) {
    if (registration.kind == PLUGIN_KIND_TOOL) return &registration;
  }
  return nullptr;
}

}  // namespace mhost
