#include "fpalgo/enhancement.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "fpalgo/kernel_tables.h"
#include "ridge_flow.h"

namespace fpalgo {
namespace {

constexpr int kReach = kKernelReach;
constexpr int kSpan = 2 * kReach + 1;  // rows a kernel reaches: y − 6 .. y + 6
constexpr int kCountBits = 0x07;
constexpr int kMostTaps = 15;  // no kernel has more
constexpr int64_t kSingularClearance = 256;  // squared distance from a singular point

// Images at least this wide and tall have every edge pixel smoothed from zero margins and the
// edge divisors: no kernel there reaches past two opposite sides, and the eight-pixel groups at
// the left and right edges do not meet.
constexpr int kEdgeRoadWidth = 24;
constexpr int kEdgeRoadHeight = 16;

struct WideKernels;

// Source rows around the row y being written, from a doubled ring that holds rows y − 6 .. y + 6:
// row y + dy at [kReach + dy] (nullptr off the image) and row y in a run of 13 consecutive rows
// at the ring's stride, from which taps are read at fixed offsets: the ring's own rows when all
// 13 lie on the image, or near the top or bottom (on the edge road) a copy with zero rows beyond.
struct Window13 {
  const uint8_t* row[kSpan];
  const uint8_t* centre = nullptr;
  const int32_t (*tapOffset)[kMaxKernelTaps];
  const int32_t (*pairWeight)[kMaxKernelTaps / 2 + 1][4];
  const int32_t (*rowDivisor)[8] = nullptr;  // near the top or bottom: the edge divisors of the row
  int rowLane = 0;                           // and the row's place in them
  bool edgeRoad = false;
  bool meanInside;  // rows y − 1 .. y + 1 inside
  const WideKernels* wide = nullptr;  // the AVX2 kernels, where they run

  Window13(int y, int w, int h, const RidgeFlowMemory::Buffers& b) : tapOffset(b.tapOffset), pairWeight(b.pairWeight) {
    for (int dy = -kReach; dy <= kReach; ++dy) row[kReach + dy] = y + dy >= 0 && y + dy < h ? b.ring[y + dy] : nullptr;
    const size_t stride = static_cast<size_t>(b.ring.stride());
    if (y >= kReach && y < h - kReach) centre = b.ring[y - kReach] + kReach * stride;
    meanInside = y >= 1 && y < h - 1;
    edgeRoad = w >= kEdgeRoadWidth && h >= kEdgeRoadHeight;
    if (edgeRoad && !centre) {
      uint8_t* rows = b.edgeRows.get() + DoubledRing::kMargin;
      for (int dy = -kReach; dy <= kReach; ++dy) {
        // Rows off the image, and the margin after each row, are 0 (wider rows may have been here).
        uint8_t* to = rows + static_cast<size_t>(kReach + dy) * stride;
        const uint8_t* from = row[kReach + dy];
        if (from) std::memcpy(to, from, static_cast<size_t>(w));
        std::memset(to + (from ? w : 0), 0, static_cast<size_t>(from ? DoubledRing::kMargin : w + DoubledRing::kMargin));
      }
      centre = rows + kReach * stride;
      const bool top = y < kReach;
      rowDivisor = EdgeDivisors().divisor[top ? kTopEdge : kBottomEdge];
      rowLane = top ? y : y - (h - 8);
    }
  }

  // What the kernel sum of orientation c at column x from `centre` is divided by; 0 where the
  // general rule must count the points inside (corners, and the edges of small images).
  int32_t Divisor(int c, int x, int w) const {
    if (!centre) return 0;
    const bool nearSide = x < kReach || x >= w - kReach;
    if (!edgeRoad) return nearSide ? 0 : kKernelTotal;
    if (rowDivisor) return nearSide ? 0 : rowDivisor[c][rowLane];
    if (x < 8) return EdgeDivisors().divisor[kLeftEdge][c][x];
    if (x >= w - 8) return EdgeDivisors().divisor[kRightEdge][c][x - (w - 8)];
    return kKernelTotal;
  }

  // The divisors of the eight pixels from x along orientation c, or nullptr for 112211 in every
  // lane; not for the first or last eight of a row near the top or bottom.
  const int32_t* LaneDivisors(int c, int x, int w, int32_t (&lanes)[8]) const {
    if (rowDivisor) {
      if (rowDivisor[c][rowLane] == kKernelTotal) return nullptr;
      std::fill_n(lanes, 8, rowDivisor[c][rowLane]);
      return lanes;
    }
    if (edgeRoad && x == 0) return EdgeDivisors().divisor[kLeftEdge][c];
    if (edgeRoad && x == w - 8) return EdgeDivisors().divisor[kRightEdge][c];
    return nullptr;
  }
};

// The truncated mean of the 3 × 3 neighbourhood of column x inside the image.
int Mean3x3At(const Window13& s, int w, int x) {
  if (s.meanInside && x >= 1 && x < w - 1) {
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      const uint8_t* r = s.row[kReach + dy];
      sum += r[x - 1] + r[x] + r[x + 1];
    }
    return sum / 9;
  }
  int sum = 0, n = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    const uint8_t* r = s.row[kReach + dy];
    if (!r) continue;
    for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx, ++n) sum += r[xx];
  }
  return sum / n;
}

