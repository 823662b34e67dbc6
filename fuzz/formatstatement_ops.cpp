// Format statement options set, read, copied and assigned in any order against std::map: a name without
// an option of its own reads the option of the empty name.
#include <map>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "zarnu/formatstatement.h"
#include "zarnu/string.h"

namespace {

using Reference = std::map<std::string, std::string>;

// Looks for the name's own entry first, then the empty name's, and gives nullopt when neither was
// set. With only "" set to "x", "int" reads "x"; after "int" is set to "d", it reads "d".
std::optional<std::string> Expected(const Reference& reference, const std::string& name) {
  auto it = reference.find(name);
  if (it == reference.end()) it = reference.find("");
  return it != reference.end() ? std::optional<std::string>(it->second) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::AttachedHost();
  fuzzsupport::NoLeak noLeak;
  fuzzsupport::Bytes bytes(data, size);
  {
    // Declared after noLeak, so both statements are destroyed before its destructor counts the
    // host's blocks.
    zarnu::FormatStatement statements[2];
    Reference references[2];
    // Reads past the end give zero, so a step cut short still completes: the single byte 1 sets
    // the empty name of statements[1] to an empty value.
    while (!bytes.Empty()) {
      const int which = static_cast<int>(bytes.Below(2));
      const std::string name = bytes.Text(3, "int");
      switch (bytes.Below(4)) {
        case 0: {
          const std::string value = bytes.Text(3, "xd+");
          fuzzsupport::Expect(
              statements[which].Set(name.c_str(), zarnu::CStringFromCText(value.c_str())).Success(),
              "set failed");
          references[which][name] = value;
          break;
        }
        case 1: {
          const zarnu::CString got = statements[which].Get(name.c_str());
          const auto expected = Expected(references[which], name);
          // An empty value counts as present, so null is checked apart from the text.
          fuzzsupport::Expect(got.IsNull() == !expected.has_value(), "presence of \"" + name + "\"");
          if (expected)
            fuzzsupport::Expect(zarnu::CStringText(got) == *expected, "value of \"" + name + "\"");
          break;
        }
        case 2:
          // 1 - which is the other statement, so this never assigns one to itself.
          statements[which] = statements[1 - which];
          references[which] = references[1 - which];
          break;
        // The copy lives for this step alone, and only presence is compared, not the text.
        default: {
          const zarnu::FormatStatement copy = statements[which];
          const auto expected = Expected(references[which], name);
          fuzzsupport::Expect(copy.Get(name.c_str()).IsNull() == !expected.has_value(),
                              "copy of \"" + name + "\"");
          break;
        }
      }
    }
  }
  return 0;
}
