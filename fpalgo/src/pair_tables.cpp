// The pair tables of the matcher's slots.
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "fpalgo/match_workspace.h"
#include "match_geometry.h"

namespace fpalgo {
namespace {

// The components of eight pairs, from the minutia at (xj, yj) to those at xs, ys, and the mask of
// the lanes where both are below limit.
__m128i NearLanes(const int16_t* xs, const int16_t* ys, __m128i xj, __m128i yj, __m128i limit, __m128i& ax,
                  __m128i& ay) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i dx = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(xs)), xj);
  const __m128i dy = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys)), yj);
  ax = _mm_max_epi16(dx, _mm_sub_epi16(zero, dx));
  ay = _mm_max_epi16(dy, _mm_sub_epi16(zero, dy));
  return _mm_and_si128(_mm_cmplt_epi16(ax, limit), _mm_cmplt_epi16(ay, limit));
}

// Every pair j < k, in that order, whose length d has lowest ≤ d < upper, into out (room for
// every pair); their number.  A pair with a component of upper or more is at least upper long,
// so its length is not needed.  The components are tested eight pairs at a time in 16-bit lanes
// (coordinates stay below 4096), which also give each pair's place in the length table when upper
// is inside it.
int32_t CollectCandidates(const SlotTemplate& t, int32_t lowest, int32_t upper, PairCandidate* out) {
  static_assert(2 * kSlotCoordinateLimit + kSlotCoordinateLimit <= INT16_MAX, "coordinates fit 16-bit lanes");
  alignas(16) int16_t xs[kSlotMaxMinutiae + 8], ys[kSlotMaxMinutiae + 8];
  const int32_t n = t.count;
  for (int32_t i = 0; i < n; ++i) {
    xs[i] = static_cast<int16_t>(t.x[i]);
    ys[i] = static_cast<int16_t>(t.y[i]);
  }
  // The lanes past the last minutia hold a point that no minutia is near, so a row's last group
  // of eight needs no mask of its own.
  constexpr int16_t kFar = -2 * kSlotCoordinateLimit;
  std::fill(xs + n, xs + n + 8, kFar);
  std::fill(ys + n, ys + n + 8, kFar);
  // Every real difference is below 4096, so a limit beyond it passes them all, as it would.
  const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(std::clamp(upper, 0, kSlotCoordinateLimit)));
  int32_t count = 0;
  if (upper > match_lengths::kPairSide) {
    for (int32_t j = 0; j < n; ++j) {
      const __m128i xj = _mm_set1_epi16(xs[j]), yj = _mm_set1_epi16(ys[j]);
      for (int32_t k = j + 1; k < n; k += 8) {
        __m128i ax, ay;
        const __m128i near = NearLanes(xs + k, ys + k, xj, yj, limit, ax, ay);
        for (uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(near)) & 0x5555u; bits; bits &= bits - 1) {
          const int32_t m = k + __builtin_ctz(bits) / 2;
          const int32_t d = PairLength(std::abs(t.x[j] - t.x[m]), std::abs(t.y[j] - t.y[m]));
          if (d >= lowest && d < upper)
            out[count++] = {static_cast<uint16_t>(d), static_cast<uint16_t>(j), static_cast<uint16_t>(m)};
        }
      }
    }
    return count;
  }
  // Inside the table each near pair is written and the count moves on by its length's test,
  // without a branch; the write stays inside the room, as every pair has one.
  static_assert(match_lengths::kPairSide * match_lengths::kPairSide <= INT16_MAX, "table places fit 16-bit lanes");
  const uint16_t* lengths = &match_lengths::TablesOnce().pair[0][0];
  const __m128i side = _mm_set1_epi16(static_cast<int16_t>(match_lengths::kPairSide));
  for (int32_t j = 0; j < n; ++j) {
    const __m128i xj = _mm_set1_epi16(xs[j]), yj = _mm_set1_epi16(ys[j]);
    for (int32_t k = j + 1; k < n; k += 8) {
      __m128i ax, ay;
      const __m128i near = NearLanes(xs + k, ys + k, xj, yj, limit, ax, ay);
      uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(near)) & 0x5555u;
      if (!bits) continue;
      alignas(16) uint16_t place[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(place), _mm_add_epi16(_mm_mullo_epi16(ax, side), ay));
      for (; bits; bits &= bits - 1) {
        const int32_t lane = __builtin_ctz(bits) / 2;
        const int32_t d = lengths[place[lane]];
        out[count] = {static_cast<uint16_t>(d), static_cast<uint16_t>(j), static_cast<uint16_t>(k + lane)};
        count += static_cast<int32_t>(d >= lowest) & static_cast<int32_t>(d < upper);
      }
    }
  }
  return count;
}

