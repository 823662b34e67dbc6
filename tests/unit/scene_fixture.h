#pragma once
// A stand-in attached to this test program's image and initialised, with its scene at hand; the
// plug-in end runs before the session's fault and leak checks.
#include "attached_session.h"
#include "mhost/app/descriptions.h"
#include "mhost/app/scene.h"
#include "mhost/app/snapping.h"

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

}  // namespace testsupport
