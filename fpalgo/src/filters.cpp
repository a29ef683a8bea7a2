#include "fpalgo/filters.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fpalgo/window.h"
#include "window_rows.h"
#include "window_sums16.h"

namespace fpalgo {
namespace {

// The ring of pre-filter rows, their window's column sums and the row means of a window filter,
// all allocated before the first pixel is written, so a failure leaves the images as they were.
struct WindowMemory {
  RowRing<> ring;
  detail::OwnedArray<int32_t> columns;
  WindowMeans means;
  detail::OwnedArray<uint8_t> rows;  // two rows of terms and one of zeros
  detail::OwnedArray<uint8_t> d;     // StretchContrast's row of mean deviations

  bool Allocate(int w, int h, int a, bool deviations, WorkArea* area) {
    const size_t width = static_cast<size_t>(w);
    return ring.Allocate(2 * a + 2, h, w, area) && columns.Allocate(width, area) && means.Allocate(w, h, a, area) &&
           rows.Allocate(3 * width, area) && (!deviations || d.Allocate(width, area));
  }
  // The sums start empty and the row of zeros is zero.
  void Clear(int w) {
    std::fill_n(columns.get(), w, 0);
    std::memset(rows.get() + 2 * static_cast<size_t>(w), 0, static_cast<size_t>(w));
  }
};

// Mean3x3's rows y − 1 and y as they were before the call and a row of zeros, and its column sums.
struct Mean3x3Memory {
  detail::OwnedArray<uint8_t> copies;
  detail::OwnedArray<uint16_t> columns;

  bool Allocate(int w, WorkArea* area) {
    return copies.Allocate(3 * static_cast<size_t>(w), area) && columns.Allocate(static_cast<size_t>(w), area);
  }
};

// Windows of at most 255 pixels sum below 2¹⁶: the box mean takes them from a 16-bit summed-area
// table, whose rows enter before any row they reach is written, so no ring of pre-filter rows is
// needed; with the columns inside each window, and a row of window areas and of their
// reciprocals, rebuilt where the rows inside change.
struct SmallMeanMemory {
  SummedRows16 table;
  detail::OwnedArray<uint16_t> rows;

  bool Allocate(int w, int h, int a, WorkArea* area) {
    return table.Allocate(w, h, a, area) && rows.Allocate(3 * static_cast<size_t>(w), area);
  }
};

bool SmallMeans(int w, int h, int a) { return WindowsAtMost(w, h, a, 255); }

// SmallBoxMean's row in sixteen lanes as far as they go; the x reached.
FPALGO_AVX2 int SmallMeanRowAvx2(int w, const WindowRow16& sums, const uint16_t* areas, const uint16_t* reciprocals,
                                 uint8_t* out) {
  int x = 0;
  for (; x + 16 <= w; x += 16) StoreBytes16(out + x, Quotient16(sums.Sums16(x), Load32(areas + x), Load32(reciprocals + x)));
  return x;
}

bool SmallBoxMean(int w, int h, ImageRows& img, int a, WorkArea& area) {
  SmallMeanMemory memory;
  if (!memory.Allocate(w, h, a, &area)) return false;
  memory.table.Clear();
  static const SmallReciprocals kReciprocals;
  uint16_t* columns = memory.rows.get();
  uint16_t* areas = columns + w;
  uint16_t* reciprocals = areas + w;
  for (int x = 0; x < w; ++x) columns[x] = static_cast<uint16_t>(ClippedSpan(x, a, w));
  int rowsInside = 0;
  const bool avx2 = SimdChoice::Avx2();
  for (int y = 0; y < h; ++y) {
    EnterRowsFor(y, a, h, memory.table, [&](int r) { return img[r]; }, avx2);
    const int inside = ClippedSpan(y, a, h);
    if (inside != rowsInside) {
      rowsInside = inside;
      for (int x = 0; x < w; ++x) {
        areas[x] = static_cast<uint16_t>(inside * columns[x]);
        reciprocals[x] = kReciprocals.of[areas[x]];
      }
    }
    const WindowRow16 sums(memory.table, y, a);
    uint8_t* out = img[y];
    int x = avx2 ? SmallMeanRowAvx2(w, sums, areas, reciprocals, out) : 0;
    for (; x + 8 <= w; x += 8) {
      const __m128i q = Quotient8(sums.Sums8(x), Load16(areas + x), Load16(reciprocals + x));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(q, q));
    }
    for (; x < w; ++x) out[x] = static_cast<uint8_t>(sums.Sum(x) / areas[x]);
  }
  return true;
}

// The radius a window filter works at, or −1 when it refuses the radius on a w × h image.
int FilterRadius(int w, int h, int radius) {
  if (w < 1 || h < 1 || radius < 0) return -1;
  const int a = ClampRadius(radius, w, h);
  return WindowSumFits(w, h, a, 255) ? a : -1;
}

// Row y of a 3 × 3 mean: col holds the sums of the rows y − 1 .. y + 1 inside the image, rows of them.
void Mean3x3Row(const uint16_t* col, int w, int rows, uint8_t* out) {
  if (w == 1) {
    out[0] = static_cast<uint8_t>(col[0] / rows);
    return;
  }
  out[0] = static_cast<uint8_t>((col[0] + col[1]) / (2 * rows));
  out[w - 1] = static_cast<uint8_t>((col[w - 2] + col[w - 1]) / (2 * rows));
  int x = 1;
  if (rows == 3) {
    // A sum t ≤ 9 · 255 of nine pixels: ⌊t / 9⌋ = (t · 7282) >> 16, with 7282 = (2¹⁶ + 2) / 9.  The
    // product overshoots t / 9 by 2t / (9 · 2¹⁶) < 1 / 9, too little to reach the next integer.
    const __m128i ninth = _mm_set1_epi16(7282);
    for (; x + 8 < w; x += 8) {
      const __m128i t = _mm_add_epi16(_mm_add_epi16(Load16(col + x - 1), Load16(col + x)), Load16(col + x + 1));
      const __m128i q = _mm_mulhi_epu16(t, ninth);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(q, q));
    }
  }
  for (; x + 1 < w; ++x) out[x] = static_cast<uint8_t>((col[x - 1] + col[x] + col[x + 1]) / (3 * rows));
}