// The oriented smoothing of column x of the row in the middle of s along orientation c.
uint8_t SmoothPixel(const Window13& s, int w, int x, int c) {
  if (c >= kKernelDirections) return static_cast<uint8_t>(Mean3x3At(s, w, x));
  const int n = KernelTapCount[c];
  const int32_t* dy = KernelTapDy[c].data();
  const int32_t* dx = KernelTapDx[c].data();
  const int32_t* weight = KernelTapWeight[c].data();
  int32_t sum = KernelCentreWeight[c] * s.row[kReach][x];
  if (const int32_t div = s.Divisor(c, x, w)) {
    // A fixed count of taps, which the compiler unrolls: the unused ones weigh 0 at offset 0, and
    // points off the image read 0 from the margins.
    const uint8_t* p = s.centre + x;
    const int32_t* offset = s.tapOffset[c];
    for (int k = 0; k < kMostTaps; ++k) sum += weight[k] * (p[offset[k]] + p[-offset[k]]);
    return static_cast<uint8_t>(div == kKernelTotal ? sum / kKernelTotal : sum / div);
  }
  int32_t div = KernelCentreWeight[c];
  for (int k = 0; k < n; ++k)
    for (const int sign : {1, -1}) {
      const uint8_t* r = s.row[kReach + sign * dy[k]];
      const int xx = x + sign * dx[k];
      if (!r || xx < 0 || xx >= w) continue;
      sum += weight[k] * r[xx];
      div += weight[k];
    }
  return static_cast<uint8_t>(sum / div);
}

// SmoothPixel of a pixel whose kernel along c (0..119) lies inside the image.
inline uint8_t SmoothInner(const Window13& s, int x, int c) {
  const uint8_t* p = s.centre + x;
  const int32_t* offset = s.tapOffset[c];
  const int32_t* weight = KernelTapWeight[c].data();
  int32_t sum = KernelCentreWeight[c] * p[0];
  for (int k = 0; k < kMostTaps; ++k) sum += weight[k] * (p[offset[k]] + p[-offset[k]]);
  return static_cast<uint8_t>(sum / kKernelTotal);
}

// The oriented smoothing of the eight neighbouring pixels from x along one orientation c (0..119),
// with SSE2: the two points of each tap summed in 16 bits, two taps at a time multiplied and added
// into 32 bits, and the sums divided by 112211 as KernelQuotients does, or by the lanes' own
// divisors where the kernel reaches past an edge.  The eight results in the low bytes.
// The first `Pairs` weight pairs of a kernel (the centre with tap 0, then taps 1 and 2, ...) over
// the eight pixels from p, into two sums of four lanes; unrolled, and exact for every kernel whose
// taps fit, since the pairs past its last tap weigh 0 at offset 0.
template <int Pairs>
void AccumulatePairs(const uint8_t* p, const int32_t* offset, const int32_t (*weights)[4], __m128i& lo, __m128i& hi) {
  const __m128i zero = _mm_setzero_si128();
  const auto load = [zero](const uint8_t* q) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
  };
  const auto pair = [&](int k) { return _mm_add_epi16(load(p + offset[k]), load(p - offset[k])); };
  for (int j = 0; j < Pairs; ++j) {
    const __m128i a = j == 0 ? load(p) : pair(2 * j - 1), b = pair(2 * j);
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights[j]));
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
  }
}

__m128i SmoothLanes(const Window13& s, int x, int c, const int32_t* divisors) {
  const uint8_t* p = s.centre + x;
  const int32_t* offset = s.tapOffset[c];
  const int32_t (*weights)[4] = s.pairWeight[c];
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = zero, hi = zero;
  // n taps take n / 2 + 1 pairs: 3, 6, 7 or 8 for the tables' counts of 5 and 11..15.
  static_assert(kMostTaps / 2 + 1 == 8 && kMostTaps <= kMaxKernelTaps, "eight pairs hold every kernel");
  switch (KernelTapCount[c] / 2 + 1) {
    case 3: AccumulatePairs<3>(p, offset, weights, lo, hi); break;
    case 6: AccumulatePairs<6>(p, offset, weights, lo, hi); break;
    case 7: AccumulatePairs<7>(p, offset, weights, lo, hi); break;
    default: AccumulatePairs<8>(p, offset, weights, lo, hi); break;
  }
  if (divisors) {
    const auto divisor = [divisors](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(divisors + i)); };
    return _mm_packus_epi16(_mm_packs_epi32(DivideInDouble(lo, divisor(0)), DivideInDouble(hi, divisor(4))), zero);
  }
  return _mm_packus_epi16(_mm_packs_epi32(KernelQuotients(lo), KernelQuotients(hi)), zero);
}

// Which pixels of a row are smoothed, and along what: direction[x] & mask, wanted where counts is
// nullptr or the low three bits of counts[x] are not 0.
struct RowPick {
  const uint8_t* direction;
  uint8_t mask;
  const uint8_t* counts;

  int Direction(int x) const { return direction[x] & mask; }
  bool Wanted(int x) const { return !counts || (counts[x] & kCountBits) != 0; }
};

