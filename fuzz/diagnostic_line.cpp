// Diagnostic lines assembled from any flags, text, line and file against a reference: the prefix of
// the output type, the position ahead of the text with a debugger ("file(line): ") and behind it
// without (" [name(line)]", the file's last component), the position cut to 1023 bytes, the line
// break unless NOLINEBREAK, and no line at all for a type the mask does not show.
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zarnu/diagnostics.h"
#include "zarnu/interfaces.h"

namespace {

using zarnu::OUTPUT;

std::vector<std::string> g_lines;

void Record(const char* text, const zarnu::SourceLocation*) {
  g_lines.emplace_back(text);
}

std::optional<std::string> Reference(OUTPUT flags, const std::string& text, int line, const std::string& file,
                                     bool debugger, OUTPUT mask) {
  if (!zarnu::HasAny(mask & flags, zarnu::OUTPUT_TYPES)) return std::nullopt;
  std::string location;
  if (zarnu::HasAny(flags, OUTPUT::HEADER)) {
    std::string name = file;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
      name = name.substr(slash + 1);
    } else if (const size_t backslash = name.rfind('\\'); backslash != std::string::npos) {
      name = name.substr(backslash + 1);
    }
    location = debugger ? file + "(" + std::to_string(line) + "): "
                        : " [" + name + "(" + std::to_string(line) + ")]";
    if (location.size() > 1023) location.resize(1023);
  }
  const std::string prefix = zarnu::HasAny(flags, OUTPUT::WARNING)    ? "WARNING: "
                             : zarnu::HasAny(flags, OUTPUT::CRITICAL) ? "CRITICAL: "
                                                                      : "";
  std::string out = debugger ? location + prefix + text : prefix + text + location;
  if (!zarnu::HasAny(flags, OUTPUT::NOLINEBREAK)) out += "\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::AttachedHost();
  static const bool installed = [] {
    zarnu::SlotOf(zarnu::SystemInterface::methods, zarnu::SystemInterface::SLOT::_ConsoleOutput) =
        reinterpret_cast<void*>(&Record);
    return true;
  }();
  (void)installed;
  fuzzsupport::Bytes bytes(data, size);
  const uint8_t bits = bytes.Byte();
  OUTPUT flags = static_cast<OUTPUT>(bits & 7);
  if ((bits & 8) != 0) flags = flags | OUTPUT::HEADER;
  if ((bits & 16) != 0) flags = flags | OUTPUT::NOLINEBREAK;
  const bool debugger = (bits & 32) != 0;
  const auto mask = static_cast<OUTPUT>(bytes.Below(8));
  const int line = static_cast<int>(bytes.Byte()) * 1000 - 3000;
  // Long files and texts reach past the location buffer and the line's inline buffer.
  const std::string file = bytes.Text(40, "ab/\\.c") + std::string(bytes.Flag() ? 1100 : 0, 'f');
  const std::string text = bytes.Text(60, "xy %@\n") + std::string(bytes.Flag() ? 2100 : 0, 't');

  zarnu::g_outputInitialised = true;
  zarnu::g_outputMask = mask;
  zarnu::g_debuggerAttached = debugger;
  g_lines.clear();
  zarnu::DiagnosticOutput(flags, text.c_str(), line, file.c_str());
  const std::optional<std::string> expected = Reference(flags, text, line, file, debugger, mask);
  fuzzsupport::Expect(expected ? g_lines == std::vector<std::string>{*expected} : g_lines.empty(),
                      "line \"" + (g_lines.empty() ? std::string("(none)") : g_lines.front()) +
                          "\", expected \"" + expected.value_or("(none)") + "\"");
  return 0;
}