// The stretch of v over m ± d for x < w, eight pixels at a time: with lo and hi cut to 0..255,
// n = hi − lo and k = v − lo cut to 0..n, the result is ⌊255k / n⌋, or v where n is 0.  255k and n
// are exact in float and the quotient below 256, so its rounding moves it by at most 2⁻¹⁷, while a
// quotient that is not whole sits at least 1 / n ≥ 1 / 255 under the next integer: the truncated
// float quotient is the integer one.
void StretchRow(const uint8_t* v, const uint8_t* m, const uint8_t* d, int w, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255), one = _mm_set1_epi16(1);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const auto load8 = [zero](const uint8_t* p) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    const __m128i vv = load8(v + x), mm = load8(m + x), dd = load8(d + x);
    const __m128i lo = _mm_subs_epu16(mm, dd);
    const __m128i n = _mm_sub_epi16(_mm_min_epi16(_mm_add_epi16(mm, dd), top), lo);
    const __m128i k = _mm_min_epi16(_mm_subs_epu16(vv, lo), n);
    const __m128i scaled = _mm_mullo_epi16(k, top);  // up to 65,025: unsigned 16 bits
    const __m128i divisor = _mm_max_epi16(n, one);    // n = 0 takes v below, and divides nothing
    const __m128 qlo = _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(scaled, zero)),
                                  _mm_cvtepi32_ps(_mm_unpacklo_epi16(divisor, zero)));
    const __m128 qhi = _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(scaled, zero)),
                                  _mm_cvtepi32_ps(_mm_unpackhi_epi16(divisor, zero)));
    const __m128i q = _mm_packs_epi32(_mm_cvttps_epi32(qlo), _mm_cvttps_epi32(qhi));
    const __m128i flat = _mm_cmpeq_epi16(n, zero);
    const __m128i result = _mm_or_si128(_mm_and_si128(flat, vv), _mm_andnot_si128(flat, q));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(result, result));
  }
  for (; x < w; ++x) {
    const int lo = std::max(m[x] - d[x], 0);
    const int hi = std::min(m[x] + d[x], 255);
    if (hi == lo) out[x] = v[x];
    else out[x] = static_cast<uint8_t>(std::min(std::max(v[x] - lo, 0), hi - lo) * 255 / (hi - lo));
  }
}

}  // namespace

size_t Mean3x3WorkBytes(int w, int h) {
  if (w < 1 || h < 1) return 0;
  return WorkArea::Measure<Mean3x3Memory>(w);
}

