/*
 * Makes the registry records defined in publishedobjects.cpp visible to other units. A start-up
 * initialiser there hands each record to DeclareEntity as a REGISTRY, under the identifier quoted
 * beside its extern line. The quoted text is only a comment; the identifier in force is the one in
 * the PUBLISHED table, so a change has to be made in both places. Until that initialiser has run,
 * a record holds just its constant initial state, so static initialisers of other units cannot
 * count on it being declared. A new registry needs an extern line here, and a definition and a
 * table row there.
 */
#pragma once
// The registries the host publishes; their records let the host hand over each registry on demand.
#include "zarnu/object.h"

namespace zarnu {

// Declarations without storage, so many units can include them and still share one record each.
extern DeclarationRecord g_registryClassTransformers;  // "net.zarnu.registry.classtransformers"
extern DeclarationRecord g_registryClasses;            // "net.zarnu.registry.classes"
extern DeclarationRecord
    g_registryDataFormatReaderFactories;  // "net.zarnu.registry.dataformatreaderfactories"
extern DeclarationRecord
    g_registryDataFormatWriterFactories;                    // "net.zarnu.registry.dataformatwriterfactories"
extern DeclarationRecord g_registryDataTypeCppIdentifiers;  // "net.zarnu.registry.datatypecppidentifiers"
extern DeclarationRecord g_registryDataTypes;               // "net.zarnu.registry.datatypes"
extern DeclarationRecord g_registryDescriptionProcessors;   // "net.zarnu.registry.descriptionprocessors"
extern DeclarationRecord g_registryDimensions;              // "net.zarnu.registry.dimensions"
extern DeclarationRecord g_registryExecutionJobs;           // "net.zarnu.registry.executionjobs"
extern DeclarationRecord g_registryFileFormatHandlers;      // "net.zarnu.registry.fileformathandlers"
extern DeclarationRecord g_registryFileFormats;             // "net.zarnu.registry.fileformats"
extern DeclarationRecord g_registryIoHandlers;              // "net.zarnu.registry.iohandlers"
extern DeclarationRecord
    g_registryDataTypeLegacyIdentifiers;         // "net.zarnu.registry.datatype.legacyidentifiers"
// This record and g_registryLoggers use the prefix "net.zarnu.core.registry", unlike their
// neighbours.
extern DeclarationRecord g_registryLoggerTypes;  // "net.zarnu.core.registry.loggertypes"
extern DeclarationRecord g_registryLoggers;      // "net.zarnu.core.registry.loggers"
extern DeclarationRecord
    g_registryMachineImplementationFactories;           // "net.zarnu.registry.machineimplementationfactories"
extern DeclarationRecord g_registryModuleVersionInfos;  // "net.zarnu.registry.moduleversioninfos"
extern DeclarationRecord g_registryParametricTypes;     // "net.zarnu.registry.parametrictypes"
extern DeclarationRecord g_registryProcessEnumList;  // "net.zarnu.datadescription.registry.processenumlist"
extern DeclarationRecord g_registryReadArchiveClasses;     // "net.zarnu.registry.readarchiveclasses"
extern DeclarationRecord g_registryStreamConversionTests;  // "net.zarnu.registry.streamconversiontests"
extern DeclarationRecord g_registryStreamConversions;      // "net.zarnu.registry.streamconversions"
extern DeclarationRecord g_registryStringDecodings;        // "net.zarnu.registry.stringdecodings"
extern DeclarationRecord g_registryStringEncodings;        // "net.zarnu.registry.stringencodings"
extern DeclarationRecord g_registryUnits;                  // "net.zarnu.registry.units"
extern DeclarationRecord g_registryWriteArchiveClasses;    // "net.zarnu.registry.writearchiveclasses"

}  // namespace zarnu
