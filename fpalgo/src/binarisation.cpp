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
#include "window_sums16.h"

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

__m128i Select(__m128i mask, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

// One row of thresholds on windows of more than 255 pixels, each pixel against the window of its
// channel: with three channels, channel 0 where the density d reaches high, else 1 where it
// reaches low, else 2.
template <int N>
void ThresholdRow(int w, const uint8_t* pre, const uint8_t* d, int high, int low, const WindowRows<N>& r, uint8_t* out) {
  for (int x = 0; x < w; ++x) {
    const int k = N == 1 ? 0 : d[x] >= high ? 0 : d[x] >= low ? 1 : 2;
    out[x] = Threshold(pre[x], r.rowsInside[k] * r.columnsInside[k][x], r.sums[k][x]);
  }
}

// Windows of at most this many pixels keep s ≤ 255 · n and (v + 1) · n ≤ 256 · 255 in 16 bits.
constexpr int64_t kSmallWindow = 255;

// The small-window thresholds: one summed-area table of the pixels at the largest radius serves
// every radius, and each pixel's own row is read before it is written, so no ring of pre-filter
// rows is needed; per radius, the columns inside each window.
template <int N>
struct SmallThresholdMemory {
  SummedRows16 table;
  detail::OwnedArray<uint16_t> columnsInside;

  bool Allocate(int w, int h, int largest, WorkArea* area) {
    return table.Allocate(w, h, largest, area) && columnsInside.Allocate(N * static_cast<size_t>(w), area);
  }
};

template <int N>
bool SmallWindows(int w, int h, const SweepPlan<N>& plan) {
  return plan.largest >= 0 && WindowsAtMost(w, h, plan.largest, kSmallWindow);
}

// ThresholdSmall's row in sixteen lanes as far as they go; the x reached.
template <int N>
FPALGO_AVX2 int ThresholdRowAvx2(int w, const WindowRow16* sums, const uint16_t* const* columns, const int* rowsInside,
                                 const uint8_t* d, int high, int low, uint8_t* row) {
  const __m256i one = _mm256_set1_epi16(1), zero = _mm256_setzero_si256();
  const __m256i lowLess1 = _mm256_set1_epi16(static_cast<int16_t>(low - 1));
  const __m256i highLess1 = _mm256_set1_epi16(static_cast<int16_t>(high - 1));
  __m256i rows[N];
  for (int k = 0; k < N; ++k) rows[k] = _mm256_set1_epi16(static_cast<int16_t>(rowsInside[k]));
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    __m256i s = sums[N - 1].Sums16(x);
    __m256i n = _mm256_mullo_epi16(Load32(columns[N - 1] + x), rows[N - 1]);
    if constexpr (N == 3) {
      const __m256i dd = avx2::Widen16(d + x);
      const __m256i atLow = _mm256_cmpgt_epi16(dd, lowLess1), atHigh = _mm256_cmpgt_epi16(dd, highLess1);
      s = _mm256_blendv_epi8(s, sums[1].Sums16(x), atLow);
      n = _mm256_blendv_epi8(n, _mm256_mullo_epi16(Load32(columns[1] + x), rows[1]), atLow);
      s = _mm256_blendv_epi8(s, sums[0].Sums16(x), atHigh);
      n = _mm256_blendv_epi8(n, _mm256_mullo_epi16(Load32(columns[0] + x), rows[0]), atHigh);
    }
    const __m256i limit = _mm256_mullo_epi16(_mm256_add_epi16(avx2::Widen16(row + x), one), n);
    const __m256i ridge = _mm256_cmpeq_epi16(_mm256_subs_epu16(limit, s), zero);  // (v + 1) · n ≤ s
    StoreBytes16(row + x, _mm256_andnot_si256(ridge, _mm256_set1_epi16(kValley)));
  }
  return x;
}