// Smooths the wanted ones of the eight pixels from x: the kernel of each orientation that two or
// more of them share runs once over all eight and is kept in the lanes of that orientation; the
// other pixels (NoDirection and 120..126 among them) go one at a time.
void SmoothGroup(const Window13& s, int w, int x, const RowPick& pick, uint8_t* out) {
  const auto load8 = [](const uint8_t* q) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)); };
  const __m128i zero = _mm_setzero_si128();
  const __m128i eight = _mm_set_epi32(0, 0, -1, -1);  // the low eight bytes
  const __m128i wantedLanes =
      pick.counts ? _mm_andnot_si128(_mm_cmpeq_epi8(_mm_and_si128(load8(pick.counts + x), _mm_set1_epi8(kCountBits)), zero), eight)
                  : eight;
  unsigned todo = static_cast<unsigned>(_mm_movemask_epi8(wantedLanes));
  if (!todo) return;
  const __m128i directions = _mm_and_si128(load8(pick.direction + x), _mm_set1_epi8(static_cast<char>(pick.mask)));
  alignas(16) uint8_t d[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(d), directions);
  __m128i result = load8(out + x);
  unsigned single = 0;  // lanes done one at a time
  while (todo) {
    const int c = d[__builtin_ctz(todo)];
    const __m128i lanes = _mm_and_si128(_mm_cmpeq_epi8(directions, _mm_set1_epi8(static_cast<char>(c))), wantedLanes);
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(lanes));
    todo &= ~bits;
    // A pixel alone costs less by itself than the eight lanes.
    if (c >= kKernelDirections || (bits & (bits - 1)) == 0) {
      single |= bits;
      continue;
    }
    int32_t divisors[8];
    const __m128i smoothed = SmoothLanes(s, x, c, s.LaneDivisors(c, x, w, divisors));
    result = _mm_or_si128(_mm_and_si128(lanes, smoothed), _mm_andnot_si128(lanes, result));
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), result);
  // Away from every edge a pixel alone needs no divisor of its own.
  const bool inner = !s.rowDivisor && !(s.edgeRoad && (x == 0 || x == w - 8));
  for (; single; single &= single - 1) {
    const int i = __builtin_ctz(single);
    out[x + i] = inner && d[i] < kKernelDirections ? SmoothInner(s, x + i, d[i]) : SmoothPixel(s, w, x + i, d[i]);
  }
}

// Kernels of 8 or 16 neighbouring orientations b .. b + 7 (or + 15, modulo 120) over the union of
// their taps, so that sixteen pixels of orientations within such a range take one pass: the
// centre and the taps, two by two (the centre first, a dummy of weight 0 making the count even),
// and each pair's weights for every orientation of the range as pmaddwd takes them (the first
// position's weight in the low half), where a position that is no tap of an orientation weighs 0.
struct RangeKernelTable {
  static constexpr int kMaxPairs = 12;  // 22 taps in the widest union of sixteen, and the centre
  static constexpr int kClasses = 2;    // ranges of 8 and of 16 orientations
  int pairs[kClasses][kKernelDirections];
  int8_t dy[kClasses][kKernelDirections][2 * kMaxPairs] = {};  // 0 past the last position
  int8_t dx[kClasses][kKernelDirections][2 * kMaxPairs] = {};
  alignas(32) int32_t weight8[kKernelDirections][kMaxPairs][8];
  alignas(32) int32_t weight16[kKernelDirections][kMaxPairs][16];
  bool fits = true;

  RangeKernelTable() {
    // Taps (dy, dx) at (dy + 6) × 13 + dx + 6, all below kHalf; then the centre and the dummy.
    constexpr int kHalf = kReach * kSpan + kReach;
    constexpr int kCentre = kHalf, kDummy = kHalf + 1;
    // The weight of every orientation at every position (static: too large for the stack; made
    // once, under the guard of the table's own construction), and its taps as bits.
    static int32_t weight[kKernelDirections][kDummy + 1];
    uint64_t taps[kKernelDirections][2] = {};
    for (int c = 0; c < kKernelDirections; ++c) {
      std::fill_n(weight[c], kDummy + 1, 0);
      weight[c][kCentre] = KernelCentreWeight[c];
      for (int k = 0; k < KernelTapCount[c]; ++k) {
        const int q = (KernelTapDy[c][k] + kReach) * kSpan + KernelTapDx[c][k] + kReach;
        weight[c][q] = KernelTapWeight[c][k];
        taps[c][q / 64] |= uint64_t{1} << (q % 64);
      }
    }
    for (int cls = 0; cls < kClasses; ++cls) {
      const int range = 8 << cls;
      for (int b = 0; b < kKernelDirections; ++b) {
        uint64_t used[2] = {};
        for (int i = 0; i < range; ++i)
          for (int h = 0; h < 2; ++h) used[h] |= taps[(b + i) % kKernelDirections][h];
        int position[2 * kMaxPairs], n = 0;
        position[n++] = kCentre;
        for (int q = 0; q < kHalf; ++q) {
          if (!(used[q / 64] >> (q % 64) & 1)) continue;
          if (n == 2 * kMaxPairs) fits = false;
          if (n < 2 * kMaxPairs) position[n++] = q;
        }
        if (n % 2) position[n++] = kDummy;
        pairs[cls][b] = n / 2;
        for (int j = 0; j < n; ++j) {
          dy[cls][b][j] = static_cast<int8_t>(position[j] < kHalf ? position[j] / kSpan - kReach : 0);
          dx[cls][b][j] = static_cast<int8_t>(position[j] < kHalf ? position[j] % kSpan - kReach : 0);
        }
        for (int j = 0; j < n / 2; ++j)
          for (int i = 0; i < range; ++i) {
            const int32_t* wc = weight[(b + i) % kKernelDirections];
            const auto pair = static_cast<int32_t>(static_cast<uint32_t>(wc[position[2 * j]]) |
                                                   static_cast<uint32_t>(wc[position[2 * j + 1]]) << 16);
            (cls ? weight16[b][j][i] : weight8[b][j][i]) = pair;
          }
      }
    }
  }
};

