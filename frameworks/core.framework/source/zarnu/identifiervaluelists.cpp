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

// Hashed at build time; the lists copy them.
constexpr Id CLASSIFICATIONS[] = {Id::Constant("unclassified"), Id::Constant("type"),
                                  Id::Constant("struct"),       Id::Constant("portbundle"),
                                  Id::Constant("node"),         Id::Constant("template"),
                                  Id::Constant("global")};
constexpr Id COMMANDS[] = {Id::Constant("attribute"), Id::Constant("group"),
                           Id::Constant("preset"),    Id::Constant("separator"),
                           Id::Constant("string"),    Id::Constant("exportedstring"),
                           Id::Constant("command"),   Id::Constant("commandseparator"),
                           Id::Constant("include"),   Id::Constant("remove"),
                           Id::Constant("value")};
constexpr Id UNITS[] = {Id::Constant("none"), Id::Constant("percent"), Id::Constant("degree"),
                        Id::Constant("meter"), Id::Constant("time")};

constinit IdentifierValueList<std::size(CLASSIFICATIONS)> g_classifications{};
constinit IdentifierValueList<std::size(COMMANDS)> g_commands{};
constinit IdentifierValueList<std::size(UNITS)> g_units{};

template <size_t N>
void DeclareList(IdentifierValueList<N>& list, const Id& id, const Id (&values)[N]) {
  DeclareEntity(&list.record, EntityBase::DECLARATION, id, &g_unit, 0);
  for (size_t i = 0; i < N; ++i) list.values[i] = values[i];
}

[[maybe_unused]] const bool g_listsDeclared = [] {
  DeclareList(g_classifications, Id::Constant("net.zarnu.description.data.info.classification"),
              CLASSIFICATIONS);
  DeclareList(g_commands, Id::Constant("net.zarnu.description.base.command"), COMMANDS);
  DeclareList(g_units, Id::Constant("net.zarnu.description.data.base.unit"), UNITS);
  return true;
}();

}  // namespace

}  // namespace zarnu
