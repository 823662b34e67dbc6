#pragma once
// A scene script set up in the host: a document with the script's objects and snapping targets, the
// selection, and a view looking at it through the script's camera from a window of its own.
#include <set>
#include <vector>

#include "mhost/program/scene_script.h"

namespace mhost {

class HostApplication;
struct Document;
struct Object;
struct View;
struct Window;

struct StagedScene {
  Document* document = nullptr;
  View* view = nullptr;
  Window* window = nullptr;
  std::vector<Object*> selection;       // in the script's order
  std::set<const Object*> snapTargets;  // the objects made for the script's extra snapping targets
};

StagedScene StageScene(HostApplication& app, const SceneScript& script);

}  // namespace mhost