const RangeKernelTable& RangeKernels() {
  static const RangeKernelTable table;
  return table;
}

// The range kernels' points as offsets at the ring's stride, made once per stage call: each
// position as + (its point) and − (the mirrored point), in the tables' order.  In 16 bits, which
// hold them for rows of up to 5000 bytes (the stages fall back to SSE2 beyond), to keep the stack
// small.
struct WideKernels {
  static constexpr int kWidestStride = 5000;
  static constexpr int kPositions = RangeKernelTable::kClasses * kKernelDirections * 2 * RangeKernelTable::kMaxPairs;
  const RangeKernelTable& table = RangeKernels();
  int16_t plus[RangeKernelTable::kClasses][kKernelDirections][2 * RangeKernelTable::kMaxPairs];
  int16_t minus[RangeKernelTable::kClasses][kKernelDirections][2 * RangeKernelTable::kMaxPairs];

  explicit WideKernels(int stride) {
    // Flat loops over every entry (the unused ones are 0), which the compiler vectorises.
    const int8_t* dy = &table.dy[0][0][0];
    const int8_t* dx = &table.dx[0][0][0];
    int16_t* p = &plus[0][0][0];
    int16_t* m = &minus[0][0][0];
    for (int i = 0; i < kPositions; ++i) {
      p[i] = static_cast<int16_t>(dy[i] * stride + dx[i]);
      m[i] = static_cast<int16_t>(-p[i]);
    }
  }
};
static_assert(WideKernels::kWidestStride * kReach + kReach <= 32767, "offsets fit 16 bits");

bool UseWideKernels() { return SimdChoice::Avx2() && RangeKernels().fits; }

#define FPALGO_AVX2_INLINE FPALGO_AVX2 inline __attribute__((always_inline))

// Sixteen 32-bit sums of 0 .. 255 × 112211 divided by 112211 as KernelQuotients does.
FPALGO_AVX2 inline __m256i KernelQuotients16(__m256i sums) {
  const __m256i m = _mm256_set1_epi32(static_cast<int32_t>(kKernelMagic));
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(sums, m), kKernelShift);
  const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(sums, 32), m), kKernelShift);
  return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
}

// The smallest of sixteen bytes.
FPALGO_AVX2 inline int SmallestByte(__m128i v) {
  v = _mm_min_epu8(v, _mm_srli_si128(v, 8));
  return _mm_extract_epi16(_mm_minpos_epu16(_mm_cvtepu8_epi16(v)), 0);
}

// The weights of one position pair for eight lanes, each from the lane's index into the range:
// the pair's first eight entries, or for a range of 16 its second eight where `upper` (bit 3 of
// the index, moved to the sign) is set.
template <int Class>
FPALGO_AVX2 inline __m256i PairWeights(const int32_t* w, __m256i index, __m256 upper) {
  const __m256i first = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)), index);
  if constexpr (Class == 0) {
    (void)upper;
    return first;
  } else {
    const __m256i second =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 8)), index);
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), upper));
  }
}

// The lanes' index into a range, in the two halves pmaddwd leaves its sums in: pixels 0-3 and
// 8-11, and 4-7 and 12-15; and for a range of 16 bit 3 of each moved to the sign.
struct RangeIndex {
  __m256i a, b;
  __m256 upperA, upperB;

  FPALGO_AVX2 explicit RangeIndex(__m128i index) {
    const __m256i words = _mm256_cvtepu8_epi16(index);
    a = _mm256_unpacklo_epi16(words, _mm256_setzero_si256());
    b = _mm256_unpackhi_epi16(words, _mm256_setzero_si256());
    upperA = _mm256_castsi256_ps(_mm256_slli_epi32(a, 28));
    upperB = _mm256_castsi256_ps(_mm256_slli_epi32(b, 28));
  }
};

// Adds one position pair of a range kernel to the sums of the sixteen pixels from p: plus and
// minus hold its points, w its weights.
template <int Class>
FPALGO_AVX2 inline void AddPair(const uint8_t* p, const int16_t* plus, const int16_t* minus, const int32_t* w,
                                const RangeIndex& index,
                                __m256i& sumA, __m256i& sumB) {
  const __m256i first = _mm256_add_epi16(avx2::Widen16(p + plus[0]), avx2::Widen16(p + minus[0]));
  const __m256i second = _mm256_add_epi16(avx2::Widen16(p + plus[1]), avx2::Widen16(p + minus[1]));
  sumA = _mm256_add_epi32(sumA, _mm256_madd_epi16(_mm256_unpacklo_epi16(first, second),
                                                  PairWeights<Class>(w, index.a, index.upperA)));
  sumB = _mm256_add_epi32(sumB, _mm256_madd_epi16(_mm256_unpackhi_epi16(first, second),
                                                  PairWeights<Class>(w, index.b, index.upperB)));
}

// The sums of the range kernel of class Class from orientation b, Pairs position pairs long,
// over the sixteen pixels from p, each lane along orientation b + its index; unrolled.
template <int Class, int Pairs>
FPALGO_AVX2 void RangeSums(const WideKernels& k, const uint8_t* p, int b, const RangeIndex& index, __m256i& sumA,
                           __m256i& sumB) {
  constexpr int kRange = 8 << Class;
  const int16_t* plus = k.plus[Class][b];
  const int16_t* minus = k.minus[Class][b];
  const int32_t* w = Class ? k.table.weight16[b][0] : k.table.weight8[b][0];
  // The centre by itself with the first position, then the other pairs.
  const __m256i first = avx2::Widen16(p), second = _mm256_add_epi16(avx2::Widen16(p + plus[1]), avx2::Widen16(p + minus[1]));
  sumA = _mm256_madd_epi16(_mm256_unpacklo_epi16(first, second), PairWeights<Class>(w, index.a, index.upperA));
  sumB = _mm256_madd_epi16(_mm256_unpackhi_epi16(first, second), PairWeights<Class>(w, index.b, index.upperB));
  for (int j = 1; j < Pairs; ++j) AddPair<Class>(p, plus + 2 * j, minus + 2 * j, w + kRange * j, index, sumA, sumB);
}

