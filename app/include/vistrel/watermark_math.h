// Where the watermark block goes: two lines of the measured extent TW x TH, kept 20 pixels from
// the picture's edges.  Worked out in 64 bits and saturated to int, so no size overflows them.
#pragma once

#include <cstdint>

namespace vistrel {

constexpr int kWaterMargin = 20;

struct WaterPosition {
  int x = 0;
  int y = 0;
  bool operator==(const WaterPosition& o) const { return x == o.x && y == o.y; }
};

// The block snapped to a corner of a W x H picture: 1 top right, 2 bottom left, 3 bottom right,
// 0 and any other value top left.  No lower bound: a block larger than the picture goes past its
// left or top edge.
WaterPosition SnapWatermark(int corner, int64_t w, int64_t h, int64_t tw, int64_t th);

// The block moved inside the picture, right then left, bottom then top; when the picture is too
// small for it the margin at the left and top wins.
WaterPosition ClampWatermark(WaterPosition p, int64_t w, int64_t h, int64_t tw, int64_t th);

// a × b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

}  // namespace vistrel
