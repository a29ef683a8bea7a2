#include "fpalgo/binarisation.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

// The clamped radii of a sweep and the largest of them; largest is −1 when a radius is negative
// or the window sums of terms up to maxTerm could pass 32 bits.
template <int N>
struct SweepPlan {
  int a[N];
  int largest = -1;
};

template <int N>
SweepPlan<N> PlanSweep(int w, int h, const int (&radius)[N], int32_t maxTerm) {
  SweepPlan<N> plan;
  if (w < 1 || h < 1) return plan;
  int largest = 0;
  for (int k = 0; k < N; ++k) {
    if (radius[k] < 0) return plan;
    plan.a[k] = ClampRadius(radius[k], w, h);
    largest = std::max(largest, plan.a[k]);
  }
  if (WindowSumFits(w, h, largest, maxTerm)) plan.largest = largest;
  return plan;
}

// The ring of pre-filter rows (inPlace only), per channel the column sums, window sums and columns
// inside, and the entering and leaving terms with a row of zeros.
template <int N>
struct SweepMemory {
  RowRing<> ring;
  detail::OwnedArray<int32_t> work;
  detail::OwnedArray<uint8_t> buffers;

  bool Allocate(int w, int h, int largest, bool inPlace, WorkArea* area) {
    const size_t width = static_cast<size_t>(w);
    if (inPlace && !ring.Allocate(2 * largest + 2, h, w, area)) return false;
    return work.Allocate(3 * N * width, area) && buffers.Allocate(3 * width, area);
  }
};

template <int N>
size_t SweepBytes(int w, int h, const int (&radius)[N], int32_t maxTerm, bool inPlace, WorkArea& area) {
  const SweepPlan<N> plan = PlanSweep(w, h, radius, maxTerm);
  SweepMemory<N> memory;
  if (plan.largest < 0 || !memory.Allocate(w, h, plan.largest, inPlace, &area)) return 0;
  return area.used();
}

template <int N, typename Terms, typename Visit>
bool SweepWindows(int w, int h, const ImageRows& src, bool inPlace, const int (&radius)[N], int32_t maxTerm,
                  WorkArea& area, Terms&& terms, Visit&& visit) {
  const SweepPlan<N> plan = PlanSweep(w, h, radius, maxTerm);
  if (plan.largest < 0) return false;
  const int largest = plan.largest;
  SweepMemory<N> memory;
  if (!memory.Allocate(w, h, largest, inPlace, &area)) return false;
  WindowRows<N> rows;
  const size_t width = static_cast<size_t>(w);
  RowRing<>& ring = memory.ring;
  uint8_t* buffers = memory.buffers.get();
  std::memset(buffers + 2 * width, 0, width);
  int32_t* columns[N];
  for (int k = 0; k < N; ++k) {
    rows.a[k] = plan.a[k];
    columns[k] = memory.work.get() + 3 * k * width;
    std::fill_n(columns[k], width, 0);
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
      SlideColumnsTo(y, a, h, w, columns[k], buffers, [&](int r, uint8_t* buffer) { return terms(pre(r), buffer); });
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

size_t ThresholdLocalMeanWorkBytes(int w, int h, int radius) {
  WorkArea area = WorkArea::Measuring();
  return SweepBytes(w, h, {radius}, 255, true, area);
}

bool ThresholdLocalMean(int w, int h, ImageRows& img, int radius, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h)) return false;
  const int radii[1] = {radius};
  WorkArea area = WorkArea::For(work, workBytes);
  return SweepWindows(w, h, img, true, radii, 255, area, kPixelTerms,
                      [&](int y, const uint8_t* pre, const WindowRows<1>& r) { ThresholdRow(w, h, pre, nullptr, 0, 0, r, img[y]); });
}

namespace {

// The two radii's means and a row of each.
struct TwoWindowMemory {
  WindowMeans means[2];
  detail::OwnedArray<uint8_t> meanRows;

  bool Allocate(int w, int h, int radius1, int radius2, WorkArea* area) {
    return means[0].Allocate(w, h, ClampRadius(radius1, w, h), area) &&
           means[1].Allocate(w, h, ClampRadius(radius2, w, h), area) && meanRows.Allocate(2 * static_cast<size_t>(w), area);
  }
};

}  // namespace

