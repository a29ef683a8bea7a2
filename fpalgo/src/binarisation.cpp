#include "fpalgo/binarisation.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "fpalgo/alloc.h"
#include "fpalgo/window.h"
#include "window_rows.h"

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

// Slides the windows of N radii down the image together, one channel of column sums per radius.
// terms(row, buffer) gives the byte terms of a row of src, the row itself or written into buffer.
// A pass that writes over src (inPlace) reads pre-filter copies from a ring instead.
// visit(y, preRow, rows) is called for each row in turn, rows[k] giving along the row the window
// sums of radius k (clamped) and the columns inside them.
template <int N>
struct WindowRows {
  const int32_t* sums[N];
  const int32_t* columnsInside[N];
  int rowsInside[N];
  int a[N];
};

template <int N, typename Terms, typename Visit>
bool SweepWindows(int w, int h, const ImageRows& src, bool inPlace, const int (&radius)[N], int32_t maxTerm,
                  Terms&& terms, Visit&& visit) {
  WindowRows<N> rows;
  int largest = 0;
  for (int k = 0; k < N; ++k) {
    if (radius[k] < 0) return false;
    rows.a[k] = ClampRadius(radius[k], w, h);
    largest = std::max(largest, rows.a[k]);
  }
  if (!WindowSumFits(w, h, largest, maxTerm)) return false;
  const size_t width = static_cast<size_t>(w);
  RowRing<> ring;
  detail::OwnedArray<int32_t> work;  // per channel: column sums, window sums, columns inside
  detail::OwnedArray<uint8_t> buffers;  // the entering and leaving terms, and a row of zeros
  if (inPlace && !ring.Allocate(2 * largest + 2, h, w)) return false;
  if (!work.Allocate(3 * N * width) || !buffers.Allocate(3 * width)) return false;
  int32_t* columns[N];
  for (int k = 0; k < N; ++k) {
    columns[k] = work.get() + 3 * k * width;
    int32_t* s = columns[k] + width;
    int32_t* inside = s + width;
    rows.sums[k] = s;
    rows.columnsInside[k] = inside;
    for (int x = 0; x < w; ++x) inside[x] = ClippedSpan(x, rows.a[k], w);
  }

  const auto pre = [&](int r) -> const uint8_t* { return inPlace ? ring[r] : src[r]; };
  int copied = 0;
  for (int y = 0; y < h; ++y) {
    for (; inPlace && copied <= std::min(h - 1, y + largest); ++copied) std::memcpy(ring[copied], src[copied], width);
    for (int k = 0; k < N; ++k) {
      const int a = rows.a[k];
      SlideColumnsTo(y, a, h, w, columns[k], buffers.get(),
                     [&](int r, uint8_t* buffer) { return terms(pre(r), buffer); });
      RowWindowSums(columns[k], w, a, const_cast<int32_t*>(rows.sums[k]));
      rows.rowsInside[k] = ClippedSpan(y, a, h);
    }
    visit(y, pre(y), rows);
  }
  return true;
}

const auto kPixelTerms = [](const uint8_t* row, uint8_t*) { return row; };

// v ≥ ⌊s / n⌋ exactly when s < (v + 1) · n, that is s − v · n < n, so the thresholds against a
// window mean divide nothing; v · n ≤ 255 · n fits int32 wherever the window sums do.
uint8_t Threshold(int value, int32_t area, int32_t sum) { return sum - value * area < area ? kValley : kRidge; }

uint8_t Threshold(int value, int mean) { return value >= mean ? kValley : kRidge; }

