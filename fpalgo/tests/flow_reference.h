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

namespace plain {

// The orientation rule of four directional sums (orientations 0, 30, 60, 90), in 64 bits: the
// sector of the smallest pair of neighbouring sums, the centroid of its offsets and the contrast
// of its lesser middle sum against the sum across from it.
inline fpalgo::FourSum FourSumOrientation(int64_t d0, int64_t d1, int64_t d2, int64_t d3, int64_t flatLimit) {
  const int64_t d[4] = {d0, d1, d2, d3};
  const int64_t u = std::max({d0, d1, d2, d3});
  int theta = 45;
  int64_t least = d1 + d2;
  if (d2 + d3 < least) theta = 75, least = d2 + d3;
  if (d3 + d0 < least) theta = 105, least = d3 + d0;
  if (d0 + d1 < least) theta = 15;
  // q[k]: the sum of orientation theta − 45 + 30k.
  int64_t q[4];
  for (int k = 0; k < 4; ++k) q[k] = d[((theta - 45 + 30 * k + 120) % 120) / 30];
  const int64_t den = q[0] + q[1] + q[2] + q[3] - 4 * u;
  if (den == 0) return {fpalgo::kNoDirection, 255};
  const int64_t off = (3 * q[3] + q[2] - 3 * q[0] - q[1]) * 15 / den;
  const int orientation = static_cast<int>((theta + off) % 120);
  const bool lowerFirst = q[1] <= q[2];
  const int64_t lo = lowerFirst ? q[1] : q[2], hi = lowerFirst ? q[3] : q[0];
  const int64_t k = (15 - std::abs(off)) * (hi - lo) / 30;
  const int64_t loPrime = k > lo ? 0 : lo - k;
  int64_t confidence = hi + k == 0 ? 255 : 255 * loPrime / (hi + k);
  if (u <= flatLimit) confidence = 255;
  return {static_cast<uint8_t>(orientation), static_cast<uint8_t>(confidence)};
}

}  // namespace plain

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
  return plain::FourSumOrientation(sum[0], d1, sum[2], d3, flatLimit);
}

}  // namespace fpalgo_test
