/*
 * Implements the snapping operations that need more than a plain forwarded call: resetting a hit,
 * giving up an engine, and two queries whose answer is copied into storage the caller provides.
 */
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