// Eight int32 values of 0 .. 65535 as unsigned 16-bit lanes.
__m128i Narrow(const int32_t* p) {
  const __m128i half = _mm_set1_epi32(32768);
  const __m128i offset = _mm_packs_epi32(_mm_sub_epi32(Load16(p), half), _mm_sub_epi32(Load16(p + 4), half));
  return _mm_xor_si128(offset, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
}

__m128i Select(__m128i mask, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

// One row of thresholds, each pixel against the window of its channel: with three channels,
// channel 0 where the density d reaches high, else 1 where it reaches low, else 2.  Where no
// window holds more than 255 pixels, s ≤ 255 · n and (v + 1) · n ≤ 256 · 255 fit 16 bits, and
// the test s < (v + 1) · n runs eight pixels at a time.
template <int N>
void ThresholdRow(int w, int h, const uint8_t* pre, const uint8_t* d, int high, int low, const WindowRows<N>& r,
                  uint8_t* out) {
  int largest = 0;
  for (int k = 0; k < N; ++k) largest = std::max(largest, r.a[k]);
  int x = 0;
  if (LargestWindowArea(w, h, largest) <= 255) {
    const auto area = [&r](int k, int x8) {
      return _mm_mullo_epi16(Narrow(r.columnsInside[k] + x8), _mm_set1_epi16(static_cast<int16_t>(r.rowsInside[k])));
    };
    const __m128i one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
    for (; x + 8 <= w; x += 8) {
      __m128i s = Narrow(r.sums[N - 1] + x), n = area(N - 1, x);
      if constexpr (N == 3) {
        const __m128i dd = Widen8(d + x);
        const __m128i atLow = _mm_cmpgt_epi16(dd, _mm_set1_epi16(static_cast<int16_t>(low - 1)));
        const __m128i atHigh = _mm_cmpgt_epi16(dd, _mm_set1_epi16(static_cast<int16_t>(high - 1)));
        s = Select(atLow, Narrow(r.sums[1] + x), s);
        n = Select(atLow, area(1, x), n);
        s = Select(atHigh, Narrow(r.sums[0] + x), s);
        n = Select(atHigh, area(0, x), n);
      }
      const __m128i limit = _mm_mullo_epi16(_mm_add_epi16(Widen8(pre + x), one), n);
      const __m128i ridge = _mm_cmpeq_epi16(_mm_subs_epu16(limit, s), zero);  // (v + 1) · n ≤ s
      const __m128i valley = _mm_andnot_si128(ridge, _mm_set1_epi16(kValley));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(valley, valley));
    }
  }
  for (; x < w; ++x) {
    const int k = N == 1 ? 0 : d[x] >= high ? 0 : d[x] >= low ? 1 : 2;
    out[x] = Threshold(pre[x], r.rowsInside[k] * r.columnsInside[k][x], r.sums[k][x]);
  }
}

}  // namespace

bool ThresholdLocalMean(int w, int h, ImageRows& img, int radius) {
  if (!ImageHolds(img, w, h)) return false;
  const int radii[1] = {radius};
  return SweepWindows(w, h, img, true, radii, 255, kPixelTerms, [&](int y, const uint8_t* pre, const WindowRows<1>& r) {
    ThresholdRow(w, h, pre, nullptr, 0, 0, r, img[y]);
  });
}

bool ThresholdTwoWindow(int w, int h, const ImageRows& img, ImageRows& out, int radius1, int radius2) {
  if (!ImageHolds(img, w, h) || !ImageHolds(out, w, h) || radius1 < 0 || radius2 < 0) return false;
  const int radii[2] = {radius1, radius2};
  WindowMeans means[2];
  detail::OwnedArray<uint8_t> meanRows;
  const size_t width = static_cast<size_t>(w);
  if (!means[0].Allocate(w, h, ClampRadius(radius1, w, h)) || !means[1].Allocate(w, h, ClampRadius(radius2, w, h)) ||
      !meanRows.Allocate(2 * width))
    return false;
  uint8_t* m1 = meanRows.get();
  uint8_t* m2 = m1 + w;
  return SweepWindows(w, h, img, false, radii, 255, kPixelTerms, [&](int y, const uint8_t* pre, const WindowRows<2>& r) {
    means[0].FromSums(r.sums[0], r.rowsInside[0], m1);
    means[1].FromSums(r.sums[1], r.rowsInside[1], m2);
    uint8_t* o = out[y];
    for (int x = 0; x < w; ++x) o[x] = Threshold(pre[x], (m1[x] + m2[x]) >> 1);
  });
}