template <int Class, int... Pairs>
FPALGO_AVX2 void RangeSumsOf(int pairs, const WideKernels& k, const uint8_t* p, int b, const RangeIndex& index,
                             __m256i& sumA, __m256i& sumB, std::integer_sequence<int, Pairs...>) {
  // Every range holds 1 .. kMaxPairs pairs.
  (void)((pairs == Pairs + 1 && (RangeSums<Class, Pairs + 1>(k, p, b, index, sumA, sumB), true)) || ...);
}

// The range kernel of class Class from orientation b over the sixteen pixels from p, each lane
// along orientation b + its byte of `lanes`; the sums divided by 112211, or by the lanes' own
// divisors (sixteen, pixel by pixel) where given.  The sixteen results as bytes.
template <int Class>
FPALGO_AVX2 __m128i RangeLanes(const WideKernels& k, const uint8_t* p, int b, __m128i lanes, const int32_t* divisors) {
  const RangeIndex index(lanes);
  __m256i sumA = _mm256_setzero_si256(), sumB = _mm256_setzero_si256();
  RangeSumsOf<Class>(k.table.pairs[Class][b], k, p, b, index, sumA, sumB,
                     std::make_integer_sequence<int, RangeKernelTable::kMaxPairs>{});
  __m256i qA, qB;
  if (divisors) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisors));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisors + 8));
    qA = avx2::DivideInDouble(sumA, _mm256_permute2x128_si256(lo, hi, 0x20));
    qB = avx2::DivideInDouble(sumB, _mm256_permute2x128_si256(lo, hi, 0x31));
  } else {
    qA = KernelQuotients16(sumA);
    qB = KernelQuotients16(sumB);
  }
  const __m256i q = _mm256_packs_epi32(qA, qB);  // pixels 0-7, then 8-15
  return _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
}

// The lanes of `lanes` whose orientations d lie within 16 of each other once turned by `turn`
// (0..119) modulo 120: their span (largest less smallest index), with the range's first
// orientation and each lane's index into it; −1 when they do not.
FPALGO_AVX2 inline int FitRange(__m128i d, __m128i lanes, int turn, int& b, __m128i& index) {
  const __m128i all = _mm_set1_epi8(-1);
  const __m128i t = _mm_add_epi8(d, _mm_set1_epi8(static_cast<char>(turn)));
  const __m128i turned = _mm_min_epu8(t, _mm_sub_epi8(t, _mm_set1_epi8(kKernelDirections)));
  const int lowest = SmallestByte(_mm_or_si128(turned, _mm_andnot_si128(lanes, all)));
  const int span = 255 - SmallestByte(_mm_xor_si128(_mm_and_si128(turned, lanes), all)) - lowest;
  if (span >= 16) return -1;
  b = lowest >= turn ? lowest - turn : lowest + kKernelDirections - turn;
  index = _mm_sub_epi8(turned, _mm_set1_epi8(static_cast<char>(lowest)));
  return span;
}

// The edge divisors of the sixteen pixels from x along their orientations dd, in a row on the
// edge road: 112211, but those of the eight pixels nearest a side, and near the top or bottom the
// row's; the corners there, which the general rule must count, are taken out of `directed`.
void LaneDivisors(const Window13& s, int w, int x, const uint8_t* dd, int32_t* divisors, __m128i& directed) {
  std::fill_n(divisors, 16, kKernelTotal);
  if (s.rowDivisor) {
    alignas(16) uint8_t kept[16];
    for (int i = 0; i < 16; ++i) {
      const bool corner = x + i < kReach || x + i >= w - kReach;
      kept[i] = corner ? 0 : 0xFF;
      if (!corner && dd[i] < kKernelDirections) divisors[i] = s.rowDivisor[dd[i]][s.rowLane];
    }
    directed = _mm_and_si128(directed, _mm_load_si128(reinterpret_cast<const __m128i*>(kept)));
    return;
  }
  const EdgeDivisorTable& edge = EdgeDivisors();
  for (int i = 0; i < 8 - x; ++i)
    if (dd[i] < kKernelDirections) divisors[i] = edge.divisor[kLeftEdge][dd[i]][x + i];
  for (int i = std::max(0, w - 8 - x); i < 16; ++i)
    if (dd[i] < kKernelDirections) divisors[i] = edge.divisor[kRightEdge][dd[i]][x + i - (w - 8)];
}

