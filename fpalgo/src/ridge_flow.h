// Shared machinery of the ridge-flow stages: their working memory and the direction-sum pass
// that the pixel orientation, the directional smoothing and the repair plan all run.
#pragma once

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fpalgo/kernel_tables.h"
#include "fpalgo/orientation.h"
#include "fpalgo/window.h"
#include "simd_choice.h"

namespace fpalgo {

// Rows of the ring every stage keeps: the window's 2a + 2 rows and the row on either side that
// the difference terms read, and at least the 13 rows an oriented kernel spans; never more than
// the image has.
inline int RingRows(int a, int h) { return std::min(h, std::max(2 * a + 4, 13)); }

// Largest difference term: two absolute differences, or two squared ones.
constexpr int32_t kMaxAbsoluteTerm = 2 * 255;
constexpr int32_t kMaxSquaredTerm = 2 * 255 * 255;

// Copies of the last `slots` rows of an image, each kept twice (in slot r mod slots and in the slot
// `slots` further on), so that any `slots` consecutive rows also lie one after another in memory,
// a fixed stride apart: a kernel then reads its taps at fixed offsets from its pixel.  Each row
// has kKernelReach zero bytes on either side, so taps beyond the left or right edge read 0.
class DoubledRing {
 public:
  static constexpr int kMargin = kKernelReach;

  bool Allocate(int slots, int w, WorkArea* area = nullptr) {
    slots_ = 0;
    if (slots < 1 || w < 1) return false;
    const int stride = w + 2 * kMargin;
    if (!rows_.Allocate(2 * static_cast<size_t>(slots) * static_cast<size_t>(stride), area)) return false;
    if (area && area->measuring()) return true;
    slots_ = slots;
    stride_ = stride;
    // Store writes each row and the margin after it; the margin before every slot stays 0.
    for (int i = 0; i < 2 * slots; ++i) std::memset(rows_.get() + static_cast<size_t>(i) * stride, 0, kMargin);
    return true;
  }
  // The margin after the row is cleared too: the ring may have held wider rows before.
  void Store(int r, const uint8_t* row, int w) {
    for (uint8_t* to : {Slot(r), Slot(r) + static_cast<size_t>(slots_) * stride_}) {
      std::memcpy(to, row, static_cast<size_t>(w));
      std::memset(to + w, 0, kMargin);
    }
  }
  // Row r; rows r + 1 .. r + slots − 1 follow it at the stride while they are held.
  const uint8_t* operator[](int r) const { return Slot(r); }
  int stride() const { return stride_; }

 private:
  uint8_t* Slot(int r) const { return rows_.get() + static_cast<size_t>(r % slots_) * stride_ + kMargin; }

  detail::OwnedArray<uint8_t> rows_;
  int slots_ = 0;
  int stride_ = 0;
};

// The sides of the image a kernel can reach past, for the edge divisors.
enum EdgeSide { kLeftEdge, kRightEdge, kTopEdge, kBottomEdge, kEdgeSides };

// 112211 less the weights of a kernel's points beyond one side, for the eight pixels nearest it:
// [kLeftEdge][c][i] for column i, [kRightEdge][c][i] for column w − 8 + i, [kTopEdge] and
// [kBottomEdge] likewise for rows; valid while the opposite side is out of the kernel's reach.
struct EdgeDivisorTable {
  int32_t divisor[kEdgeSides][kKernelDirections][8];

  EdgeDivisorTable() {
    for (int c = 0; c < kKernelDirections; ++c)
      for (int i = 0; i < 8; ++i) {
        // A point at offset t across the side lies beyond it when i + t < 0; kernels are
        // symmetric about their centre, so the far sides are the near ones mirrored.
        int32_t outsideX = 0, outsideY = 0;
        for (int k = 0; k < KernelTapCount[c]; ++k)
          for (const int sign : {1, -1}) {
            if (i + sign * KernelTapDx[c][k] < 0) outsideX += KernelTapWeight[c][k];
            if (i + sign * KernelTapDy[c][k] < 0) outsideY += KernelTapWeight[c][k];
          }
        divisor[kLeftEdge][c][i] = divisor[kRightEdge][c][7 - i] = kKernelTotal - outsideX;
        divisor[kTopEdge][c][i] = divisor[kBottomEdge][c][7 - i] = kKernelTotal - outsideY;
      }
  }
};

// Made once, on first use.
inline const EdgeDivisorTable& EdgeDivisors() {
  static const EdgeDivisorTable table;
  return table;
}

// The largest radius whose sums along a row fit 15 bits, (2a + 1) × 510 ≤ 32767, for the AVX2 sums.
constexpr int kWideRadius = 31;
static_assert((2 * kWideRadius + 1) * kMaxAbsoluteTerm <= 32767 && (2 * kWideRadius + 3) * kMaxAbsoluteTerm > 32767,
              "the widest radius of 16-bit row sums");
// Strides of the AVX2 sums' rows: a row rounded up to 16 values, and a row of terms with the
// 2a + 1 zeros around it that the window along the row reads.
inline size_t RowSumStride(int w) { return (static_cast<size_t>(w) + 15) & ~size_t{15}; }
inline size_t TermStride(int w, int a) { return (RowSumStride(w) + 2 * static_cast<size_t>(a) + 1 + 15) & ~size_t{15}; }

struct RidgeFlowMemory::Buffers {
  int w = 0, h = 0, radius = 0;  // the largest image and (clamped) radius it serves
  DoubledRing ring;
  int32_t tapOffset[kKernelDirections][kMaxKernelTaps];  // dy × stride + dx of every kernel tap
  // The weights of a kernel two by two as pmaddwd takes them, four times over: the centre with
  // tap 0, then taps 1 and 2, 3 and 4, ...; 0 past the last tap.
  int32_t pairWeight[kKernelDirections][kMaxKernelTaps / 2 + 1][4];
  // Rows y − 6 .. y + 6 around a row y near the top or bottom, at the ring's stride, 0 off the image.
  detail::OwnedArray<uint8_t> edgeRows;
  detail::OwnedArray<int32_t> columns;  // w running column sums, the four terms of a column together
  detail::OwnedArray<int32_t> prefix;   // w + 1 running sums of them along the row, likewise
  detail::OwnedArray<int32_t> window;   // four channels of w window sums of the current row
  detail::OwnedArray<uint8_t> mask;     // one flag per column of the current row
  detail::OwnedArray<uint8_t> orientation, confidence;  // FourSumOrientation of the current row
  // The AVX2 sums: each ring row's four window sums along the row, and one row's padded terms
  // and their running sums.
  detail::OwnedArray<int16_t> rowSums, termRow;

