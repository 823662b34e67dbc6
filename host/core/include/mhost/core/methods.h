#pragma once
// One implementation of a core method, bound by the name the library hands over ("Name@hash").

namespace mhost {

struct CoreMethod {
  const char* name;
  void* function;
};

}  // namespace mhost
