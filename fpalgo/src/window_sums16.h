// Window sums of small terms in 16-bit lanes, eight pixels at a time, from rows of a summed-area
// table kept modulo 2¹⁶.
//
// Row r of the table holds, at column x, the sum of the terms of rows 0 .. r and columns 0 .. x.
// The sum of a window is P(y + a, x + a) − P(y − a − 1, x + a) − P(y + a, x − a − 1) +
// P(y − a − 1, x − a − 1), and since that holds modulo 2¹⁶ too, it is exact wherever the window's
// true sum is below 2¹⁶, whatever the table's entries have wrapped to.  The rows are padded so
// that the clipped windows need no case of their own: columns −a − 1 .. −1 are 0, columns
// w .. w − 1 + a repeat column w − 1, rows before 0 are all 0 and rows after h − 1 are row h − 1.
#pragma once

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fpalgo/window.h"
#include "simd_choice.h"
#include "window_rows.h"

namespace fpalgo {

// Unaligned 32-byte loads.
FPALGO_AVX2 inline __m256i Load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
// Sixteen 16-bit lanes of 0 .. 255 as bytes at p.
FPALGO_AVX2 inline void StoreBytes16(uint8_t* p, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// True when every clipped window of radius a on a w × h image holds at most maxPixels pixels.
inline bool WindowsAtMost(int w, int h, int a, int64_t maxPixels) { return LargestWindowArea(w, h, a) <= maxPixels; }

// The table rows r − a − 1 .. r + a around the row r being worked on, in a ring; rows enter in
// order 0, 1, 2, ... through Enter.
class SummedRows16 {
 public:
  bool Allocate(int w, int h, int a, WorkArea* area) {
    w_ = w;
    h_ = h;
    a_ = a;
    stride_ = static_cast<size_t>(w) + 2 * static_cast<size_t>(a) + 1;
    slots_ = std::min(2 * a + 2, h);
    return rows_.Allocate((static_cast<size_t>(slots_) + 1) * stride_, area);
  }

  // The row of zeros and every slot's left padding; once per call, before the first Enter.
  void Clear() {
    std::fill_n(rows_.get(), stride_, uint16_t{0});
    for (int s = 1; s <= slots_; ++s) std::fill_n(rows_.get() + s * stride_, a_ + 1, uint16_t{0});
  }

  // Row r ≥ 0 of the table from the w terms of image row r; row r − 1 must have entered before.
  void Enter(int r, const uint8_t* terms) {
    uint16_t* out = Slot(r);
    const uint16_t* above = (*this)(r - 1);
    const int w = w_;
    int x = 0;
    __m128i carry = _mm_setzero_si128();
    for (; x + 8 <= w; x += 8) {
      __m128i v = Widen8(terms + x);
      v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
      v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
      v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
      v = _mm_add_epi16(v, carry);
      carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
      Store16(out + x, _mm_add_epi16(v, Load16(above + x)));
    }
    Finish(x, static_cast<uint16_t>(_mm_cvtsi128_si32(carry)), terms, above, out);
  }

  // The same sixteen at a time: the prefix within each 128-bit half, the low half's total carried
  // into the high one, then the total so far into both.
  FPALGO_AVX2 void EnterAvx2(int r, const uint8_t* terms) {
    uint16_t* out = Slot(r);
    const uint16_t* above = (*this)(r - 1);
    const int w = w_;
    int x = 0;
    __m256i carry = _mm256_setzero_si256();
    for (; x + 16 <= w; x += 16) {
      __m256i v = avx2::Widen16(terms + x);
      v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
      v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
      v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
      const __m256i halves = _mm256_shuffle_epi32(_mm256_shufflehi_epi16(v, 0xFF), 0xFF);
      v = _mm256_add_epi16(v, _mm256_permute2x128_si256(halves, halves, 0x08));
      v = _mm256_add_epi16(v, carry);
      const __m256i last = _mm256_shuffle_epi32(_mm256_shufflehi_epi16(v, 0xFF), 0xFF);
      carry = _mm256_permute2x128_si256(last, last, 0x11);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_add_epi16(v, Load32(above + x)));
    }
    Finish(x, static_cast<uint16_t>(_mm256_cvtsi256_si32(carry)), terms, above, out);
  }

  // Table row r for any r ≥ −a − 1, indexed by the columns −a − 1 .. w − 1 + a.
  const uint16_t* operator()(int r) const {
    if (r < 0) return rows_.get() + a_ + 1;
    return Slot(std::min(r, h_ - 1));
  }

 private:
  // The columns from x on one at a time, run being the terms' sum before x, and the padding.
  void Finish(int x, uint16_t run, const uint8_t* terms, const uint16_t* above, uint16_t* out) const {
    for (; x < w_; ++x) {
      run = static_cast<uint16_t>(run + terms[x]);
      out[x] = static_cast<uint16_t>(run + above[x]);
    }
    std::fill_n(out + w_, a_, out[w_ - 1]);
  }

  uint16_t* Slot(int r) const { return rows_.get() + (static_cast<size_t>(r % slots_) + 1) * stride_ + a_ + 1; }

  detail::OwnedArray<uint16_t> rows_;
  size_t stride_ = 0;
  int w_ = 0, h_ = 0, a_ = 0, slots_ = 1;
};

// Brings the table to row y of a sweep down the image with windows of radius up to a: the first
// call (y = 0) enters rows 0 .. a, each later one row y + a.  terms(r) gives row r's terms.
template <typename Terms>
void EnterRowsFor(int y, int a, int h, SummedRows16& table, Terms&& terms, bool avx2 = false) {
  const auto enter = [&](int r) {
    if (avx2) table.EnterAvx2(r, terms(r));
    else table.Enter(r, terms(r));
  };
  if (y == 0) {
    for (int r = 0; r <= a && r < h; ++r) enter(r);
  } else if (y + a < h) {
    enter(y + a);
  }
}

// The sums of radius a along row y: the table rows y + a and y − a − 1.
struct WindowRow16 {
  const uint16_t* below = nullptr;
  const uint16_t* above = nullptr;
  int a = 0;