// Smooths the wanted ones of the sixteen pixels from x along their orientations d (dd in memory)
// in as few range kernels as cover them: all at once when they lie within 16 of each other, else
// those within 16 of the first one left, and so on; a pixel alone in its range, and those not
// `directed` (NoDirection, 120..126, corners), go by themselves.  `divisors` are the lanes' own
// (LaneDivisors), or nullptr for 112211 in every lane.
FPALGO_AVX2_INLINE void SmoothLanesWide(const Window13& s, int w, int x, __m128i wanted, __m128i d, __m128i directed,
                                        const uint8_t* dd, const int32_t* divisors, uint8_t* out) {
  __m128i pending = _mm_and_si128(wanted, directed);
  unsigned single = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(directed, wanted)));
  const uint8_t* p = s.centre + x;
  __m128i result = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
  bool whole = true;  // all pending lanes may still fit one range
  while (const unsigned todo = static_cast<unsigned>(_mm_movemask_epi8(pending))) {
    __m128i run = pending, index = _mm_setzero_si128();
    int b = 0;
    int span = -1;
    if (whole) {
      span = FitRange(d, run, 0, b, index);
      if (span < 0) span = FitRange(d, run, 60, b, index);
      whole = false;
    }
    if (span < 0) {
      // The lanes within 7 below and 8 above the first one left.
      const int first = dd[__builtin_ctz(todo)];
      const int turn = first > 7 ? kKernelDirections + 7 - first : 7 - first;
      const __m128i t = _mm_add_epi8(d, _mm_set1_epi8(static_cast<char>(turn)));
      const __m128i turned = _mm_min_epu8(t, _mm_sub_epi8(t, _mm_set1_epi8(kKernelDirections)));
      run = _mm_and_si128(pending, _mm_cmpeq_epi8(_mm_min_epu8(turned, _mm_set1_epi8(15)), turned));
      span = FitRange(d, run, turn, b, index);
    }
    pending = _mm_andnot_si128(run, pending);
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(run));
    if ((bits & (bits - 1)) == 0) {
      single |= bits;
      continue;
    }
    const __m128i smoothed = span < 8 ? RangeLanes<0>(*s.wide, p, b, index, divisors)
                                      : RangeLanes<1>(*s.wide, p, b, index, divisors);
    result = _mm_blendv_epi8(result, smoothed, run);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
  const bool inner = !divisors;
  for (; single; single &= single - 1) {
    const int i = __builtin_ctz(single);
    out[x + i] = inner && dd[i] < kKernelDirections ? SmoothInner(s, x + i, dd[i]) : SmoothPixel(s, w, x + i, dd[i]);
  }
}

// SmoothGroup for the sixteen pixels from x of a row on the edge road, with AVX2.
FPALGO_AVX2_INLINE void SmoothGroupWide(const Window13& s, int w, int x, const RowPick& pick, uint8_t* out) {
  const auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi8(-1);
  const __m128i bits = _mm_set1_epi8(kCountBits);
  const __m128i wanted =
      pick.counts ? _mm_xor_si128(_mm_cmpeq_epi8(_mm_and_si128(load(pick.counts + x), bits), zero), all) : all;
  if (!_mm_movemask_epi8(wanted)) return;
  const __m128i d = _mm_and_si128(load(pick.direction + x), _mm_set1_epi8(static_cast<char>(pick.mask)));
  // Bytes of 128 and more (mask 0xFF) are NoDirection too: signed, they are below 0.
  __m128i directed =
      _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(kKernelDirections), d), _mm_cmpgt_epi8(d, _mm_set1_epi8(-1)));
  alignas(16) uint8_t dd[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(dd), d);
  if (!s.rowDivisor && x >= kReach && x + 16 <= w - kReach)
    return SmoothLanesWide(s, w, x, wanted, d, directed, dd, nullptr, out);
  alignas(32) int32_t divisors[16];
  LaneDivisors(s, w, x, dd, divisors, directed);
  SmoothLanesWide(s, w, x, wanted, d, directed, dd, divisors, out);
}

// SmoothRow of a row on the edge road, sixteen pixels at a time (the last sixteen overlapping the
// sixteen before).
FPALGO_AVX2 void SmoothRowWide(const Window13& s, int w, const RowPick& pick, uint8_t* out) {
  const __m128i bits = _mm_set1_epi8(kCountBits), zero = _mm_setzero_si128();
  for (int x = 0; x < w; x += 16) {
    const int at = std::min(x, w - 16);
    // Groups with no count due cost no more than this look.
    if (pick.counts &&
        _mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pick.counts + at)), bits), zero)) == 0xFFFF)
      continue;
    SmoothGroupWide(s, w, at, pick, out);
  }
}

// Smooths the pixels of row y that `pick` wants, eight at a time (the last eight may overlap the
// eight before, which the ring's pre-pass copy makes harmless): on the edge road every pixel but
// the corners' (one at a time), else the interior ones, the rest one at a time.
void SmoothRow(const Window13& s, int w, const RowPick& pick, uint8_t* out) {
  const auto single = [&](int x) {
    if (pick.Wanted(x)) out[x] = SmoothPixel(s, w, x, pick.Direction(x));
  };
  if (s.wide && s.edgeRoad) return SmoothRowWide(s, w, pick, out);
  int x = 0;
  if (s.edgeRoad) {
    const bool cutRows = s.rowDivisor != nullptr;
    if (cutRows)
      for (; x < 8; ++x) single(x);
    else
      SmoothGroup(s, w, 0, pick, out), x = 8;
    for (; x + 8 <= w - 8; x += 8) SmoothGroup(s, w, x, pick, out);
    if (x < w - 8) SmoothGroup(s, w, w - 16, pick, out);
    if (cutRows)
      for (x = w - 8; x < w; ++x) single(x);
    else
      SmoothGroup(s, w, w - 8, pick, out);
    return;
  }
  if (s.centre && w - 2 * kReach >= 8) {
    for (; x < kReach; ++x) single(x);
    for (; x + 8 <= w - kReach; x += 8) SmoothGroup(s, w, x, pick, out);
    if (x < w - kReach) SmoothGroup(s, w, w - kReach - 8, pick, out);
    x = w - kReach;
  }
  for (; x < w; ++x) single(x);
}