  bool Allocate(int width, int height, int a, WorkArea* area = nullptr) {
    const size_t cw = static_cast<size_t>(width);
    const size_t stride = cw + 2 * DoubledRing::kMargin;
    if (!ring.Allocate(RingRows(a, height), width, area) || !edgeRows.Allocate(13 * stride, area) ||
        !columns.Allocate(4 * cw, area) || !prefix.Allocate(4 * (cw + 1), area) || !window.Allocate(4 * cw, area) ||
        !mask.Allocate(cw, area) || !orientation.Allocate(cw, area) || !confidence.Allocate(cw, area) ||
        !rowSums.Allocate(4 * static_cast<size_t>(RingRows(std::min(a, kWideRadius), height)) * RowSumStride(width),
                          area) ||
        !termRow.Allocate(8 * TermStride(width, std::min(a, kWideRadius)), area))
      return false;
    if (area && area->measuring()) return true;
    std::memset(edgeRows.get(), 0, DoubledRing::kMargin);  // before the first row; each row clears the margin after it
    for (int c = 0; c < kKernelDirections; ++c)
      for (int k = 0; k < kMaxKernelTaps; ++k) tapOffset[c][k] = KernelTapDy[c][k] * ring.stride() + KernelTapDx[c][k];
    for (int c = 0; c < kKernelDirections; ++c)
      for (int j = 0; j <= kMaxKernelTaps / 2; ++j) {
        // Item 0 is the centre, item i ≥ 1 tap i − 1.
        const auto item = [c](int i) -> uint32_t {
          if (i == 0) return static_cast<uint32_t>(KernelCentreWeight[c]);
          return i - 1 < KernelTapCount[c] ? static_cast<uint32_t>(KernelTapWeight[c][i - 1]) : 0u;
        };
        std::fill_n(pairWeight[c][j], 4, static_cast<int32_t>(item(2 * j) | item(2 * j + 1) << 16));
      }
    w = width;
    h = height;
    radius = a;
    return true;
  }
  bool Fits(int width, int height, int a) const { return width <= w && height <= h && a <= radius; }
};

// The caller's memory when it fits a w × h image at radius a (already clamped), else local memory
// made here; nullptr when none can be had.
inline RidgeFlowMemory::Buffers* UseMemory(RidgeFlowMemory* given, RidgeFlowMemory& local, int w, int h, int a) {
  if (given && given->buffers() && given->buffers()->Fits(w, h, a)) return given->buffers();
  return local.Allocate(w, h, a) ? local.buffers() : nullptr;
}

// The flat limit 2 × (2·radius + 1)² × level of the nominal radius; radii beyond any image are cut
// where the limit already exceeds every possible window sum, so it cannot overflow.
inline int64_t PixelFlatLimit(int radius, uint8_t level) { return 2 * FullWindowArea(std::min(radius, 65535)) * level; }

// The orientation steps of FourSumOrientation, shared by every caller; confidence only when
// wanted.
template <bool WithConfidence>
inline FourSum FourSumCore(int64_t d0, int64_t d1, int64_t d2, int64_t d3, int64_t flatLimit) {
  const int64_t u = std::max(std::max(d0, d1), std::max(d2, d3));
  int theta = 45;
  int64_t best = d1 + d2;
  int64_t qm45 = d0, qm15 = d1, qp15 = d2, qp45 = d3;
  if (d2 + d3 < best) {
    best = d2 + d3;
    theta = 75;
    qm45 = d1, qm15 = d2, qp15 = d3, qp45 = d0;
  }
  if (d3 + d0 < best) {
    best = d3 + d0;
    theta = 105;
    qm45 = d2, qm15 = d3, qp15 = d0, qp45 = d1;
  }
  if (d0 + d1 < best) {
    theta = 15;
    qm45 = d3, qm15 = d0, qp15 = d1, qp45 = d2;
  }
  const int64_t den = qm45 + qm15 + qp15 + qp45 - 4 * u;
  if (den == 0) return {kNoDirection, 255};
  const int64_t off = (3 * qp45 + qp15 - 3 * qm45 - qm15) * 15 / den;
  int orientation = theta + static_cast<int>(off);
  if (orientation == 120) orientation = 0;
  if (!WithConfidence) return {static_cast<uint8_t>(orientation), 255};
  const bool lowIsMinus = qm15 <= qp15;
  const int64_t lo = lowIsMinus ? qm15 : qp15;
  const int64_t hi = lowIsMinus ? qp45 : qm45;
  const int64_t k = (15 - std::abs(off)) * (hi - lo) / 30;
  const int64_t loShrunk = k > lo ? 0 : lo - k;
  int confidence = hi + k == 0 ? 255 : static_cast<int>(255 * loShrunk / (hi + k));
  if (u <= flatLimit) confidence = 255;
  return {static_cast<uint8_t>(orientation), static_cast<uint8_t>(confidence)};
}

// Unsigned 32-bit lanes divided by a constant, truncating: x × magic / 2^shift (shift ≥ 32), for
// a magic and shift that are exact over the lanes' range.
inline __m128i DivideByMagic(__m128i x, uint32_t magic, int shift) {
  const __m128i m = _mm_set1_epi32(static_cast<int32_t>(magic));
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m128i even = _mm_srl_epi64(_mm_mul_epu32(x, m), count);
  const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), m), count);
  return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// x · times / by, truncated, for unsigned 32-bit x ≤ limit, as the high half of x × magic with
// magic = ⌈times · 2^32 / by⌉: exact when (magic · by − times · 2^32) · limit < 2^32, for the
// excess then adds less than 1 / by to a quotient whose fraction is at most (by − 1) / by.
constexpr bool HighHalfExact(uint64_t magic, uint64_t times, uint64_t by, uint64_t limit) {
  return magic * by >= (times << 32) && (magic * by - (times << 32)) * limit < (uint64_t{1} << 32);
}
constexpr int32_t kMaxNarrowSum = std::numeric_limits<int32_t>::max() / 255;
constexpr uint32_t kDiagonalHigh = 3049426781u;  // x · 71 / 100
constexpr uint32_t kThirtyHigh = 143165577u;     // x / 30
static_assert(HighHalfExact(kDiagonalHigh, 71, 100, kMaxNarrowSum), "71/100 of every narrow sum");
static_assert(HighHalfExact(kThirtyHigh, 1, 30, 15ull * kMaxNarrowSum), "the shrink of every narrow sum");

