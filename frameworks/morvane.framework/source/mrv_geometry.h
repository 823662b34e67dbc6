#pragma once
// Points and matrices as the host passes them: three 64-bit reals, and four points with the offset
// first and then the three axes.
#include <cstddef>

namespace mrv {

struct Vector {
  double x;  // [value]
  double y;  // [value]
  double z;  // [value]
};
static_assert(offsetof(Vector, x) == 0);
static_assert(offsetof(Vector, y) == 8);
static_assert(offsetof(Vector, z) == 16);
static_assert(sizeof(Vector) == 24);

// [any time, any thread] Component-wise sum, difference and scaling.
inline Vector operator+(const Vector& a, const Vector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector operator-(const Vector& a, const Vector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector operator*(const Vector& a, double factor) {
  return {a.x * factor, a.y * factor, a.z * factor};
}

struct Matrix {
  Vector offset;  // [value] the origin
  Vector v1;      // [value] the first axis
  Vector v2;      // [value] the second axis
  Vector v3;      // [value] the third axis
};
static_assert(offsetof(Matrix, offset) == 0);
static_assert(offsetof(Matrix, v1) == 24);
static_assert(offsetof(Matrix, v2) == 48);
static_assert(offsetof(Matrix, v3) == 72);
static_assert(sizeof(Matrix) == 96);

inline constexpr Matrix IDENTITY_MATRIX{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

}  // namespace mrv
