#pragma once
// The exported entry function through which the host drives the plug-in's life.
#include <cstdint>

#include "mrv_filename.h"
#include "zarnu/compiler.h"

namespace mrv {

enum PLUGINACTION : int32_t {
  ACTION_SYSTEM_INIT = 1,
  ACTION_START = 2,
  ACTION_END = 3,
  ACTION_QUERY = 4,
  ACTION_MESSAGE = 6,
};

inline constexpr int32_t ANSWER_OK = 1;
inline constexpr int32_t ANSWER_FAILED = -1;
inline constexpr int32_t ANSWER_REJECTED = -3;
inline constexpr int32_t ANSWER_QUERY = 5;

// Outstanding system initialisations: action 1 adds one, action 3 takes one.
extern int32_t g_systemInitCount;
// Holder of the plug-in file's name, kept for the resource lookup; null when it could not be kept.
extern Filename* g_pluginPath;

}  // namespace mrv

extern "C" ZARNU_EXPORT int32_t mrv_main(int32_t action, intptr_t first, intptr_t second, void* third);
