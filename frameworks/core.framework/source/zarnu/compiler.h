#pragma once
// Symbol visibility. Everything is hidden by default; the module's two entry points are exported, and
// globals on hot paths are declared hidden so that a use needs no indirection through the GOT. A PE
// image exports only what is marked for export and has no GOT, so hiding means nothing there.
#if defined(_WIN32)
#define ZARNU_EXPORT __declspec(dllexport)
#define ZARNU_HIDDEN
#else
#define ZARNU_EXPORT __attribute__((visibility("default")))
#define ZARNU_HIDDEN __attribute__((visibility("hidden")))
#endif
