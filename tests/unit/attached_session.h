#pragma once
// A stand-in host attached to the framework image linked into this test program.
#include <gtest/gtest.h>

#include <optional>

#include "mhost/app/session.h"
#include "mrv_library.h"
#include "mrv_pmain.h"
#include "zarnu/object.h"

namespace testsupport {

class AttachedTest : public ::testing::Test {
 protected:
  mhost::Session& Attach(mhost::HostOptions options = {}) {
    // The image linked into this program is the tool's, whose resources lie beside its module.
    if (options.pluginFileName.empty()) options.pluginFileName = "tarrowtool.so";
    session_.emplace(std::move(options));
    // The image outlives each session, and so would its cache slots pointing into the last host.
    mrv::g_snapLibraryCache = {};
    mrv::g_descriptionLibraryCache = {};
    mrv::g_iconLibraryCache = {};
    EXPECT_TRUE(session_->Attach(&g_zarnu, &mrv_main)) << session_->Error();
    return *session_;
  }

  void TearDown() override {
    if (!session_) return;
    session_->Unload();
    for (const auto& fault : session_->Faults()) ADD_FAILURE() << "host fault: " << fault;
    for (const auto& leak : session_->Leaks()) ADD_FAILURE() << leak;
    session_.reset();
  }

  std::optional<mhost::Session> session_;
};

}  // namespace testsupport
