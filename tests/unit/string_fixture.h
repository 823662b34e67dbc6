#pragma once
// An attached stand-in for tests of texts, and a way to write words of the framework's tables that is
// undone at the end of the test.
#include <string>
#include <vector>

#include "attached_session.h"
#include "mhost/core/strings.h"
#include "zarnu/interfaces.h"
#include "zarnu/string.h"

namespace testsupport {

class StringTest : public AttachedTest {
 protected:
  void SetUp() override { Attach(SessionOptions()); }

  // The host a test runs in; the default host unless a test shapes its own.
  virtual mhost::HostOptions SessionOptions() { return {}; }

  void TearDown() override {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) *it->word = it->previous;
    saved_.clear();
    AttachedTest::TearDown();
  }

  // Writes a word of the framework's data, put back at the end of the test.
  void Keep(void** word, void* value) {
    saved_.push_back({word, *word});
    *word = value;
  }

  static std::string Text(const zarnu::String& string) {
    std::u32string text;
    EXPECT_TRUE(mhost::StringText(string.GetObject(), &text));
    std::string out;
    for (char32_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
  }

 private:
  struct Saved {
    void** word;
    void* previous;
  };
  std::vector<Saved> saved_;
};

}  // namespace testsupport
