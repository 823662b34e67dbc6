#pragma once
// A registered tool as the host reaches it: its data object and the callbacks of its record, read at
// the host's own byte offsets. A callback the record leaves null is never called; the host then takes
// the neutral answer (false, or nothing done; a start nothing refused is accepted).
#include <cstdint>

#include "mhost/app/constants.h"

namespace mhost {

struct Registration;
class Registrations;

class ToolRecord {
 public:
  explicit ToolRecord(const Registration& registration);

  void* Data() const { return data_; }
  // The host asks for the defaults in a container of its own.
  void InitSettings(void* settings) const;
  bool Start() const;
  void End() const;
  bool Mouse(void* document, void* settings, void* view, void* window, void* event) const;
  bool Cursor(void* document, void* settings, void* view, double x, double y, void* event) const;
  // The parameter callbacks: whether the tool answers for a description element, whether it is enabled,
  // and a message; HasParameterCallbacks tells whether the record gives all three.
  bool HasParameterCallbacks() const;
  bool Query(void* document, void* settings, const void* id, int32_t* flags) const;
  bool Enabled(void* document, void* settings, const void* id) const;
  bool Message(void* document, void* settings, int32_t type, void* data) const;

 private:
  const uint8_t* record_;
  void* data_;
};

// The tool the stand-in drives: the first one registered, or null when the plug-in registered none.
const Registration* FirstTool(const Registrations& registrations);

}  // namespace mhost
