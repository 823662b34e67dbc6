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

extern "C" double ProbeForwardFloat(const mrv::SettingsContainer* container, int32_t id, double preset) {
  return mrv::GetFloat(container, id, preset);
}
extern "C" mrv::Vector* ProbeForwardView(mrv::Vector* result, mrv::EditorView* view,
                                         const mrv::Vector* world) {
  return mrv::WorldToScreen(result, view, world);
}
extern "C" void ProbeForwardScene(mrv::SceneDocument* document, mrv::UNDOTYPE type, mrv::SceneObject* object,
                                  void* reserved) {
  mrv::RecordUndo(document, type, object, reserved);
}

#include "mrv_snapping.h"

// A library operation whose table is in its cache slot: the slot's load and null test, the size check,
// the entry's load and null test, and the jump.
extern "C" bool ProbeCached(mrv::SnapEngine* engine, const mrv::Vector* point, mrv::SnapHit* hit,
                            int32_t flags) {
  return mrv::SnapPoint(engine, point, hit, flags);
}

// The same calls through a plain pointer, which the shapes are set against.
extern "C" {
void* (*g_probeDirectForward)(uint32_t, int32_t) = nullptr;
bool (*g_probeDirectCached)(mrv::SnapEngine*, const mrv::Vector*, mrv::SnapHit*, int32_t) = nullptr;
}
extern "C" void* ProbeDirectForward(uint32_t id, int32_t kind) {
  return g_probeDirectForward(id, kind);
}
extern "C" bool ProbeDirectCached(mrv::SnapEngine* engine, const mrv::Vector* point, mrv::SnapHit* hit,
                                  int32_t flags) {
  return g_probeDirectCached(engine, point, hit, flags);
}