// ThresholdRow's rule on the small windows, with the density choosing among three radii.
template <int N>
bool ThresholdSmall(int w, int h, ImageRows& img, const ImageRows* density, int high, int low, const SweepPlan<N>& plan,
                    WorkArea& area) {
  SmallThresholdMemory<N> memory;
  if (!memory.Allocate(w, h, plan.largest, &area)) return false;
  SummedRows16& table = memory.table;
  table.Clear();
  uint16_t* columns[N];
  for (int k = 0; k < N; ++k) {
    columns[k] = memory.columnsInside.get() + k * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) columns[k][x] = static_cast<uint16_t>(ClippedSpan(x, plan.a[k], w));
  }
  const __m128i one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
  const __m128i lowLess1 = _mm_set1_epi16(static_cast<int16_t>(low - 1));
  const __m128i highLess1 = _mm_set1_epi16(static_cast<int16_t>(high - 1));
  const bool avx2 = SimdChoice::Avx2();
  for (int y = 0; y < h; ++y) {
    EnterRowsFor(y, plan.largest, h, table, [&](int r) { return img[r]; }, avx2);
    int rowsInside[N];
    WindowRow16 sums[N];
    for (int k = 0; k < N; ++k) {
      rowsInside[k] = ClippedSpan(y, plan.a[k], h);
      sums[k] = WindowRow16(table, y, plan.a[k]);
    }
    uint8_t* row = img[y];
    const uint8_t* d = density ? (*density)[y] : nullptr;
    int x = avx2 ? ThresholdRowAvx2<N>(w, sums, columns, rowsInside, d, high, low, row) : 0;
    for (; x + 8 <= w; x += 8) {
      __m128i s = sums[N - 1].Sums8(x);
      __m128i n = _mm_mullo_epi16(Load16(columns[N - 1] + x), _mm_set1_epi16(static_cast<int16_t>(rowsInside[N - 1])));
      if constexpr (N == 3) {
        const __m128i dd = Widen8(d + x);
        const __m128i atLow = _mm_cmpgt_epi16(dd, lowLess1), atHigh = _mm_cmpgt_epi16(dd, highLess1);
        const auto area8 = [&](int k) {
          return _mm_mullo_epi16(Load16(columns[k] + x), _mm_set1_epi16(static_cast<int16_t>(rowsInside[k])));
        };
        s = Select(atLow, sums[1].Sums8(x), s);
        n = Select(atLow, area8(1), n);
        s = Select(atHigh, sums[0].Sums8(x), s);
        n = Select(atHigh, area8(0), n);
      }
      const __m128i limit = _mm_mullo_epi16(_mm_add_epi16(Widen8(row + x), one), n);
      const __m128i ridge = _mm_cmpeq_epi16(_mm_subs_epu16(limit, s), zero);  // (v + 1) · n ≤ s
      const __m128i valley = _mm_andnot_si128(ridge, _mm_set1_epi16(kValley));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(valley, valley));
    }
    for (; x < w; ++x) {
      const int k = N == 1 ? 0 : d[x] >= high ? 0 : d[x] >= low ? 1 : 2;
      row[x] = Threshold(row[x], rowsInside[k] * columns[k][x], sums[k].Sum(x));
    }
  }
  return true;
}

template <int N>
size_t SmallThresholdBytes(int w, int h, const SweepPlan<N>& plan) {
  return WorkArea::Measure<SmallThresholdMemory<N>>(w, h, plan.largest);
}

}  // namespace

size_t ThresholdLocalMeanWorkBytes(int w, int h, int radius) {
  const SweepPlan<1> plan = PlanSweep(w, h, {radius}, 255);
  if (SmallWindows(w, h, plan)) return SmallThresholdBytes(w, h, plan);
  WorkArea area = WorkArea::Measuring();
  return SweepBytes(w, h, {radius}, 255, true, area);
}

bool ThresholdLocalMean(int w, int h, ImageRows& img, int radius, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h)) return false;
  const int radii[1] = {radius};
  WorkArea area = WorkArea::For(work, workBytes);
  const SweepPlan<1> plan = PlanSweep(w, h, radii, 255);
  if (SmallWindows(w, h, plan)) return ThresholdSmall(w, h, img, nullptr, 0, 0, plan, area);
  return SweepWindows(w, h, img, true, radii, 255, area, kPixelTerms,
                      [&](int y, const uint8_t* pre, const WindowRows<1>& r) { ThresholdRow(w, pre, nullptr, 0, 0, r, img[y]); });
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

// The small-window two-window threshold: the thresholds' memory, and per radius a row of window
// areas and of their reciprocals, rebuilt where the rows inside change.
struct SmallTwoWindowMemory {
  SmallThresholdMemory<2> thresholds;
  detail::OwnedArray<uint16_t> divisors;

  bool Allocate(int w, int h, int largest, WorkArea* area) {
    return thresholds.Allocate(w, h, largest, area) && divisors.Allocate(4 * static_cast<size_t>(w), area);
  }
};