// The high halves of the lanes' products with m: x × m / 2^32 of unsigned 32-bit lanes.
inline __m128i MultiplyHigh(__m128i x, __m128i m) {
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(x, m), 32);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(x, 32), m);
  return _mm_or_si128(even, _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
}

// The low 32 bits of the lanes' products, which SSE2 has no single instruction for.
inline __m128i MultiplyLow32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// mask ? a : b, lane by lane, for masks of all ones or all zeros.
inline __m128i SelectLanes(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Truncating quotients of 32-bit lanes in double, exact for 32-bit operands; four lanes.
inline __m128i DivideInDouble(__m128i n, __m128i d) {
  const auto high = [](__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)); };
  const __m128i lo = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(n), _mm_cvtepi32_pd(d)));
  const __m128i hi = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(high(n)), _mm_cvtepi32_pd(high(d))));
  return _mm_unpacklo_epi64(lo, hi);
}

// FourSumOrientation of a row of sums whose every window sum, times 255, fits 32 bits: the same
// steps in 32-bit lanes without branches, four pixels at a time with SSE2, and the two truncating
// divisions in double, which are exact for 32-bit operands.  Diagonal sums are weighted by 71/100.
// The steps run over chunks of the row one after another, each division in a loop of its own, so
// that the divisions of many pixels overlap instead of each pixel waiting on its two in turn.
//
// The sector's pair qm15 + qp15 is the smallest neighbouring pair, so qm15 ≤ qp45 and qp15 ≤ qm45:
// the offset lies in −15..15 and hi ≥ lo, which keeps the shrink k and 255 × (lo − k) within
// 0 .. 2^31.
template <bool WithConfidence>
inline void FourSumRowBaseline(const int32_t* s0, const int32_t* s1, const int32_t* s2, const int32_t* s3, int w,
                               int32_t flatLimit, uint8_t* __restrict orientation, uint8_t* __restrict confidence) {
  constexpr int kChunk = 64;
  alignas(16) int32_t numerator[kChunk], denominator[kChunk], theta[kChunk], low[kChunk], high[kChunk], full[kChunk];
  const auto load = [](const int32_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  const auto keep = [](int32_t* at, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(at), v); };
  // Sums are below 2^31 / 255 < 2^24, so they and their maximum are exact in float.
  const auto max4 = [](__m128i a, __m128i b, __m128i c, __m128i d) {
    const auto f = [](__m128i v) { return _mm_cvtepi32_ps(v); };
    return _mm_cvttps_epi32(_mm_max_ps(_mm_max_ps(f(a), f(b)), _mm_max_ps(f(c), f(d))));
  };
  const auto diagonal = [](__m128i s) { return MultiplyHigh(s, _mm_set1_epi32(static_cast<int32_t>(kDiagonalHigh))); };
  const auto store4 = [](uint8_t* at, __m128i v) {  // four lanes of 0..255 as bytes
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
    const int32_t word = _mm_cvtsi128_si32(bytes);
    std::memcpy(at, &word, 4);
  };
  const __m128i zero = _mm_setzero_si128();
  const __m128i flat = _mm_set1_epi32(flatLimit);
  const int whole = w & ~3;
  for (int x0 = 0; x0 < whole; x0 += kChunk) {
    const int n = std::min(kChunk, whole - x0);
    // The sector, the centroid's numerator and denominator, and what the confidence needs.
    for (int i = 0; i < n; i += 4) {
      const int x = x0 + i;
      const __m128i d0 = load(s0 + x), d2 = load(s2 + x);
      const __m128i d1 = diagonal(load(s1 + x)), d3 = diagonal(load(s3 + x));
      const __m128i u = max4(d0, d1, d2, d3);
      const __m128i p45 = _mm_add_epi32(d1, d2), p75 = _mm_add_epi32(d2, d3);
      const __m128i p105 = _mm_add_epi32(d3, d0), p15 = _mm_add_epi32(d0, d1);
      const __m128i s75 = _mm_cmpgt_epi32(p45, p75);
      const __m128i best75 = SelectLanes(s75, p75, p45);
      const __m128i s105 = _mm_cmpgt_epi32(best75, p105);
      const __m128i best105 = SelectLanes(s105, p105, best75);
      const __m128i s15 = _mm_cmpgt_epi32(best105, p15);
      const __m128i byTwo = _mm_or_si128(s15, s105);
      const __m128i byOne = _mm_or_si128(s15, _mm_andnot_si128(s105, s75));
      const __m128i t02 = _mm_and_si128(_mm_xor_si128(d0, d2), byTwo);
      const __m128i t13 = _mm_and_si128(_mm_xor_si128(d1, d3), byTwo);
      const __m128i e0 = _mm_xor_si128(d0, t02), e1 = _mm_xor_si128(d1, t13);
      const __m128i e2 = _mm_xor_si128(d2, t02), e3 = _mm_xor_si128(d3, t13);
      const auto turn = [byOne](__m128i a, __m128i b) { return _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, b), byOne)); };
      const __m128i qm45 = turn(e0, e1), qm15 = turn(e1, e2), qp15 = turn(e2, e3), qp45 = turn(e3, e0);
      const __m128i sector = _mm_sub_epi32(
          _mm_add_epi32(_mm_add_epi32(_mm_set1_epi32(45), _mm_and_si128(byTwo, _mm_set1_epi32(60))),
                        _mm_and_si128(byOne, _mm_set1_epi32(30))),
          _mm_and_si128(s15, _mm_set1_epi32(120)));
      // The four q are the four sums in some order.
      const __m128i den = _mm_sub_epi32(_mm_add_epi32(p45, p105), _mm_slli_epi32(u, 2));
      // Four equal sums give den = 0 and a numerator of 0: dividing by 1 instead keeps off at 0,
      // and a sector of NoDirection then passes through unchanged.
      const __m128i none = _mm_cmpeq_epi32(den, zero);
      const __m128i outer = _mm_sub_epi32(qp45, qm45);
      const __m128i centred = _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(outer, outer), outer), _mm_sub_epi32(qp15, qm15));
      keep(numerator + i, _mm_sub_epi32(_mm_slli_epi32(centred, 4), centred));
      keep(denominator + i, _mm_sub_epi32(den, none));
      keep(theta + i, SelectLanes(none, _mm_set1_epi32(kNoDirection), sector));
      if constexpr (WithConfidence) {
        const __m128i minusHigh = _mm_cmpgt_epi32(qm15, qp15);
        keep(low + i, SelectLanes(minusHigh, qp15, qm15));
        keep(high + i, SelectLanes(minusHigh, qm45, qp45));
        keep(full + i, _mm_or_si128(none, _mm_xor_si128(_mm_cmpgt_epi32(u, flat), _mm_set1_epi32(-1))));
      }
    }
    // The offsets and orientations; the offsets stay in `numerator` for the confidence.
    for (int i = 0; i < n; i += 4) {
      const __m128i off = DivideInDouble(load(numerator + i), load(denominator + i));
      const __m128i turned = _mm_add_epi32(load(theta + i), off);
      store4(orientation + x0 + i, _mm_andnot_si128(_mm_cmpeq_epi32(turned, _mm_set1_epi32(120)), turned));
      keep(numerator + i, off);
    }
    if constexpr (WithConfidence) {
      for (int i = 0; i < n; i += 4) {
        const __m128i off = load(numerator + i), lo = load(low + i), hi = load(high + i);
        const __m128i sign = _mm_srai_epi32(off, 31);
        const __m128i absOff = _mm_sub_epi32(_mm_xor_si128(off, sign), sign);
        const __m128i shrink = MultiplyLow32(_mm_sub_epi32(_mm_set1_epi32(15), absOff), _mm_sub_epi32(hi, lo));
        const __m128i k = MultiplyHigh(shrink, _mm_set1_epi32(static_cast<int32_t>(kThirtyHigh)));
        const __m128i loShrunk = _mm_andnot_si128(_mm_cmpgt_epi32(k, lo), _mm_sub_epi32(lo, k));
        const __m128i divisor = _mm_add_epi32(hi, k);
        const __m128i nothing = _mm_cmpeq_epi32(divisor, zero);
        keep(numerator + i, _mm_sub_epi32(_mm_slli_epi32(loShrunk, 8), loShrunk));
        keep(denominator + i, _mm_sub_epi32(divisor, nothing));
        keep(full + i, _mm_or_si128(load(full + i), nothing));
      }
      for (int i = 0; i < n; i += 4) {
        const __m128i c = DivideInDouble(load(numerator + i), load(denominator + i));
        store4(confidence + x0 + i, SelectLanes(load(full + i), _mm_set1_epi32(255), c));
      }
    }
  }
  int x = whole;
  for (; x < w; ++x) {
    const int32_t d0 = s0[x], d2 = s2[x];
    const int32_t d1 = static_cast<int32_t>(static_cast<uint32_t>(s1[x]) * 71u / 100u);
    const int32_t d3 = static_cast<int32_t>(static_cast<uint32_t>(s3[x]) * 71u / 100u);
    const FourSum r = FourSumCore<WithConfidence>(d0, d1, d2, d3, flatLimit);
    orientation[x] = r.orientation;
    if constexpr (WithConfidence) confidence[x] = r.confidence;
  }
}

