/*
 * Declares the host's enumerations as 32-bit integers, each from a list macro that applies its
 * parameter X to pairs of name and value. ZARNU_ENUM takes the list together with the type name,
 * the underlying type and a kind: FLAG_SET for values meant to be combined, PLAIN for exclusive
 * choices. The numbers are shared with the host, so changing one changes what is passed or tested,
 * even though the code still compiles. Zero has no common meaning: it is NONE in each flag set,
 * but OBJECT in DRAWPASS, POINT in INFERREDGUIDETYPE, and no member at all in MOUSEDRAGRESULT or
 * IMAGERESULT.
 */
#pragma once
// Enumerations of the host that the framework's operations and the tool pass or test, each with its
// name table (zarnu/enumnames.h). Members keep the host's declaration order, which need not follow
// their values.
#include <cstdint>

#include "zarnu/enumnames.h"

namespace mrv {

using zarnu::ToString;

// A list must give each value explicitly, because position says nothing about it: in DRAWFLAGS
// 4194304 stands before 262144, in UNDOTYPE the values jump from 0 to 40 and from 49 to 9996, and
// PLUGINTYPE has no 3. Code should therefore not use a value as an index into a list or loop from
// the first member to the last. Every line of a list but its last needs the closing backslash, and
// a line comment inside would swallow the members after it, since lines are joined before comments
// are removed. This list starts at 1, so a zero-initialised result is none of its members.
#define MRV_MOUSEDRAGRESULT_MEMBERS(X) \
  X(ESCAPE, 1)                         \
  X(FINISHED, 2)                       \
  X(CONTINUE, 3)
// The kind matters when values are combined. Here ESCAPE and FINISHED would give 1 | 2 = 3, which
// is CONTINUE, so a PLAIN value is compared as a whole; in MOUSEDRAGFLAGS the same sum means
// DONTHIDEMOUSE with NOMOVE. Members of the flag sets are single bits or 0, except ALL in
// CAMORPH_DATA_FLAGS, whose 1023 covers the ten lowest bits. The signed type is needed for
// IMAGERESULT, where failures are negative and OK is 1, so success is a comparison with OK and not
// a test for non-zero. Equal names can differ in value: DONT_OVERWRITE_RENDERING is 64 in EVENT
// but 33554432 in DRAWFLAGS.
ZARNU_ENUM(MOUSEDRAGRESULT, int32_t, PLAIN, MRV_MOUSEDRAGRESULT_MEMBERS)

#define MRV_MOUSEDRAGFLAGS_MEMBERS(X) \
  X(NONE, 0)                          \
  X(DONTHIDEMOUSE, 1)                 \
  X(NOMOVE, 2)                        \
  X(EVERYPACKET, 4)                   \
  X(COMPENSATEVIEWPORTORG, 8)         \
  X(AIRBRUSH, 16)
ZARNU_ENUM(MOUSEDRAGFLAGS, int32_t, FLAG_SET, MRV_MOUSEDRAGFLAGS_MEMBERS)

#define MRV_GETACTIVEOBJECTFLAGS_MEMBERS(X) \
  X(NONE, 0)                                \
  X(CHILDREN, 1)                            \
  X(SELECTIONORDER, 2)
ZARNU_ENUM(GETACTIVEOBJECTFLAGS, int32_t, FLAG_SET, MRV_GETACTIVEOBJECTFLAGS_MEMBERS)

#define MRV_UNDOTYPE_MEMBERS(X)       \
  X(NONE, 0)                          \
  X(CHANGE, 40)                       \
  X(CHANGE_NOCHILDREN, 41)            \
  X(CHANGE_SMALL, 42)                 \
  X(CHANGE_SELECTION, 43)             \
  X(NEWOBJ, 44)                       \
  X(DELETEOBJ, 45)                    \
  X(ACTIVATE, 46)                     \
  X(DEACTIVATE, 47)                   \
  X(BITS, 48)                         \
  X(HIERARCHY_PSR, 49)                \
  X(PRIVATE_STRING, 9996)             \
  X(PRIVATE_MULTISELECTIONAXIS, 9997) \
  X(START, 9998)                      \
  X(END, 9999)
ZARNU_ENUM(UNDOTYPE, int32_t, PLAIN, MRV_UNDOTYPE_MEMBERS)

#define MRV_DRAWFLAGS_MEMBERS(X)     \
  X(NONE, 0)                         \
  X(NO_THREAD, 2)                    \
  X(NO_REDUCTION, 4)                 \
  X(NO_ANIMATION, 256)               \
  X(ONLY_ACTIVE_VIEW, 1024)          \
  X(NO_EXPRESSIONS, 4096)            \
  X(INDRAG, 8192)                    \
  X(NO_HIGHLIGHT_PLANE, 16384)       \
  X(FORCEFULLREDRAW, 32768)          \
  X(ONLY_CAMERAEXPRESSION, 65536)    \
  X(INMOVE, 131072)                  \
  X(ONLY_BASEDRAW, 4194304)          \
  X(ONLY_HIGHLIGHT, 262144)          \
  X(STATICBREAK, 524288)             \
  X(PRIVATE_NO_WAIT_GL_FINISHED, 8)  \
  X(PRIVATE_ONLYBACKGROUND, 16)      \
  X(PRIVATE_NOBLIT, 512)             \
  X(PRIVATE_OPENGLHACK, 2048)        \
  X(PRIVATE_ONLY_PREPARE, 2097152)   \
  X(PRIVATE_NO_3DCLIPPING, 16777216) \
  X(DONT_OVERWRITE_RENDERING, 33554432)
ZARNU_ENUM(DRAWFLAGS, int32_t, FLAG_SET, MRV_DRAWFLAGS_MEMBERS)

#define MRV_EVENT_MEMBERS(X) \
  X(NONE, 0)                 \
  X(FORCEREDRAW, 1)          \
  X(ANIMATE, 2)              \
  X(NOEXPRESSION, 4)         \
  X(GLHACK, 8)               \
  X(CAMERAEXPRESSION, 16)    \
  X(ENQUEUE_REDRAW, 32)      \
  X(DONT_OVERWRITE_RENDERING, 64)
ZARNU_ENUM(EVENT, int32_t, FLAG_SET, MRV_EVENT_MEMBERS)

#define MRV_PLUGINTYPE_MEMBERS(X) \
  X(ANY, 0)                       \
  X(SHADER, 1)                    \
  X(MATERIAL, 2)                  \
  X(COMMAND, 4)                   \
  X(OBJECT, 5)                    \
  X(TAG, 6)                       \
  X(BITMAPFILTER, 7)              \
  X(VIDEOPOST, 8)                 \
  X(TOOL, 9)                      \
  X(SCENEHOOK, 10)                \
  X(NODE, 11)                     \
  X(LIBRARY, 12)                  \
  X(BITMAPLOADER, 13)             \
  X(BITMAPSAVER, 14)              \
  X(SCENELOADER, 15)              \
  X(SCENESAVER, 16)               \
  X(COREMESSAGE, 17)              \
  X(CUSTOMGUI, 18)                \
  X(CUSTOMDATATYPE, 19)           \
  X(RESOURCEDATATYPE, 20)         \
  X(MANAGERINFORMATION, 21)       \
  X(CTRACK, 32)                   \
  X(FALLOFF, 33)                  \
  X(VMAPTRANSFER, 34)             \
  X(PREFS, 35)                    \
  X(SNAP, 36)                     \
  X(FIELDLAYER, 37)
ZARNU_ENUM(PLUGINTYPE, int32_t, PLAIN, MRV_PLUGINTYPE_MEMBERS)

#define MRV_MODELINGCOMMANDMODE_MEMBERS(X) \
  X(ALL, 0)                                \
  X(POINTSELECTION, 1)                     \
  X(POLYGONSELECTION, 2)                   \
  X(EDGESELECTION, 3)
ZARNU_ENUM(MODELINGCOMMANDMODE, int32_t, PLAIN, MRV_MODELINGCOMMANDMODE_MEMBERS)

#define MRV_MODELINGCOMMANDFLAGS_MEMBERS(X) \
  X(NONE, 0)                                \
  X(CREATEUNDO, 1)
ZARNU_ENUM(MODELINGCOMMANDFLAGS, int32_t, FLAG_SET, MRV_MODELINGCOMMANDFLAGS_MEMBERS)

#define MRV_SNAPFLAGS_MEMBERS(X) \
  X(NONE, 0)                     \
  X(IGNORE_SELECTED, 1)          \
  X(IGNORE_AXIS, 2)              \
  X(POINTSONLY, 4)               \
  X(SURFACEONLY, 8)
ZARNU_ENUM(SNAPFLAGS, int32_t, FLAG_SET, MRV_SNAPFLAGS_MEMBERS)

#define MRV_SNAPPRIORITY_MEMBERS(X) \
  X(NONE, 0)                        \
  X(PLANE, 1000)                    \
  X(GUIDE, 2000)                    \
  X(EDGE, 3000)                     \
  X(POINT, 4000)
ZARNU_ENUM(SNAPPRIORITY, int32_t, PLAIN, MRV_SNAPPRIORITY_MEMBERS)

#define MRV_INFERREDGUIDETYPE_MEMBERS(X) \
  X(POINT, 0)                            \
  X(LINE, 1)                             \
  X(PLANE, 2)
ZARNU_ENUM(INFERREDGUIDETYPE, int32_t, PLAIN, MRV_INFERREDGUIDETYPE_MEMBERS)

#define MRV_TOOLDRAW_MEMBERS(X) \
  X(NONE, 0)                    \
  X(HANDLES, 1)                 \
  X(AXIS, 2)                    \
  X(HIGHLIGHTS, 4)
ZARNU_ENUM(TOOLDRAW, int32_t, FLAG_SET, MRV_TOOLDRAW_MEMBERS)

#define MRV_TOOLDRAWFLAGS_MEMBERS(X) \
  X(NONE, 0)                         \
  X(INVERSE_Z, 1)                    \
  X(HIGHLIGHT, 2)
ZARNU_ENUM(TOOLDRAWFLAGS, int32_t, FLAG_SET, MRV_TOOLDRAWFLAGS_MEMBERS)

#define MRV_DRAWPASS_MEMBERS(X) \
  X(OBJECT, 0)                  \
  X(BOX, 1)                     \
  X(HANDLES, 2)                 \
  X(HIGHLIGHTS, 3)              \
  X(XRAY, 4)
ZARNU_ENUM(DRAWPASS, int32_t, PLAIN, MRV_DRAWPASS_MEMBERS)

#define MRV_CAMORPH_DATA_FLAGS_MEMBERS(X) \
  X(ALL, 1023)                            \
  X(NONE, 0)
ZARNU_ENUM(CAMORPH_DATA_FLAGS, int32_t, FLAG_SET, MRV_CAMORPH_DATA_FLAGS_MEMBERS)

// Answers of the host's image loaders and savers.
#define MRV_IMAGERESULT_MEMBERS(X) \
  X(OK, 1)                         \
  X(NOTEXISTING, -1)               \
  X(WRONGTYPE, -2)                 \
  X(OUTOFMEMORY, -3)               \
  X(FILEERROR, -4)                 \
  X(FILESTRUCTURE, -5)             \
  X(MISC_ERROR, -6)                \
  X(PARAM_ERROR, -7)               \
  X(THREADCANCELED, -8)
ZARNU_ENUM(IMAGERESULT, int32_t, PLAIN, MRV_IMAGERESULT_MEMBERS)

#define MRV_BITMAPLOADERACTION_MEMBERS(X) X(INIT, 1) X(LOAD, 2) X(FREE, 3) X(INITLAYERSET, 4)
ZARNU_ENUM(BITMAPLOADERACTION, int32_t, PLAIN, MRV_BITMAPLOADERACTION_MEMBERS)

}  // namespace mrv
