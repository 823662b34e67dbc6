#pragma once
// The hosts a drag is measured against: one whose entries cost a constant (so that what is left is the
// plug-in's own work), the stand-in host's scene, and the hand-written loop that makes exactly the host
// calls of a drag step with nothing in between.
#include <cstdint>
#include <optional>
#include <vector>

#include "mhost/app/scene.h"
#include "mhost/app/session.h"
#include "mrv_geometry.h"
#include "mrv_hosttable.h"
#include "mrv_sceneops.h"
#include "mrv_settings.h"
#include "tool/tarrowtool.h"

namespace benchhost {

// A host table whose every entry the drag calls does a constant amount of work: N objects, all
// selected, and a snapping library that never snaps. While installed it is the plug-in's host table.
class ConstantHost {
 public:
  explicit ConstantHost(int32_t objects);
  ~ConstantHost();
  ConstantHost(const ConstantHost&) = delete;
  ConstantHost& operator=(const ConstantHost&) = delete;

  // The drag's polls answer this many steps of one pixel, then the end.
  void SetSteps(int64_t steps) { stepsLeft_ = steps; }

  mrv::SceneDocument* Document() { return reinterpret_cast<mrv::SceneDocument*>(&document_); }
  mrv::EditorView* View() { return reinterpret_cast<mrv::EditorView*>(&view_); }
  mrv::ViewWindow* Window() { return reinterpret_cast<mrv::ViewWindow*>(&window_); }
  const mrv::SettingsContainer* Event() const { return &event_; }
  mrv::ObjectArray* Selection() { return reinterpret_cast<mrv::ObjectArray*>(&selection_); }
  mrv::SnapEngine* Engine() { return reinterpret_cast<mrv::SnapEngine*>(&engine_); }
  int32_t Count() const { return static_cast<int32_t>(positions_.size()); }
  mrv::Vector* Positions() { return positions_.data(); }

  // Entries read by the constant host's functions.
  static ConstantHost* Current() { return current_; }
  int64_t TakeStep() { return stepsLeft_ > 0 ? stepsLeft_-- : 0; }
  void* SnapTable() { return snapTable_.data(); }

 private:
  static inline ConstantHost* current_ = nullptr;
  mrv::HostTable* previousTable_;
  std::vector<mrv::Vector> positions_;
  std::vector<std::vector<void*>> subTables_;
  mrv::HostTable table_{};
  std::vector<uint64_t> snapTable_;
  int64_t stepsLeft_ = 0;
  int64_t document_ = 0, view_ = 0, window_ = 0, selection_ = 0, engine_ = 0;
  mrv::SettingsContainer event_{};
};

// The steps of a drag written by hand against entries read once, until the poll ends; the start
// positions are copied first, as the plug-in's press does.
void HandWrittenDrag(ConstantHost& host, const mrv::Vector& start);

// The Tarrow Move Tool in host memory, as the host holds it.
class Tool {
 public:
  Tool();
  ~Tool();
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;
  tarrow::TarrowTool* operator->() { return tool_; }

 private:
  tarrow::TarrowTool* tool_;
};

// The frameworks linked into this program, bound to a stand-in host and initialised; its scene holds
// a document of N selected objects spread over the view, a view and a window whose drags are played
// from a script. A constant host installed over it still takes its memory from the stand-in.
class StandIn {
 public:
  explicit StandIn(int32_t objects = 0, mhost::HostOptions options = {});
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;
  // One drag of the given steps through the stand-in's entries, ended with Escape so that the
  // document returns to where it was.
  bool Drag(Tool& tool, int64_t steps);
  mhost::Session& Session() { return *session_; }

 private:
  std::optional<mhost::Session> session_;
  mhost::Document* document_ = nullptr;
  mhost::View* view_ = nullptr;
  mhost::Window* window_ = nullptr;
  void* event_ = nullptr;
};

}  // namespace benchhost