bool ThresholdAdaptive(int w, int h, ImageRows& img, const ImageRows& density, uint8_t highLevel, uint8_t lowLevel,
                       int radiusSmall, int radiusMedium, int radiusLarge) {
  if (!ImageHolds(img, w, h) || !ImageHolds(density, w, h)) return false;
  const int radii[3] = {radiusSmall, radiusMedium, radiusLarge};
  const int high = highLevel, low = lowLevel;
  return SweepWindows(w, h, img, true, radii, 255, kPixelTerms, [&](int y, const uint8_t* pre, const WindowRows<3>& r) {
    ThresholdRow(w, h, pre, density[y], high, low, r, img[y]);
  });
}

bool MaskBoxFilter(int w, int h, OrientationMap& map, int radius) {
  if (!ImageHolds(map, w, h)) return false;
  const int radii[1] = {radius};
  const auto foreground = [w](const uint8_t* row, uint8_t* buffer) -> const uint8_t* {
    for (int x = 0; x < w; ++x) buffer[x] = (row[x] & kBackgroundBit) == 0;
    return buffer;
  };
  return SweepWindows(w, h, map, true, radii, 1, foreground, [&](int y, const uint8_t* pre, const WindowRows<1>& r) {
    const int32_t* s = r.sums[0];
    uint8_t* out = map[y];
    for (int x = 0; x < w; ++x) {
      const uint8_t low = pre[x] & ~kBackgroundBit;
      out[x] = s[x] > 0 ? low : static_cast<uint8_t>(low | kBackgroundBit);
    }
  });
}

