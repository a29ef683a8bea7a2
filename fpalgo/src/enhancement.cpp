#include "fpalgo/enhancement.h"

#include <emmintrin.h>

#include <algorithm>

#include "fpalgo/kernel_tables.h"
#include "ridge_flow.h"

namespace fpalgo {
namespace {

constexpr int kReach = kKernelReach;
constexpr int kSpan = 2 * kReach + 1;  // rows a kernel reaches: y − 6 .. y + 6
constexpr int kCountBits = 0x07;
constexpr int kMostTaps = 15;  // no kernel has more
constexpr int64_t kSingularClearance = 256;  // squared distance from a singular point

// Source rows around the row y being written, from a doubled ring that holds rows y − 6 .. y + 6:
// row y + dy at [kReach + dy] (nullptr off the image) and, when all 13 rows lie on the image,
// row y in the ring's run of consecutive rows, with the tap offsets that apply there.
struct Window13 {
  const uint8_t* row[kSpan];
  const uint8_t* centre = nullptr;
  const int32_t (*tapOffset)[kMaxKernelTaps];
  const int32_t (*pairWeight)[kMaxKernelTaps / 2 + 1][4];
  bool meanInside;  // rows y − 1 .. y + 1 inside

  Window13(int y, int h, const RidgeFlowMemory::Buffers& b) : tapOffset(b.tapOffset), pairWeight(b.pairWeight) {
    for (int dy = -kReach; dy <= kReach; ++dy) row[kReach + dy] = y + dy >= 0 && y + dy < h ? b.ring[y + dy] : nullptr;
    if (y >= kReach && y < h - kReach) centre = b.ring[y - kReach] + static_cast<size_t>(kReach) * b.ring.stride();
    meanInside = y >= 1 && y < h - 1;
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
  if (s.centre && x >= kReach && x < w - kReach) {
    // A fixed count of taps, which the compiler unrolls: the unused ones weigh 0 at offset 0.
    const uint8_t* p = s.centre + x;
    const int32_t* offset = s.tapOffset[c];
    for (int k = 0; k < kMostTaps; ++k) sum += weight[k] * (p[offset[k]] + p[-offset[k]]);
    return static_cast<uint8_t>(sum / kKernelTotal);
  }
  int32_t div = KernelCentreWeight[c];
  if (s.centre) {
    // Every row is there: only columns off the image drop out.
    const uint8_t* p = s.centre + x;
    const int32_t* offset = s.tapOffset[c];
    for (int k = 0; k < n; ++k) {
      const int xp = x + dx[k], xm = x - dx[k];
      if (xp >= 0 && xp < w) sum += weight[k] * p[offset[k]], div += weight[k];
      if (xm >= 0 && xm < w) sum += weight[k] * p[-offset[k]], div += weight[k];
    }
    return static_cast<uint8_t>(sum / div);
  }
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

// The oriented smoothing of the eight neighbouring interior pixels from x along one orientation c
// (0..119), with SSE2: the two points of each tap summed in 16 bits, two taps at a time multiplied
// and added into 32 bits, and the sums divided by 112211 as KernelQuotients does.  The eight
// results in the low bytes.
__m128i SmoothLanes(const Window13& s, int x, int c) {
  const uint8_t* p = s.centre + x;
  const int32_t* offset = s.tapOffset[c];
  const int32_t (*weights)[4] = s.pairWeight[c];
  const int n = KernelTapCount[c];
  const __m128i zero = _mm_setzero_si128();
  const auto load = [zero](const uint8_t* q) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
  };
  const auto pair = [&](int k) { return _mm_add_epi16(load(p + offset[k]), load(p - offset[k])); };
  __m128i lo = zero, hi = zero;
  const auto accumulate = [&](__m128i a, __m128i b, int j) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights[j]));
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
  };
  accumulate(load(p), pair(0), 0);
  int k = 1;
  for (; k + 1 < n; k += 2) accumulate(pair(k), pair(k + 1), (k + 1) / 2);
  if (k < n) accumulate(pair(k), zero, (k + 1) / 2);
  return _mm_packus_epi16(_mm_packs_epi32(KernelQuotients(lo), KernelQuotients(hi)), zero);
}