// ThresholdTwoSmall's row in sixteen lanes as far as they go; the x reached.
FPALGO_AVX2 int ThresholdTwoRowAvx2(int w, const WindowRow16* sums, uint16_t* const* areas, uint16_t* const* reciprocals,
                                    const uint8_t* pre, uint8_t* o) {
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m256i m1 = Quotient16(sums[0].Sums16(x), Load32(areas[0] + x), Load32(reciprocals[0] + x));
    const __m256i m2 = Quotient16(sums[1].Sums16(x), Load32(areas[1] + x), Load32(reciprocals[1] + x));
    const __m256i level = _mm256_srli_epi16(_mm256_add_epi16(m1, m2), 1);
    StoreBytes16(o + x, _mm256_andnot_si256(_mm256_cmpgt_epi16(level, avx2::Widen16(pre + x)), _mm256_set1_epi16(kValley)));
  }
  return x;
}

bool ThresholdTwoSmall(int w, int h, const ImageRows& img, ImageRows& out, const SweepPlan<2>& plan, WorkArea& area) {
  SmallTwoWindowMemory memory;
  if (!memory.Allocate(w, h, plan.largest, &area)) return false;
  SummedRows16& table = memory.thresholds.table;
  table.Clear();
  static const SmallReciprocals reciprocal;
  const uint16_t* columns[2];
  uint16_t* areas[2];
  uint16_t* reciprocals[2];
  int rowsInside[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    uint16_t* c = memory.thresholds.columnsInside.get() + k * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) c[x] = static_cast<uint16_t>(ClippedSpan(x, plan.a[k], w));
    columns[k] = c;
    areas[k] = memory.divisors.get() + 2 * k * static_cast<size_t>(w);
    reciprocals[k] = areas[k] + w;
  }
  const bool avx2 = SimdChoice::Avx2();
  for (int y = 0; y < h; ++y) {
    EnterRowsFor(y, plan.largest, h, table, [&](int r) { return img[r]; }, avx2);
    WindowRow16 sums[2];
    for (int k = 0; k < 2; ++k) {
      sums[k] = WindowRow16(table, y, plan.a[k]);
      const int inside = ClippedSpan(y, plan.a[k], h);
      if (inside == rowsInside[k]) continue;
      rowsInside[k] = inside;
      for (int x = 0; x < w; ++x) {
        areas[k][x] = static_cast<uint16_t>(inside * columns[k][x]);
        reciprocals[k][x] = reciprocal.of[areas[k][x]];
      }
    }
    const uint8_t* pre = img[y];
    uint8_t* o = out[y];
    int x = avx2 ? ThresholdTwoRowAvx2(w, sums, areas, reciprocals, pre, o) : 0;
    for (; x + 8 <= w; x += 8) {
      const __m128i m1 = Quotient8(sums[0].Sums8(x), Load16(areas[0] + x), Load16(reciprocals[0] + x));
      const __m128i m2 = Quotient8(sums[1].Sums8(x), Load16(areas[1] + x), Load16(reciprocals[1] + x));
      const __m128i level = _mm_srli_epi16(_mm_add_epi16(m1, m2), 1);
      const __m128i valley = _mm_andnot_si128(_mm_cmpgt_epi16(level, Widen8(pre + x)), _mm_set1_epi16(kValley));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(valley, valley));
    }
    for (; x < w; ++x) o[x] = Threshold(pre[x], (sums[0].Sum(x) / areas[0][x] + sums[1].Sum(x) / areas[1][x]) >> 1);
  }
  return true;
}

}  // namespace

size_t ThresholdTwoWindowWorkBytes(int w, int h, int radius1, int radius2) {
  if (w < 1 || h < 1 || radius1 < 0 || radius2 < 0) return 0;
  const SweepPlan<2> plan = PlanSweep(w, h, {radius1, radius2}, 255);
  if (SmallWindows(w, h, plan)) return WorkArea::Measure<SmallTwoWindowMemory>(w, h, plan.largest);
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
  const SweepPlan<2> plan = PlanSweep(w, h, radii, 255);
  if (SmallWindows(w, h, plan)) return ThresholdTwoSmall(w, h, img, out, plan, area);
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
  const SweepPlan<3> plan = PlanSweep(w, h, {radiusSmall, radiusMedium, radiusLarge}, 255);
  if (SmallWindows(w, h, plan)) return SmallThresholdBytes(w, h, plan);
  WorkArea area = WorkArea::Measuring();
  return SweepBytes(w, h, {radiusSmall, radiusMedium, radiusLarge}, 255, true, area);
}