// The pairs of up to eight entries: their minutiae in, their line directions and angles out.
struct GeometryBatch {
  int32_t first[8], second[8];
  __m128i firstLanes, secondLanes, lengthLanes;  // the same, and the pairs' lengths, in 16-bit lanes
  alignas(16) int16_t line[8], atFirst[8], atSecond[8];
  int32_t count;
};

// A slot's minutiae as 16-bit x, y and direction side by side, so that a pair's ends are two loads.
struct PackedMinutiae {
  alignas(16) int16_t m[kSlotMaxMinutiae][4];
  explicit PackedMinutiae(const SlotTemplate& t) {
    static_assert(kSlotCoordinateLimit <= INT16_MAX, "coordinates fit 16 bits");
    for (int32_t i = 0; i < t.count; ++i) {
      m[i][0] = static_cast<int16_t>(t.x[i]);
      m[i][1] = static_cast<int16_t>(t.y[i]);
      m[i][2] = static_cast<int16_t>(t.direction[i]);
      m[i][3] = 0;
    }
  }
  // The x, y and direction of the eight minutiae `at`, each in its lane.
  void Lanes(const int32_t* at, __m128i& x, __m128i& y, __m128i& direction) const {
    const auto one = [this](int32_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m[i])); };
    const __m128i a01 = _mm_unpacklo_epi16(one(at[0]), one(at[1]));  // x0 x1 y0 y1 d0 d1 0 0
    const __m128i a23 = _mm_unpacklo_epi16(one(at[2]), one(at[3]));
    const __m128i a45 = _mm_unpacklo_epi16(one(at[4]), one(at[5]));
    const __m128i a67 = _mm_unpacklo_epi16(one(at[6]), one(at[7]));
    const __m128i xy03 = _mm_unpacklo_epi32(a01, a23), xy47 = _mm_unpacklo_epi32(a45, a67);
    x = _mm_unpacklo_epi64(xy03, xy47);
    y = _mm_unpackhi_epi64(xy03, xy47);
    direction = _mm_unpacklo_epi64(_mm_unpackhi_epi32(a01, a23), _mm_unpackhi_epi32(a45, a67));
  }
};

