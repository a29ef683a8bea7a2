/*
 * Places the watermark block in a picture, at a corner or near a wanted point, and scales integers
 * with rounding. The block counts as two lines of height th, text above date. Sums are made in 64
 * bits and cut to int at the end.
 */
#include "vistrel/watermark_math.h"

#include <limits>

namespace vistrel {
namespace {

int Saturate(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

WaterPosition SnapWatermark(int corner, int64_t w, int64_t h, int64_t tw, int64_t th) {
  const int64_t right = w - tw - kWaterMargin;
  const int64_t bottom = h - 2 * th - kWaterMargin;
  switch (corner) {
    case 1:
      return {Saturate(right), kWaterMargin};
    case 2:
      return {kWaterMargin, Saturate(bottom)};
    case 3:
      return {Saturate(right), Saturate(bottom)};
    default:
      return {kWaterMargin, kWaterMargin};
  }
}

// The left and top limits come last and win: a block too large for the picture starts at the
// margin and overhangs on the right or bottom.
WaterPosition ClampWatermark(WaterPosition p, int64_t w, int64_t h, int64_t tw, int64_t th) {
  int64_t x = p.x, y = p.y;
  if (x + tw + kWaterMargin > w) x = w - tw - kWaterMargin;
  if (x < kWaterMargin) x = kWaterMargin;
  if (y + 2 * th + kWaterMargin > h) y = h - 2 * th - kWaterMargin;
  if (y < kWaterMargin) y = kWaterMargin;
  return {Saturate(x), Saturate(y)};
}

// Rounds halves away from zero by working on magnitudes: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives
// -3. A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t n = int64_t{a} * b;
  const int64_t d = c;
  const bool negative = (n < 0) != (d < 0);
  const int64_t an = n < 0 ? -n : n, ad = d < 0 ? -d : d;
  const int64_t q = (an + ad / 2) / ad;
  return Saturate(negative ? -q : q);
}

}  // namespace vistrel
