// Plain references of the directional sums, pixel by pixel over the whole clipped window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "fpalgo/orientation.h"
#include "rows_fixture.h"

namespace fpalgo_test {

// The four difference terms of pixel (x, y), straight from their definition; 0 off the inner area.
inline void Terms(const Pixels& p, int w, int h, int x, int y, bool squared, int64_t s[4]) {
  s[0] = s[1] = s[2] = s[3] = 0;
  if (x < 1 || y < 1 || x > w - 2 || y > h - 2) return;
  const auto at = [&](int dx, int dy) { return static_cast<int>(p[(y + dy) * w + x + dx]); };
  const auto diff = [&](int dx, int dy) {
    const int d = at(0, 0) - at(dx, dy);
    return squared ? d * d : std::abs(d);
  };
  s[0] = diff(-1, 0) + diff(1, 0);
  s[1] = diff(-1, -1) + diff(1, 1);
  s[2] = diff(0, -1) + diff(0, 1);
  s[3] = diff(1, -1) + diff(-1, 1);
}

// The orientation rule over the full clipped window of (x, y), summed pixel by pixel; the
// diagonal sums weighted by 71/100, or halved when squared.
inline fpalgo::FourSum ReferencePixel(const Pixels& p, int w, int h, int x, int y, int radius, bool squared,
                                      int64_t flatLimit) {
  int64_t sum[4] = {0, 0, 0, 0};
  for (int yy = std::max(0, y - radius); yy <= std::min(h - 1, y + radius); ++yy)
    for (int xx = std::max(0, x - radius); xx <= std::min(w - 1, x + radius); ++xx) {
      int64_t s[4];
      Terms(p, w, h, xx, yy, squared, s);
      for (int c = 0; c < 4; ++c) sum[c] += s[c];
    }
  const int64_t d1 = squared ? sum[1] / 2 : sum[1] * 71 / 100;
  const int64_t d3 = squared ? sum[3] / 2 : sum[3] * 71 / 100;
  return fpalgo::FourSumOrientation(static_cast<int32_t>(sum[0]), static_cast<int32_t>(d1),
                                    static_cast<int32_t>(sum[2]), static_cast<int32_t>(d3), flatLimit);
}

}  // namespace fpalgo_test
