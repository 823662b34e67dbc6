// Resource texts with "#" markers replaced by up to four arguments, against a reference: each argument
// replaces the first marker found from the start (so a marker an argument brought in is the next one),
// and a text that runs out of markers gives the empty text.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mhost/app/constants.h"
#include "mhost/core/objects.h"
#include "mhost/core/strings.h"
#include "mrv_resource.h"
#include "zarnu/string.h"

namespace {

constexpr int32_t RESOURCES = mhost::TABLE_RESOURCES;
void* g_text = nullptr;  // the word holding the resource text of this input

const void* ResourceText(void*, int32_t) {
  return &g_text;
}

std::string Substituted(std::string text, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const size_t marker = text.find('#');
    if (marker == std::string::npos) return "";
    text.replace(marker, 1, argument);
  }
  return text;
}

std::string Text(const zarnu::String& string) {
  std::u32string text;
  if (!mhost::StringText(string.GetObject(), &text)) return "";
  return std::string(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mhost::Session& host = fuzzsupport::AttachedHost();
  static const bool attached = [&] {
    host.App().SetEntry(RESOURCES, 2, reinterpret_cast<void*>(&ResourceText));
    // Published objects the texts need resolve at their first use and stay: not part of an input.
    (void)zarnu::StringFromCText("#", -1);
    return mrv::g_pluginResource.Attach();
  }();
  fuzzsupport::Expect(attached, "the host's resource could not be borrowed");
  fuzzsupport::NoLeak noLeak;
  fuzzsupport::Bytes bytes(data, size);
  const auto count = static_cast<int>(1 + bytes.Below(4));
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(bytes.Text(6, "#ab "));
  const std::string text = bytes.Text(40, "##ab c");
  g_text = mhost::MakeStringObject(host.Memory(), text);
  {
    std::vector<zarnu::String> args;
    for (const std::string& argument : arguments)
      args.push_back(zarnu::StringFromCText(argument.c_str(), -1));
    zarnu::String result;
    switch (count) {
      case 1:
        result = mrv::LoadString(1, args[0]);
        break;
      case 2:
        result = mrv::LoadString(1, args[0], args[1]);
        break;
      case 3:
        result = mrv::LoadString(1, args[0], args[1], args[2]);
        break;
      default:
        result = mrv::LoadString(1, args[0], args[1], args[2], args[3]);
        break;
    }
    fuzzsupport::Expect(Text(result) == Substituted(text, arguments), "\"" + text + "\" substituted");
    fuzzsupport::Expect(Text(*mrv::LoadString(nullptr, 1)) == text, "the resource's own text changed");
  }
  mhost::ReleaseObject(host.Memory(), g_text);
  g_text = nullptr;
  return 0;
}