  WindowRow16() = default;
  WindowRow16(const SummedRows16& table, int y, int radius)
      : below(table(y + radius)), above(table(y - radius - 1)), a(radius) {}

  __m128i Sums8(int x) const {
    const __m128i right = _mm_sub_epi16(Load16(below + x + a), Load16(above + x + a));
    const __m128i left = _mm_sub_epi16(Load16(below + x - a - 1), Load16(above + x - a - 1));
    return _mm_sub_epi16(right, left);
  }
  FPALGO_AVX2 __m256i Sums16(int x) const {
    const __m256i right = _mm256_sub_epi16(Load32(below + x + a), Load32(above + x + a));
    const __m256i left = _mm256_sub_epi16(Load32(below + x - a - 1), Load32(above + x - a - 1));
    return _mm256_sub_epi16(right, left);
  }
  int Sum(int x) const {
    return static_cast<uint16_t>(below[x + a] - above[x + a] - below[x - a - 1] + above[x - a - 1]);
  }
};

// ⌊s / n⌋ for s < 2¹⁶ and 1 ≤ n ≤ 255 (eight or sixteen lanes), given r = ⌊2¹⁶ / n⌋ (2¹⁶ − 1 for n = 1).  r > 2¹⁶ / n − 1,
// so q = ⌊s · r / 2¹⁶⌋ > s / n − 1 is the quotient or one less, and one step of the remainder
// s − q · n < 2n tells which.
inline __m128i Quotient8(__m128i s, __m128i n, __m128i r) {
  const __m128i q = _mm_mulhi_epu16(s, r);
  const __m128i rest = _mm_sub_epi16(s, _mm_mullo_epi16(q, n));
  return _mm_sub_epi16(q, _mm_cmpgt_epi16(rest, _mm_sub_epi16(n, _mm_set1_epi16(1))));
}

FPALGO_AVX2 inline __m256i Quotient16(__m256i s, __m256i n, __m256i r) {
  const __m256i q = _mm256_mulhi_epu16(s, r);
  const __m256i rest = _mm256_sub_epi16(s, _mm256_mullo_epi16(q, n));
  return _mm256_sub_epi16(q, _mm256_cmpgt_epi16(rest, _mm256_sub_epi16(n, _mm256_set1_epi16(1))));
}

// The r of Quotient8 for every window area n of 1 .. 255.
struct SmallReciprocals {
  uint16_t of[256];
  SmallReciprocals() {
    of[0] = 0;
    for (int n = 1; n < 256; ++n) of[n] = static_cast<uint16_t>(n == 1 ? 65535 : 65536 / n);
  }
};

}  // namespace fpalgo
