#pragma once
// The snapping library's client: each operation calls one entry of the library's table and gives its
// neutral answer (false, 0, null or nothing done) when the library or the entry is missing.
#include <cstddef>
#include <cstdint>

#include "detail/mrv_snapentries.h"
#include "mrv_geometry.h"
#include "mrv_hostops.h"
#include "mrv_sceneops.h"

namespace mrv {

// The library's state for one tool; made and freed by the library.
struct SnapEngine {
  SnapEngine() = delete;
};

// What the library reports for one query. Only kind and the matrix are read by the plug-in.
struct SnapHit {
  Matrix matrix;      // [value] its offset is the snapped point
  void* target;       // [borrowed, null ok] what the point snapped to, the library's
  int32_t component;  // [value] the component of the target, -1 for none
  int32_t reserved0;  // [value]
  int32_t kind;       // [value] NO_SNAP when nothing was snapped
  int32_t reserved1;  // [value]
  Vector vecA;        // [value] the library's
  Vector vecB;        // [value] the library's
};

inline constexpr int32_t NO_SNAP = -1;

// [any time, any thread] Gives the hit the values it holds before a query: identity matrix, no target,
// component and kind -1, zero vectors.
void ResetSnapHit(SnapHit* hit);
// [any time, any thread] Whether a query's answer and hit make a snap.
inline bool IsSnapped(bool answer, const SnapHit& hit) {
  return answer && hit.kind != NO_SNAP;
}

// What SnapPoint's flags ask: a press or a hover (the library shows the target under the cursor while
// the engine lives), or a step of a drag (the selected objects and their children are no targets, so
// what is dragged never snaps onto itself).
inline constexpr int32_t SNAP_QUERY_PRESS = 0;
inline constexpr int32_t SNAP_QUERY_DRAG = 1;

// A tool's snap settings, a container under SNAP_SETTINGS in the tool's settings (ids of the snapping
// library's range), which the library reads for the tool the host drives: SNAP_ENABLED false switches
// snapping off for the tool; SNAP_RADIUS, and the two containers of target settings each holding
// SNAP_ENABLED, are the library's to interpret (the stand-in's takes its radius from the scene).
inline constexpr int32_t SNAP_SETTINGS = 440000119;       // container
inline constexpr int32_t SNAP_ENABLED = 440000121;        // bool
inline constexpr int32_t SNAP_RADIUS = 440000120;         // real
inline constexpr int32_t SNAP_POINT_TARGETS = 440000115;  // container
inline constexpr int32_t SNAP_GUIDE_TARGETS = 440000123;  // container

// [hosted, main thread, caller owns, may answer null] A new engine, freed with FreeSnapEngine; null when
// snapping is unavailable.
inline SnapEngine* AllocSnapEngine() {
  return SnapOp<64, SnapEngine*()>::Call();
}
// [hosted, main thread, takes] Hands the library the engine and clears the owner's variable; without the
// library nothing happens and the owner clears its variable itself.
void FreeSnapEngine(SnapEngine*& engine);
// [tool, main thread] True when the engine is ready to snap in this document and view; false when
// snapping is off there. Call it in each operation that snaps: the document and view are the call's.
inline bool SnapInit(SnapEngine* engine, SceneDocument* document, EditorView* view, int32_t flags) {
  return SnapOp<8, bool(SnapEngine*, SceneDocument*, EditorView*, int32_t)>::Call(engine, document, view,
                                                                                  flags);
}
// [tool, main thread] Snaps a world point (not a screen point): true, with a kind other than NO_SNAP and
// the snapped world point in hit->matrix.offset, when a target lies within the library's radius, measured
// in view pixels. flags SNAP_QUERY_PRESS at a press or hover (the library shows the target while the
// engine lives), SNAP_QUERY_DRAG in a drag (the selection is no target).
inline bool SnapPoint(SnapEngine* engine, const Vector* point, SnapHit* hit, int32_t flags) {
  return SnapPointOp::Call(engine, point, hit, flags);
}
// [tool, main thread] Tells the library the matrix at the press point, once per drag before it starts.
inline int32_t SetSnapReference(SnapEngine* engine, SceneDocument* document, const Matrix* reference,
                                int32_t flags) {
  return SnapOp<40, int32_t(SnapEngine*, SceneDocument*, const Matrix*, int32_t)>::Call(engine, document,
                                                                                        reference, flags);
}
// [tool, main thread] Called once after each drag.
inline bool EndSnapDrag(SnapEngine* engine) {
  return SnapOp<48, bool(SnapEngine*)>::Call(engine);
}

// One engine from the tool's start to its end, the way the host expects a tool to snap: the hover
// shows a snap target only while the engine that found it lives, so a tool keeps its session as a
// field, binds it in each operation and ends it in EndTool. Without the snapping library every point
// stays as it is.
class SnapSession {
 public:
  // [any time, any thread] No engine yet; a tool's field, which the host's zero-filled block also makes.
  SnapSession() {}
  // [hosted, main thread] Ends the session.
  ~SnapSession() { End(); }
  SnapSession(const SnapSession&) = delete;
  SnapSession& operator=(const SnapSession&) = delete;

