// The scene reader on any bytes: a scene, or one line saying why not.
#include <string>

#include "fuzz_support.h"
#include "mhost/program/scene_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto script =
      mhost::ParseSceneScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &error);
  if (!script)
    fuzzsupport::Expect(!error.empty() && error.find('\n') == std::string::npos, "a refusal is one line");
  return 0;
}
