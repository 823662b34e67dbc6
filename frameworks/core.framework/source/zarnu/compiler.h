#pragma once
// Symbol visibility. Everything is hidden by default; the module's two entry points are exported, and
// globals on hot paths are declared hidden so that a use needs no indirection through the GOT.
#if defined(_MSC_VER)
#define ZARNU_EXPORT __declspec(dllexport)
#define ZARNU_HIDDEN
#else
#define ZARNU_EXPORT __attribute__((visibility("default")))
#define ZARNU_HIDDEN __attribute__((visibility("hidden")))
#endif
