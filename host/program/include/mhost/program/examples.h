#pragma once
// The example scenes of examples/, carried by the program.
#include <string>
#include <vector>

namespace mhost {

struct ExampleScene {
  std::string name;  // the file's name, e.g. "default.json"
  std::string json;
};

// In the order of their names.
const std::vector<ExampleScene>& ExampleScenes();

}  // namespace mhost