// PairGeometry of the batch's pairs, eight 16-bit lanes at once and without a branch on the data:
// the components are halved together until both are inside the arctangent table, as IntAtan2
// does, and the quadrant is chosen by masks.  Slot coordinates are below 4096, so the differences
// fit.
void BatchGeometry(const PackedMinutiae& minutiae, GeometryBatch& b) {
  static_assert(kAtanTableSize * kAtanTableSize <= INT16_MAX, "table places fit 16-bit lanes");
  __m128i x1, y1, d1, x2, y2, d2;
  minutiae.Lanes(b.first, x1, y1, d1);
  minutiae.Lanes(b.second, x2, y2, d2);
  const auto select = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  const __m128i zero = _mm_setzero_si128();
  const __m128i turn = _mm_set1_epi16(static_cast<int16_t>(kDirections));
  const __m128i half = _mm_set1_epi16(static_cast<int16_t>(kDirections / 2));
  const __m128i dx = _mm_sub_epi16(x2, x1);
  const __m128i dy = _mm_sub_epi16(y2, y1);
  __m128i u = _mm_max_epi16(dx, _mm_sub_epi16(zero, dx));
  __m128i v = _mm_max_epi16(dy, _mm_sub_epi16(zero, dy));
  const __m128i inside = _mm_set1_epi16(static_cast<int16_t>(kAtanTableSize - 1));
  for (;;) {
    const __m128i outside = _mm_cmpgt_epi16(_mm_max_epi16(u, v), inside);
    if (!_mm_movemask_epi8(outside)) break;
    u = select(outside, _mm_srli_epi16(u, 1), u);
    v = select(outside, _mm_srli_epi16(v, 1), v);
  }
  alignas(16) int16_t place[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(place),
                  _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(static_cast<int16_t>(kAtanTableSize))), u));
  const int32_t* atan = &AtanTable[0][0];
  const __m128i g = _mm_setr_epi16(static_cast<int16_t>(atan[place[0]]), static_cast<int16_t>(atan[place[1]]),
                                   static_cast<int16_t>(atan[place[2]]), static_cast<int16_t>(atan[place[3]]),
                                   static_cast<int16_t>(atan[place[4]]), static_cast<int16_t>(atan[place[5]]),
                                   static_cast<int16_t>(atan[place[6]]), static_cast<int16_t>(atan[place[7]]));
  const __m128i right = select(_mm_cmpgt_epi16(dy, _mm_set1_epi16(-1)), g, _mm_sub_epi16(turn, g));
  const __m128i left = select(_mm_cmpgt_epi16(dy, zero), _mm_sub_epi16(half, g), _mm_add_epi16(half, g));
  const auto wrap = [zero, turn](__m128i a) {
    a = _mm_add_epi16(a, _mm_and_si128(_mm_cmplt_epi16(a, zero), turn));
    return _mm_sub_epi16(a, _mm_and_si128(_mm_cmpgt_epi16(a, _mm_sub_epi16(turn, _mm_set1_epi16(1))), turn));
  };
  const __m128i a = wrap(select(_mm_cmpgt_epi16(dx, zero), right, left));
  const __m128i upper = _mm_cmpgt_epi16(a, _mm_sub_epi16(half, _mm_set1_epi16(1)));  // a ≥ 120
  const __m128i back = _mm_sub_epi16(_mm_add_epi16(a, half), _mm_and_si128(upper, turn));
  _mm_store_si128(reinterpret_cast<__m128i*>(b.line), _mm_sub_epi16(a, _mm_and_si128(upper, half)));
  _mm_store_si128(reinterpret_cast<__m128i*>(b.atFirst), wrap(_mm_sub_epi16(a, d1)));
  _mm_store_si128(reinterpret_cast<__m128i*>(b.atSecond), wrap(_mm_sub_epi16(back, d2)));
}

// The entries of the batch's pairs into out, each pair as two entries, first to second and then
// back.  The 16-bit lanes are widened to the entries' 32-bit fields
// by unpacking with zero (every field is at least 0): a pair's length, line and angles make the
// first 16 bytes of its entry, its two minutiae the last 8.
void WriteBatchEntries(const GeometryBatch& b, MinutiaPair* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i length = b.lengthLanes;
  const __m128i line = _mm_load_si128(reinterpret_cast<const __m128i*>(b.line));
  const __m128i atFirst = _mm_load_si128(reinterpret_cast<const __m128i*>(b.atFirst));
  const __m128i atSecond = _mm_load_si128(reinterpret_cast<const __m128i*>(b.atSecond));
  const __m128i first = b.firstLanes, second = b.secondLanes;
  // Entries 2p and 2p + 1 of pairs p = base … base + 3, from the 16-bit lanes of
  // the lengths and lines (ll), the angles (aa), and the minutiae (ends).
  const auto four = [&](int base, __m128i ll, __m128i aa, __m128i ends, int reverse) {
    const __m128i lo = _mm_unpacklo_epi32(ll, aa), hi = _mm_unpackhi_epi32(ll, aa);
    const __m128i heads[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                              _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
    const __m128i e01 = _mm_unpacklo_epi16(ends, zero), e23 = _mm_unpackhi_epi16(ends, zero);
    for (int p = 0; p < 4; ++p) {
      MinutiaPair* e = out + 2 * (base + p) + reverse;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&e->length), heads[p]);
      const __m128i two = p < 2 ? e01 : e23;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&e->first), p % 2 ? _mm_unpackhi_epi64(two, two) : two);
    }
  };
  const __m128i ll[2] = {_mm_unpacklo_epi16(length, line), _mm_unpackhi_epi16(length, line)};
  const __m128i forward[2] = {_mm_unpacklo_epi16(atFirst, atSecond), _mm_unpackhi_epi16(atFirst, atSecond)};
  const __m128i ends[2] = {_mm_unpacklo_epi16(first, second), _mm_unpackhi_epi16(first, second)};
  for (int h = 0; h < 2; ++h) four(4 * h, ll[h], forward[h], ends[h], 0);
  const __m128i back[2] = {_mm_unpacklo_epi16(atSecond, atFirst), _mm_unpackhi_epi16(atSecond, atFirst)};
  const __m128i backEnds[2] = {_mm_unpacklo_epi16(second, first), _mm_unpackhi_epi16(second, first)};
  for (int h = 0; h < 2; ++h) four(4 * h, ll[h], back[h], backEnds[h], 1);
}

