#pragma once
// How the program writes numbers and points: three decimals, no negative zero.
#include <cmath>
#include <cstdio>
#include <string>

#include "mhost/app/scene.h"

namespace mhost {

inline std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", std::abs(value) < 5e-4 ? 0.0 : value);
  return text;
}

inline std::string FormatPoint(const Vec3& p) {
  return "(" + FormatNumber(p.x) + ", " + FormatNumber(p.y) + ", " + FormatNumber(p.z) + ")";
}

}  // namespace mhost
