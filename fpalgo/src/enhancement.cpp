#include "fpalgo/enhancement.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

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

// Smooths the pixels of row y that `pick` wants, eight at a time (the last eight may overlap the
// eight before, which the ring's pre-pass copy makes harmless): on the edge road every pixel but
// the corners' (one at a time), else the interior ones, the rest one at a time.
void SmoothRow(const Window13& s, int w, const RowPick& pick, uint8_t* out) {
  const auto single = [&](int x) {
    if (pick.Wanted(x)) out[x] = SmoothPixel(s, w, x, pick.Direction(x));
  };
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
  KernelRing(RidgeFlowMemory::Buffers& b, int w, int h) : b_(b), w_(w), h_(h) {}

  template <typename Fetch>
  Window13 Advance(int y, Fetch&& fetch) {
    for (const int last = std::min(h_ - 1, y + kReach); copied_ <= last; ++copied_)
      b_.ring.Store(copied_, fetch(copied_), w_);
    return Window13(y, w_, h_, b_);
  }

 private:
  RidgeFlowMemory::Buffers& b_;
  int w_, h_;
  int copied_ = 0;
};

bool ImagesHold(int w, int h, const ImageRows& a, const ImageRows& b) { return ImageHolds(a, w, h) && ImageHolds(b, w, h); }

}  // namespace

bool OrientedSmoothing(int w, int h, ImageRows& rows, const OrientationMap& map, RidgeFlowMemory* memory) {
  if (!ImagesHold(w, h, rows, map)) return false;
  RidgeFlowMemory local;
  RidgeFlowMemory::Buffers* b = UseMemory(memory, local, w, h, 0);
  if (!b) return false;
  KernelRing ring(*b, w, h);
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
  for (int pass = 0; pass < passes; ++pass) {
    DirectionSums sums(*b, w, h, a, false);
    for (int y = 0; y < h; ++y) {
      sums.Advance(y, [&rows](int r) { return rows[r]; });
      // The ring holds at least the six rows on either side of y (radius ≥ 5, or 13 rows).
      const Window13 source(y, w, h, *b);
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
  for (bool found = true; found;) {
    found = false;
    KernelRing ring(*b, w, h);
    for (int y = 0; y < h; ++y) {
      const Window13 source = ring.Advance(y, [&rows](int r) { return rows[r]; });
      const uint8_t* m = map[y];
      uint8_t* counts = scratch[y];
      bool due = false;
      for (int x = 0; x < w && !due; ++x) due = counts[x] & kCountBits;
      if (!due) continue;
      found = true;
      SmoothRow(source, w, {m, 0x7F, counts}, rows[y]);
      for (int x = 0; x < w; ++x) counts[x] = static_cast<uint8_t>(counts[x] - ((counts[x] & kCountBits) != 0));
    }
  }
  return true;
}

}  // namespace fpalgo