#pragma GCC push_options
#pragma GCC target("avx2")

namespace avx2 {

// The high halves of the lanes' products with m: x × m / 2^32 of unsigned 32-bit lanes.
inline __m256i MultiplyHigh(__m256i x, __m256i m) {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, m), 32);
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), m);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

// Helpers rather than lambdas, which would not take the AVX2 target.
inline __m256i load(const int32_t* q) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)); }
inline __m256i loadKept(const int32_t* q) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(q)); }
inline void keep(int32_t* at, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(at), v); }
inline __m256i set(int32_t v) { return _mm256_set1_epi32(v); }
inline __m256i pick(__m256i a, __m256i b, __m256i mask) { return _mm256_blendv_epi8(a, b, mask); }

// Eight lanes of 0..255 as bytes.
inline void Store8(uint8_t* at, __m256i v) {
  const __m256i words = _mm256_packs_epi32(v, v);
  const __m256i bytes = _mm256_packus_epi16(words, words);
  const int32_t lo = _mm_cvtsi128_si32(_mm256_castsi256_si128(bytes));
  const int32_t hi = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
  std::memcpy(at, &lo, 4);
  std::memcpy(at + 4, &hi, 4);
}

// FourSumRow with AVX2, eight pixels at a time, up to the last multiple of eight: the same steps
// with the instructions SSE2 lacks (min, max, blend, the low product), and the divisions by 100 and
// 30 as high halves of products.  The sector's selection takes the rotation by two and then by one
// from the comparisons; the offset's numerator is 45 × (Q+45 − Q−45) + 15 × (Q+15 − Q−15).
template <bool WithConfidence>
inline int FourSumRowWide(const int32_t* s0, const int32_t* s1, const int32_t* s2, const int32_t* s3, int w,
                          int32_t flatLimit, uint8_t* __restrict orientation, uint8_t* __restrict confidence) {
  constexpr int kChunk = 64;
  alignas(32) int32_t numerator[kChunk], denominator[kChunk], theta[kChunk], low[kChunk], high[kChunk], full[kChunk];
  const __m256i zero = _mm256_setzero_si256();
  const __m256i diagonal = set(static_cast<int32_t>(kDiagonalHigh));
  const __m256i notFlat = _mm256_cmpeq_epi32(zero, zero);
  const __m256i flat = set(flatLimit);
  const int whole = w & ~7;
  for (int x0 = 0; x0 < whole; x0 += kChunk) {
    const int n = std::min(kChunk, whole - x0);
    for (int i = 0; i < n; i += 8) {
      const int x = x0 + i;
      const __m256i d0 = load(s0 + x), d2 = load(s2 + x);
      const __m256i d1 = MultiplyHigh(load(s1 + x), diagonal), d3 = MultiplyHigh(load(s3 + x), diagonal);
      const __m256i u = _mm256_max_epi32(_mm256_max_epi32(d0, d1), _mm256_max_epi32(d2, d3));
      const __m256i p45 = _mm256_add_epi32(d1, d2), p75 = _mm256_add_epi32(d2, d3);
      const __m256i p105 = _mm256_add_epi32(d3, d0), p15 = _mm256_add_epi32(d0, d1);
      const __m256i s75 = _mm256_cmpgt_epi32(p45, p75);
      const __m256i best75 = _mm256_min_epi32(p45, p75);
      const __m256i s105 = _mm256_cmpgt_epi32(best75, p105);
      const __m256i s15 = _mm256_cmpgt_epi32(_mm256_min_epi32(best75, p105), p15);
      const __m256i byTwo = _mm256_or_si256(s15, s105);
      const __m256i byOne = _mm256_or_si256(s15, _mm256_andnot_si256(s105, s75));
      const __m256i e0 = pick(d0, d2, byTwo), e1 = pick(d1, d3, byTwo);
      const __m256i e2 = pick(d2, d0, byTwo), e3 = pick(d3, d1, byTwo);
      const __m256i qm45 = pick(e0, e1, byOne), qm15 = pick(e1, e2, byOne);
      const __m256i qp15 = pick(e2, e3, byOne), qp45 = pick(e3, e0, byOne);
      const __m256i sector = pick(pick(pick(set(45), set(75), s75), set(105), s105), set(15), s15);
      // The four q are the four sums in some order.
      const __m256i den = _mm256_sub_epi32(_mm256_add_epi32(p45, p105), _mm256_slli_epi32(u, 2));
      // Four equal sums: dividing 0 by 1 keeps off at 0 and the NoDirection sector as it is.
      const __m256i none = _mm256_cmpeq_epi32(den, zero);
      keep(numerator + i, _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(qp45, qm45), set(45)),
                                           _mm256_mullo_epi32(_mm256_sub_epi32(qp15, qm15), set(15))));
      keep(denominator + i, _mm256_sub_epi32(den, none));
      keep(theta + i, pick(sector, set(kNoDirection), none));
      if constexpr (WithConfidence) {
        keep(low + i, _mm256_min_epi32(qm15, qp15));
        keep(high + i, pick(qp45, qm45, _mm256_cmpgt_epi32(qm15, qp15)));
        keep(full + i, _mm256_or_si256(none, _mm256_xor_si256(_mm256_cmpgt_epi32(u, flat), notFlat)));
      }
    }
    for (int i = 0; i < n; i += 8) {
      const __m256i off = DivideInDouble(loadKept(numerator + i), loadKept(denominator + i));
      const __m256i turned = _mm256_add_epi32(loadKept(theta + i), off);
      Store8(orientation + x0 + i, _mm256_andnot_si256(_mm256_cmpeq_epi32(turned, set(120)), turned));
      keep(numerator + i, off);
    }
    if constexpr (WithConfidence) {
      for (int i = 0; i < n; i += 8) {
        const __m256i lo = loadKept(low + i), hi = loadKept(high + i);
        const __m256i shrink = _mm256_mullo_epi32(_mm256_sub_epi32(set(15), _mm256_abs_epi32(loadKept(numerator + i))),
                                                  _mm256_sub_epi32(hi, lo));
        const __m256i k = MultiplyHigh(shrink, set(static_cast<int32_t>(kThirtyHigh)));
        const __m256i loShrunk = _mm256_max_epi32(_mm256_sub_epi32(lo, k), zero);
        const __m256i divisor = _mm256_add_epi32(hi, k);
        const __m256i nothing = _mm256_cmpeq_epi32(divisor, zero);
        keep(numerator + i, _mm256_sub_epi32(_mm256_slli_epi32(loShrunk, 8), loShrunk));
        keep(denominator + i, _mm256_sub_epi32(divisor, nothing));
        keep(full + i, _mm256_or_si256(loadKept(full + i), nothing));
      }
      for (int i = 0; i < n; i += 8) {
        const __m256i c = DivideInDouble(loadKept(numerator + i), loadKept(denominator + i));
        Store8(confidence + x0 + i, _mm256_blendv_epi8(c, set(255), loadKept(full + i)));
      }
    }
  }
  return whole;
}

