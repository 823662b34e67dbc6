#pragma once
// A session per test. After the test the session unloads, and the test fails on any host fault (a
// trap, a bad free) and on any block left in the allocator.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mhost/app/session.h"

namespace testsupport {

class SessionTest : public ::testing::Test {
 protected:
  // Starts a session and loads the real module.
  mhost::Session& LoadPlugin(mhost::HostOptions options = {}) {
    session_.emplace(std::move(options));
    EXPECT_TRUE(session_->Load(MRV_PLUGIN_PATH)) << session_->Error();
    return *session_;
  }

  mhost::Session& Host() { return *session_; }

  void TearDown() override {
    if (!session_) return;
    session_->Unload();
    EXPECT_TRUE(session_->Faults().empty()) << Join(session_->Faults());
    EXPECT_TRUE(session_->Leaks().empty()) << Join(session_->Leaks());
    session_.reset();
  }

  static std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
  }

  std::optional<mhost::Session> session_;
};

}  // namespace testsupport
