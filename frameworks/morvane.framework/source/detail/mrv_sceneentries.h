#pragma once
// The scene entries a drag loop reads once and calls directly (HostOp::Entry), and the typed parameter
// access under the named accessors of mrv_sceneops.h.
#include <cstdint>

#include "mrv_geometry.h"
#include "mrv_hostenums.h"
#include "mrv_hostops.h"
#include "mrv_settings.h"

namespace mrv {

struct HostObject;
struct SceneObject;
struct EditorView;
struct ViewWindow;
struct ObjectArray;

using RedrawViewsOp = HostOp<GENERAL_OPS, 29, void(DRAWFLAGS, intptr_t)>;
using PollMouseDragOp =
    HostOp<GENERAL_OPS, 50, MOUSEDRAGRESULT(ViewWindow*, double*, double*, SettingsContainer*)>;
using SetObjectPositionOp = HostOp<SCENE_OBJECT_OPS, 4, void(SceneObject*, const Vector*)>;
using WorldToScreenOp = HostOp<EDITOR_VIEW_OPS, 11, Vector*(Vector*, EditorView*, const Vector*)>;
using ScreenToWorldOp = HostOp<EDITOR_VIEW_OPS, 12, Vector*(Vector*, EditorView*, const Vector*)>;
using ObjectArrayCountOp = HostOp<OBJECT_ARRAY_OPS, 36, int32_t(const ObjectArray*)>;
using ObjectArrayGetOp = HostOp<OBJECT_ARRAY_OPS, 37, SceneObject*(const ObjectArray*, int32_t)>;

// One fixed parameter of a node, by its id, through a one-level identifier (data type 0). A read
// converts the value (int32_t, double or RealPair) when the host has one and answers fallback
// otherwise; a write stores int32_t or double with flags 8, or 136 for parameter 1020. Instantiated
// for exactly those types in mrv_sceneops.cpp.
template <typename T>
T ReadParameterValue(HostObject* object, int32_t id, T fallback);
template <typename T>
bool WriteParameterValue(HostObject* object, int32_t id, T value);

}  // namespace mrv
