#include "fpalgo/binarisation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "fpalgo/alloc.h"
#include "fpalgo/window.h"

namespace fpalgo {

const int32_t kDirectionFactorTable[120] = {
    100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93, 92, 91, 90, 89, 88, 87, 86, 85,   // 0-19
    84,  83,  82,  81, 80, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79, 80, 81, 82, 83,   // 20-39
    84,  85,  86,  87, 88, 89, 90, 91, 92, 93, 95, 95, 96, 97, 98, 99, 99, 99, 100, 100, // 40-59
    100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93, 92, 91, 90, 89, 88, 87, 86, 85,   // 60-79
    84,  83,  82,  81, 80, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79, 80, 81, 82, 83,   // 80-99
    84,  85,  86,  87, 88, 89, 90, 91, 92, 93, 95, 95, 96, 97, 98, 99, 99, 99, 100, 100, // 100-119
};

namespace {

template <int N, size_t... K>
std::array<RowWindowSum, N> RowSums(const ColumnSums& sums, int w, const int (&a)[N], std::index_sequence<K...>) {
  return {RowWindowSum(sums[K], w, a[K])...};
}

// Slides the windows of N radii down the image together, one channel of column sums per radius,
// each summing term(row)(x) of the rows of src.  A pass that writes over src (inPlace) reads
// pre-filter copies from a ring instead.  visit(y, preRow, sums) is called for each row in turn,
// with sums[k].Next() giving the window sums of radius k (clamped) along the row.
template <int N, typename Term, typename Visit>
bool SweepWindows(int w, int h, const ImageRows& src, bool inPlace, const int (&radius)[N], int32_t maxTerm,
                  Term&& term, Visit&& visit) {
  int a[N];
  int largest = 0;
  for (int k = 0; k < N; ++k) {
    if (radius[k] < 0) return false;
    a[k] = ClampRadius(radius[k], w, h);
    largest = std::max(largest, a[k]);
  }
  if (!WindowSumFits(w, h, largest, maxTerm)) return false;
  RowRing<> ring;
  ColumnSums sums;
  if (inPlace && !ring.Allocate(2 * largest + 2, h, w)) return false;
  if (!sums.Allocate(w, N)) return false;

  const auto pre = [&](int r) -> const uint8_t* { return inPlace ? ring[r] : src[r]; };
  int copied = 0;
  for (int y = 0; y < h; ++y) {
    for (; inPlace && copied <= std::min(h - 1, y + largest); ++copied)
      std::memcpy(ring[copied], src[copied], static_cast<size_t>(w));
    for (int k = 0; k < N; ++k)
      SlideWindow(
          y, a[k], h, [&](int r) { sums.AddTerms(k, term(pre(r))); },
          [&](int r) { sums.SubtractTerms(k, term(pre(r))); });
    auto row = RowSums(sums, w, a, std::make_index_sequence<N>());
    visit(y, pre(y), row.data(), a);
  }
  return true;
}

const auto kPixelTerm = [](const uint8_t* row) { return [row](int x) { return int32_t{row[x]}; }; };

// Truncated mean of the clipped window of radius a around (x, y), from its sum.
int WindowMean(int32_t sum, int x, int y, int a, int w, int h) { return sum / ClippedArea(x, y, a, w, h); }

uint8_t Threshold(int value, int mean) { return value >= mean ? kValley : kRidge; }

}  // namespace

bool ThresholdLocalMean(int w, int h, ImageRows& img, int radius) {
  if (!ImageHolds(img, w, h)) return false;
  const int radii[1] = {radius};
  return SweepWindows(w, h, img, true, radii, 255, kPixelTerm,
                      [&](int y, const uint8_t* pre, RowWindowSum* sums, const int* a) {
                        uint8_t* out = img[y];
                        for (int x = 0; x < w; ++x) out[x] = Threshold(pre[x], WindowMean(sums[0].Next(), x, y, a[0], w, h));
                      });
}

bool ThresholdTwoWindow(int w, int h, const ImageRows& img, ImageRows& out, int radius1, int radius2) {
  if (!ImageHolds(img, w, h) || !ImageHolds(out, w, h)) return false;
  const int radii[2] = {radius1, radius2};
  return SweepWindows(w, h, img, false, radii, 255, kPixelTerm,
                      [&](int y, const uint8_t* pre, RowWindowSum* sums, const int* a) {
                        uint8_t* o = out[y];
                        for (int x = 0; x < w; ++x) {
                          const int m1 = WindowMean(sums[0].Next(), x, y, a[0], w, h);
                          const int m2 = WindowMean(sums[1].Next(), x, y, a[1], w, h);
                          o[x] = Threshold(pre[x], (m1 + m2) / 2);
                        }
                      });
}

bool ThresholdAdaptive(int w, int h, ImageRows& img, const ImageRows& density, uint8_t highLevel, uint8_t lowLevel,
                       int radiusSmall, int radiusMedium, int radiusLarge) {
  if (!ImageHolds(img, w, h) || !ImageHolds(density, w, h)) return false;
  const int radii[3] = {radiusSmall, radiusMedium, radiusLarge};
  const int high = highLevel, low = lowLevel;
  return SweepWindows(w, h, img, true, radii, 255, kPixelTerm,
                      [&](int y, const uint8_t* pre, RowWindowSum* sums, const int* a) {
                        const uint8_t* d = density[y];
                        uint8_t* out = img[y];
                        for (int x = 0; x < w; ++x) {
                          const int32_t sum[3] = {sums[0].Next(), sums[1].Next(), sums[2].Next()};
                          const int k = d[x] >= high ? 0 : d[x] >= low ? 1 : 2;
                          out[x] = Threshold(pre[x], WindowMean(sum[k], x, y, a[k], w, h));
                        }
                      });
}

bool MaskBoxFilter(int w, int h, OrientationMap& map, int radius) {
  if (!ImageHolds(map, w, h)) return false;
  const int radii[1] = {radius};
  const auto foreground = [](const uint8_t* row) {
    return [row](int x) { return int32_t{(row[x] & kBackgroundBit) == 0}; };
  };
  return SweepWindows(w, h, map, true, radii, 1, foreground,
                      [&](int y, const uint8_t* pre, RowWindowSum* sums, const int*) {
                        uint8_t* out = map[y];
                        for (int x = 0; x < w; ++x) {
                          const uint8_t low = pre[x] & ~kBackgroundBit;
                          out[x] = sums[0].Next() > 0 ? low : static_cast<uint8_t>(low | kBackgroundBit);
                        }
                      });
}

bool RidgeDensityMap(int w, int h, ImageRows& img, const OrientationMap& map, int radius) {
  if (!ImageHolds(img, w, h) || !ImageHolds(map, w, h) || radius < 0) return false;
  const int a = ClampRadius(radius, w, h);
  if (!WindowSumFits(w, h, a, 1)) return false;
  // Each row's flags (1 foreground, 2 edge) are worked out once, as the row enters the window, and
  // kept until it leaves; the pixel ring holds the pre-filter rows their 3 × 3 sums read.
  RowRing<> ring, flags;
  ColumnSums sums;  // channel 0 the foreground pixels, 1 the edge pixels
  if (!ring.Allocate(3, h, w) || !flags.Allocate(2 * a + 2, h, w) || !sums.Allocate(w, 2)) return false;

  const auto enter = [&](int r) {
    uint8_t* f = flags[r];
    std::memset(f, 0, static_cast<size_t>(w));
    if (r >= 1 && r <= h - 2) {
      const uint8_t *above = ring[r - 1], *row = ring[r], *below = ring[r + 1], *m = map[r];
      for (int x = 1; x <= w - 2; ++x) {
        if (m[x] & kBackgroundBit) continue;
        int sum = 0;
        for (int dx = -1; dx <= 1; ++dx) sum += above[x + dx] + row[x + dx] + below[x + dx];
        f[x] = static_cast<uint8_t>(1 | (sum >= 9 && sum <= 2286 ? 2 : 0));
      }
    }
    sums.AddTerms(0, [f](int x) { return int32_t{f[x] & 1}; });
    sums.AddTerms(1, [f](int x) { return int32_t{f[x] >> 1}; });
  };
  const auto leave = [&](int r) {
    const uint8_t* f = flags[r];
    sums.SubtractTerms(0, [f](int x) { return int32_t{f[x] & 1}; });
    sums.SubtractTerms(1, [f](int x) { return int32_t{f[x] >> 1}; });
  };
  int copied = 0;
  for (int y = 0; y < h; ++y) {
    // Rows enter in order, each needing the row below it: a ring of three suffices.
    SlideWindow(
        y, a, h,
        [&](int r) {
          for (; copied <= std::min(h - 1, r + 1); ++copied)
            std::memcpy(ring[copied], img[copied], static_cast<size_t>(w));
          enter(r);
        },
        leave);
    RowWindowSum foreground(sums[0], w, a), edges(sums[1], w, a);
    const uint8_t* m = map[y];
    uint8_t* out = img[y];
    for (int x = 0; x < w; ++x) {
      const int32_t f = foreground.Next(), e = edges.Next();
      if (f == 0) {
        out[x] = 0;
        continue;
      }
      const int o = m[x] & 0x7F;
      const int32_t factor = o < 120 ? kDirectionFactorTable[o] : 100;
      out[x] = static_cast<uint8_t>(factor * (e * 255 / f) / 100);
    }
  }
  return true;
}

bool Majority3x3(int w, int h, ImageRows& img) {
  if (!ImageHolds(img, w, h)) return false;
  RowRing<> ring;
  if (!ring.Allocate(3, h, w)) return false;
  const size_t rowBytes = static_cast<size_t>(w);
  std::memcpy(ring[0], img[0], rowBytes);
  if (h > 1) std::memcpy(ring[1], img[1], rowBytes);
  for (int y = 1; y <= h - 2; ++y) {
    std::memcpy(ring[y + 1], img[y + 1], rowBytes);
    const uint8_t *above = ring[y - 1], *row = ring[y], *below = ring[y + 1];
    uint8_t* out = img[y];
    for (int x = 1; x <= w - 2; ++x) {
      int sum = 0;
      for (int dx = -1; dx <= 1; ++dx) sum += above[x + dx] + row[x + dx] + below[x + dx];
      out[x] = sum >= 1152 ? kValley : kRidge;
    }
  }
  std::memset(img[0], kValley, rowBytes);
  std::memset(img[h - 1], kValley, rowBytes);
  for (int y = 0; y < h; ++y) img[y][0] = img[y][w - 1] = kValley;
  return true;
}

int ForegroundPercent(int w, int h, const OrientationMap& map) {
  if (!ImageHolds(map, w, h)) return 0;
  int64_t n = 0;
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) n += (map[y][x] & kBackgroundBit) == 0;
  return static_cast<int>(n * 100 / (static_cast<int64_t>(w) * h));
}

