#pragma once
// A stand-in attached to this test program's image and initialised, with its scene at hand; the
// plug-in end runs before the session's fault and leak checks.
#include "attached_session.h"
#include "mhost/app/descriptions.h"
#include "mhost/app/scene.h"
#include "mhost/app/snapping.h"
#include "mrv_sceneops.h"

namespace testsupport {

class SceneTest : public AttachedTest {
 protected:
  mhost::Session& Start(mhost::HostOptions options = {}) {
    mhost::Session& host = Attach(std::move(options));
    EXPECT_EQ(host.SystemInit(), 1);
    return host;
  }

  void TearDown() override {
    if (session_) {
      EXPECT_EQ(session_->End(), 1);
    }
    AttachedTest::TearDown();
  }

  mhost::Scene& World() { return session_->App().GetScene(); }
  int64_t LibraryCalls(uint32_t id, int64_t offset) { return session_->App().LibraryCalls(id, offset); }

  // Host options whose library with this id is left out.
  static mhost::HostOptions Without(uint32_t id) {
    mhost::HostOptions options;
    options.Library(id)->present = false;
    return options;
  }
};

// A scene test with one document shown in one view and its window, and their handles as the framework
// sees them.
class SceneWindowTest : public SceneTest {
 protected:
  void Begin(mhost::HostOptions options = {}) {
    Start(std::move(options));
    document_ = World().AddDocument("scene");
    view_ = World().AddView(document_);
    window_ = World().AddWindow(view_);
  }
  mrv::SceneDocument* Doc() { return reinterpret_cast<mrv::SceneDocument*>(document_); }
  mrv::EditorView* View() { return reinterpret_cast<mrv::EditorView*>(view_); }
  mrv::ViewWindow* Window() { return reinterpret_cast<mrv::ViewWindow*>(window_); }

  mhost::Document* document_ = nullptr;
  mhost::View* view_ = nullptr;
  mhost::Window* window_ = nullptr;
};

}  // namespace testsupport