// The direction sums with AVX2, for terms whose window sums along a row fit 15 bits: each row's
// terms in 16-bit lanes, their sums over the window along the row from running sums (taken
// modulo 2^16, which the differences of two of them undo exactly), and the window sums as
// running sums of those down the columns, kept per term, as Orient reads them.

inline __m256i AbsDiff16(__m256i a, __m256i b) { return _mm256_abs_epi16(_mm256_sub_epi16(a, b)); }
inline __m256i Load16(const int16_t* q) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)); }
inline void Store16(int16_t* at, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }

// The four terms of columns 1 .. w − 2 of row m (w ≥ 18) at terms[c × stride + lead + x]; the
// last sixteen columns end at w − 2 and write again what the ones before wrote.
inline void TermRow16(const uint8_t* up, const uint8_t* m, const uint8_t* dn, int w, int16_t* terms, int stride,
                      int lead) {
  for (int step = 1;; step += 16) {
    const int x = std::min(step, w - 17);
    const __m256i c = Widen16(m + x);
    const __m256i s0 = _mm256_add_epi16(AbsDiff16(c, Widen16(m + x - 1)), AbsDiff16(c, Widen16(m + x + 1)));
    const __m256i s1 = _mm256_add_epi16(AbsDiff16(c, Widen16(up + x - 1)), AbsDiff16(c, Widen16(dn + x + 1)));
    const __m256i s2 = _mm256_add_epi16(AbsDiff16(c, Widen16(up + x)), AbsDiff16(c, Widen16(dn + x)));
    const __m256i s3 = _mm256_add_epi16(AbsDiff16(c, Widen16(up + x + 1)), AbsDiff16(c, Widen16(dn + x - 1)));
    int16_t* at = terms + lead + x;
    Store16(at, s0);
    Store16(at + stride, s1);
    Store16(at + 2 * stride, s2);
    Store16(at + 3 * stride, s3);
    if (x == w - 17) return;
  }
}