size_t BoxMeanWorkBytes(int w, int h, int radius) {
  const int a = FilterRadius(w, h, radius);
  if (a < 1) return 0;
  return SmallMeans(w, h, a) ? WorkArea::Measure<SmallMeanMemory>(w, h, a) : WorkArea::Measure<WindowMemory>(w, h, a, false);
}

size_t StretchContrastWorkBytes(int w, int h, int radius) {
  const int a = FilterRadius(w, h, radius);
  return a < 0 ? 0 : WorkArea::Measure<WindowMemory>(w, h, a, true);
}

bool Mean3x3(int w, int h, ImageRows& img, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h)) return false;
  WorkArea area = WorkArea::For(work, workBytes);
  Mean3x3Memory memory;
  if (!memory.Allocate(w, &area)) return false;
  uint8_t* above = memory.copies.get();
  uint8_t* here = above + w;
  uint8_t* zeros = here + w;
  uint16_t* col = memory.columns.get();
  const size_t rowBytes = static_cast<size_t>(w);
  std::memset(zeros, 0, rowBytes);
  std::memcpy(here, img[0], rowBytes);
  for (int y = 0; y < h; ++y) {
    const bool last = y + 1 == h;
    const uint8_t* below = last ? zeros : img[y + 1];  // not yet written
    SumThreeRows(y > 0 ? above : zeros, here, below, w, col);
    Mean3x3Row(col, w, (y > 0 ? 1 : 0) + 1 + (last ? 0 : 1), img[y]);
    std::swap(above, here);
    if (!last) std::memcpy(here, below, rowBytes);
  }
  return true;
}

bool BoxMean(int w, int h, ImageRows& img, int radius, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h) || radius < 0) return false;
  if (radius == 0) return true;
  const int a = FilterRadius(w, h, radius);
  if (a < 0) return false;
  WorkArea area = WorkArea::For(work, workBytes);
  if (SmallMeans(w, h, a)) return SmallBoxMean(w, h, img, a, area);
  WindowMemory memory;
  if (!memory.Allocate(w, h, a, false, &area)) return false;
  memory.Clear(w);

  const size_t rowBytes = static_cast<size_t>(w);
  RowRing<>& ring = memory.ring;
  for (int y = 0; y < h; ++y) {
    // A row is copied into the ring as it enters, and leaves from there.
    SlideColumnsTo(y, a, h, w, memory.columns.get(), memory.rows.get(), [&](int r, uint8_t*) -> const uint8_t* {
      if (r >= y) std::memcpy(ring[r], img[r], rowBytes);
      return ring[r];
    });
    memory.means.Row(memory.columns.get(), ClippedSpan(y, a, h), img[y]);
  }
  return true;
}

bool StretchContrast(int w, int h, const ImageRows& img, ImageRows& mean, int radius, uint8_t* work,
                     size_t workBytes) {
  if (!ImageHolds(img, w, h) || !ImageHolds(mean, w, h) || radius < 0) return false;
  const int a = FilterRadius(w, h, radius);
  if (a < 0) return false;
  WorkArea area = WorkArea::For(work, workBytes);
  WindowMemory memory;  // the ring holds pre-filter rows of mean; img is never written
  const size_t rowBytes = static_cast<size_t>(w);
  if (!memory.Allocate(w, h, a, true, &area)) return false;
  memory.Clear(w);
  detail::OwnedArray<uint8_t>& d = memory.d;

  RowRing<>& ring = memory.ring;
  for (int y = 0; y < h; ++y) {
    // Row r's deviations |mean − img|, the mean row copied into the ring as it enters.
    SlideColumnsTo(y, a, h, w, memory.columns.get(), memory.rows.get(), [&](int r, uint8_t* buffer) -> const uint8_t* {
      if (r >= y) std::memcpy(ring[r], mean[r], rowBytes);
      const uint8_t* m = ring[r];
      const uint8_t* v = img[r];
      int x = 0;
      for (; x + 16 <= w; x += 16) {
        const __m128i vm = Load16(m + x), vv = Load16(v + x);
        Store16(buffer + x, _mm_or_si128(_mm_subs_epu8(vm, vv), _mm_subs_epu8(vv, vm)));
      }
      for (; x < w; ++x) buffer[x] = static_cast<uint8_t>(std::abs(m[x] - v[x]));
      return buffer;
    });
    memory.means.Row(memory.columns.get(), ClippedSpan(y, a, h), d.get());
    StretchRow(img[y], ring[y], d.get(), w, mean[y]);
  }
  return true;
}

}  // namespace fpalgo