// A ring of the pre-pass rows that a kernel reads: row y + 6 is copied before row y is written.
class KernelRing {
 public:
  KernelRing(RidgeFlowMemory::Buffers& b, int w, int h, const WideKernels* wide) : b_(b), w_(w), h_(h), wide_(wide) {}

  template <typename Fetch>
  // Rows passed over are not copied: only rows y − 6 .. y + 6 are read, and a row not yet copied
  // has not been written yet.
  Window13 Advance(int y, Fetch&& fetch) {
    copied_ = std::max(copied_, y - kReach);
    for (const int last = std::min(h_ - 1, y + kReach); copied_ <= last; ++copied_)
      b_.ring.Store(copied_, fetch(copied_), w_);
    Window13 window(y, w_, h_, b_);
    window.wide = wide_;
    return window;
  }

 private:
  RidgeFlowMemory::Buffers& b_;
  int w_, h_;
  const WideKernels* wide_;
  int copied_ = 0;
};

// The AVX2 kernels at the ring's stride where they run (images on the edge road), else nullptr.
class MaybeWide {
 public:
  MaybeWide(const RidgeFlowMemory::Buffers& b, int w, int h) {
    const bool fits = w >= kEdgeRoadWidth && h >= kEdgeRoadHeight && b.ring.stride() <= WideKernels::kWidestStride;
    if (fits && UseWideKernels())
      kernels_ = new (&storage_) WideKernels(b.ring.stride());
  }
  MaybeWide(const MaybeWide&) = delete;
  MaybeWide& operator=(const MaybeWide&) = delete;
  const WideKernels* get() const { return kernels_; }

 private:
  alignas(WideKernels) unsigned char storage_[sizeof(WideKernels)];
  const WideKernels* kernels_ = nullptr;
};

// Whether any count of a row is not 0, sixteen bytes at a time.
bool RowDue(const uint8_t* counts, int w) {
  const __m128i bits = _mm_set1_epi8(kCountBits);
  __m128i any = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= w; x += 16)
    any = _mm_or_si128(any, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + x)), bits));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) return true;
  for (; x < w; ++x)
    if (counts[x] & kCountBits) return true;
  return false;
}

// One off every count of a row that is not 0.
void CountDown(uint8_t* counts, int w) {
  const __m128i bits = _mm_set1_epi8(kCountBits), zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(counts + x);
    const __m128i c = _mm_loadu_si128(at);
    const __m128i due = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_and_si128(c, bits), zero), one);
    _mm_storeu_si128(at, _mm_sub_epi8(c, due));
  }
  for (; x < w; ++x) counts[x] = static_cast<uint8_t>(counts[x] - ((counts[x] & kCountBits) != 0));
}

bool ImagesHold(int w, int h, const ImageRows& a, const ImageRows& b) { return ImageHolds(a, w, h) && ImageHolds(b, w, h); }

}  // namespace

bool OrientedSmoothing(int w, int h, ImageRows& rows, const OrientationMap& map, RidgeFlowMemory* memory) {
  if (!ImagesHold(w, h, rows, map)) return false;
  RidgeFlowMemory local;
  RidgeFlowMemory::Buffers* b = UseMemory(memory, local, w, h, 0);
  if (!b) return false;
  const MaybeWide wide(*b, w, h);
  KernelRing ring(*b, w, h, wide.get());
  for (int y = 0; y < h; ++y) {
    const Window13 source = ring.Advance(y, [&rows](int r) { return rows[r]; });
    SmoothRow(source, w, {map[y], 0x7F, nullptr}, rows[y]);
  }
  return true;
}

bool DirectionalSmoothing(int w, int h, ImageRows& rows, int radius, int passes, RidgeFlowMemory* memory) {
  if (!ImageHolds(rows, w, h) || radius < 0) return false;
  const int a = ClampRadius(radius, w, h);
  if (!WindowSumFits(w, h, a, kMaxAbsoluteTerm)) return false;
  RidgeFlowMemory local;
  RidgeFlowMemory::Buffers* b = UseMemory(memory, local, w, h, a);
  if (!b) return false;
  const MaybeWide wide(*b, w, h);
  for (int pass = 0; pass < passes; ++pass) {
    DirectionSums sums(*b, w, h, a, false);
    for (int y = 0; y < h; ++y) {
      sums.Advance(y, [&rows](int r) { return rows[r]; });
      // The ring holds at least the six rows on either side of y (radius ≥ 5, or 13 rows).
      Window13 source(y, w, h, *b);
      source.wide = wide.get();
      sums.Orient<false>(-1);
      const uint8_t* orientation = sums.Orientations();
      SmoothRow(source, w, {orientation, 0xFF, nullptr}, rows[y]);
    }
  }
  return true;
}

int RepairPasses(int confidence, uint8_t levelHigh, uint8_t levelLow, int basePasses, int extraPasses) {
  const int g = std::min<int>(confidence, levelHigh);
  int64_t n = basePasses;
  // With levelHigh ≤ levelLow the step would not shrink e, and the count would never end.
  if (levelHigh > levelLow) {
    const int64_t step = levelHigh - levelLow;
    int64_t e = g > levelLow ? int64_t{extraPasses} * (g - levelLow) : 0;
    // Counted in one go: the passes while e ≥ step / 2, taking step off each time.
    if (e >= step / 2) n += (e - step / 2) / step + 1;
  }
  return static_cast<int>(std::clamp<int64_t>(n, 0, kCountBits));
}