// Running sums modulo 2^16 of n (a multiple of 16) 16-bit values: sums[i] = terms[0] + ... + terms[i].
inline void RunningSums16(const int16_t* terms, int n, int16_t* sums) {
  // Byte indices of the last 16-bit lane of each 128-bit half, repeated over the half.
  const __m256i last = _mm256_setr_epi8(14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15,
                                        14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15);
  __m256i carry = _mm256_setzero_si256();
  for (int i = 0; i < n; i += 16) {
    __m256i v = Load16(terms + i);
    v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
    v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
    // Each half now holds its own running sums; the low half's total goes on to the high half.
    const __m256i totals = _mm256_shuffle_epi8(v, last);
    v = _mm256_add_epi16(v, _mm256_permute2x128_si256(totals, totals, 0x08));
    Store16(sums + i, _mm256_add_epi16(v, carry));
    carry = _mm256_add_epi16(carry, _mm256_add_epi16(totals, _mm256_permute2x128_si256(totals, totals, 0x01)));
  }
}

// window[x] = sums[x + span] − sums[x] for x in 0 .. w − 1, sixteen at a time (w rounded up).
inline void WindowAlongRow16(const int16_t* sums, int w, int span, int16_t* window) {
  for (int x = 0; x < w; x += 16) Store16(window + x, _mm256_sub_epi16(Load16(sums + x + span), Load16(sums + x)));
}

// column[x] += enter[x] − leave[x] (either may be nullptr for none) for x in 0 .. w − 1.
inline void SlideColumns(const int16_t* enter, const int16_t* leave, int w, int32_t* column) {
  const __m128i none = _mm_setzero_si128();
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m128i in = enter ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(enter + x)) : none;
    const __m128i out = leave ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(leave + x)) : none;
    const __m128i change = _mm_sub_epi16(in, out);
    __m256i* at = reinterpret_cast<__m256i*>(column + x);
    _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), _mm256_cvtepi16_epi32(change)));
  }
  for (; x < w; ++x) column[x] += (enter ? enter[x] : 0) - (leave ? leave[x] : 0);
}

// The sums along row m of its four terms over windows of `span` = 2a + 1 columns, into
// sums[c × sumStride + x]; terms and running are 4 × stride values, terms 0 outside columns
// 1 .. w − 2 (placed a + 1 further on), stride a multiple of 16 of at least the row rounded up
// to 16 plus span.
inline void RowWindowSums16(const uint8_t* up, const uint8_t* m, const uint8_t* dn, int w, int span, int16_t* terms,
                            int16_t* running, int stride, int16_t* sums, int sumStride) {
  TermRow16(up, m, dn, w, terms, stride, (span + 1) / 2);
  for (int c = 0; c < 4; ++c) {
    RunningSums16(terms + c * stride, stride, running + c * stride);
    WindowAlongRow16(running + c * stride, w, span, sums + c * sumStride);
  }
}

}  // namespace avx2

#pragma GCC pop_options

// FourSumRow: with AVX2 where the processor has it, the pixels past its last eight with SSE2.
template <bool WithConfidence>
inline void FourSumRow(const int32_t* s0, const int32_t* s1, const int32_t* s2, const int32_t* s3, int w,
                       int32_t flatLimit, uint8_t* orientation, uint8_t* confidence) {
  const int done = SimdChoice::Avx2()
                       ? avx2::FourSumRowWide<WithConfidence>(s0, s1, s2, s3, w, flatLimit, orientation, confidence)
                       : 0;
  if (done < w)
    FourSumRowBaseline<WithConfidence>(s0 + done, s1 + done, s2 + done, s3 + done, w - done, flatLimit,
                                       orientation + done, WithConfidence ? confidence + done : confidence);
}

// Four sums of 0 .. 255 × 112211 divided by 112211, truncating: n × 19597217 / 2^41, which is
// exact there since 19597217 × 112211 − 2^41 = 61235 and 61235 × 255 × 112211 < 2^41.
constexpr uint32_t kKernelMagic = 19597217;
constexpr int kKernelShift = 41;
static_assert(int64_t{kKernelMagic} * kKernelTotal - (int64_t{1} << kKernelShift) == 61235, "magic of 112211");
static_assert(int64_t{61235} * 255 * kKernelTotal < (int64_t{1} << kKernelShift), "exact for every sum");

inline __m128i KernelQuotients(__m128i sums) { return DivideByMagic(sums, kKernelMagic, kKernelShift); }

// OrientationDeviation5x5 of the eight pixels (x .. x + 7, y), whose 5 × 5 neighbourhoods all lie
// inside the image (2 ≤ x, x + 9 < w, 2 ≤ y < h − 2), in 16-bit lanes: a byte v adds min(d, 120 − d)
// for d = |v − c| (d beyond 60 counts the other way round), NoDirection adds nothing, and a centre
// of NoDirection gives 0.
inline void OrientationDeviationRow8(const OrientationMap& map, int y, int x, int16_t* deviation) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i none = _mm_set1_epi16(kNoDirection);
  const __m128i turn = _mm_set1_epi16(120);
  const auto load = [zero](const uint8_t* q) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
  };
  const __m128i c = load(map[y] + x);
  __m128i sum = zero;
  for (int dy = -2; dy <= 2; ++dy) {
    const uint8_t* row = map[y + dy] + x;
    for (int dx = -2; dx <= 2; ++dx) {
      const __m128i v = load(row + dx);
      const __m128i d = _mm_sub_epi16(_mm_max_epi16(v, c), _mm_min_epi16(v, c));
      const __m128i near = _mm_min_epi16(d, _mm_sub_epi16(turn, d));
      sum = _mm_add_epi16(sum, _mm_andnot_si128(_mm_cmpeq_epi16(v, none), near));
    }
  }
  sum = _mm_andnot_si128(_mm_cmpeq_epi16(c, none), sum);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(deviation), sum);
}

// Scans rows y0..y1 and columns x0..x1, clipped to the image, for a strictly larger deviation;
// eight pixels at a time where their neighbourhoods lie inside the image.
inline void ScanForDeviation(int w, int h, const OrientationMap& map, int x0, int y0, int x1, int y1, int& best, int& bx,
                      int& by) {
  const auto take = [&](int dev, int x, int y) {
    if (dev > best) {
      best = dev;
      bx = x;
      by = y;
    }
  };
  const int xs = std::max(0, x0), xe = std::min(w - 1, x1);
  for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y) {
    int x = xs;
    if (y >= 2 && y < h - 2) {
      for (; x < 2 && x <= xe; ++x) take(OrientationDeviation5x5(w, h, map, y, x), x, y);
      for (; x + 7 <= xe && x + 9 < w; x += 8) {
        int16_t dev[8];
        OrientationDeviationRow8(map, y, x, dev);
        for (int i = 0; i < 8; ++i) take(dev[i], x + i, y);
      }
    }
    for (; x <= xe; ++x) take(OrientationDeviation5x5(w, h, map, y, x), x, y);
  }
}

