// Forwarding host operations, compiled as plug-in code, for the disassembly check.
#include "mrv_generalops.h"

// Small functions that pass their arguments straight on to one host operation each, with C linkage
// so that their symbol names stay unmangled.
extern "C" void* ProbeForward(uint32_t id, int32_t kind) {
  return mrv::FindRegisteredPlugin(id, kind);
}
extern "C" void ProbeForwardVoid(const zarnu::String* text) {
  mrv::ConsolePrint(text);
}

#include "mrv_sceneops.h"

// Mixes pointer, integer and floating-point arguments and returns a double.
extern "C" double ProbeForwardFloat(const mrv::SettingsContainer* container, int32_t id, double preset) {
  return mrv::GetFloat(container, id, preset);
}
// The caller supplies the storage for the result, and the operation's returned pointer is passed
// on.
extern "C" mrv::Vector* ProbeForwardView(mrv::Vector* result, mrv::EditorView* view,
                                         const mrv::Vector* world) {
  return mrv::WorldToScreen(result, view, world);
}
extern "C" void ProbeForwardScene(mrv::SceneDocument* document, mrv::UNDOTYPE type, mrv::SceneObject* object,
                                  void* reserved) {
  mrv::RecordUndo(document, type, object, reserved);
}