bool PlanRidgeRepair(int w, int h, const ImageRows& rows, OrientationMap& map, ImageRows& scratch,
                     const MinutiaeTemplate& points, int radius, uint8_t levelHigh, uint8_t levelLow, int basePasses,
                     int extraPasses, RidgeFlowMemory* memory) {
  if (!ImagesHold(w, h, rows, map) || !ImageHolds(scratch, w, h) || radius < 0) return false;
  const int a = ClampRadius(radius, w, h);
  if (!WindowSumFits(w, h, a, kMaxAbsoluteTerm)) return false;
  RidgeFlowMemory local;
  RidgeFlowMemory::Buffers* b = UseMemory(memory, local, w, h, a);
  if (!b) return false;

  uint8_t passes[256];
  for (int c = 0; c < 256; ++c) passes[c] = static_cast<uint8_t>(RepairPasses(c, levelHigh, levelLow, basePasses, extraPasses));
  // A count that never falls as the confidence rises is passes[0] plus one for each step at or
  // below the confidence: the confidences where it rises, one entry per unit (at most seven).
  bool rising = true;
  int stepCount = 0;
  __m128i step[kCountBits];
  for (int c = 1; c < 256 && rising; ++c) {
    rising = passes[c] >= passes[c - 1];
    for (int k = passes[c - 1]; rising && k < passes[c]; ++k) step[stepCount++] = _mm_set1_epi8(static_cast<char>(c));
  }
  const int singular = std::clamp(points.singularCount, 0, kMaxSingularPoints);
  uint8_t* clear = b->mask.get();  // per column of the row: 1 where no singular point is near

  DirectionSums sums(*b, w, h, a, false);
  for (int y = 0; y < h; ++y) {
    sums.Advance(y, [&rows](int r) { return rows[r]; });
    std::fill_n(clear, static_cast<size_t>(w), uint8_t{1});
    for (int i = 0; i < singular; ++i) {
      const int64_t dy = int64_t{points.singularY[i]} - y;
      if (dy * dy >= kSingularClearance) continue;
      // Columns with dx² < 256 − dy².
      int64_t reach = 0;
      while ((reach + 1) * (reach + 1) < kSingularClearance - dy * dy) ++reach;
      const int64_t x0 = std::max<int64_t>(0, points.singularX[i] - reach);
      const int64_t x1 = std::min<int64_t>(w - 1, points.singularX[i] + reach);
      for (int64_t x = x0; x <= x1; ++x) clear[x] = 0;
    }
    sums.Orient<true>(-1);
    const uint8_t* orientation = sums.Orientations();
    const uint8_t* confidence = sums.Confidences();
    uint8_t* m = map[y];
    uint8_t* counts = scratch[y];
    int x = 0;
    if (rising) {
      // Sixteen pixels at a time: the count as passes[0] plus the steps at or below the confidence.
      const auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
      const __m128i zero = _mm_setzero_si128();
      const __m128i background = _mm_set1_epi8(static_cast<char>(kBackgroundBit));
      for (; x + 16 <= w; x += 16) {
        const __m128i c = load(confidence + x), old = load(m + x);
        __m128i count = _mm_set1_epi8(static_cast<char>(passes[0]));
        for (int j = 0; j < stepCount; ++j) count = _mm_sub_epi8(count, _mm_cmpeq_epi8(_mm_max_epu8(c, step[j]), c));
        const __m128i bit7 = _mm_and_si128(old, background);
        const __m128i skip = _mm_or_si128(_mm_cmpeq_epi8(bit7, background), _mm_cmpeq_epi8(load(clear + x), zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x), _mm_or_si128(load(orientation + x), bit7));
        const __m128i kept = _mm_and_si128(load(counts + x), _mm_set1_epi8(static_cast<char>(~kCountBits)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts + x), _mm_or_si128(kept, _mm_andnot_si128(skip, count)));
      }
    }
    for (; x < w; ++x) {
      const bool foreground = !(m[x] & kBackgroundBit);
      m[x] = static_cast<uint8_t>(orientation[x] | (m[x] & kBackgroundBit));
      const int count = foreground && clear[x] ? passes[confidence[x]] : 0;
      counts[x] = static_cast<uint8_t>((counts[x] & ~kCountBits) | count);
    }
  }
  return true;
}

bool RepairRidges(int w, int h, ImageRows& rows, const OrientationMap& map, ImageRows& scratch,
                  RidgeFlowMemory* memory) {
  if (!ImagesHold(w, h, rows, map) || !ImageHolds(scratch, w, h)) return false;
  RidgeFlowMemory local;
  RidgeFlowMemory::Buffers* b = UseMemory(memory, local, w, h, 0);
  if (!b) return false;
  const MaybeWide wide(*b, w, h);
  for (bool found = true; found;) {
    found = false;
    KernelRing ring(*b, w, h, wide.get());
    for (int y = 0; y < h; ++y) {
      uint8_t* counts = scratch[y];
      if (!RowDue(counts, w)) continue;
      found = true;
      const Window13 source = ring.Advance(y, [&rows](int r) { return rows[r]; });
      SmoothRow(source, w, {map[y], 0x7F, counts}, rows[y]);
      CountDown(counts, w);
    }
  }
  return true;
}

}  // namespace fpalgo
