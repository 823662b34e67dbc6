// Records of the objects the host publishes for the core framework: the error prototypes, the
// registries and the data types of the core enumerations the host prints by name. The host fills their
// reference cells, on demand through its initialiser.
#include "zarnu/errordeclarations.h"
#include "zarnu/registries.h"

ZARNU_TRANSLATION_UNIT(zarnu::g_coreFrameworkModule, __FILE__, 0)

namespace zarnu {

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
constinit DeclarationRecord g_registryDataTypeLegacyIdentifiers{};
constinit DeclarationRecord g_registryLoggerTypes{};
constinit DeclarationRecord g_registryLoggers{};
constinit DeclarationRecord g_registryMachineImplementationFactories{};
constinit DeclarationRecord g_registryModuleVersionInfos{};
constinit DeclarationRecord g_registryParametricTypes{};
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
constexpr const char* ENUM_DATA_TYPES[] = {
    "net.zarnu.datatype.enum.iobrowseflags",
    "net.zarnu.datatype.enum.subsystem",
    "net.zarnu.datatype.enum.application_urltype",
    "net.zarnu.datatype.enum.applicationmode",
    "net.zarnu.datatype.enum.iotimemode",
    "net.zarnu.datatype.enum.urlcompare",
    "net.zarnu.datatype.enum.iodetect",
    "net.zarnu.datatype.enum.openstreamflags",
    "net.zarnu.datatype.enum.normalizeflags",
    "net.zarnu.datatype.enum.ioattributes",
    "net.zarnu.datatype.enum.ioshowinosflags",
    "net.zarnu.datatype.enum.writemeta",
    "net.zarnu.datatype.enum.targetaudience",
    "net.zarnu.datatype.enum.output",
    "net.zarnu.datatype.enum.valuekind",
    "net.zarnu.datatype.enum.compareresult",
    "net.zarnu.datatype.enum.equality",
    "net.zarnu.datatype.enum.collection_resize_flags",
    "net.zarnu.datatype.enum.asset_update_policy",
};
constexpr int64_t ENUM_DATA_TYPE_COUNT = sizeof(ENUM_DATA_TYPES) / sizeof(ENUM_DATA_TYPES[0]);
constinit DeclarationRecord g_enumDataTypes[ENUM_DATA_TYPE_COUNT] = {};

struct Published {
  DeclarationRecord* record;
  int32_t kind;
  const char* id;
};

constexpr Published PUBLISHED[] = {
    {&g_errorDisabled, EntityBase::DECLARATION, "net.zarnu.error.disabled"},
    {&g_errorErrno, EntityBase::DECLARATION, "net.zarnu.error.errno"},
    {&g_errorFileFormat, EntityBase::DECLARATION, "net.zarnu.error.fileformat"},
    {&g_errorFunctionNotImplemented, EntityBase::DECLARATION, "net.zarnu.error.functionnotimplemented"},
    {&g_errorIllegalArgument, EntityBase::DECLARATION, "net.zarnu.error.illegalargument"},
    {&g_errorIllegalState, EntityBase::DECLARATION, "net.zarnu.error.illegalstate"},
    {&g_errorIo, EntityBase::DECLARATION, "net.zarnu.error.io"},
    {&g_errorJob, EntityBase::DECLARATION, "net.zarnu.error.job"},
    {&g_errorNSystem, EntityBase::DECLARATION, "net.zarnu.error.nsystem"},
    {&g_errorNullptr, EntityBase::DECLARATION, "net.zarnu.error.nullptr"},
    {&g_errorOutOfMemory, EntityBase::DECLARATION, "net.zarnu.error.outofmemory"},
    {&g_errorShutdown, EntityBase::DECLARATION, "net.zarnu.error.shutdown"},
    {&g_errorSystem, EntityBase::DECLARATION, "net.zarnu.error.system"},
    {&g_errorSystemProcessKilled, EntityBase::DECLARATION, "net.zarnu.error.systemprocesskilled"},
    {&g_errorSystemProcessOperation, EntityBase::DECLARATION, "net.zarnu.error.systemprocessoperation"},
    {&g_errorThreadCancelled, EntityBase::DECLARATION, "net.zarnu.error.threadcancelled"},
    {&g_errorUnexpected, EntityBase::DECLARATION, "net.zarnu.error.unexpected"},
    {&g_errorUnknown, EntityBase::DECLARATION, "net.zarnu.error.unknown"},
    {&g_errorUnknownFileSize, EntityBase::DECLARATION, "net.zarnu.error.unknownfilesize"},
    {&g_errorUnregisteredDataType, EntityBase::DECLARATION, "net.zarnu.error.unregistereddatatype"},
    {&g_errorUnresolved, EntityBase::DECLARATION, "net.zarnu.error.unresolved"},
    {&g_errorUnsupportedArgument, EntityBase::DECLARATION, "net.zarnu.error.unsupportedargument"},
    {&g_errorUnsupportedOperation, EntityBase::DECLARATION, "net.zarnu.error.unsupportedoperation"},
    {&g_registryClassTransformers, EntityBase::REGISTRY, "net.zarnu.registry.classtransformers"},
    {&g_registryClasses, EntityBase::REGISTRY, "net.zarnu.registry.classes"},
    {&g_registryDataFormatReaderFactories, EntityBase::REGISTRY,
     "net.zarnu.registry.dataformatreaderfactories"},
    {&g_registryDataFormatWriterFactories, EntityBase::REGISTRY,
     "net.zarnu.registry.dataformatwriterfactories"},
    {&g_registryDataTypeCppIdentifiers, EntityBase::REGISTRY, "net.zarnu.registry.datatypecppidentifiers"},
    {&g_registryDataTypes, EntityBase::REGISTRY, "net.zarnu.registry.datatypes"},
    {&g_registryDescriptionProcessors, EntityBase::REGISTRY, "net.zarnu.registry.descriptionprocessors"},
    {&g_registryDimensions, EntityBase::REGISTRY, "net.zarnu.registry.dimensions"},
    {&g_registryExecutionJobs, EntityBase::REGISTRY, "net.zarnu.registry.executionjobs"},
    {&g_registryFileFormatHandlers, EntityBase::REGISTRY, "net.zarnu.registry.fileformathandlers"},
    {&g_registryFileFormats, EntityBase::REGISTRY, "net.zarnu.registry.fileformats"},
    {&g_registryIoHandlers, EntityBase::REGISTRY, "net.zarnu.registry.iohandlers"},
    {&g_registryDataTypeLegacyIdentifiers, EntityBase::REGISTRY,
     "net.zarnu.registry.datatype.legacyidentifiers"},
    {&g_registryLoggerTypes, EntityBase::REGISTRY, "net.zarnu.core.registry.loggertypes"},
    {&g_registryLoggers, EntityBase::REGISTRY, "net.zarnu.core.registry.loggers"},
    {&g_registryMachineImplementationFactories, EntityBase::REGISTRY,
     "net.zarnu.registry.machineimplementationfactories"},
    {&g_registryModuleVersionInfos, EntityBase::REGISTRY, "net.zarnu.registry.moduleversioninfos"},
    {&g_registryParametricTypes, EntityBase::REGISTRY, "net.zarnu.registry.parametrictypes"},
    {&g_registryProcessEnumList, EntityBase::REGISTRY, "net.zarnu.datadescription.registry.processenumlist"},
    {&g_registryReadArchiveClasses, EntityBase::REGISTRY, "net.zarnu.registry.readarchiveclasses"},
    {&g_registryStreamConversionTests, EntityBase::REGISTRY, "net.zarnu.registry.streamconversiontests"},
    {&g_registryStreamConversions, EntityBase::REGISTRY, "net.zarnu.registry.streamconversions"},
    {&g_registryStringDecodings, EntityBase::REGISTRY, "net.zarnu.registry.stringdecodings"},
    {&g_registryStringEncodings, EntityBase::REGISTRY, "net.zarnu.registry.stringencodings"},
    {&g_registryUnits, EntityBase::REGISTRY, "net.zarnu.registry.units"},
    {&g_registryWriteArchiveClasses, EntityBase::REGISTRY, "net.zarnu.registry.writearchiveclasses"},
};

[[maybe_unused]] const bool g_published = [] {
  for (const Published& entry : PUBLISHED)
    DeclareEntity(entry.record, entry.kind, Id::Literal(entry.id), &g_unit, 0);
  for (int64_t i = 0; i < ENUM_DATA_TYPE_COUNT; ++i)
    DeclareEntity(&g_enumDataTypes[i], EntityBase::DECLARATION, Id::Literal(ENUM_DATA_TYPES[i]), &g_unit, 0);
  return true;
}();

}  // namespace

}  // namespace zarnu
