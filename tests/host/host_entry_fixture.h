#pragma once
// Calls host entries the way a plug-in does, through the root table by position and entry, with no
// module loaded. A test fails on any host fault and on any block it leaves in the allocator.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mhost/app/session.h"
#include "mhost/core/objects.h"
#include "mhost/core/wire.h"

namespace testsupport {

class HostEntryTest : public ::testing::Test {
 protected:
  mhost::Session& Start(mhost::HostOptions options = {}) {
    session_.emplace(std::move(options));
    baseline_ = session_->Memory().LiveBlocks();
    return *session_;
  }

  mhost::Session& Host() { return *session_; }

  template <typename Function>
  Function* Entry(int32_t position, int32_t entry) {
    const void* table = mhost::wire::ReadPointer(session_->App().Table(), 8 * static_cast<size_t>(position));
    return reinterpret_cast<Function*>(mhost::wire::ReadPointer(table, 8 * static_cast<size_t>(entry)));
  }

  // A word holding a new host object, released by the test.
  void* String(const std::string& text) { return mhost::MakeStringObject(session_->Memory(), text); }
  void* Filename(const std::string& path) { return mhost::MakeFilenameObject(session_->Memory(), path); }
  void Release(void*& word) {
    mhost::ReleaseObject(session_->Memory(), word);
    word = nullptr;
  }

  static std::string FilenameText(const void* word) {
    std::string text;
    EXPECT_TRUE(mhost::FilenameObjectText(word, &text));
    return text;
  }
  static std::string StringText(const void* word) {
    std::string text;
    EXPECT_TRUE(mhost::StringObjectText(word, &text));
    return text;
  }

  void TearDown() override {
    if (!session_) return;
    for (const auto& fault : session_->Faults()) ADD_FAILURE() << "host fault: " << fault;
    EXPECT_EQ(session_->Memory().LiveBlocks(), baseline_) << "the test left host objects behind";
    session_.reset();
  }

  std::optional<mhost::Session> session_;
  int64_t baseline_ = 0;
};

}  // namespace testsupport