bool ThresholdAdaptive(int w, int h, ImageRows& img, const ImageRows& density, uint8_t highLevel, uint8_t lowLevel,
                       int radiusSmall, int radiusMedium, int radiusLarge, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h) || !ImageHolds(density, w, h)) return false;
  const int radii[3] = {radiusSmall, radiusMedium, radiusLarge};
  const int high = highLevel, low = lowLevel;
  WorkArea area = WorkArea::For(work, workBytes);
  const SweepPlan<3> plan = PlanSweep(w, h, radii, 255);
  if (SmallWindows(w, h, plan)) return ThresholdSmall(w, h, img, &density, high, low, plan, area);
  return SweepWindows(w, h, img, true, radii, 255, area, kPixelTerms, [&](int y, const uint8_t* pre, const WindowRows<3>& r) {
    ThresholdRow(w, pre, density[y], high, low, r, img[y]);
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

// Windows of at most 2¹⁶ − 1 pixels count in 16 bits: the pixel ring, one row of each flag as it
// enters the two summed-area tables, and the rows of 3-row sums and of factors.
struct SmallDensityMemory {
  RowRing<> ring;
  SummedRows16 foreground, edges;
  detail::OwnedArray<uint16_t> triples, factorRow;
  detail::OwnedArray<uint8_t> flags;

  bool Allocate(int w, int h, int a, WorkArea* area) {
    const size_t width = static_cast<size_t>(w);
    return ring.Allocate(3, h, w, area) && foreground.Allocate(w, h, a, area) && edges.Allocate(w, h, a, area) &&
           triples.Allocate(width, area) && factorRow.Allocate(width, area) && flags.Allocate(2 * width, area);
  }
};

bool SmallDensity(int w, int h, int a) { return WindowsAtMost(w, h, a, 65535); }

int DensityRadius(int w, int h, int radius) {
  if (w < 1 || h < 1 || radius < 0) return -1;
  const int a = ClampRadius(radius, w, h);
  return WindowSumFits(w, h, a, 1) ? a : -1;
}

// Row r's foreground and edge flags (1 or 0) from the pre-filter rows r − 1 .. r + 1 in ring.
void FlagRow(int w, int h, int r, const RowRing<>& ring, const uint8_t* m, uint16_t* t, uint8_t* fg, uint8_t* edge) {
  const size_t width = static_cast<size_t>(w);
  std::memset(fg, 0, width);
  std::memset(edge, 0, width);
  if (r < 1 || r > h - 2 || w < 3) return;
  SumThreeRows(ring[r - 1], ring[r], ring[r + 1], w, t);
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
}

// The direction factor of every map byte, its bit 7 included.
struct FactorsByByte {
  uint16_t of[256];
  FactorsByByte() {
    for (int b = 0; b < 256; ++b) of[b] = static_cast<uint16_t>((b & 0x7F) < 120 ? kDirectionFactorTable[b & 0x7F] : 100);
  }
};

// The direction factors of a row of map bytes.  Sixteen at a time from the shape of the table:
// with o the orientation and u its distance 0..30 from the nearest axis (the table has period 60
// and is symmetric about 30), the factor is 104 − u cut to 5..25, one more for u ≤ 2 and u = 10,
// one less from u = 28 on; 100 for orientations from 120 on.
void FactorRow(const uint8_t* m, int w, const FactorsByByte& table, uint16_t* factors) {
  int x = 0;
  const __m128i zero = _mm_setzero_si128();
  const auto bytes = [](int v) { return _mm_set1_epi8(static_cast<char>(v)); };
  for (; x + 16 <= w; x += 16) {
    const __m128i o = _mm_and_si128(Load16(m + x), bytes(0x7F));
    const __m128i folded = _mm_sub_epi8(o, _mm_and_si128(_mm_cmpgt_epi8(o, bytes(59)), bytes(60)));
    const __m128i u = _mm_min_epu8(folded, _mm_sub_epi8(bytes(60), folded));
    __m128i f = _mm_sub_epi8(bytes(104), _mm_min_epu8(_mm_max_epu8(u, bytes(5)), bytes(25)));
    f = _mm_sub_epi8(f, _mm_cmpgt_epi8(bytes(3), u));
    f = _mm_sub_epi8(f, _mm_cmpeq_epi8(u, bytes(10)));
    f = _mm_add_epi8(f, _mm_cmpgt_epi8(u, bytes(27)));
    f = Select(_mm_cmpgt_epi8(o, bytes(119)), bytes(100), f);
    Store16(factors + x, _mm_unpacklo_epi8(f, zero));
    Store16(factors + x + 8, _mm_unpackhi_epi8(f, zero));
  }
  for (; x < w; ++x) factors[x] = table.of[m[x]];
}

// factor · ⌊255e / f⌋ / 100 of eight pixels, 0 where f is 0, from the counts as float lanes.  The
// share as a float quotient: 255e and f are exact there while 255 · f < 2²⁴, and the correctly
// rounded quotient, below 256, moves by at most 2⁻¹⁷, while one that is not whole sits at least
// 1 / f > 2⁻¹⁷ under the next integer, so its truncation is the integer quotient.  Then
// factor · share / 100 ≤ 25,500 as (p · 5243) >> 19, exact below 43,690.
__m128i Density8(__m128 e0, __m128 e1, __m128 f0, __m128 f1, __m128i none, __m128i factors) {
  const __m128 scale = _mm_set1_ps(255.0f), least = _mm_set1_ps(1.0f);
  const __m128i share = _mm_packs_epi32(_mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(e0, scale), _mm_max_ps(f0, least))),
                                        _mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(e1, scale), _mm_max_ps(f1, least))));
  const __m128i product = _mm_mullo_epi16(share, factors);
  return _mm_andnot_si128(none, _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi16(5243)), 3));
}

