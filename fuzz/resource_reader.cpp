// The stand-in's resource-file reader on any bytes: the content, or one line saying where and why not.
#include <string>

#include "fuzz_support.h"
#include "mhost/app/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mhost::ResourceContent content;
  std::string error;
  if (!mhost::ParseResourceText(std::string(reinterpret_cast<const char*>(data), size), &content, &error))
    fuzzsupport::Expect(!error.empty() && error.find('\n') == std::string::npos, "a refusal is one line");
  return 0;
}
