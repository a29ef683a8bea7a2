// The in-memory results of an extraction: singular points and the minutiae template.
#pragma once

#include <cstdint>

namespace fpalgo {

constexpr int kMaxMinutiae = 1024;
constexpr int kMaxSingularPoints = 64;

// Singular-point types (Poincaré values).
constexpr int32_t kCore = 1;
constexpr int32_t kDelta = -1;

// Minutia types.
constexpr int32_t kRidgeEnding = 0;
constexpr int32_t kBifurcation = 1;

// Directions are 0..239 in 1.5° steps over a full turn, 0 along +x, growing towards +y
// (clockwise on the displayed image, rows counted downwards).
struct SingularPointList {
  int32_t count;
  int32_t x[kMaxSingularPoints];
  int32_t y[kMaxSingularPoints];
  int32_t direction[kMaxSingularPoints];
  int32_t type[kMaxSingularPoints];
};

// Only the first `count` minutiae and the first `singularCount` singular points are defined.
struct MinutiaeTemplate {
  int32_t count;
  int32_t x[kMaxMinutiae];
  int32_t y[kMaxMinutiae];
  int32_t direction[kMaxMinutiae];
  int32_t type[kMaxMinutiae];
  int32_t reliability[kMaxMinutiae];
  int32_t singularCount;
  int32_t singularX[kMaxSingularPoints];
  int32_t singularY[kMaxSingularPoints];
  int32_t singularDirection[kMaxSingularPoints];
  int32_t singularType[kMaxSingularPoints];
};

}  // namespace fpalgo
