// SSE2 pieces of the clipped-window filters: column sums that move down a row, the window sums
// along a row, and exact truncated window means without a division per pixel.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fpalgo/window.h"

namespace fpalgo {

// Unaligned 16-byte loads and stores.
inline __m128i Load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Pixels of the largest clipped window of radius a on a w × h image.
inline int64_t LargestWindowArea(int w, int h, int a) {
  const int64_t side = 2 * int64_t{a} + 1;
  return std::min<int64_t>(side, w) * std::min<int64_t>(side, h);
}

// Eight bytes as 16-bit lanes.
inline __m128i Widen8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// col[x] += enter[x] − leave[x] for x < w: the column sums of a window that moves down a row.
// A row that does not take part is passed as a row of zeros.
inline void SlideColumns(int32_t* col, const uint8_t* enter, const uint8_t* leave, int w) {
  const __m128i zero = _mm_setzero_si128();
  // Adds eight 16-bit differences to col[0 .. 7], sign-extended.
  const auto add8 = [](int32_t* c, __m128i d) {
    Store16(c, _mm_add_epi32(Load16(c), _mm_srai_epi32(_mm_unpacklo_epi16(d, d), 16)));
    Store16(c + 4, _mm_add_epi32(Load16(c + 4), _mm_srai_epi32(_mm_unpackhi_epi16(d, d), 16)));
  };
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m128i e = Load16(enter + x), l = Load16(leave + x);
    add8(col + x, _mm_sub_epi16(_mm_unpacklo_epi8(e, zero), _mm_unpacklo_epi8(l, zero)));
    add8(col + x + 8, _mm_sub_epi16(_mm_unpackhi_epi8(e, zero), _mm_unpackhi_epi8(l, zero)));
  }
  for (; x < w; ++x) col[x] += enter[x] - leave[x];
}

// col[x] = a[x] + b[x] + c[x] in 16 bits.
inline void SumThreeRows(const uint8_t* a, const uint8_t* b, const uint8_t* c, int w, uint16_t* col) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m128i va = Load16(a + x), vb = Load16(b + x), vc = Load16(c + x);
    Store16(col + x, _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero)),
                                   _mm_unpacklo_epi8(vc, zero)));
    Store16(col + x + 8, _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero)),
                                       _mm_unpackhi_epi8(vc, zero)));
  }
  for (; x < w; ++x) col[x] = static_cast<uint16_t>(a[x] + b[x] + c[x]);
}

// s[x] = s[0] + ... + s[x] for x < w.  Every full sum is a window sum and fits int32, and so does
// every partial one, a difference of two window sums.
inline void RunningSums(int32_t* s, int w) {
  __m128i carry = _mm_setzero_si128();
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128i v = Load16(s + x);
    v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi32(v, carry);
    Store16(s + x, v);
    carry = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
  }
  int32_t sum = x > 0 ? s[x - 1] : 0;
  for (; x < w; ++x) s[x] = sum += s[x];
}

// Moves the column sums col of the window of radius a to row y, from nothing when y is 0: the
// byte terms of each row that enters are added, those of the row that leaves subtracted.
// terms(r, buffer) gives row r's w terms, the row itself or written into buffer; a row enters
// when r ≥ y.  buffers holds three rows: two for terms and one of zeros.
template <typename Terms>
void SlideColumnsTo(int y, int a, int h, int w, int32_t* col, uint8_t* buffers, Terms&& terms) {
  uint8_t* entering = buffers;
  uint8_t* leaving = buffers + w;
  const uint8_t* zeros = leaving + w;
  if (y == 0) {
    for (int r = 0; r <= a && r < h; ++r) SlideColumns(col, terms(r, entering), zeros, w);
    return;
  }
  const bool in = y + a < h, out = y - a - 1 >= 0;
  if (!in && !out) return;
  const uint8_t* enteringTerms = in ? terms(y + a, entering) : zeros;
  const uint8_t* leavingTerms = out ? terms(y - a - 1, leaving) : zeros;
  SlideColumns(col, enteringTerms, leavingTerms, w);
}