// The entries of the pairs pick(0) … pick(count − 1) into the slot, eight pairs at a time, in
// order, with kBoth each as two entries (first to second, then back); each entry is counted in
// binStart[1 + its angle at first].  Returns the largest length plus one (as kept by the first
// template), or 0.
template <bool kBoth, typename Pick>
int32_t MakeEntries(TemplateSlot& slot, int32_t count, Pick pick) {
  const PackedMinutiae minutiae(slot.tmpl);
  int32_t* inBin = slot.binStart + 1;
  std::fill_n(inBin, kAngleBins, 0);
  int32_t longest = 0;
  for (int32_t i0 = 0; i0 < count; i0 += 8) {
    GeometryBatch batch;
    batch.count = std::min(count - i0, 8);
    if constexpr (kBoth) {
      // Always eight lanes, the last pair repeated past the count, so that the lanes are filled
      // straight from registers: a vector load of values just stored one by one would wait for them.
      const int32_t lastOne = count - 1;
      const auto lane = [&](auto at) {
        constexpr int i = decltype(at)::value;
        const PairCandidate& c = pick(std::min(i0 + i, lastOne));
        batch.first[i] = c.first;
        batch.second[i] = c.second;
        batch.firstLanes = _mm_insert_epi16(batch.firstLanes, c.first, i);
        batch.secondLanes = _mm_insert_epi16(batch.secondLanes, c.second, i);
        batch.lengthLanes = _mm_insert_epi16(batch.lengthLanes, c.length, i);
      };
      batch.firstLanes = batch.secondLanes = batch.lengthLanes = _mm_setzero_si128();
      lane(std::integral_constant<int, 0>{});
      lane(std::integral_constant<int, 1>{});
      lane(std::integral_constant<int, 2>{});
      lane(std::integral_constant<int, 3>{});
      lane(std::integral_constant<int, 4>{});
      lane(std::integral_constant<int, 5>{});
      lane(std::integral_constant<int, 6>{});
      lane(std::integral_constant<int, 7>{});
    } else {
      // One entry a pair gains nothing from the lanes: they are written field by field.
      for (int32_t i = 0; i < batch.count; ++i) {
        const PairCandidate& c = pick(i0 + i);
        batch.first[i] = c.first;
        batch.second[i] = c.second;
      }
      for (int32_t i = batch.count; i < 8; ++i) batch.first[i] = batch.second[i] = 0;
    }
    BatchGeometry(minutiae, batch);
    if constexpr (!kBoth) {
      for (int32_t i = 0; i < batch.count; ++i) {
        const PairCandidate& c = pick(i0 + i);
        slot.entries[i0 + i] = {c.length, batch.line[i], batch.atFirst[i], batch.atSecond[i], c.first, c.second};
        ++inBin[batch.atFirst[i]];
      }
      continue;
    }
    for (int32_t i = 0; i < batch.count; ++i) {
      ++inBin[batch.atFirst[i]];
      ++inBin[batch.atSecond[i]];
      const int32_t d = pick(i0 + i).length;
      longest = d > longest ? d + 1 : longest;
    }
    if (batch.count == 8) {
      WriteBatchEntries(batch, slot.entries + 2 * i0);
    } else {
      MinutiaPair last[16];
      WriteBatchEntries(batch, last);
      std::copy_n(last, 2 * batch.count, slot.entries + 2 * i0);
    }
  }
  return longest;
}

