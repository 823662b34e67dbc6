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

// [hosted, main thread, caller owns, may answer null] A new engine, freed with FreeSnapEngine; null when
// snapping is unavailable.
inline SnapEngine* AllocSnapEngine() {
  return SnapOp<64, SnapEngine*()>::Call();
}
// [hosted, main thread, takes] Hands the library the engine and clears the owner's variable; without the
// library nothing happens and the owner clears its variable itself.
void FreeSnapEngine(SnapEngine*& engine);
// [tool, main thread] True when the engine is ready to snap in this document and view.
inline bool SnapInit(SnapEngine* engine, SceneDocument* document, EditorView* view, int32_t flags) {
  return SnapOp<8, bool(SnapEngine*, SceneDocument*, EditorView*, int32_t)>::Call(engine, document, view,
                                                                                  flags);
}
// [tool, main thread] True, with a kind other than NO_SNAP, when the point snapped; flags 0 at a press or
// hover, 1 in a drag.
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