bool FloodFillBorder(int w, int h, ImageRows& img) {
  if (!ImageHolds(img, w, h)) return false;
  // Every pixel is pushed at most once, when it is first marked, so w × h entries always suffice.
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  detail::OwnedArray<int32_t> stack;
  if (!stack.Allocate(pixels)) return false;
  constexpr uint8_t kSeed = 127;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img[y][x] = (img[y][x] & kBackgroundBit) ? kValley : kRidge;

  int32_t* top = stack.get();
  const auto mark = [&](int x, int y) {
    if (img[y][x] != kValley) return;
    img[y][x] = kSeed;
    *top++ = y * w + x;
  };
  for (int x = 0; x < w; ++x) {
    mark(x, 0);
    mark(x, h - 1);
  }
  for (int y = 0; y < h; ++y) {
    mark(0, y);
    mark(w - 1, y);
  }
  while (top != stack.get()) {
    const int32_t p = *--top;
    const int x = p % w, y = p / w;
    if (x > 0) mark(x - 1, y);
    if (x < w - 1) mark(x + 1, y);
    if (y > 0) mark(x, y - 1);
    if (y < h - 1) mark(x, y + 1);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img[y][x] = img[y][x] == kSeed ? kValley : kRidge;
  return true;
}

}  // namespace fpalgo
