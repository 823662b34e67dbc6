#include "mrv_snapping.h"

namespace mrv {

void ResetSnapHit(SnapHit* hit) {
  hit->matrix = IDENTITY_MATRIX;
  hit->target = nullptr;
  hit->component = -1;
  hit->kind = NO_SNAP;
  hit->vecA = {0, 0, 0};
  hit->vecB = {0, 0, 0};
}

void FreeSnapEngine(SnapEngine*& engine) {
  const auto function = SnapOp<72, void(SnapEngine**)>::Entry();
  if (function == nullptr) return;
  // The library may clear what it is handed; the owner's variable is cleared here in any case.
  SnapEngine* copy = engine;
  function(&copy);
  engine = nullptr;
}

bool SnapSession::Bind(SceneDocument* document, EditorView* view) {
  if (engine_ == nullptr) engine_ = AllocSnapEngine();
  return engine_ != nullptr && SnapInit(engine_, document, view, 0);
}

Vector SnapSession::Snap(const Vector& point, int32_t query, bool* snapped) {
  SnapHit hit;
  ResetSnapHit(&hit);
  const bool hitSomething = engine_ != nullptr && IsSnapped(SnapPoint(engine_, &point, &hit, query), hit);
  if (snapped != nullptr) *snapped = hitSomething;
  return hitSomething ? hit.matrix.offset : point;
}

void SnapSession::BeginDrag(SceneDocument* document, const Vector& start) {
  if (engine_ == nullptr) return;
  Matrix reference = IDENTITY_MATRIX;
  reference.offset = start;
  SetSnapReference(engine_, document, &reference, 0);
}

void SnapSession::EndDrag() {
  if (engine_ != nullptr) EndSnapDrag(engine_);
}

void SnapSession::End() {
  if (engine_ != nullptr) FreeSnapEngine(engine_);
  engine_ = nullptr;  // without the library's free entry the engine is the library's to keep
}

SettingsContainer* SnapOp288(SettingsContainer* out, void* p, uint32_t n) {
  const auto function = SnapOp<288, SettingsContainer*(SettingsContainer*, void*, uint32_t)>::Entry();
  // Both paths construct out exactly once, so it must arrive as unbuilt storage and be freed by
  // the caller afterwards.
  if (function == nullptr) return SettingsContainerInit(out, NO_CONTAINER_ID, nullptr);
  SettingsContainer temporary;
  SettingsContainerInit(&temporary, NO_CONTAINER_ID, nullptr);
  const SettingsContainer* answer = function(&temporary, p, n);
  // The copy comes before temporary is destroyed because answer may point at it.
  SettingsContainerInit(out, NO_CONTAINER_ID, answer);
  SettingsContainerFree(&temporary);
  return out;
}

Matrix* SnapOp552(Matrix* out, void* a, void* b) {
  const auto function = SnapOp<552, const Matrix*(Matrix*, void*, void*)>::Entry();
  // Starting from identity covers a missing entry; a null answer is handled separately below.
  Matrix temporary = IDENTITY_MATRIX;
  const Matrix* answer = function != nullptr ? function(&temporary, a, b) : &temporary;
  *out = answer != nullptr ? *answer : IDENTITY_MATRIX;
  return out;
}

}  // namespace mrv
