// Description attributes whose values come from fixed lists of identifiers rather than from an
// enumeration. Each list is an entity under its attribute id; after the record come its values in
// order, each a text and its hashed identifier word.
#include <iterator>

#include "zarnu/object.h"

ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, __FILE__, 0)

namespace zarnu {

namespace {

template <size_t N>
struct IdentifierValueList {
  DeclarationRecord record;
  Id values[N];
};
static_assert(offsetof(IdentifierValueList<1>, values) == 80);
static_assert(sizeof(IdentifierValueList<2>) == 80 + 2 * 16);

constexpr const char* CLASSIFICATIONS[] = {"unclassified", "type",     "struct", "portbundle",
                                           "node",         "template", "global"};
constexpr const char* COMMANDS[] = {"attribute", "group",          "preset",  "separator",
                                    "string",    "exportedstring", "command", "commandseparator",
                                    "include",   "remove",         "value"};
constexpr const char* UNITS[] = {"none", "percent", "degree", "meter", "time"};

constinit IdentifierValueList<std::size(CLASSIFICATIONS)> g_classifications{};
constinit IdentifierValueList<std::size(COMMANDS)> g_commands{};
constinit IdentifierValueList<std::size(UNITS)> g_units{};

template <size_t N>
void DeclareList(IdentifierValueList<N>& list, const char* id, const char* const (&values)[N]) {
  DeclareEntity(&list.record, EntityBase::DECLARATION, Id::Literal(id), &g_unit, 0);
  for (size_t i = 0; i < N; ++i) list.values[i].InitLiteral(values[i]);
}

[[maybe_unused]] const bool g_listsDeclared = [] {
  DeclareList(g_classifications, "net.zarnu.description.data.info.classification", CLASSIFICATIONS);
  DeclareList(g_commands, "net.zarnu.description.base.command", COMMANDS);
  DeclareList(g_units, "net.zarnu.description.data.base.unit", UNITS);
  return true;
}();

}  // namespace

}  // namespace zarnu
