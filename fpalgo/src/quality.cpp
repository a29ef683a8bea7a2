#include "fpalgo/quality.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "fpalgo/window.h"
#include "window_rows.h"
#include "window_sums16.h"

namespace fpalgo {

namespace {

// The column counts and the window counts of a row; the entering and leaving rows' confident
// pixels, and a row of zeros.  Windows of at most 2¹⁶ − 1 pixels count in 16 bits from a
// summed-area table instead of the column counts.
struct QualityMemory {
  detail::OwnedArray<int32_t> counts;
  detail::OwnedArray<uint8_t> flags;
  SummedRows16 table;

  bool Allocate(int w, int h, int a, WorkArea* area) {
    const size_t width = static_cast<size_t>(w);
    if (SmallQualityWindows(w, h, a)) return counts.Allocate(width, area) && flags.Allocate(width, area) && table.Allocate(w, h, a, area);
    return counts.Allocate(2 * width, area) && flags.Allocate(3 * width, area);
  }
  static bool SmallQualityWindows(int w, int h, int a) { return WindowsAtMost(w, h, a, 65535); }
};

// The clamped radius, or −1 when the radius is negative or its counts could pass 32 bits.
int QualityRadius(int w, int h, int radius) {
  if (radius < 0) return -1;
  const int a = ClampRadius(radius, w, h);
  return WindowSumFits(w, h, a, 1) ? a : -1;
}

}  // namespace

size_t RidgeQualityByteWorkBytes(int w, int h, int radius) {
  if (w < 1 || h < 1) return 0;
  const int a = QualityRadius(w, h, radius);
  return a < 0 ? 0 : WorkArea::Measure<QualityMemory>(w, h, a);
}

int RidgeQualityByte(int w, int h, OrientationMap& map, const ConfidenceMap& confidence, const MinutiaeTemplate& tpl,
                     int radius, uint8_t limit, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(map, w, h) || !ImageHolds(confidence, w, h) || radius < 0) return -1;
  // The threshold is set by the nominal window, however far the radius reaches past the image.
  const int64_t needed = FullWindowArea(radius) / 2;
  // No count reaches past int32, so a larger threshold is as good as the largest int32.
  const int32_t needed32 = static_cast<int32_t>(std::min<int64_t>(needed, std::numeric_limits<int32_t>::max()));
  const int a = QualityRadius(w, h, radius);
  if (a < 0) return -1;
  const size_t width = static_cast<size_t>(w);
  WorkArea area = WorkArea::For(work, workBytes);
  QualityMemory memory;
  if (!memory.Allocate(w, h, a, &area)) return -1;
  const bool small = QualityMemory::SmallQualityWindows(w, h, a);
  detail::OwnedArray<uint8_t>& flags = memory.flags;
  int32_t* confident = memory.counts.get();
  int32_t* columns = confident + w;
  if (small) {
    memory.table.Clear();
  } else {
    std::fill_n(columns, width, 0);
    std::memset(flags.get() + 2 * width, 0, width);
  }
  const int points = std::clamp(tpl.singularCount, 0, kMaxSingularPoints);
  const auto confidentIn = [&](int r, uint8_t* out) -> const uint8_t* {
    const uint8_t* c = confidence[r];
    int x = 0;
    // Sixteen at a time: c < limit as the unsigned c − limit borrowing, that is min(c, limit) ≠ limit.
    const __m128i lim = _mm_set1_epi8(static_cast<char>(limit)), one = _mm_set1_epi8(1);
    for (; x + 16 <= w; x += 16) {
      const __m128i v = Load16(c + x);
      Store16(out + x, _mm_andnot_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, lim), lim), one));
    }
    for (; x < w; ++x) out[x] = c[x] < limit;
    return out;
  };
  const bool avx2 = SimdChoice::Avx2();
  // Row y's window counts of the confident pixels into confident.
  const auto windowCounts = [&](int y) {
    if (!small) {
      SlideColumnsTo(y, a, h, w, columns, flags.get(), confidentIn);
      RowWindowSums(columns, w, a, confident);
      return;
    }
    EnterRowsFor(y, a, h, memory.table, [&](int r) { return confidentIn(r, flags.get()); }, avx2);
    const WindowRow16 counts(memory.table, y, a);
    int x = 0;
    for (; x + 8 <= w; x += 8) {
      const __m128i n = counts.Sums8(x);
      Store16(confident + x, _mm_unpacklo_epi16(n, _mm_setzero_si128()));
      Store16(confident + x + 4, _mm_unpackhi_epi16(n, _mm_setzero_si128()));
    }
    for (; x < w; ++x) confident[x] = counts.Sum(x);
  };

  int64_t count = 0, sum = 0;
  for (int y = 0; y < h; ++y) {
    windowCounts(y);
    // Only the points within 16 rows can be near a pixel of this row.
    int near[kMaxSingularPoints];
    int nearCount = 0;
    for (int i = 0; i < points; ++i)
      if (tpl.singularY[i] - y > -16 && tpl.singularY[i] - y < 16) near[nearCount++] = i;
    const uint8_t* c = confidence[y];
    uint8_t* m = map[y];
    int64_t rowCount = 0, rowSum = 0;
    const auto mark = [&](int x, bool foreground) {
      rowCount += foreground;
      rowSum += foreground ? c[x] : 0;
      m[x] = static_cast<uint8_t>(m[x] | (foreground ? 0 : kBackgroundBit));
    };
    if (nearCount == 0) {
      // Eight at a time: foreground lanes are −1, so the counts come from subtracting them.
      const __m128i limit = _mm_set1_epi32(needed32), ones = _mm_set1_epi16(1), bit = _mm_set1_epi16(kBackgroundBit);
      int x = 0;
      // In stretches short enough that no lane of the sums can overflow.
      while (x + 8 <= w) {
        __m128i counts = _mm_setzero_si128(), sums = _mm_setzero_si128();
        for (const int end = std::min(w, x + (1 << 16)); x + 8 <= end; x += 8) {
          const __m128i fg = _mm_packs_epi32(_mm_cmpgt_epi32(Load16(confident + x), limit),
                                             _mm_cmpgt_epi32(Load16(confident + x + 4), limit));
          sums = _mm_add_epi32(sums, _mm_madd_epi16(_mm_and_si128(fg, Widen8(c + x)), ones));
          counts = _mm_sub_epi32(counts, _mm_madd_epi16(fg, ones));
          const __m128i marked = _mm_or_si128(Widen8(m + x), _mm_andnot_si128(fg, bit));
          _mm_storel_epi64(reinterpret_cast<__m128i*>(m + x), _mm_packus_epi16(marked, marked));
        }
        int32_t lanes[4];
        Store16(lanes, counts);
        rowCount += int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
        Store16(lanes, sums);
        rowSum += int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
      }
      for (; x < w; ++x) mark(x, confident[x] > needed32);
    } else {
      for (int x = 0; x < w; ++x) {
        bool foreground = confident[x] > needed32;
        for (int k = 0; k < nearCount && !foreground; ++k) {
          const int64_t dx = int64_t{x} - tpl.singularX[near[k]], dy = int64_t{y} - tpl.singularY[near[k]];
          foreground = dx * dx + dy * dy < 256;
        }
        mark(x, foreground);
      }
    }
    count += rowCount;
    sum += rowSum;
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
