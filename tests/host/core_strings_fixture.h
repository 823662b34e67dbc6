#pragma once
// A session whose core string methods are called directly, as the library would call them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mhost/app/session.h"
#include "mhost/core/objects.h"
#include "mhost/core/strings.h"

namespace stringsupport {

// A SourceLocation record: file, line, 0.
struct Location {
  const char* file;
  int64_t line;
  int64_t reserved;
};
inline const Location HERE{"core_strings_test", 1, 0};

class CoreStringsTest : public ::testing::Test {
 protected:
  // Every block the test made is gone once the core lets go of its own; no fault unless expected.
  void TearDown() override {
    mhost::ReleaseStringCore(session_);
    EXPECT_EQ(session_.Memory().LiveBlocks(), baseline_);
    for (const auto& fault : session_.Faults()) ADD_FAILURE() << "host fault: " << fault;
  }

  // The faults recorded since the last call, which are then forgotten.
  std::vector<std::string> TakeFaults() {
    auto faults = session_.Faults();
    session_.ClearFaults();
    return faults;
  }

  void* NewString(const std::string& utf8) {
    void* object = mhost::core::StringAlloc(&HERE);
    void* error = nullptr;
    mhost::core::StringSetCString(&error, object, utf8.data(), static_cast<int64_t>(utf8.size()), nullptr);
    EXPECT_EQ(error, nullptr);
    return object;
  }

  void* NewCString(const std::string& bytes) {
    void* object = mhost::core::CStringAlloc(&HERE);
    void* error = nullptr;
    mhost::core::CStringSetCString(&error, object, bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(error, nullptr);
    return object;
  }

  static std::string Text(const void* object) {
    std::string utf8;
    EXPECT_TRUE(mhost::StringObjectText(object, &utf8));
    return utf8;
  }

  static std::string Bytes(const void* object) {
    std::string bytes;
    EXPECT_TRUE(mhost::CStringText(object, &bytes));
    return bytes;
  }

  void Release(void* object) { mhost::ReleaseObject(session_.Memory(), object); }

  // The text of a FormatXArgs holder, which is freed.
  std::string TakeHolder(void* holder) {
    if (holder == nullptr) return "<null holder>";
    void* object = *static_cast<void**>(holder);
    std::string text = Text(object);
    Release(object);
    session_.Memory().Free(holder);
    return text;
  }

  mhost::Session session_;
  int64_t baseline_ = session_.Memory().LiveBlocks();
};

}  // namespace stringsupport
