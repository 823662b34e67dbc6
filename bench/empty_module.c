/* A module that exports the plug-in's two symbols and does nothing: the baseline of a start-up. */
#include <stdint.h>

__attribute__((visibility("default"))) int64_t g_zarnu[11] = {21014};

__attribute__((visibility("default"))) int32_t mrv_main(int32_t action, intptr_t first, intptr_t second,
                                                        void* third) {
  (void)action;
  (void)first;
  (void)second;
  (void)third;
  return 0;
}
