#include "fpalgo/quality.h"

#include <algorithm>

#include "fpalgo/window.h"

namespace fpalgo {

int RidgeQualityByte(int w, int h, OrientationMap& map, const ConfidenceMap& confidence, const MinutiaeTemplate& tpl,
                     int radius, uint8_t limit) {
  if (!ImageHolds(map, w, h) || !ImageHolds(confidence, w, h) || radius < 0) return -1;
  // The threshold is set by the nominal window, however far the radius reaches past the image.
  const int64_t needed = FullWindowArea(radius) / 2;
  const int a = ClampRadius(radius, w, h);
  if (!WindowSumFits(w, h, a, 1)) return -1;
  ColumnSums confident;
  if (!confident.Allocate(w)) return -1;
  const int points = std::clamp(tpl.singularCount, 0, kMaxSingularPoints);
  const auto countRow = [&](int r) {
    const uint8_t* c = confidence[r];
    return [c, limit](int x) { return int32_t{c[x] < limit}; };
  };

  int64_t count = 0, sum = 0;
  for (int y = 0; y < h; ++y) {
    SlideWindow(
        y, a, h, [&](int r) { confident.AddTerms(0, countRow(r)); },
        [&](int r) { confident.SubtractTerms(0, countRow(r)); });
    // Only the points within 16 rows can be near a pixel of this row.
    int near[kMaxSingularPoints];
    int nearCount = 0;
    for (int i = 0; i < points; ++i)
      if (tpl.singularY[i] - y > -16 && tpl.singularY[i] - y < 16) near[nearCount++] = i;
    RowWindowSum window(confident[0], w, a);
    const uint8_t* c = confidence[y];
    uint8_t* m = map[y];
    for (int x = 0; x < w; ++x) {
      bool foreground = window.Next() > needed;
      for (int k = 0; k < nearCount && !foreground; ++k) {
        const int64_t dx = int64_t{x} - tpl.singularX[near[k]], dy = int64_t{y} - tpl.singularY[near[k]];
        foreground = dx * dx + dy * dy < 256;
      }
      if (foreground) {
        ++count;
        sum += c[x];
      } else {
        m[x] |= kBackgroundBit;
      }
    }
  }
  return count == 0 ? 255 : static_cast<int>(sum / count);
}

int QualityScore(int qb, int fg) {
  const int t0 = (255 - qb) * 100 / 256;
  const int t = t0 * 3 / 2;
  const int u = 100 - fg;
  const int v = 100 - t;
  const double w = u * u + 2 * v * v;
  const double c = 0.0033333334140479565;  // the single-precision number nearest 1/300
  // Products left to right: each stays exact in double, so the truncations are exact too.
  const int a = static_cast<int>((fg + t) * c * t * v * v / w);
  const int b = static_cast<int>(2 * t * c * fg * u * u / w);
  return std::min(2 * a + b, 100);
}

}  // namespace fpalgo
