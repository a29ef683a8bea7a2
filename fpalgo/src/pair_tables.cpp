// The pair tables of the matcher's slots.
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>

#include "fpalgo/match_workspace.h"
#include "match_geometry.h"

namespace fpalgo {
namespace {

// Every pair j < k, in that order, whose length d has lowest ≤ d < upper, into out (room for
// every pair); their number.  A pair with a component of upper or more is at least upper long,
// so its length is not needed.  The components are tested eight pairs at a time in 16-bit lanes
// (coordinates stay below 4096), which also give each pair's place in the length table when upper
// is inside it.
int32_t CollectCandidates(const SlotTemplate& t, int32_t lowest, int32_t upper, PairCandidate* out) {
  static_assert(kSlotCoordinateLimit <= INT16_MAX, "coordinates fit 16-bit lanes");
  static_assert(match_lengths::kPairSide * match_lengths::kPairSide <= INT16_MAX, "table places fit 16-bit lanes");
  alignas(16) int16_t xs[kSlotMaxMinutiae + 8], ys[kSlotMaxMinutiae + 8];
  const int32_t n = t.count;
  for (int32_t i = 0; i < n; ++i) {
    xs[i] = static_cast<int16_t>(t.x[i]);
    ys[i] = static_cast<int16_t>(t.y[i]);
  }
  std::fill(xs + n, xs + n + 8, int16_t{0});
  std::fill(ys + n, ys + n + 8, int16_t{0});
  // Every difference is below 4096, so a limit beyond 16 bits passes them all, as it would.
  const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(std::clamp(upper, 0, int32_t{INT16_MAX})));
  const __m128i zero = _mm_setzero_si128();
  const __m128i side = _mm_set1_epi16(static_cast<int16_t>(match_lengths::kPairSide));
  const bool tabled = upper <= match_lengths::kPairSide;
  const uint16_t* lengths = &match_lengths::TablesOnce().pair[0][0];
  int32_t count = 0;
  for (int32_t j = 0; j < n; ++j) {
    const __m128i xj = _mm_set1_epi16(xs[j]), yj = _mm_set1_epi16(ys[j]);
    for (int32_t k = j + 1; k < n; k += 8) {
      const __m128i dx = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + k)), xj);
      const __m128i dy = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + k)), yj);
      const __m128i ax = _mm_max_epi16(dx, _mm_sub_epi16(zero, dx));
      const __m128i ay = _mm_max_epi16(dy, _mm_sub_epi16(zero, dy));
      const __m128i near = _mm_and_si128(_mm_cmplt_epi16(ax, limit), _mm_cmplt_epi16(ay, limit));
      uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(near)) & 0x5555u;  // one bit per lane
      if (n - k < 8) bits &= (1u << (2 * (n - k))) - 1u;
      if (!bits) continue;
      if (tabled) {
        alignas(16) uint16_t place[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(place), _mm_add_epi16(_mm_mullo_epi16(ax, side), ay));
        for (; bits; bits &= bits - 1) {
          const int32_t lane = __builtin_ctz(bits) / 2;
          const int32_t d = lengths[place[lane]];
          if (d >= lowest && d < upper)
            out[count++] = {static_cast<uint16_t>(d), static_cast<uint16_t>(j), static_cast<uint16_t>(k + lane)};
        }
        continue;
      }
      for (; bits; bits &= bits - 1) {
        const int32_t m = k + __builtin_ctz(bits) / 2;
        const int32_t d = PairLength(std::abs(t.x[j] - t.x[m]), std::abs(t.y[j] - t.y[m]));
        if (d >= lowest && d < upper)
          out[count++] = {static_cast<uint16_t>(d), static_cast<uint16_t>(j), static_cast<uint16_t>(m)};
      }
    }
  }
  return count;
}

// The pairs of up to eight entries: their minutiae in, their line directions and angles out.
struct GeometryBatch {
  int32_t first[8], second[8];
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
  for (int32_t i = b.count; i < 8; ++i) b.first[i] = b.second[i] = 0;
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

// The geometry of the pairs pick(0) … pick(count − 1), eight at a time: each is handed to take
// with its line direction and two angles, in order.
template <typename Pick, typename Take>
void EachPairGeometry(const SlotTemplate& t, int32_t count, Pick pick, Take take) {
  const PackedMinutiae minutiae(t);
  for (int32_t i0 = 0; i0 < count; i0 += 8) {
    GeometryBatch batch;
    batch.count = std::min(count - i0, 8);
    for (int32_t i = 0; i < batch.count; ++i) {
      const PairCandidate& c = pick(i0 + i);
      batch.first[i] = c.first;
      batch.second[i] = c.second;
    }
    BatchGeometry(minutiae, batch);
    for (int32_t i = 0; i < batch.count; ++i) take(pick(i0 + i), batch.line[i], batch.atFirst[i], batch.atSecond[i]);
  }
}

// Groups the entries in use by angle at first; within a bin they stay in entry order, which is
// the order in which they were appended.  binStart[b + 1] holds the number of entries of bin b,
// counted as the entries were made.
void BuildAngleBins(TemplateSlot& slot) {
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

  int n = 0;
  int32_t* inBin = slot.binStart + 1;
  std::fill_n(inBin, kAngleBins, 0);
  EachPairGeometry(
      t, used, [&list](int32_t i) -> const PairCandidate& { return list.candidates[list.chosen[i]]; },
      [&](const PairCandidate& c, int32_t line, int32_t atFirst, int32_t atSecond) {
        slot.entries[n++] = {c.length, line, atFirst, atSecond, c.first, c.second};
        slot.entries[n++] = {c.length, line, atSecond, atFirst, c.second, c.first};
        ++inBin[atFirst];
        ++inBin[atSecond];
        if (c.length > slot.longest) slot.longest = c.length + 1;
      });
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
  int32_t* inBin = slot.binStart + 1;
  std::fill_n(inBin, kAngleBins, 0);
  int32_t made = 0;
  EachPairGeometry(
      t, n, [&scratch](int32_t i) -> const PairCandidate& { return scratch.candidates[i]; },
      [&](const PairCandidate& c, int32_t line, int32_t atFirst, int32_t atSecond) {
        slot.entries[made++] = {c.length, line, atFirst, atSecond, c.first, c.second};
        ++inBin[atFirst];
      });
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
