#pragma once
// Everything a plug-in author writes against, in one include. Start with mrv_plugin.h (the three
// hooks), mrv_toolplugin.h (a tool's operations) and mrv_toolregistration.h (handing a tool to the host).
//
// Every function and field below carries a contract tag, one bracket of these terms:
//
//   when it may be called (first):
//     any time      needs nothing: pure computation on its arguments, even in static initialisation
//     load          only in static initialisation, before the host binds the module
//     bound         once the host's core has bound the module: memory, texts, errors and identifiers
//                   work; before that it answers its neutral value
//     hosted        once the host has handed over its table: message 1, the start, tool operations, the end
//     start         only inside OnPluginStart, where a plug-in registers what it offers
//     tool          inside a tool operation the host called; the document, settings and view it was
//                   handed are valid for that call only
//     drag          inside HandleMouseInput, between BeginMouseDrag and FinishMouseDrag
//   on which thread: main thread | any thread
//   who owns what it answers or is handed:
//     caller owns   the caller frees it, with the function its line names
//     borrowed      valid as long as its line says; never freed by the caller
//     host owns     the host frees it
//     takes         it takes over what it is handed
//   null: null ok (its pointer arguments may be null) | may answer null
//   a field: value (a plain value), or the ownership and null terms above
//
// A header's part after "---- Behind the author's API" and the headers in detail/ are the machinery
// underneath: record layouts, numbered hooks and forwarders. Authors need nothing from them; their
// names may change between releases, the bytes they lay out never do (the README's compatibility policy).
#include "mrv_basebitmap.h"
#include "mrv_filename.h"
#include "mrv_generalops.h"
#include "mrv_geometry.h"
#include "mrv_input.h"
#include "mrv_plugin.h"
#include "mrv_print.h"
#include "mrv_resource.h"
#include "mrv_sceneops.h"
#include "mrv_settings.h"
#include "mrv_snapping.h"
#include "mrv_toolplugin.h"
#include "mrv_toolregistration.h"
#include "mrv_version.h"
#include "zarnu/errorbase.h"
#include "zarnu/format.h"
#include "zarnu/memory.h"
#include "zarnu/sourcelocation.h"
#include "zarnu/string.h"
#include "zarnu/utilities/apibaseid.h"
#include "zarnu/utilities/resultbase.h"
