/*
 * Turns a scene script into a document with a view and window, fills it with the script's objects
 * and snap targets, and returns them for the story to drive.
 */
#include "mhost/program/staging.h"

#include "mhost/app/host_application.h"
#include "mhost/app/scene.h"
#include "mhost/app/snapping.h"

namespace mhost {

StagedScene StageScene(HostApplication& app, const SceneScript& script) {
  Scene& world = app.GetScene();
  StagedScene staged;
  staged.document = world.AddDocument(script.name.empty() ? "scene" : script.name);
  staged.view = world.AddView(staged.document);
  staged.window = world.AddWindow(staged.view);
  staged.view->camera = ViewCamera(script.camera);
  app.Snapping().settings.radius = script.snapRadius;
  for (const auto& item : script.objects) {
    Object* object =
        staged.document->AddObject(item.name, {item.position[0], item.position[1], item.position[2]});
    // Script order is kept: the story compares the first entry's position with the targets to tell
    // whether a drag snapped.
    if (item.selected) staged.selection.push_back(object);
  }
  for (size_t i = 0; i < script.snapTargets.size(); ++i) {
    const auto& t = script.snapTargets[i];
    // Numbered from 1, so index 0 becomes "target 1"; left out of the selection.
    staged.snapTargets.insert(
        staged.document->AddObject("target " + std::to_string(i + 1), {t[0], t[1], t[2]}));
  }
  staged.document->Select(staged.selection);
  return staged;
}

}  // namespace mhost