// Groups the entries in use by angle at first; within a bin they stay in entry order, which is
// the order in which they were appended.  binStart[b + 1] holds the number of entries of bin b,
// counted as the entries were made.  A reference is the entry's length and angles narrowed to 16
// bits (lengths stay below 8,194), its number put in front.
void BuildAngleBins(TemplateSlot& slot) {
  static_assert(kPairLengthLimit <= INT16_MAX, "lengths fit 16 bits");
  slot.binStart[0] = 0;
  for (int b = 0; b < kAngleBins; ++b) slot.binStart[b + 1] += slot.binStart[b];
  int32_t next[kAngleBins];
  std::copy(slot.binStart, slot.binStart + kAngleBins, next);
  for (int i = 0; i < slot.entryCount; ++i) {
    const MinutiaPair& e = slot.entries[i];
    slot.binEntries[next[e.angleAtFirst]++] = {static_cast<uint16_t>(i), static_cast<int16_t>(e.length),
                                               static_cast<int16_t>(e.angleAtFirst),
                                               static_cast<int16_t>(e.angleAtSecond)};
  }
}

// The only core of the template: the one singular point of core type, when there is exactly one.
bool OnlyCore(const SlotTemplate& t, int32_t& x, int32_t& y) {
  int cores = 0;
  for (int i = 0; i < t.singularCount; ++i) {
    if (t.singularType[i] != kCore) continue;
    if (++cores > 1) return false;
    x = t.singularX[i];
    y = t.singularY[i];
  }
  return cores == 1;
}

void SetCoreDistances(TemplateSlot& slot) {
  slot.hasCore = false;
  int32_t cx, cy;
  if (!OnlyCore(slot.tmpl, cx, cy)) return;
  slot.hasCore = true;
  const SlotTemplate& t = slot.tmpl;
  for (int i = 0; i < t.count; ++i) slot.coreDistance[i] = PairLength(std::abs(cx - t.x[i]), std::abs(cy - t.y[i]));
}

bool InSlotRange(int32_t v, int32_t limit) { return v >= 0 && v < limit; }

// The defined minutiae and singular points of a slot's or an extraction's template (their fields
// share names); types are left out, as nothing in the matcher reads them.
template <typename Source>
void CopyMinutiae(SlotTemplate& d, const Source& s) {
  const auto n = static_cast<size_t>(s.count);
  d.count = s.count;
  std::copy_n(s.x, n, d.x);
  std::copy_n(s.y, n, d.y);
  std::copy_n(s.direction, n, d.direction);
  std::copy_n(s.reliability, n, d.reliability);
  const auto m = static_cast<size_t>(s.singularCount);
  d.singularCount = s.singularCount;
  std::copy_n(s.singularX, m, d.singularX);
  std::copy_n(s.singularY, m, d.singularY);
  std::copy_n(s.singularType, m, d.singularType);
}

}  // namespace

void PairGeometry(MinutiaPair& entry, const int32_t* x, const int32_t* y, const int32_t* direction) {
  const int i = entry.first;
  const int k = entry.second;
  const int32_t a = IntAtan2(x[i], y[i], x[k], y[k]);
  const int32_t back = a < 120 ? a + 120 : a - 120;  // from the second minutia to the first
  entry.lineDirection = a >= 120 ? a - 120 : a;
  entry.angleAtFirst = Wrap240(a - direction[i]);
  entry.angleAtSecond = Wrap240(back - direction[k]);
}

