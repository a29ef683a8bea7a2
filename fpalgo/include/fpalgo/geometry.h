// Integer geometry of the extraction and the matcher: directions in 240 steps of 1.5 degrees,
// odd integer lengths, and sine and cosine scaled by 10,000.  No floating point anywhere.
#pragma once

#include <array>
#include <cstdint>

namespace fpalgo {

constexpr int kDirections = 240;       // a full turn
constexpr int kAtanTableSize = 50;     // components 0..49
constexpr int kSquareTableSize = 8193;  // squares of 0..8192
constexpr int32_t kHypotOutOfRange = 8193;
constexpr int32_t kTrigScale = 10000;

// [dy][dx] for dx, dy in 0..49: the direction 0..60 of the vector (dx, dy), rounded to the
// nearest step; [0][0] is 60.
extern const std::array<std::array<int32_t, kAtanTableSize>, kAtanTableSize> AtanTable;
// Entry i is i².
extern const std::array<int32_t, kSquareTableSize> SquareTable;
// Entry i is 10,000 × sin (cos) of 1.5° × i, rounded to the nearest integer.
extern const std::array<int32_t, kDirections> SinTable;
extern const std::array<int32_t, kDirections> CosTable;

// Direction 0..239 of the vector from (x1, y1) to (x2, y2): 0 along +x, 60 along +y, 120 along
// -x, 180 along -y; the zero vector gives 180.  Long vectors are halved until both components
// fit the table, so they resolve on a coarser grid.
int32_t IntAtan2(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Length of (a, b), always odd: isqrt(a² + b²) when that is odd, one more when it is even (so 0
// gives 1).  kHypotOutOfRange when a component is negative or the sum of squares reaches 2²⁶.
int32_t IntHypot2(int32_t a, int32_t b);
// The same for three components.
int32_t IntHypot3(int32_t a, int32_t b, int32_t c);

// v / 10,000 rounding halves away from zero, as rotations by the trigonometric tables need:
// 5,000 is added to a positive v and subtracted from any other before the truncating division.
constexpr int64_t DivRound10000(int64_t v) { return (v > 0 ? v + 5000 : v - 5000) / kTrigScale; }

}  // namespace fpalgo