size_t ThresholdTwoWindowWorkBytes(int w, int h, int radius1, int radius2) {
  if (w < 1 || h < 1 || radius1 < 0 || radius2 < 0) return 0;
  WorkArea area = WorkArea::Measuring();
  TwoWindowMemory memory;
  if (!memory.Allocate(w, h, radius1, radius2, &area)) return 0;
  return SweepBytes(w, h, {radius1, radius2}, 255, false, area);
}

bool ThresholdTwoWindow(int w, int h, const ImageRows& img, ImageRows& out, int radius1, int radius2, uint8_t* work,
                        size_t workBytes) {
  if (!ImageHolds(img, w, h) || !ImageHolds(out, w, h) || radius1 < 0 || radius2 < 0) return false;
  const int radii[2] = {radius1, radius2};
  WorkArea area = WorkArea::For(work, workBytes);
  TwoWindowMemory memory;
  if (!memory.Allocate(w, h, radius1, radius2, &area)) return false;
  WindowMeans* means = memory.means;
  uint8_t* m1 = memory.meanRows.get();
  uint8_t* m2 = m1 + w;
  return SweepWindows(w, h, img, false, radii, 255, area, kPixelTerms, [&](int y, const uint8_t* pre, const WindowRows<2>& r) {
    means[0].FromSums(r.sums[0], r.rowsInside[0], m1);
    means[1].FromSums(r.sums[1], r.rowsInside[1], m2);
    uint8_t* o = out[y];
    for (int x = 0; x < w; ++x) o[x] = Threshold(pre[x], (m1[x] + m2[x]) >> 1);
  });
}

size_t ThresholdAdaptiveWorkBytes(int w, int h, int radiusSmall, int radiusMedium, int radiusLarge) {
  WorkArea area = WorkArea::Measuring();
  return SweepBytes(w, h, {radiusSmall, radiusMedium, radiusLarge}, 255, true, area);
}

bool ThresholdAdaptive(int w, int h, ImageRows& img, const ImageRows& density, uint8_t highLevel, uint8_t lowLevel,
                       int radiusSmall, int radiusMedium, int radiusLarge, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h) || !ImageHolds(density, w, h)) return false;
  const int radii[3] = {radiusSmall, radiusMedium, radiusLarge};
  const int high = highLevel, low = lowLevel;
  WorkArea area = WorkArea::For(work, workBytes);
  return SweepWindows(w, h, img, true, radii, 255, area, kPixelTerms, [&](int y, const uint8_t* pre, const WindowRows<3>& r) {
    ThresholdRow(w, h, pre, density[y], high, low, r, img[y]);
  });
}

size_t MaskBoxFilterWorkBytes(int w, int h, int radius) {
  WorkArea area = WorkArea::Measuring();
  return SweepBytes(w, h, {radius}, 1, true, area);
}

bool MaskBoxFilter(int w, int h, OrientationMap& map, int radius, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(map, w, h)) return false;
  const int radii[1] = {radius};
  const auto foreground = [w](const uint8_t* row, uint8_t* buffer) -> const uint8_t* {
    for (int x = 0; x < w; ++x) buffer[x] = (row[x] & kBackgroundBit) == 0;
    return buffer;
  };
  WorkArea area = WorkArea::For(work, workBytes);
  return SweepWindows(w, h, map, true, radii, 1, area, foreground, [&](int y, const uint8_t* pre, const WindowRows<1>& r) {
    const int32_t* s = r.sums[0];
    uint8_t* out = map[y];
    for (int x = 0; x < w; ++x) {
      const uint8_t low = pre[x] & ~kBackgroundBit;
      out[x] = s[x] > 0 ? low : static_cast<uint8_t>(low | kBackgroundBit);
    }
  });
}

namespace {

// The pixel ring its 3 × 3 sums read, each window row's foreground and edge flags, their column and
// window sums, a row of 3-row sums and of factors, and rows of terms (unused) and of zeros.
struct DensityMemory {
  RowRing<> ring, foregroundFlags, edgeFlags;
  detail::OwnedArray<int32_t> work;
  detail::OwnedArray<uint16_t> triples, factorRow;
  detail::OwnedArray<uint8_t> buffers;