template <bool Squared>
inline int32_t Difference(int a, int b) {
  const int d = a - b;
  return Squared ? d * d : std::abs(d);
}

// Adds (Sign 1) or subtracts (−1) the four difference terms of one row m, with the rows above and
// below it, to four channels of column sums.
template <int Sign, bool Squared>
inline void AddTermRow(const uint8_t* __restrict up, const uint8_t* __restrict m, const uint8_t* __restrict dn, int w,
                       int32_t* columns) {
  int32_t* __restrict s = columns;
  int x = 1;
  if constexpr (!Squared) {
    // Sixteen columns at a time: absolute differences of bytes, pairs of them summed in 16 bits
    // (at most 510), the four terms of a column put side by side and widened to 32 bits.
    const __m128i zero = _mm_setzero_si128();
    const auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    const auto absDiff = [](__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); };
    const auto add = [&](int32_t* at, __m128i v) {
      const __m128i* q = reinterpret_cast<const __m128i*>(at);
      const __m128i sum = Sign > 0 ? _mm_add_epi32(_mm_loadu_si128(q), v) : _mm_sub_epi32(_mm_loadu_si128(q), v);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), sum);
    };
    // Columns x .. x + 15, those before `from` (keep: 0xFF from there on) adding nothing.
    const auto block = [&](int x, __m128i keep) {
      const __m128i c = load(m + x);
      const auto term = [&](const uint8_t* q) { return _mm_and_si128(absDiff(c, load(q)), keep); };
      const __m128i d[4][2] = {{term(m + x - 1), term(m + x + 1)},
                               {term(up + x - 1), term(dn + x + 1)},
                               {term(up + x), term(dn + x)},
                               {term(up + x + 1), term(dn + x - 1)}};
      for (int half = 0; half < 2; ++half) {
        __m128i t[4];
        for (int k = 0; k < 4; ++k)
          t[k] = half == 0 ? _mm_add_epi16(_mm_unpacklo_epi8(d[k][0], zero), _mm_unpacklo_epi8(d[k][1], zero))
                           : _mm_add_epi16(_mm_unpackhi_epi8(d[k][0], zero), _mm_unpackhi_epi8(d[k][1], zero));
        // Columns x + 8·half + 0..7, two to a vector of 16-bit terms.
        const __m128i t01lo = _mm_unpacklo_epi16(t[0], t[1]), t01hi = _mm_unpackhi_epi16(t[0], t[1]);
        const __m128i t23lo = _mm_unpacklo_epi16(t[2], t[3]), t23hi = _mm_unpackhi_epi16(t[2], t[3]);
        const __m128i pairs[4] = {_mm_unpacklo_epi32(t01lo, t23lo), _mm_unpackhi_epi32(t01lo, t23lo),
                                  _mm_unpacklo_epi32(t01hi, t23hi), _mm_unpackhi_epi32(t01hi, t23hi)};
        int32_t* at = s + 4 * (x + 8 * half);
        for (int i = 0; i < 4; ++i) {
          add(at + 8 * i, _mm_unpacklo_epi16(pairs[i], zero));
          add(at + 8 * i + 4, _mm_unpackhi_epi16(pairs[i], zero));
        }
      }
    };
    const __m128i all = _mm_set1_epi8(-1);
    for (; x + 17 <= w; x += 16) block(x, all);
    // The last columns, fewer than sixteen, as the sixteen that end at w − 2 with the ones
    // already added masked out.
    if (x > 1 && x < w - 1) {
      const int start = w - 17;
      const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      block(start, _mm_cmpgt_epi8(lane, _mm_set1_epi8(static_cast<char>(x - start - 1))));
      x = w - 1;
    }
  }
  for (; x < w - 1; ++x) {
    const int c = m[x];
    s[4 * x + 0] += Sign * (Difference<Squared>(c, m[x - 1]) + Difference<Squared>(c, m[x + 1]));
    s[4 * x + 1] += Sign * (Difference<Squared>(c, up[x - 1]) + Difference<Squared>(c, dn[x + 1]));
    s[4 * x + 2] += Sign * (Difference<Squared>(c, up[x]) + Difference<Squared>(c, dn[x]));
    s[4 * x + 3] += Sign * (Difference<Squared>(c, up[x + 1]) + Difference<Squared>(c, dn[x - 1]));
  }
}

// One pass of directional sums over a w × h image at (clamped) radius a: Advance(y) for y = 0, 1,
// ... brings pre-pass copies of the rows the pass needs into the ring, slides the window to row y
// and leaves in Sum(c)[x] the sum of the terms Sc over the clipped window of (x, y).
class DirectionSums {
 public:
  DirectionSums(RidgeFlowMemory::Buffers& b, int w, int h, int a, bool squared)
      : b_(b), w_(w), h_(h), a_(a), squared_(squared), lead_(std::max(a + 1, 6)),
        narrow_(!squared && WindowSumFits(w, h, a, kMaxAbsoluteTerm * 255)),
        wide_(narrow_ && w >= 18 && a <= kWideRadius && SimdChoice::Avx2()) {
    std::fill_n(b_.columns.get(), 4 * static_cast<size_t>(w), 0);
    if (wide_) {
      // The window sums run down the columns from 0; the terms' padding stays 0.
      std::fill_n(b_.window.get(), 4 * static_cast<size_t>(w), 0);
      std::fill_n(b_.termRow.get(), 4 * TermStride(w, a), int16_t{0});
    }
  }

