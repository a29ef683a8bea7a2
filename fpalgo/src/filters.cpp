#include "fpalgo/filters.h"

#include <cstdlib>
#include <cstring>

#include "fpalgo/window.h"

namespace fpalgo {
namespace {

// Every working buffer is allocated before the first pixel is written, so a failure leaves the
// images as they were.
bool AllocateWindow(int w, int h, int a, RowRing<>& ring, ColumnSums& sums) {
  return ring.Allocate(2 * a + 2, h, w) && sums.Allocate(w);
}

uint8_t Stretch(int v, int m, int d) {
  const int lo = d > m ? 0 : m - d;
  const int hi = m + d > 255 ? 255 : m + d;
  if (hi == lo) return static_cast<uint8_t>(v);
  if (v <= lo) return 0;
  if (v >= hi) return 255;
  return static_cast<uint8_t>((v - lo) * 255 / (hi - lo));
}

}  // namespace

bool Mean3x3(int w, int h, ImageRows& img) { return BoxMean(w, h, img, 1); }

bool BoxMean(int w, int h, ImageRows& img, int radius) {
  if (!ImageHolds(img, w, h) || radius < 0) return false;
  if (radius == 0) return true;
  const int a = ClampRadius(radius, w, h);
  if (!WindowSumFits(w, h, a, 255)) return false;
  RowRing<> ring;
  ColumnSums sums;
  if (!AllocateWindow(w, h, a, ring, sums)) return false;

  const size_t rowBytes = static_cast<size_t>(w);
  for (int y = 0; y < h; ++y) {
    SlideWindow(
        y, a, h,
        [&](int r) {
          std::memcpy(ring[r], img[r], rowBytes);
          sums.AddRow(0, ring[r]);
        },
        [&](int r) { sums.SubtractRow(0, ring[r]); });
    const int rowsInside = ClippedSpan(y, a, h);
    RowWindowSum sum(sums[0], w, a);
    uint8_t* out = img[y];
    for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(sum.Next() / (rowsInside * ClippedSpan(x, a, w)));
  }
  return true;
}

bool StretchContrast(int w, int h, const ImageRows& img, ImageRows& mean, int radius) {
  if (!ImageHolds(img, w, h) || !ImageHolds(mean, w, h) || radius < 0) return false;
  const int a = ClampRadius(radius, w, h);
  if (!WindowSumFits(w, h, a, 255)) return false;
  RowRing<> ring;  // pre-filter rows of mean; img is never written
  ColumnSums sums;  // of the deviations |mean − img|
  if (!AllocateWindow(w, h, a, ring, sums)) return false;

  const size_t rowBytes = static_cast<size_t>(w);
  const auto deviations = [&](int r) {
    const uint8_t* m = ring[r];
    const uint8_t* v = img[r];
    return [m, v](int x) { return std::abs(m[x] - v[x]); };
  };
  for (int y = 0; y < h; ++y) {
    SlideWindow(
        y, a, h,
        [&](int r) {
          std::memcpy(ring[r], mean[r], rowBytes);
          sums.AddTerms(0, deviations(r));
        },
        [&](int r) { sums.SubtractTerms(0, deviations(r)); });
    const int rowsInside = ClippedSpan(y, a, h);
    RowWindowSum deviationSum(sums[0], w, a);
    const uint8_t* m = ring[y];
    const uint8_t* v = img[y];
    uint8_t* out = mean[y];
    for (int x = 0; x < w; ++x) {
      const int d = deviationSum.Next() / (rowsInside * ClippedSpan(x, a, w));
      out[x] = Stretch(v[x], m[x], d);
    }
  }
  return true;
}

}  // namespace fpalgo
