#pragma once
// An attached stand-in whose string, byte-string and conversion tables hold the stand-in core's own
// implementations, written by name into the framework's tables where the binding has left traps.
#include <cstring>
#include <string>
#include <vector>

#include "attached_session.h"
#include "mhost/core_strings.h"
#include "zarnu/interfaces.h"
#include "zarnu/string.h"

namespace testsupport {

class StringTest : public AttachedTest {
 protected:
  void SetUp() override {
    Attach(SessionOptions());
    Wire(StringInterface::methods, StringInterface::METHOD_NAMES, StringInterface::METHOD_COUNT,
         mhost::StringInterfaceMethods());
    Wire(CStringInterface::methods, CStringInterface::METHOD_NAMES, CStringInterface::METHOD_COUNT,
         mhost::CStringInterfaceMethods());
    Wire(StringConversionInterface::methods, StringConversionInterface::METHOD_NAMES,
         StringConversionInterface::METHOD_COUNT, mhost::StringConversionMethods());
    Keep(&StringInterface::hostWord, mhost::DefaultStringInstance());
    Keep(&CStringInterface::hostWord, mhost::DefaultCStringInstance());
  }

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
  using StringInterface = zarnu::StringInterface;
  using CStringInterface = zarnu::CStringInterface;
  using StringConversionInterface = zarnu::StringConversionInterface;

  void Wire(void** table, const char* names, int64_t count, const std::vector<mhost::CoreMethod>& methods) {
    const char* name = names;
    for (int64_t slot = 0; slot < count; ++slot, name += std::strlen(name) + 1) {
      for (const auto& method : methods) {
        if (std::strcmp(method.name, name) == 0) Keep(&table[slot], method.function);
      }
    }
  }

  struct Saved {
    void** word;
    void* previous;
  };
  std::vector<Saved> saved_;
};

}  // namespace testsupport
