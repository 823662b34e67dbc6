// Start-up, messages and end of the Tarrow Move Tool plug-in.
#include "mrv_generalops.h"
#include "mrv_plugin.h"
#include "mrv_resource.h"
#include "mrv_stringops.h"
#include "mrv_toolregistration.h"
#include "tool/tarrowtool.h"
#include "zarnu/string.h"

namespace {

constexpr zarnu::SourceLocation TOOL_SITE{"tarrowtool", 225, 0};

constexpr char BLANK_LINE[] = " ";
constexpr char RULE[] = "================================";
constexpr char NAME_LINE[] = "Tarrow Move Tool v1.0 R20";
constexpr char ORIGIN_LINE[] = " from the MORVANE SDK R20";
constexpr char COPYRIGHT_LINE[] = "Copyright (c) 2026 the Tarrow Move Tool developers";
constexpr char CREDIT_LINE[] = "Adapted and compiled by the Tarrow Move Tool team, 2026-12-22";
// Ends in a colon because the name follows as a line of its own, while the text below starts with
// one because it is joined straight onto the name.
constexpr char REGISTRATION_FAILED[] = "Failed to register:";
constexpr char RESOURCE_FAILED[] = ": Failed to load resource!";

// A line the core keeps as a cached literal.
void PrintConstant(const char* text, int64_t length) {
  mrv::ConsolePrint(&zarnu::StringLiteral(text, length));
}

// Takes the length from the array type, less the terminating zero: BLANK_LINE has N = 2 and is
// passed on with length 1. Only real arrays fit, so a plain pointer needs the two-argument form.
template <size_t N>
void PrintConstant(const char (&text)[N]) {
  PrintConstant(text, static_cast<int64_t>(N - 1));
}

// A line made afresh from C text; one that cannot be made prints empty.
void PrintComposed(const char* text) {
  const zarnu::String line = zarnu::StringFromCText(text, -1);
  mrv::ConsolePrint(&line);
}

bool RegisterTarrowTool() {
  return mrv::RegisterTool<tarrow::TarrowTool>(TOOL_SITE, tarrow::TARROW_TOOL_ID, tarrow::TARROW_TOOL_NAME, 0,
                                               mrv::ResourceIcon(tarrow::TARROW_TOOL_ICON),
                                               tarrow::TARROW_TOOL_NAME);
}

}  // namespace

namespace mrv {

// Frames one of two messages between rules and blank lines, and returns the registration's result
// unchanged.
bool OnPluginStart() {
  PrintConstant(BLANK_LINE);
  PrintConstant(RULE);
  // Kept in a variable because the closing lines are still printed after it, on failure too.
  const bool registered = RegisterTarrowTool();
  if (registered) {
    PrintComposed(NAME_LINE);
    PrintConstant(ORIGIN_LINE);
    PrintConstant(COPYRIGHT_LINE);
    PrintConstant(CREDIT_LINE);
  } else {
    PrintConstant(REGISTRATION_FAILED);
    PrintComposed(NAME_LINE);
  }
  PrintConstant(RULE);
  PrintConstant(BLANK_LINE);
  return registered;
}

// True only when the resource message arrives and the resource loads; other ids get false and
// print nothing.
bool OnPluginMessage(int32_t id, intptr_t /*data*/) {
  if (id != MESSAGE_LOAD_RESOURCE) return false;
  if (g_pluginResource.Init()) return true;
  PrintConstant(RULE);
  zarnu::String name = zarnu::StringFromCText(NAME_LINE, -1);
  zarnu::String line = name;
  const zarnu::String suffix = zarnu::StringFromCText(RESOURCE_FAILED, -1);
  // Inserting at the current length appends: the name has 25 characters, so the suffix goes in at
  // 25.
  StringInsert(&line, static_cast<int32_t>(zarnu::GetLength(line)), &suffix, -1, -1);
  mrv::ConsolePrint(&line);
  PrintConstant(RULE);
  return false;
}

// Nothing to release here, as the tool frees its snap engine in EndTool and in its destructor.
void OnPluginEnd() {}

}  // namespace mrv