  // [tool, main thread] Makes the engine on first use and readies it for the document and view; false
  // when snapping is unavailable there.
  bool Bind(SceneDocument* document, EditorView* view);
  // [tool, main thread, null ok] The world point snapped: the target's point when one lies within the
  // library's radius, else point itself; query is SNAP_QUERY_PRESS or SNAP_QUERY_DRAG. snapped (may be
  // null) tells whether it snapped.
  Vector Snap(const Vector& point, int32_t query, bool* snapped = nullptr);
  // [tool, main thread] Once per drag before its steps: the point the drag moves from.
  void BeginDrag(SceneDocument* document, const Vector& start);
  // [drag, main thread] Once after each drag.
  void EndDrag();
  // [hosted, main thread] Frees the engine; the next Bind makes a new one. Call it in EndTool.
  void End();
  // [hosted, main thread, borrowed, may answer null] The engine, for the library's other operations.
  SnapEngine* Engine() const { return engine_; }

 private:
  SnapEngine* engine_ = nullptr;
};

// ---- Behind the author's API: the hit's layout and the rest of the family, named by byte offset ----

static_assert(offsetof(SnapHit, matrix) == 0);
static_assert(offsetof(SnapHit, target) == 96);
static_assert(offsetof(SnapHit, component) == 104);
static_assert(offsetof(SnapHit, kind) == 112);
static_assert(offsetof(SnapHit, vecA) == 120);
static_assert(offsetof(SnapHit, vecB) == 144);
static_assert(sizeof(SnapHit) == 168);

inline bool SnapOp16(void* p) {
  return SnapOp<16, bool(void*)>::Call(p);
}
inline bool SnapOp32(void* p, void* a, void* b, bool flag, void* c, int32_t value) {
  return SnapOp<32, bool(void*, void*, void*, bool, void*, int32_t)>::Call(p, a, b, flag, c, value);
}
inline void SnapOp56(void* p, void* a) {
  SnapOp<56, void(void*, void*)>::Call(p, a);
}
// The library takes its arguments in another order than the client.
inline bool SnapOp272(void* p, uint32_t n) {
  const auto function = SnapOp<272, bool(uint32_t, void*)>::Entry();
  return function != nullptr && function(n, p);
}
inline void SnapOp280(bool flag, void* p, uint32_t n) {
  if (const auto function = SnapOp<280, void(uint32_t, bool, void*)>::Entry()) function(n, flag, p);
}
// Builds out as a copy of the container the library answers; an empty container (id -1) without it.
SettingsContainer* SnapOp288(SettingsContainer* out, void* p, uint32_t n);
inline void SnapOp296(void* p, void* a, uint32_t n) {
  SnapOp<296, void(void*, void*, uint32_t)>::Call(p, a, n);
}
inline bool SnapOp304(void* p) {
  return SnapOp<304, bool(void*)>::Call(p);
}
inline void SnapOp312(void* p, void* a, uint32_t n) {
  SnapOp<312, void(void*, void*, uint32_t)>::Call(p, a, n);
}
inline void SnapOp320(void* p, void* a, uint32_t n, double x) {
  SnapOp<320, void(void*, void*, uint32_t, double)>::Call(p, a, n, x);
}
inline bool SnapOp520(void* p, void* a, void* b, void* c) {
  return SnapOp<520, bool(void*, void*, void*, void*)>::Call(p, a, b, c);
}
inline int32_t SnapOp528(void* p) {
  return SnapOp<528, int32_t(void*)>::Call(p);
}
inline bool SnapOp536(void* p) {
  return SnapOp<536, bool(void*)>::Call(p);
}
inline void SnapOp544(void* p, uint32_t n) {
  SnapOp<544, void(void*, uint32_t)>::Call(p, n);
}
// Makes out a copy of the matrix the library answers; the identity without it.
Matrix* SnapOp552(Matrix* out, void* a, void* b);
inline void SnapOp776(void* p, void* a) {
  SnapOp<776, void(void*, void*)>::Call(p, a);
}

}  // namespace mrv