// Smooths the wanted ones of the eight interior pixels from x: the kernel of each orientation that
// two or more of them share runs once over all eight and is kept in the lanes of that
// orientation; the other pixels (NoDirection and 120..126 among them) go one at a time.
template <typename Direction, typename Wanted>
void SmoothGroup(const Window13& s, int w, int x, Direction& direction, Wanted& wanted, uint8_t* out) {
  alignas(16) uint8_t d[16] = {};
  alignas(16) uint8_t keep[16] = {};
  unsigned todo = 0;
  for (int i = 0; i < 8; ++i) {
    d[i] = static_cast<uint8_t>(direction(x + i));
    const bool want = wanted(x + i);
    keep[i] = want ? 0xFF : 0;
    todo |= static_cast<unsigned>(want) << i;
  }
  if (!todo) return;
  const __m128i directions = _mm_load_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i wantedLanes = _mm_load_si128(reinterpret_cast<const __m128i*>(keep));
  __m128i result = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + x));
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
    const __m128i smoothed = SmoothLanes(s, x, c);
    result = _mm_or_si128(_mm_and_si128(lanes, smoothed), _mm_andnot_si128(lanes, result));
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), result);
  for (; single; single &= single - 1) {
    const int i = __builtin_ctz(single);
    out[x + i] = SmoothPixel(s, w, x + i, d[i]);
  }
}

// Smooths the pixels of row y that `wanted` picks along direction(x): interior pixels eight at a
// time (the last eight may overlap the eight before, which the ring's pre-pass copy makes
// harmless), the rest one at a time.
template <typename Direction, typename Wanted>
void SmoothRow(const Window13& s, int w, Direction&& direction, Wanted&& wanted, uint8_t* out) {
  int x = 0;
  if (s.centre && w - 2 * kReach >= 8) {
    for (; x < kReach; ++x)
      if (wanted(x)) out[x] = SmoothPixel(s, w, x, direction(x));
    for (; x + 8 <= w - kReach; x += 8) SmoothGroup(s, w, x, direction, wanted, out);
    if (x < w - kReach) SmoothGroup(s, w, w - kReach - 8, direction, wanted, out);
    x = w - kReach;
  }
  for (; x < w; ++x)
    if (wanted(x)) out[x] = SmoothPixel(s, w, x, direction(x));
}

// A ring of the pre-pass rows that a kernel reads: row y + 6 is copied before row y is written.
class KernelRing {
 public:
  KernelRing(RidgeFlowMemory::Buffers& b, int w, int h) : b_(b), w_(w), h_(h) {}

  template <typename Fetch>
  Window13 Advance(int y, Fetch&& fetch) {
    for (const int last = std::min(h_ - 1, y + kReach); copied_ <= last; ++copied_)
      b_.ring.Store(copied_, fetch(copied_), w_);
    return Window13(y, h_, b_);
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
    const uint8_t* m = map[y];
    SmoothRow(
        source, w, [m](int x) { return m[x] & 0x7F; }, [](int) { return true; }, rows[y]);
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
      const Window13 source(y, h, *b);
      sums.Orient<false>(-1);
      const uint8_t* orientation = sums.Orientations();
      SmoothRow(
          source, w, [orientation](int x) { return orientation[x]; }, [](int) { return true; }, rows[y]);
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
    for (int x = 0; x < w; ++x) {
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
      SmoothRow(
          source, w, [m](int x) { return m[x] & 0x7F; }, [counts](int x) { return (counts[x] & kCountBits) != 0; },
          rows[y]);
      for (int x = 0; x < w; ++x) counts[x] = static_cast<uint8_t>(counts[x] - ((counts[x] & kCountBits) != 0));
    }
  }
  return true;
}

}  // namespace fpalgo