bool RidgeDensityMap(int w, int h, ImageRows& img, const OrientationMap& map, int radius) {
  if (!ImageHolds(img, w, h) || !ImageHolds(map, w, h) || radius < 0) return false;
  const int a = ClampRadius(radius, w, h);
  if (!WindowSumFits(w, h, a, 1)) return false;
  // Each row's foreground and edge flags are worked out once, as the row enters the window, and
  // kept until it leaves; the pixel ring holds the pre-filter rows their 3 × 3 sums read.
  const size_t width = static_cast<size_t>(w);
  RowRing<> ring, foregroundFlags, edgeFlags;
  detail::OwnedArray<int32_t> work;  // column sums and window sums of the foreground and of the edges
  detail::OwnedArray<uint16_t> triples, factorRow;
  detail::OwnedArray<uint8_t> buffers;  // rows of terms, unused here, and of zeros
  if (!ring.Allocate(3, h, w) || !foregroundFlags.Allocate(2 * a + 2, h, w) || !edgeFlags.Allocate(2 * a + 2, h, w) ||
      !work.Allocate(4 * width) || !triples.Allocate(width) || !factorRow.Allocate(width) ||
      !buffers.Allocate(3 * width))
    return false;
  // Shares in float while 255 · f stays below 2²⁴ in every window.
  const bool floatShares = LargestWindowArea(w, h, a) * 255 < (int64_t{1} << 24);
  int32_t* foregroundColumns = work.get();
  int32_t* edgeColumns = foregroundColumns + w;
  int32_t* f = edgeColumns + w;
  int32_t* e = f + w;
  int32_t factorOf[128];
  for (int o = 0; o < 128; ++o) factorOf[o] = o < 120 ? kDirectionFactorTable[o] : 100;

  const auto flag = [&](int r) {
    uint8_t* fg = foregroundFlags[r];
    uint8_t* edge = edgeFlags[r];
    std::memset(fg, 0, width);
    std::memset(edge, 0, width);
    if (r < 1 || r > h - 2 || w < 3) return;
    uint16_t* t = triples.get();
    SumThreeRows(ring[r - 1], ring[r], ring[r + 1], w, t);
    const uint8_t* m = map[r];
    int x = 1;
    // Eight at a time: flags 1 where the map's bit 7 is clear, and where the nine sum to 9..2286.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), bit = _mm_set1_epi16(kBackgroundBit);
    for (; x + 8 < w; x += 8) {
      const __m128i sum = _mm_add_epi16(_mm_add_epi16(Load16(t + x - 1), Load16(t + x)), Load16(t + x + 1));
      const __m128i bits = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + x)), zero);
      const __m128i isForeground = _mm_cmpeq_epi16(_mm_and_si128(bits, bit), zero);
      const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(sum, _mm_set1_epi16(8)), _mm_cmplt_epi16(sum, _mm_set1_epi16(2287)));
      const __m128i fg8 = _mm_and_si128(isForeground, one), edge8 = _mm_and_si128(fg8, inRange);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(fg + x), _mm_packus_epi16(fg8, fg8));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(edge + x), _mm_packus_epi16(edge8, edge8));
    }
    for (; x <= w - 2; ++x) {
      const int sum = t[x - 1] + t[x] + t[x + 1];
      fg[x] = (m[x] & kBackgroundBit) == 0;
      edge[x] = fg[x] & (sum >= 9 && sum <= 2286);
    }
  };
  int copied = 0;
  const auto enter = [&](int r) {
    // Rows enter in order, each needing the row below it: a ring of three suffices.
    for (; copied <= std::min(h - 1, r + 1); ++copied) std::memcpy(ring[copied], img[copied], width);
    flag(r);
  };
  for (int y = 0; y < h; ++y) {
    SlideColumnsTo(y, a, h, w, foregroundColumns, buffers.get(), [&](int r, uint8_t*) -> const uint8_t* {
      if (r >= y) enter(r);
      return foregroundFlags[r];
    });
    SlideColumnsTo(y, a, h, w, edgeColumns, buffers.get(), [&](int r, uint8_t*) -> const uint8_t* { return edgeFlags[r]; });
    RowWindowSums(foregroundColumns, w, a, f);
    RowWindowSums(edgeColumns, w, a, e);
    const uint8_t* m = map[y];
    uint8_t* out = img[y];
    uint16_t* factors = factorRow.get();
    for (int x = 0; x < w; ++x) factors[x] = static_cast<uint16_t>(factorOf[m[x] & 0x7F]);
    int x = 0;
    if (floatShares) {
      // The share ⌊255e / f⌋ as a float quotient: 255e and f are exact there, and the correctly
      // rounded quotient, below 256, moves by at most 2⁻¹⁷, while one that is not whole sits at
      // least 1 / f > 2⁻¹⁷ under the next integer, so its truncation is the integer quotient.
      // Then factor · share / 100 ≤ 25,500 as (p · 5243) >> 19, exact below 43,690.
      const __m128 scale = _mm_set1_ps(255.0f), least = _mm_set1_ps(1.0f);
      const auto share4 = [&](int i) {
        const __m128 num = _mm_mul_ps(_mm_cvtepi32_ps(Load16(e + i)), scale);
        return _mm_cvttps_epi32(_mm_div_ps(num, _mm_max_ps(_mm_cvtepi32_ps(Load16(f + i)), least)));
      };
      for (; x + 8 <= w; x += 8) {
        const __m128i share = _mm_packs_epi32(share4(x), share4(x + 4));
        const __m128i none = _mm_cmpeq_epi16(_mm_packs_epi32(Load16(f + x), Load16(f + x + 4)), _mm_setzero_si128());
        const __m128i product = _mm_mullo_epi16(share, Load16(factors + x));
        const __m128i density = _mm_andnot_si128(none, _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi16(5243)), 3));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(density, density));
      }
    }
    // Elsewhere in double, where 255e is exact and the same argument holds with f < 2³¹.
    for (; x < w; ++x) out[x] = f[x] == 0 ? 0 : static_cast<uint8_t>(factors[x] * static_cast<int>(255.0 * e[x] / f[x]) / 100);
  }
  return true;
}

bool Majority3x3(int w, int h, ImageRows& img) {
  if (!ImageHolds(img, w, h)) return false;
  RowRing<> ring;
  detail::OwnedArray<uint16_t> triples;
  const size_t rowBytes = static_cast<size_t>(w);
  if (!ring.Allocate(3, h, w) || !triples.Allocate(rowBytes)) return false;
  std::memcpy(ring[0], img[0], rowBytes);
  if (h > 1) std::memcpy(ring[1], img[1], rowBytes);
  uint16_t* t = triples.get();
  for (int y = 1; y <= h - 2; ++y) {
    std::memcpy(ring[y + 1], img[y + 1], rowBytes);
    SumThreeRows(ring[y - 1], ring[y], ring[y + 1], w, t);
    uint8_t* out = img[y];
    for (int x = 1; x <= w - 2; ++x) out[x] = t[x - 1] + t[x] + t[x + 1] >= 1152 ? kValley : kRidge;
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