  bool Allocate(int w, int h, int a, WorkArea* area) {
    const size_t width = static_cast<size_t>(w);
    return ring.Allocate(3, h, w, area) && foregroundFlags.Allocate(2 * a + 2, h, w, area) &&
           edgeFlags.Allocate(2 * a + 2, h, w, area) && work.Allocate(4 * width, area) &&
           triples.Allocate(width, area) && factorRow.Allocate(width, area) && buffers.Allocate(3 * width, area);
  }
};

int DensityRadius(int w, int h, int radius) {
  if (w < 1 || h < 1 || radius < 0) return -1;
  const int a = ClampRadius(radius, w, h);
  return WindowSumFits(w, h, a, 1) ? a : -1;
}

}  // namespace

size_t RidgeDensityMapWorkBytes(int w, int h, int radius) {
  const int a = DensityRadius(w, h, radius);
  return a < 0 ? 0 : WorkArea::Measure<DensityMemory>(w, h, a);
}

bool RidgeDensityMap(int w, int h, ImageRows& img, const OrientationMap& map, int radius, uint8_t* work,
                     size_t workBytes) {
  if (!ImageHolds(img, w, h) || !ImageHolds(map, w, h)) return false;
  const int a = DensityRadius(w, h, radius);
  if (a < 0) return false;
  // Each row's foreground and edge flags are worked out once, as the row enters the window, and
  // kept until it leaves; the pixel ring holds the pre-filter rows their 3 × 3 sums read.
  const size_t width = static_cast<size_t>(w);
  WorkArea area = WorkArea::For(work, workBytes);
  DensityMemory memory;
  if (!memory.Allocate(w, h, a, &area)) return false;
  RowRing<>& ring = memory.ring;
  RowRing<>& foregroundFlags = memory.foregroundFlags;
  RowRing<>& edgeFlags = memory.edgeFlags;
  detail::OwnedArray<uint16_t>& triples = memory.triples;
  detail::OwnedArray<uint16_t>& factorRow = memory.factorRow;
  detail::OwnedArray<uint8_t>& buffers = memory.buffers;
  std::fill_n(memory.work.get(), 2 * width, 0);  // the column sums start empty
  std::memset(buffers.get() + 2 * width, 0, width);
  // Shares in float while 255 · f stays below 2²⁴ in every window.
  const bool floatShares = LargestWindowArea(w, h, a) * 255 < (int64_t{1} << 24);
  int32_t* foregroundColumns = memory.work.get();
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

namespace {

// Three pre-filter rows and a row of 3-row sums.
struct MajorityMemory {
  RowRing<> ring;
  detail::OwnedArray<uint16_t> triples;

  bool Allocate(int w, int h, WorkArea* area) {
    return ring.Allocate(3, h, w, area) && triples.Allocate(static_cast<size_t>(w), area);
  }
};

// The stack of the fill: every pixel is pushed at most once, when it is first marked, so w × h
// entries always suffice.
struct FillMemory {
  detail::OwnedArray<int32_t> stack;

  bool Allocate(int w, int h, WorkArea* area) {
    const size_t width = static_cast<size_t>(w), height = static_cast<size_t>(h);
    return width <= SIZE_MAX / height && stack.Allocate(width * height, area);
  }
};

}  // namespace

size_t Majority3x3WorkBytes(int w, int h) { return w < 1 || h < 1 ? 0 : WorkArea::Measure<MajorityMemory>(w, h); }

size_t FloodFillBorderWorkBytes(int w, int h) { return w < 1 || h < 1 ? 0 : WorkArea::Measure<FillMemory>(w, h); }

bool Majority3x3(int w, int h, ImageRows& img, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h)) return false;
  WorkArea area = WorkArea::For(work, workBytes);
  MajorityMemory memory;
  if (!memory.Allocate(w, h, &area)) return false;
  RowRing<>& ring = memory.ring;
  detail::OwnedArray<uint16_t>& triples = memory.triples;
  const size_t rowBytes = static_cast<size_t>(w);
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

bool FloodFillBorder(int w, int h, ImageRows& img, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h)) return false;
  WorkArea area = WorkArea::For(work, workBytes);
  FillMemory memory;
  if (!memory.Allocate(w, h, &area)) return false;
  detail::OwnedArray<int32_t>& stack = memory.stack;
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
