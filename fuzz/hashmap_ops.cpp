// Hash map operations in any order against std::map: insert-or-find keeps the first value, copies keep
// or overwrite, every key stays findable through growth and clearing.
#include <map>
#include <string>

#include "fuzz_support.h"
#include "zarnu/hashmap.h"
#include "zarnu/string.h"

namespace {

using Reference = std::map<std::string, std::string>;

std::string Text(const zarnu::CString& text) {
  return zarnu::CStringText(text);
}

// Equal counts together with every reference key being found leave no room for a stray key in the
// map, so the map itself need not be walked.
void Compare(const zarnu::HashMap& map, const Reference& reference) {
  fuzzsupport::Expect(map.GetCount() == static_cast<int64_t>(reference.size()), "count");
  for (const auto& [key, value] : reference) {
    const zarnu::CString* found = map.Find(zarnu::CStringFromCText(key.c_str()));
    fuzzsupport::Expect(found != nullptr, "key \"" + key + "\" lost");
    fuzzsupport::Expect(Text(*found) == value, "value of \"" + key + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::AttachedHost();
  fuzzsupport::NoLeak noLeak;
  fuzzsupport::Bytes bytes(data, size);
  {
    // Both maps are destroyed before noLeak, declared earlier, compares the block count.
    zarnu::HashMap maps[2];
    Reference references[2];
    while (!bytes.Empty()) {
      const int which = static_cast<int>(bytes.Below(2));
      zarnu::HashMap& map = maps[which];
      Reference& reference = references[which];
      switch (bytes.Below(5)) {
        // Two of the five choices insert, so maps tend to fill up between clears.
        case 0:
        case 1: {
          // Keys from a small alphabet collide often ("Aa" and "BB" share a hash).
          const std::string key = bytes.Text(3, "ABab");
          const std::string value = bytes.Text(2, "xyz");
          bool created = false;
          const auto node = map.InsertOrFind(zarnu::CStringFromCText(key.c_str()),
                                             zarnu::CStringFromCText(value.c_str()), created);
          fuzzsupport::Expect(node.Success(), "insertion failed");
          // Must come before the emplace below, after which the key is always in the reference.
          fuzzsupport::Expect(created == (reference.count(key) == 0), "created for \"" + key + "\"");
          // emplace leaves an existing value alone, as InsertOrFind must: "a" with "x", then "a"
          // with "y", reports created as false and answers the node still holding "x".
          reference.emplace(key, value);
          fuzzsupport::Expect(Text(node.value->value) == reference[key], "answered node of \"" + key + "\"");
          break;
        }
        case 2: {
          const std::string key = bytes.Text(3, "ABab");
          const zarnu::CString* found = map.Find(zarnu::CStringFromCText(key.c_str()));
          fuzzsupport::Expect((found != nullptr) == (reference.count(key) != 0), "find of \"" + key + "\"");
          break;
        }
        case 3: {
          const bool overwrite = bytes.Flag();
          // The source is always the other map. With a=x here and a=y, b=z there, overwriting
          // gives a=y, b=z; otherwise a=x, b=z.
          fuzzsupport::Expect(map.CopyFrom(maps[1 - which], overwrite).Success(), "copy failed");
          for (const auto& [key, value] : references[1 - which]) {
            if (overwrite || reference.count(key) == 0) reference[key] = value;
          }
          break;
        }
        default:
          map.Clear();
          reference.clear();
          break;
      }
      // Only the map just worked on is compared; damage to a copy's source shows once a later step
      // picks that map.
      Compare(map, reference);
    }
  }
  return 0;
}