// Elsewhere in double, where 255e is exact and the same argument holds with f < 2³¹.
uint8_t DensityOf(int32_t f, int32_t e, int factor) {
  return f == 0 ? 0 : static_cast<uint8_t>(factor * static_cast<int>(255.0 * e / f) / 100);
}

bool SmallDensityMap(int w, int h, ImageRows& img, const OrientationMap& map, int a, WorkArea& area) {
  SmallDensityMemory memory;
  if (!memory.Allocate(w, h, a, &area)) return false;
  memory.foreground.Clear();
  memory.edges.Clear();
  static const FactorsByByte kFactors;
  const size_t width = static_cast<size_t>(w);
  uint8_t* fg = memory.flags.get();
  uint8_t* edge = fg + w;
  uint16_t* factors = memory.factorRow.get();
  int copied = 0;
  const bool avx2 = SimdChoice::Avx2();
  const auto enter = [&](int r) {
    // Rows enter in order, each needing the row below it: a ring of three suffices.
    for (; copied <= std::min(h - 1, r + 1); ++copied) std::memcpy(memory.ring[copied], img[copied], width);
    FlagRow(w, h, r, memory.ring, map[r], memory.triples.get(), fg, edge);
    if (avx2) {
      memory.foreground.EnterAvx2(r, fg);
      memory.edges.EnterAvx2(r, edge);
    } else {
      memory.foreground.Enter(r, fg);
      memory.edges.Enter(r, edge);
    }
  };
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < h; ++y) {
    if (y == 0) {
      for (int r = 0; r <= a && r < h; ++r) enter(r);
    } else if (y + a < h) {
      enter(y + a);
    }
    const WindowRow16 f(memory.foreground, y, a), e(memory.edges, y, a);
    const uint8_t* m = map[y];
    uint8_t* out = img[y];
    FactorRow(m, w, kFactors, factors);
    int x = 0;
    for (; x + 8 <= w; x += 8) {
      const __m128i f8 = f.Sums8(x), e8 = e.Sums8(x);
      const __m128 f0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(f8, zero)), f1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(f8, zero));
      const __m128 e0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(e8, zero)), e1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(e8, zero));
      const __m128i density = Density8(e0, e1, f0, f1, _mm_cmpeq_epi16(f8, zero), Load16(factors + x));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(density, density));
    }
    for (; x < w; ++x) out[x] = DensityOf(f.Sum(x), e.Sum(x), factors[x]);
  }
  return true;
}

}  // namespace

size_t RidgeDensityMapWorkBytes(int w, int h, int radius) {
  const int a = DensityRadius(w, h, radius);
  if (a < 0) return 0;
  return SmallDensity(w, h, a) ? WorkArea::Measure<SmallDensityMemory>(w, h, a) : WorkArea::Measure<DensityMemory>(w, h, a);
}

