// Records of the objects the host publishes for the core framework: the error prototypes, the
// registries and the data types of the core enumerations the host prints by name. The host fills their
// reference cells, on demand through its initialiser.
#include "zarnu/errordeclarations.h"
#include "zarnu/registries.h"

// Gives this file the g_unit whose address both registration loops at the bottom pass to
// DeclareEntity, tied to the core framework's module record, so it has to stand above them. The
// last argument is 0 here, while register.cpp, which declares the module itself, passes
// REGISTRATION_UNIT.
ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, __FILE__, 0)

namespace zarnu {

// constinit makes the compiler reject a record that would need code at start-up to initialise it.
// The records therefore hold their initial state before any dynamic initialiser runs, whatever
// order the translation units start in, and no later initialisation can reset one that g_published
// has already declared. They have external linkage, so other units can refer to them, and they
// stay writable because DeclareEntity is given a plain pointer. Each one also needs its row in
// PUBLISHED: without it, the loop below would not declare the record.
constinit DeclarationRecord g_errorDisabled{};
constinit DeclarationRecord g_errorErrno{};
constinit DeclarationRecord g_errorFileFormat{};
constinit DeclarationRecord g_errorFunctionNotImplemented{};
constinit DeclarationRecord g_errorIllegalArgument{};
constinit DeclarationRecord g_errorIllegalState{};
constinit DeclarationRecord g_errorIo{};
constinit DeclarationRecord g_errorJob{};
constinit DeclarationRecord g_errorNSystem{};
constinit DeclarationRecord g_errorNullptr{};
constinit DeclarationRecord g_errorOutOfMemory{};
constinit DeclarationRecord g_errorShutdown{};
constinit DeclarationRecord g_errorSystem{};
constinit DeclarationRecord g_errorSystemProcessKilled{};
constinit DeclarationRecord g_errorSystemProcessOperation{};
constinit DeclarationRecord g_errorThreadCancelled{};
constinit DeclarationRecord g_errorUnexpected{};
constinit DeclarationRecord g_errorUnknown{};
constinit DeclarationRecord g_errorUnknownFileSize{};
constinit DeclarationRecord g_errorUnregisteredDataType{};
constinit DeclarationRecord g_errorUnresolved{};
constinit DeclarationRecord g_errorUnsupportedArgument{};
constinit DeclarationRecord g_errorUnsupportedOperation{};

// These are the definitions behind the extern lines of registries.h. As that header is included
// here, the compiler checks each type against its declaration, but a record renamed in only one of
// the two places leaves users of the header with an unresolved symbol. The start-up rules of the
// error records hold here too; the rows differ in carrying the kind REGISTRY.
constinit DeclarationRecord g_registryClassTransformers{};
constinit DeclarationRecord g_registryClasses{};
constinit DeclarationRecord g_registryDataFormatReaderFactories{};
constinit DeclarationRecord g_registryDataFormatWriterFactories{};
constinit DeclarationRecord g_registryDataTypeCppIdentifiers{};
constinit DeclarationRecord g_registryDataTypes{};
constinit DeclarationRecord g_registryDescriptionProcessors{};
constinit DeclarationRecord g_registryDimensions{};
constinit DeclarationRecord g_registryExecutionJobs{};
constinit DeclarationRecord g_registryFileFormatHandlers{};
constinit DeclarationRecord g_registryFileFormats{};
constinit DeclarationRecord g_registryIoHandlers{};
// The identifier has an extra dot, "datatype.legacyidentifiers", whereas
// g_registryDataTypeCppIdentifiers has "datatypecppidentifiers". Identifiers do not follow from
// the variable names by one rule, so take them from PUBLISHED.
constinit DeclarationRecord g_registryDataTypeLegacyIdentifiers{};
constinit DeclarationRecord g_registryLoggerTypes{};
constinit DeclarationRecord g_registryLoggers{};
constinit DeclarationRecord g_registryMachineImplementationFactories{};
constinit DeclarationRecord g_registryModuleVersionInfos{};
constinit DeclarationRecord g_registryParametricTypes{};
// Its identifier lies under "net.zarnu.datadescription.registry", not under the
// "net.zarnu.registry" prefix that most registries use.
constinit DeclarationRecord g_registryProcessEnumList{};
constinit DeclarationRecord g_registryReadArchiveClasses{};
constinit DeclarationRecord g_registryStreamConversionTests{};
constinit DeclarationRecord g_registryStreamConversions{};
constinit DeclarationRecord g_registryStringDecodings{};
constinit DeclarationRecord g_registryStringEncodings{};
constinit DeclarationRecord g_registryUnits{};
constinit DeclarationRecord g_registryWriteArchiveClasses{};

namespace {

// The enumeration data types: the record of each is read by the host only.
constexpr Id ENUM_DATA_TYPES[] = {
    Id::Constant("net.zarnu.datatype.enum.iobrowseflags"),
    Id::Constant("net.zarnu.datatype.enum.subsystem"),
    Id::Constant("net.zarnu.datatype.enum.application_urltype"),
    Id::Constant("net.zarnu.datatype.enum.applicationmode"),
    Id::Constant("net.zarnu.datatype.enum.iotimemode"),
    Id::Constant("net.zarnu.datatype.enum.urlcompare"),
    Id::Constant("net.zarnu.datatype.enum.iodetect"),
    Id::Constant("net.zarnu.datatype.enum.openstreamflags"),
    Id::Constant("net.zarnu.datatype.enum.normalizeflags"),
    Id::Constant("net.zarnu.datatype.enum.ioattributes"),
    Id::Constant("net.zarnu.datatype.enum.ioshowinosflags"),
    Id::Constant("net.zarnu.datatype.enum.writemeta"),
    Id::Constant("net.zarnu.datatype.enum.targetaudience"),
    Id::Constant("net.zarnu.datatype.enum.output"),
    Id::Constant("net.zarnu.datatype.enum.valuekind"),
    Id::Constant("net.zarnu.datatype.enum.compareresult"),
    Id::Constant("net.zarnu.datatype.enum.equality"),
    Id::Constant("net.zarnu.datatype.enum.collection_resize_flags"),
    Id::Constant("net.zarnu.datatype.enum.asset_update_policy"),
};
// Derived from the list, which has 19 entries now, so a new identifier enlarges the record array
// and the second registration loop without another edit. The signed 64-bit type matches the loop's
// index.
constexpr int64_t ENUM_DATA_TYPE_COUNT = sizeof(ENUM_DATA_TYPES) / sizeof(ENUM_DATA_TYPES[0]);
// Runs parallel to ENUM_DATA_TYPES: record i is declared under identifier i, so g_enumDataTypes[0]
// belongs to "iobrowseflags" and g_enumDataTypes[18] to "asset_update_policy". No other code in
// this file reads the records, and the unnamed namespace hides them from other units; they are
// reachable only through the addresses given to DeclareEntity. Static storage keeps those
// addresses valid after the loop has ended.
constinit DeclarationRecord g_enumDataTypes[ENUM_DATA_TYPE_COUNT] = {};

// One row of the registration table, holding the arguments of DeclareEntity that differ from
// record to record. The unit and the trailing 0 are the same for every row, so the loop supplies
// them.
struct Published {
  // Not owned; it points to one of the static records above. It is not const, although the table
  // is, because DeclareEntity receives it as a writable record.
  DeclarationRecord* record;
  // EntityBase::DECLARATION for the error records and EntityBase::REGISTRY for the registries. The
  // compiler cannot tell a wrong kind, since both groups share the type DeclarationRecord.
  int32_t kind;
  Id id;
};

// Pairs each of the 49 named records above, 23 errors and 26 registries, with its kind and
// identifier. The table can be constexpr because addresses of static objects and the Id::Constant
// values are known at compile time, so it is complete before g_published walks it. Nothing checks
// that a row's record and identifier belong together: swapping two identifiers would still compile
// and would declare both records under the wrong names.
constexpr Published PUBLISHED[] = {
    {&g_errorDisabled, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.disabled")},
    {&g_errorErrno, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.errno")},
    {&g_errorFileFormat, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.fileformat")},
    {&g_errorFunctionNotImplemented, EntityBase::DECLARATION,
     Id::Constant("net.zarnu.error.functionnotimplemented")},
    {&g_errorIllegalArgument, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.illegalargument")},
    {&g_errorIllegalState, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.illegalstate")},
    {&g_errorIo, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.io")},
    {&g_errorJob, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.job")},
    {&g_errorNSystem, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.nsystem")},
    {&g_errorNullptr, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.nullptr")},
    {&g_errorOutOfMemory, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.outofmemory")},
    {&g_errorShutdown, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.shutdown")},
    {&g_errorSystem, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.system")},
    {&g_errorSystemProcessKilled, EntityBase::DECLARATION,
     Id::Constant("net.zarnu.error.systemprocesskilled")},
    {&g_errorSystemProcessOperation, EntityBase::DECLARATION,
     Id::Constant("net.zarnu.error.systemprocessoperation")},
    {&g_errorThreadCancelled, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.threadcancelled")},
    {&g_errorUnexpected, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.unexpected")},
    {&g_errorUnknown, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.unknown")},
    {&g_errorUnknownFileSize, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.unknownfilesize")},
    {&g_errorUnregisteredDataType, EntityBase::DECLARATION,
     Id::Constant("net.zarnu.error.unregistereddatatype")},
    {&g_errorUnresolved, EntityBase::DECLARATION, Id::Constant("net.zarnu.error.unresolved")},
    {&g_errorUnsupportedArgument, EntityBase::DECLARATION,
     Id::Constant("net.zarnu.error.unsupportedargument")},
    {&g_errorUnsupportedOperation, EntityBase::DECLARATION,
     Id::Constant("net.zarnu.error.unsupportedoperation")},
    {&g_registryClassTransformers, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.classtransformers")},
    {&g_registryClasses, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.classes")},
    {&g_registryDataFormatReaderFactories, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.dataformatreaderfactories")},
    {&g_registryDataFormatWriterFactories, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.dataformatwriterfactories")},
    {&g_registryDataTypeCppIdentifiers, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.datatypecppidentifiers")},
    {&g_registryDataTypes, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.datatypes")},
    {&g_registryDescriptionProcessors, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.descriptionprocessors")},
    {&g_registryDimensions, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.dimensions")},
    {&g_registryExecutionJobs, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.executionjobs")},
    {&g_registryFileFormatHandlers, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.fileformathandlers")},
    {&g_registryFileFormats, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.fileformats")},
    {&g_registryIoHandlers, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.iohandlers")},
    {&g_registryDataTypeLegacyIdentifiers, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.datatype.legacyidentifiers")},
    {&g_registryLoggerTypes, EntityBase::REGISTRY, Id::Constant("net.zarnu.core.registry.loggertypes")},
    {&g_registryLoggers, EntityBase::REGISTRY, Id::Constant("net.zarnu.core.registry.loggers")},
    {&g_registryMachineImplementationFactories, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.machineimplementationfactories")},
    {&g_registryModuleVersionInfos, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.moduleversioninfos")},
    {&g_registryParametricTypes, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.parametrictypes")},
    {&g_registryProcessEnumList, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.datadescription.registry.processenumlist")},
    {&g_registryReadArchiveClasses, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.readarchiveclasses")},
    {&g_registryStreamConversionTests, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.streamconversiontests")},
    {&g_registryStreamConversions, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.streamconversions")},
    {&g_registryStringDecodings, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.stringdecodings")},
    {&g_registryStringEncodings, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.stringencodings")},
    {&g_registryUnits, EntityBase::REGISTRY, Id::Constant("net.zarnu.registry.units")},
    {&g_registryWriteArchiveClasses, EntityBase::REGISTRY,
     Id::Constant("net.zarnu.registry.writearchiveclasses")},
};

// Its initialiser is what does the registration: the lambda runs once, during the dynamic
// initialisation of this file, without anyone calling it. Within one file that follows the order
// of definition, so g_unit, set up further above, comes first. The value is never read, hence
// maybe_unused; removing the variable as unused would leave all the records undeclared.
[[maybe_unused]] const bool g_published = [] {
  for (const Published& entry : PUBLISHED) DeclareEntity(entry.record, entry.kind, entry.id, &g_unit, 0);
  // The enumeration records need no rows in PUBLISHED, because their kind is always DECLARATION
  // and the shared index joins record and identifier. With the 49 rows before them, these 19 bring
  // the file to 68 declared entities.
  for (int64_t i = 0; i < ENUM_DATA_TYPE_COUNT; ++i)
    DeclareEntity(&g_enumDataTypes[i], EntityBase::DECLARATION, ENUM_DATA_TYPES[i], &g_unit, 0);
  // Only gives the lambda a value to initialise the constant with.
  return true;
}();

}  // namespace

}  // namespace zarnu