int BuildPairList(TemplateSlot& slot, PairCandidateList& list, int entryLimit, int upper, int lower) {
  const int keep = std::min(std::clamp(entryLimit, 0, slot.entryRoom) / 2, list.chosenRoom);
  upper = std::min(upper, list.histogramRoom);
  slot.longest = 0;

  const SlotTemplate& t = slot.tmpl;
  list.count = CollectCandidates(t, lower, upper, list.candidates);

  // Fewer candidates than wanted are all used as found; otherwise the shortest, by a counting sort
  // that places each candidate at the top free place of its length's block, so that equal lengths
  // come out in the reverse of the order found.
  int used;
  if (list.count < keep) {
    used = list.count;
    for (int i = 0; i < used; ++i) list.chosen[i] = static_cast<uint16_t>(i);
  } else {
    used = keep;
    int32_t* total = list.lengthHistogram;
    std::fill(total, total + std::max(upper, 0), 0);
    for (int i = 0; i < list.count; ++i) ++total[list.candidates[i].length];
    for (int d = 1; d < upper; ++d) total[d] += total[d - 1];
    for (int i = 0; i < list.count; ++i) {
      const int32_t at = --total[list.candidates[i].length];
      if (at < keep) list.chosen[at] = static_cast<uint16_t>(i);
    }
  }

  const int n = 2 * used;
  slot.longest = MakeEntries<true>(
      slot, used, [&list](int32_t i) -> const PairCandidate& { return list.candidates[list.chosen[i]]; });
  slot.entryCount = n;
  BuildAngleBins(slot);
  return n;
}

int BuildPairBins(TemplateSlot& slot, PairCandidateList& scratch, int pairLimit, int upper, int lower) {
  const int limit = std::clamp(pairLimit, 0, slot.entryRoom);
  const SlotTemplate& t = slot.tmpl;
  // Lengths strictly above lower: a pair at lower is the first template's alone.
  const int32_t found = lower == INT32_MAX ? 0 : CollectCandidates(t, lower + 1, upper, scratch.candidates);
  const int n = std::min(found, limit);
  MakeEntries<false>(slot, n, [&scratch](int32_t i) -> const PairCandidate& { return scratch.candidates[i]; });
  slot.entryCount = n;
  BuildAngleBins(slot);
  return n;
}

void PrepareFirstTemplate(const AlgorithmParams& params, TemplateSlot& slot) {
  slot.entryCount = BuildPairList(slot, params.workspace->candidates, params.firstPairEntries,
                                  params.maxPairDistance, params.minPairDistance);
  slot.hasCore = false;
  if (params.coreWeighting) SetCoreDistances(slot);
}

void PrepareSecondTemplate(const AlgorithmParams& params, TemplateSlot& slot, int upper, bool coreWanted) {
  slot.entryCount = BuildPairBins(slot, params.workspace->candidates, params.secondPairLimit, upper,
                                  params.minPairDistance);
  slot.hasCore = false;
  if (coreWanted) SetCoreDistances(slot);

  const SlotTemplate& t = slot.tmpl;
  int32_t minX = 10000, maxX = 0, minY = 10000, maxY = 0;
  for (int i = 0; i < t.count; ++i) {
    minX = std::min(minX, t.x[i]);
    maxX = std::max(maxX, t.x[i]);
    minY = std::min(minY, t.y[i]);
    maxY = std::max(maxY, t.y[i]);
  }
  slot.centreX = (maxX + minX) / 2;
  slot.centreY = (maxY + minY) / 2;
}

void CopyTemplate(TemplateSlot& destination, const TemplateSlot& source) {
  CopyMinutiae(destination.tmpl, source.tmpl);
}

bool LoadTemplate(TemplateSlot& slot, const MinutiaeTemplate& tmpl) {
  if (!InSlotRange(tmpl.count, kSlotMaxMinutiae + 1) || !InSlotRange(tmpl.singularCount, kSlotMaxSingular + 1))
    return false;
  for (int i = 0; i < tmpl.count; ++i)
    if (!InSlotRange(tmpl.x[i], kSlotCoordinateLimit) || !InSlotRange(tmpl.y[i], kSlotCoordinateLimit) ||
        !InSlotRange(tmpl.direction[i], kDirections))
      return false;
  CopyMinutiae(slot.tmpl, tmpl);
  return true;
}

bool LoadRecord(TemplateSlot& slot, const uint8_t* record) {
  // The parser fills a full template, kept on the stack for the call: it writes only the entries
  // it defines, so none of it needs clearing.
  MinutiaeTemplate tmpl;
  if (!record || ParseFeatureRecord(record, tmpl) != 1) return false;
  return LoadTemplate(slot, tmpl);
}

}  // namespace fpalgo