bool RidgeDensityMap(int w, int h, ImageRows& img, const OrientationMap& map, int radius, uint8_t* work,
                     size_t workBytes) {
  if (!ImageHolds(img, w, h) || !ImageHolds(map, w, h)) return false;
  const int a = DensityRadius(w, h, radius);
  if (a < 0) return false;
  WorkArea area = WorkArea::For(work, workBytes);
  if (SmallDensity(w, h, a)) return SmallDensityMap(w, h, img, map, a, area);
  // Each row's foreground and edge flags are worked out once, as the row enters the window, and
  // kept until it leaves; the pixel ring holds the pre-filter rows their 3 × 3 sums read.
  const size_t width = static_cast<size_t>(w);
  DensityMemory memory;
  if (!memory.Allocate(w, h, a, &area)) return false;
  RowRing<>& ring = memory.ring;
  RowRing<>& foregroundFlags = memory.foregroundFlags;
  RowRing<>& edgeFlags = memory.edgeFlags;
  detail::OwnedArray<uint8_t>& buffers = memory.buffers;
  std::fill_n(memory.work.get(), 2 * width, 0);  // the column sums start empty
  std::memset(buffers.get() + 2 * width, 0, width);
  // Shares in float while 255 · f stays below 2²⁴ in every window.
  const bool floatShares = LargestWindowArea(w, h, a) * 255 < (int64_t{1} << 24);
  int32_t* foregroundColumns = memory.work.get();
  int32_t* edgeColumns = foregroundColumns + w;
  int32_t* f = edgeColumns + w;
  int32_t* e = f + w;
  static const FactorsByByte kFactors;
  uint16_t* factors = memory.factorRow.get();
  int copied = 0;
  const auto enter = [&](int r) {
    // Rows enter in order, each needing the row below it: a ring of three suffices.
    for (; copied <= std::min(h - 1, r + 1); ++copied) std::memcpy(ring[copied], img[copied], width);
    FlagRow(w, h, r, ring, map[r], memory.triples.get(), foregroundFlags[r], edgeFlags[r]);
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
    FactorRow(m, w, kFactors, factors);
    int x = 0;
    if (floatShares) {
      for (; x + 8 <= w; x += 8) {
        const __m128i none = _mm_cmpeq_epi16(_mm_packs_epi32(Load16(f + x), Load16(f + x + 4)), _mm_setzero_si128());
        const __m128i density = Density8(_mm_cvtepi32_ps(Load16(e + x)), _mm_cvtepi32_ps(Load16(e + x + 4)),
                                         _mm_cvtepi32_ps(Load16(f + x)), _mm_cvtepi32_ps(Load16(f + x + 4)), none,
                                         Load16(factors + x));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(density, density));
      }
    }
    for (; x < w; ++x) out[x] = DensityOf(f[x], e[x], factors[x]);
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
    int x = 1;
    for (; x + 8 <= w - 1; x += 8) {  // the sums stay below 2¹⁵
      const __m128i sum = _mm_add_epi16(_mm_add_epi16(Load16(t + x - 1), Load16(t + x)), Load16(t + x + 1));
      const __m128i valley = _mm_cmpgt_epi16(sum, _mm_set1_epi16(1151));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi16(valley, valley));
    }
    for (; x <= w - 2; ++x) out[x] = t[x - 1] + t[x] + t[x + 1] >= 1152 ? kValley : kRidge;
  }
  std::memset(img[0], kValley, rowBytes);
  std::memset(img[h - 1], kValley, rowBytes);
  for (int y = 0; y < h; ++y) img[y][0] = img[y][w - 1] = kValley;
  return true;
}

int ForegroundPercent(int w, int h, const OrientationMap& map) {
  if (!ImageHolds(map, w, h)) return 0;
  int64_t n = 0;
  for (int y = 1; y <= h - 2; ++y) {
    const uint8_t* m = map[y];
    int x = 1;
    // Sixteen at a time: the background bits shifted down to 1 and summed across the bytes.
    __m128i background = _mm_setzero_si128();
    for (; x + 16 <= w - 1; x += 16) {
      const __m128i bits = _mm_and_si128(_mm_srli_epi16(Load16(m + x), 7), _mm_set1_epi8(1));
      background = _mm_add_epi64(background, _mm_sad_epu8(bits, _mm_setzero_si128()));
    }
    n += x - 1 - _mm_cvtsi128_si32(background) - _mm_cvtsi128_si32(_mm_unpackhi_epi64(background, background));
    for (; x <= w - 2; ++x) n += (m[x] & kBackgroundBit) == 0;
  }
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