  // FourSumOrientation of every pixel of the row last advanced (diagonal sums weighted by 71/100,
  // or halved for squared terms) into the buffers' orientation and confidence rows; a flat limit
  // of −1 for none.  The fast row where its 32 bits suffice, the 64-bit rule elsewhere.
  template <bool WithConfidence>
  void Orient(int64_t flatLimit) {
    uint8_t* orientation = b_.orientation.get();
    uint8_t* confidence = b_.confidence.get();
    const int32_t* s0 = Sum(0);
    const int32_t* s1 = Sum(1);
    const int32_t* s2 = Sum(2);
    const int32_t* s3 = Sum(3);
    if (narrow_) {
      // Every sum is at most std::numeric_limits<int32_t>::max() / 255, so a larger limit is no limit.
      const int32_t flat = static_cast<int32_t>(std::min<int64_t>(flatLimit, std::numeric_limits<int32_t>::max()));
      return FourSumRow<WithConfidence>(s0, s1, s2, s3, w_, flat, orientation, confidence);
    }
    for (int x = 0; x < w_; ++x) {
      const int64_t d1 = squared_ ? s1[x] / 2 : int64_t{s1[x]} * 71 / 100;
      const int64_t d3 = squared_ ? s3[x] / 2 : int64_t{s3[x]} * 71 / 100;
      const FourSum r = FourSumCore<WithConfidence>(s0[x], d1, s2[x], d3, flatLimit);
      orientation[x] = r.orientation;
      confidence[x] = r.confidence;
    }
  }
  const uint8_t* Orientations() const { return b_.orientation.get(); }
  const uint8_t* Confidences() const { return b_.confidence.get(); }

  // fetch(r) gives row r of the source as it was before the pass.
  template <typename Fetch>
  void Advance(int y, Fetch&& fetch) {
    for (const int last = std::min(h_ - 1, y + lead_); copied_ <= last; ++copied_)
      b_.ring.Store(copied_, fetch(copied_), w_);
    if (wide_) return SlideWide(y);
    SlideWindow(
        y, a_, h_, [this](int r) { Terms<1>(r); }, [this](int r) { Terms<-1>(r); });
    // Window sums along the row from the running sums of the columns, four terms to a vector:
    // p[x] holds columns 0..x − 1, and the window of x spans max(0, x − a) .. min(w − 1, x + a).
    const __m128i* col = reinterpret_cast<const __m128i*>(b_.columns.get());
    __m128i* p = reinterpret_cast<__m128i*>(b_.prefix.get());
    __m128i run = _mm_setzero_si128();
    _mm_storeu_si128(p, run);
    for (int x = 0; x < w_; ++x) {
      run = _mm_add_epi32(run, _mm_loadu_si128(col + x));
      _mm_storeu_si128(p + x + 1, run);
    }
    const auto clipped = [&](int x) {
      return _mm_sub_epi32(_mm_loadu_si128(p + std::min(x + a_, w_ - 1) + 1), _mm_loadu_si128(p + std::max(x - a_, 0)));
    };
    const auto inner = [&](int x) { return _mm_sub_epi32(_mm_loadu_si128(p + x + a_ + 1), _mm_loadu_si128(p + x - a_)); };
    int32_t* s0 = Sum(0);
    int32_t* s1 = Sum(1);
    int32_t* s2 = Sum(2);
    int32_t* s3 = Sum(3);
    // Four pixels' vectors turned into four vectors of one term each.
    const auto four = [&](int x, auto&& window) {
      const __m128i v0 = window(x), v1 = window(x + 1), v2 = window(x + 2), v3 = window(x + 3);
      const __m128i t01lo = _mm_unpacklo_epi32(v0, v1), t01hi = _mm_unpackhi_epi32(v0, v1);
      const __m128i t23lo = _mm_unpacklo_epi32(v2, v3), t23hi = _mm_unpackhi_epi32(v2, v3);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s0 + x), _mm_unpacklo_epi64(t01lo, t23lo));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s1 + x), _mm_unpackhi_epi64(t01lo, t23lo));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s2 + x), _mm_unpacklo_epi64(t01hi, t23hi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s3 + x), _mm_unpackhi_epi64(t01hi, t23hi));
    };
    // Windows of x in a .. w − 1 − a lie inside the row.
    int x = 0;
    for (; x + 4 <= w_ && x < a_; x += 4) four(x, clipped);
    for (; x + 4 <= w_ && x + 3 + a_ <= w_ - 1; x += 4) four(x, inner);
    for (; x + 4 <= w_; x += 4) four(x, clipped);
    for (; x < w_; ++x) {
      alignas(16) int32_t v[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(v), clipped(x));
      s0[x] = v[0], s1[x] = v[1], s2[x] = v[2], s3[x] = v[3];
    }
  }

  int32_t* Sum(int c) const { return b_.window.get() + static_cast<size_t>(c) * w_; }

 private:
  // The AVX2 sums: row r's sums along the row, made when it enters the window.
  int16_t* RowSums(int r) const {
    return b_.rowSums.get() + static_cast<size_t>(r % RingRows(a_, h_)) * 4 * RowSumStride(w_);
  }
  const int16_t* Enter(int r) {
    if (r < 1 || r > h_ - 2) return nullptr;
    const size_t stride = TermStride(w_, a_);
    avx2::RowWindowSums16(b_.ring[r - 1], b_.ring[r], b_.ring[r + 1], w_, 2 * a_ + 1, b_.termRow.get(),
                          b_.termRow.get() + 4 * stride, static_cast<int>(stride), RowSums(r),
                          static_cast<int>(RowSumStride(w_)));
    return RowSums(r);
  }
  // Rows y + a in and y − a − 1 out, as SlideWindow takes them, in one step down the columns.
  void SlideWide(int y) {
    const auto slide = [this](const int16_t* in, const int16_t* out) {
      const size_t stride = RowSumStride(w_);
      if (!in && !out) return;
      for (int c = 0; c < 4; ++c)
        avx2::SlideColumns(in ? in + c * stride : nullptr, out ? out + c * stride : nullptr, w_, Sum(c));
    };
    if (y == 0) {
      for (int r = 0; r <= a_ && r < h_; ++r) slide(Enter(r), nullptr);
      return;
    }
    const int out = y - a_ - 1;
    const int16_t* in = y + a_ < h_ ? Enter(y + a_) : nullptr;
    slide(in, out >= 1 && out <= h_ - 2 ? RowSums(out) : nullptr);
  }

  template <int Sign>
  void Terms(int r) {
    if (r < 1 || r > h_ - 2) return;
    if (squared_)
      AddTermRow<Sign, true>(b_.ring[r - 1], b_.ring[r], b_.ring[r + 1], w_, b_.columns.get());
    else
      AddTermRow<Sign, false>(b_.ring[r - 1], b_.ring[r], b_.ring[r + 1], w_, b_.columns.get());
  }

  RidgeFlowMemory::Buffers& b_;
  int w_, h_, a_;
  bool squared_;
  int lead_;
  bool narrow_;
  bool wide_;  // the AVX2 sums
  int copied_ = 0;
};

}  // namespace fpalgo
