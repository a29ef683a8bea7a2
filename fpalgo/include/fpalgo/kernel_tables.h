// The oriented smoothing kernels: for each orientation c = 0..119 a line 11 pixels long and one
// wide through the centre pixel, at 1.5° × c from +x towards +y, weighted by the share of each
// pixel it covers (10201 for a fully covered pixel).
//
// A tap (dy, dx, weight) applies twice, at (x + dx, y + dy) and at (x − dx, y − dy); only the
// half with dy < 0, or dy = 0 and dx < 0, is stored, by dy and then dx ascending, in the first
// KernelTapCount[c] entries (the rest are 0).  The centre weight plus twice the tap weights is
// kKernelTotal in every direction.  Kernel c + 60 is kernel c turned by a quarter turn, 120 − c is
// c mirrored left to right, and 60 − c is c mirrored about the diagonal.
#pragma once

#include <array>
#include <cstdint>

namespace fpalgo {

constexpr int kKernelDirections = 120;
constexpr int kMaxKernelTaps = 18;
constexpr int kKernelReach = 6;  // |dx|, |dy| of every tap
constexpr int32_t kKernelTotal = 112211;  // 11 × 101²

extern const std::array<int32_t, kKernelDirections> KernelCentreWeight;
extern const std::array<int32_t, kKernelDirections> KernelTapCount;
extern const std::array<std::array<int32_t, kMaxKernelTaps>, kKernelDirections> KernelTapDy;
extern const std::array<std::array<int32_t, kMaxKernelTaps>, kKernelDirections> KernelTapDx;
extern const std::array<std::array<int32_t, kMaxKernelTaps>, kKernelDirections> KernelTapWeight;

}  // namespace fpalgo