// The window sums of one row from its column sums, into s[0 .. w − 1]: the sum of x is that of
// x − 1 plus the column entering and less the one leaving, those steps first and then their
// running sum four lanes at a time.
// The columns are sums of terms ≥ 0, so every lane's share of the first window's sum fits too.
inline void RowWindowSums(const int32_t* columns, int w, int a, int32_t* s) {
  const int lastOfFirst = std::min(a, w - 1);
  __m128i four = _mm_setzero_si128();
  int c = 0;
  for (; c + 4 <= lastOfFirst + 1; c += 4) four = _mm_add_epi32(four, Load16(columns + c));
  int32_t lanes[4];
  Store16(lanes, four);
  int32_t first = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; c <= lastOfFirst; ++c) first += columns[c];
  s[0] = first;
  int x = 1;
  // While the window's left end has not begun to leave: the entering column, or none past the end.
  const int entering = std::min(lastOfFirst, w - 1 - a);
  if (entering >= 1) {
    std::memcpy(s + 1, columns + 1 + a, static_cast<size_t>(entering) * sizeof(int32_t));
    x = entering + 1;
  }
  for (; x <= lastOfFirst; ++x) s[x] = 0;
  for (; x + 4 + a <= w; x += 4) Store16(s + x, _mm_sub_epi32(Load16(columns + x + a), Load16(columns + x - a - 1)));
  for (; x + a < w; ++x) s[x] = columns[x + a] - columns[x - a - 1];
  for (; x + 4 <= w; x += 4) Store16(s + x, _mm_sub_epi32(_mm_setzero_si128(), Load16(columns + x - a - 1)));
  for (; x < w; ++x) s[x] = -columns[x - a - 1];
  RunningSums(s, w);
}

// The clipped-window means of a call, ⌊s / n⌋ with n = rows inside × columns inside, without a
// division per pixel where the windows are small.  WindowSumFits bounds n by (2³¹ − 1) / 255 < 2²⁴
// and the mean s / n by 255.
//  - While 255 · n < 2²⁴ in every window, s and n are exact in float and s / n is divided there:
//    the correctly rounded quotient, below 256, moves by at most 2⁻¹⁷, while a mean that is not
//    whole sits at least 1 / n > 2⁻¹⁷ under the next integer, so the truncation is ⌊s / n⌋.
//  - Otherwise each mean is ⌊s · (1/R) · (1/C) + 2⁻³⁰⌋ in double, with the columns' reciprocals
//    worked out once per call and a row's once per row: the roundings of the reciprocals, the
//    products and the sum move s / n by less than 2⁻⁴², which the bias covers from below, while a
//    mean that is not whole sits at least 1 / n > 2⁻²⁴ under the next integer, which the bias
//    cannot reach.
class WindowMeans {
 public:
  bool Allocate(int w, int h, int a, WorkArea* area = nullptr) {
    w_ = w;
    a_ = a;
    inFloat_ = LargestWindowArea(w, h, a) * 255 < (int64_t{1} << 24);
    if (!rowSums_.Allocate(static_cast<size_t>(w), area) || !byColumns_.Allocate(static_cast<size_t>(w), area) ||
        !columns_.Allocate(static_cast<size_t>(w), area))
      return false;
    if (area && area->measuring()) return true;
    for (int x = 0; x < w; ++x) {
      byColumns_.get()[x] = 1.0 / ClippedSpan(x, a, w);
      columns_.get()[x] = static_cast<float>(ClippedSpan(x, a, w));
    }
    return true;
  }

  // The window means of one row from its column sums, into means[0 .. w − 1].
  void Row(const int32_t* columns, int rowsInside, uint8_t* means) {
    RowWindowSums(columns, w_, a_, rowSums_.get());
    FromSums(rowSums_.get(), rowsInside, means);
  }

  // The same from the row's window sums s[0 .. w − 1].
  void FromSums(const int32_t* s, int rowsInside, uint8_t* means) const {
    const int w = w_;
    const double byRows = 1.0 / rowsInside;
    const double* byColumns = byColumns_.get();
    int i = 0;
    const auto store4 = [means](int at, __m128i q) {
      const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q));
      std::memcpy(means + at, &four, sizeof four);
    };
    if (inFloat_) {
      const __m128 rows = _mm_set1_ps(static_cast<float>(rowsInside));
      const float* columns = columns_.get();
      for (; i + 4 <= w; i += 4)
        store4(i, _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(Load16(s + i)), _mm_mul_ps(rows, _mm_loadu_ps(columns + i)))));
      for (; i < w; ++i) means[i] = static_cast<uint8_t>(s[i] / (rowsInside * ClippedSpan(i, a_, w)));
      return;
    }
    const __m128d r = _mm_set1_pd(byRows), bias = _mm_set1_pd(kBias);
    for (; i + 4 <= w; i += 4) {
      const __m128i s4 = Load16(s + i);
      const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(s4), r), _mm_loadu_pd(byColumns + i)), bias);
      const __m128d hi = _mm_add_pd(
          _mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(s4, 8)), r), _mm_loadu_pd(byColumns + i + 2)), bias);
      store4(i, _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi)));
    }
    for (; i < w; ++i) means[i] = static_cast<uint8_t>(static_cast<int32_t>(s[i] * byRows * byColumns[i] + kBias));
  }

 private:
  static constexpr double kBias = 1.0 / (1 << 30);
  detail::OwnedArray<int32_t> rowSums_;
  detail::OwnedArray<double> byColumns_;
  detail::OwnedArray<float> columns_;
  int w_ = 0;
  int a_ = 0;
  bool inFloat_ = false;
};

}  // namespace fpalgo
