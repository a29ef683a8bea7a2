#include "fpalgo/matcher.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>

#include "fpalgo/geometry.h"
#include "fpalgo/match_clusters.h"
#include "match_geometry.h"

namespace fpalgo {
namespace {

constexpr int kHalfTurn = kDirections / 2;
constexpr int32_t kVoteLimit = 1024;  // displacements of this size or more cast no vote

// Cyclic difference of two directions 0..239, and of two line directions 0..119.
int32_t AngleDifference(int32_t a, int32_t b) {
  const int32_t d = std::abs(a - b);
  return d >= kHalfTurn ? kDirections - d : d;
}

int32_t LineDifference(int32_t a, int32_t b) {
  const int32_t d = std::abs(a - b);
  return d >= kHalfTurn / 2 ? kHalfTurn - d : d;
}

// max(range − a, 0) × max(range − b, 0) × f / norm: how far two distances or reliabilities may
// differ before a match loses its weight.  A zero norm leaves the weight as it is.
int32_t Attenuate(int32_t f, int32_t range, int32_t a, int32_t b, int32_t norm) {
  if (norm == 0) return f;
  const int64_t ka = std::max<int64_t>(int64_t{range} - a, 0);
  const int64_t kb = std::max<int64_t>(int64_t{range} - b, 0);
  return static_cast<int32_t>(ka * kb * f / norm);
}

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Appends matches, growing the store eightfold while it may hold more; matches beyond the store's
// last possible place are counted but not kept.  The counts are held here and written back by
// Done: the stores of matches may alias anything, which would keep them in memory.  (A large store
// is fresh memory every call, so each growth costs its pages: few, large steps.)
class MatchAppender {
 public:
  explicit MatchAppender(MatchWorkspace& ws)
      : ws_(ws), matches_(ws.store.matches), count_(ws.matchCount), room_(ws.store.room), found_(ws.matchesFound) {}

  // False when the store cannot grow.
  bool Add(PairMatch match) {
    ++found_;
    if (count_ < room_) {
      matches_[count_++] = match;
      return true;
    }
    if (room_ >= kMaxStoredMatches) return true;
    // The growth goes through the workspace, whose counts it reads.
    ws_.matchCount = count_;
    if (!GrowMatchStore(ws_, 8 * room_)) return false;
    matches_ = ws_.store.matches;
    room_ = ws_.store.room;
    matches_[count_++] = match;
    return true;
  }

  void Done() {
    ws_.matchCount = count_;
    ws_.matchesFound = found_;
  }

 private:
  MatchWorkspace& ws_;
  PairMatch* matches_;
  int32_t count_, room_;
  int64_t found_;
};

inline bool AppendMatch(MatchWorkspace& ws, PairMatch match) {
  MatchAppender out(ws);
  const bool ok = out.Add(match);
  out.Done();
  return ok;
}

struct Endpoints {
  int32_t x1, y1, x2, y2;  // of the pair entry's first and second minutiae
};

Endpoints EndpointsOf(const TemplateSlot& slot, const MinutiaPair& e) {
  const SlotTemplate& t = slot.tmpl;
  return {t.x[e.first], t.y[e.first], t.x[e.second], t.y[e.second]};
}

// The sum, over runs of matches of one first-template entry, of each run's best weight.
class BestPerFirstEntry {
 public:
  explicit BestPerFirstEntry(int32_t current) : current_(current) {}
  void Add(const PairMatch& match) {
    if (match.firstEntry != current_) {
      sum_ += best_;
      best_ = 0;
      current_ = match.firstEntry;
    }
    best_ = std::max<int32_t>(best_, match.weight);
  }
  int64_t Sum() const { return sum_ + best_; }

 private:
  int32_t current_;
  int32_t best_ = 0;
  int64_t sum_ = 0;
};

void ClearMatches(MatchWorkspace& ws) {
  ws.matchesFound = 0;
  ws.matchCount = 0;
  ws.keptCount = 0;
}

}  // namespace

int32_t PairScore(const AlgorithmParams& params, int32_t entryCount, int64_t sum) {
  const bool normalise = entryCount > params.scoreEntryBase && entryCount > 0;
  const int64_t e = normalise ? sum * params.scoreEntryScale / entryCount : 2 * sum;
  return ClampToInt32((e * params.scoreSlope + params.scoreIntercept + 500) / 1000);
}

namespace {

// The pair matching of one direction.  The scan over the second template's bins only compares
// lengths and angles, eight references at a time where the values fit 16-bit lanes; the few
// candidates that pass are weighed and recorded out of line, in the order of the scan.
class PairMatching {
 public:
  PairMatching(const TemplateSlot& first, const TemplateSlot& second, const AlgorithmParams& params)
      : first_(first), second_(second), params_(params), ws_(*params.workspace),
        tolA_(params.angleTolerance), tolD_(params.distanceTolerance),
        top_(static_cast<int32_t>((int64_t{tolA_} + tolD_) * 600 / 1000)),
        coreTerm_(first.hasCore && second.hasCore),
        tableWeights_(!coreTerm_ && !params.reliabilityWeighting && tolA_ <= match_lengths::kWeightSide &&
                      tolD_ <= match_lengths::kWeightSide) {}

  std::optional<int64_t> Run() {
    std::fill_n(ws_.rotationHistogram, kAngleBins, int64_t{0});
    ClearMatches(ws_);
    const bool wide = FitsLane(tolA_) && FitsLane(tolD_) && SpreadFields();
    if (wide && tableWeights_) {
      // A tolerance below 1 lets nothing pass.
      if (tolA_ < 1 || tolD_ < 1) return int64_t{0};
      return ScanFlat();
    }
    int64_t sum = 0;
    for (int32_t b = 0; b < kAngleBins; ++b) {
      if (first_.binStart[b] == first_.binStart[b + 1]) continue;
      const int32_t runs = WindowRuns(b, b - tolA_);
      for (int32_t i = first_.binStart[b]; i < first_.binStart[b + 1]; ++i) {
        const int32_t s = first_.binEntries[i].entry;
        const MinutiaPair& fs = first_.entries[s];
        const bool lanes = wide && EntryFitsLanes(fs);
        int32_t best = 0;
        for (int32_t run = 0; run < runs; ++run) {
          const bool ok = lanes ? ScanWide(s, fs, runStart_[run], runEnd_[run], best)
                                : ScanPlain(s, fs, runStart_[run], runEnd_[run], best);
          if (!ok) return std::nullopt;
        }
        sum += best;
      }
    }
    return sum;
  }

 private:
  // A reference that passed the wide scan: its place in the bins and, when the weighed scan worked
  // them out, where its distance lies in the weight table and the two rotations it votes for.
  using Passed = PassingReference;

  static bool FitsLane(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }
  static bool EntryFitsLanes(const MinutiaPair& e) {
    return FitsLane(e.length) && FitsLane(e.angleAtFirst) && FitsLane(e.angleAtSecond);
  }

  // The flat road, with the weight table: every first-template entry in bin order against its
  // window of the second template's references, bins b − tolA + 1 … b + tolA − 1 from the first,
  // as WindowRuns takes them (the bin at exactly the tolerance holds no match).  With the table
  // the tolerance is at most 16 steps, so a window wraps past 239 at most once.
  //
  // A reference passes when its length less the entry's lower end, and its angle at second less
  // the lower end modulo 240, lie within the spans: unsigned 16-bit tests, exact because lengths
  // and angles are non-negative and far inside 16 bits.  The angles at first pass by the window.
  std::optional<int64_t> ScanFlat() {
    static_assert(kHypotOutOfRange <= INT16_MAX, "pair lengths fit 16 bits, and pair geometry keeps angles in 0..239");
    // WindowRuns' window of each bin, worked out for all 240 at once (calling it per bin costs
    // more): one stretch, or two when it wraps past 239.
    const int32_t* at = second_.binStart;
    const int32_t all = at[kAngleBins];
    for (int32_t b = 0; b < kAngleBins; ++b) {
      const int32_t lo = b - tolA_ + 1, hi = b + tolA_;
      Window& w = windows_[b];
      if (lo < 0) w = {at[lo + kAngleBins], all, at[hi], 0, 0};
      else if (hi > kAngleBins) w = {at[lo], all, at[hi - kAngleBins], 0, 0};
      else w = {at[lo], at[hi], 0, 0, 0};
      w.last = kLaneBits[((w.end - w.start - 1) & 7) + 1];
      w.wrapLast = kLaneBits[((w.wrapEnd - 1) & 7) + 1];
    }
    // Entries of bins whose windows are short go through the flat loop, a stretch of bins at a
    // time; windows crowded past kLongWindow references are weighed eight at a time by the
    // weighed scan.
    int64_t sum = 0;
    for (int32_t b = 0; b < kAngleBins;) {
      int32_t e = b;
      while (e < kAngleBins && !Crowded(windows_[e])) ++e;
      if (e > b) {
        if (!FlatStretch(first_.binStart[b], first_.binStart[e], sum)) return std::nullopt;
        b = e;
        continue;
      }
      const int32_t runs = WindowRuns(b, b - tolA_ + 1);
      for (int32_t i = first_.binStart[b]; i < first_.binStart[b + 1]; ++i) {
        const int32_t s = first_.binEntries[i].entry;
        int32_t best = 0;
        if (!ScanWindow(s, first_.entries[s], runs, best)) return std::nullopt;
        sum += best;
      }
      ++b;
    }
    return sum;
  }

  // The first-template entries i0 … i1 − 1, adding each one's best weight to sum.
#if defined(__GNUC__)
  __attribute__((noinline))  // a loop of its own, which keeps its registers
#endif
  bool FlatStretch(int32_t i0, int32_t i1, int64_t& sum) {
    const FlatConstants c(tolA_, tolD_);
    const uint8_t* distance = &match_lengths::TablesOnce().weight[0][0][0];
    // Local copies: the stores of matches may alias anything, which would reload every pointer.
    Passed* passing = ws_.passingReferences;
    const BinnedEntry* entries = first_.binEntries;
    const int16_t* lengths = ws_.binLengths;
    const int16_t* angles = ws_.binAnglesAtSecond;
    int64_t total = sum;
    for (int32_t i = i0; i < i1; ++i) {
      const BinnedEntry r = entries[i];
      const Window w = windows_[r.angleAtFirst];
      const int32_t lowAngle = r.angleAtSecond - tolA_ + 1;
      const FlatProbe probe{_mm_set1_epi16(static_cast<int16_t>(r.length - tolD_ + 1)),
                            _mm_set1_epi16(static_cast<int16_t>(lowAngle < 0 ? lowAngle + kDirections : lowAngle))};
      int32_t found = probe.Scan(c, lengths, angles, w.start, w.end, w.last, passing);
      if (w.wrapEnd) found += probe.Scan(c, lengths, angles, 0, w.wrapEnd, w.wrapLast, passing + found);
      if (!found) continue;
      // Only now the entry's directions and the weights of its passes.
      const MinutiaPair& fs = first_.entries[r.entry];
      int32_t best = 0;
      if (!TakeFlat(r, fs, distance, passing, found, best)) return false;
      total += best;
    }
    sum = total;
    return true;
  }

  // References start … end − 1, then 0 … wrapEnd − 1, and the lanes of each stretch's last
  // group of eight that lie inside it.
  struct Window {
    int32_t start, end, wrapEnd;
    uint32_t last, wrapLast;
  };
  static bool Crowded(const Window& w) { return w.end - w.start + w.wrapEnd > kLongWindow; }

  struct FlatConstants {
    __m128i zero, turn, spanD, spanA;  // spans: 2 tol − 2, the ranges that pass less one
    FlatConstants(int32_t tolA, int32_t tolD)
        : zero(_mm_setzero_si128()), turn(_mm_set1_epi16(static_cast<int16_t>(kDirections))),
          spanD(_mm_set1_epi16(static_cast<int16_t>(2 * tolD - 2))),
          spanA(_mm_set1_epi16(static_cast<int16_t>(2 * tolA - 2))) {}
  };

  struct FlatProbe {
    __m128i lowLength, lowAngle;
    // The references k0 … k1 − 1 that pass, in order, into out; their number.  Only the last
    // group of eight can reach past k1: last has the lanes of it inside.
    int32_t Scan(const FlatConstants& c, const int16_t* lengths, const int16_t* angles, int32_t k0, int32_t k1,
                 uint32_t last, Passed* out) const {
      int32_t n = 0;
      for (int32_t k = k0; k < k1; k += 8) {
        const __m128i t = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lengths + k)), lowLength);
        __m128i x = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(angles + k)), lowAngle);
        x = _mm_add_epi16(x, _mm_and_si128(_mm_srai_epi16(x, 15), c.turn));
        const __m128i fail = _mm_or_si128(_mm_subs_epu16(t, c.spanD), _mm_subs_epu16(x, c.spanA));
        uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(fail, c.zero))) &
                        (k + 8 >= k1 ? last : 0x5555u);
        for (; bits; bits &= bits - 1) out[n++].reference = static_cast<uint16_t>(k + __builtin_ctz(bits) / 2);
      }
      return n;
    }
  };

  // Weighs and records an entry's passes, in order.
  bool TakeFlat(const BinnedEntry& r, const MinutiaPair& fs, const uint8_t* distance, const Passed* passing,
                int32_t n, int32_t& best) {
    const int32_t d1 = first_.tmpl.direction[fs.first], d2 = first_.tmpl.direction[fs.second];
    const int16_t* lengths = ws_.binLengths;
    const int16_t* anglesAtFirst = ws_.binAnglesAtFirst;
    const int16_t* anglesAtSecond = ws_.binAnglesAtSecond;
    const int16_t* directionsFirst = ws_.binDirectionsFirst;
    const int16_t* directionsSecond = ws_.binDirectionsSecond;
    const BinnedEntry* references = second_.binEntries;
    int64_t* rotation = ws_.rotationHistogram;
    MatchAppender out(ws_);
    bool ok = true;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t k = passing[j].reference;
      // Each difference is below its tolerance, so inside the weight table.
      const int32_t dd = std::abs(lengths[k] - r.length);
      const int32_t da1 = AngleDifference(anglesAtFirst[k], r.angleAtFirst);
      const int32_t da2 = AngleDifference(anglesAtSecond[k], r.angleAtSecond);
      const int32_t f = top_ - distance[(dd * match_lengths::kWeightSide + da1) * match_lengths::kWeightSide + da2];
      if (f <= 0) continue;
      if (!(ok = out.Add({references[k].entry, r.entry, static_cast<uint8_t>(std::min(f, 255))}))) break;
      rotation[Wrap240(d1 - directionsFirst[k])] += f;
      rotation[Wrap240(d2 - directionsSecond[k])] += f;
      best = std::max(best, f);
    }
    out.Done();
    return ok;
  }

  // The three compared fields of the second template's references into the workspace's arrays;
  // false when they do not fit there.
  bool SpreadFields() {
    const int32_t n = second_.binStart[kAngleBins];
    if (n > ws_.binFieldRoom) return false;
    const int32_t* direction = second_.tmpl.direction;
    for (int32_t k = 0; k < n; ++k) {
      const BinnedEntry& e = second_.binEntries[k];
      const MinutiaPair& sr = second_.entries[e.entry];
      ws_.binLengths[k] = e.length;
      ws_.binAnglesAtFirst[k] = e.angleAtFirst;
      ws_.binAnglesAtSecond[k] = e.angleAtSecond;
      ws_.binDirectionsFirst[k] = static_cast<int16_t>(direction[sr.first]);
      ws_.binDirectionsSecond[k] = static_cast<int16_t>(direction[sr.second]);
    }
    return true;
  }

  // The references k0 … k1 − 1 against fs, one by one.
  bool ScanPlain(int32_t s, const MinutiaPair& fs, int32_t k0, int32_t k1, int32_t& best) {
    for (int32_t k = k0; k < k1; ++k)
      if (!Consider(s, fs, k, best)) return false;
    return true;
  }

  // The same, eight at a time: in 16-bit lanes with saturating differences, a lane passes exactly
  // when the three tests of Consider pass.  The scan only notes the lanes that pass, a chunk at a
  // time, and those are then weighed in order, so the scan's loop keeps everything in registers.
  // (With the weight table, ScanFlat takes every entry instead.)
  bool ScanWide(int32_t s, const MinutiaPair& fs, int32_t k0, int32_t k1, int32_t& best) {
    const LaneProbe probe(fs, first_.tmpl.direction, tolA_, tolD_);
    Passed passing[kChunk + 8];
    for (int32_t c0 = k0; c0 < k1; c0 += kChunk) {
      const int32_t n = probe.Scan<false>(ws_, c0, std::min(c0 + kChunk, k1), passing);
      for (int32_t i = 0; i < n; ++i)
        if (!Consider(s, fs, passing[i].reference, best)) return false;
    }
    return true;
  }

  // The whole window of bins at once, when the weights come from the table: the window is then
  // narrower than a turn, so it holds each reference at most once and the workspace's list of
  // passing references has room for all that pass.
#if defined(__GNUC__)
  __attribute__((noinline))  // kept out of the flat road's loop, which needs its registers
#endif
  bool ScanWindow(int32_t s, const MinutiaPair& fs, int32_t runs, int32_t& best) {
    const LaneProbe probe(fs, first_.tmpl.direction, tolA_, tolD_);
    Passed* passing = ws_.passingReferences;
    int32_t n = 0;
    for (int32_t run = 0; run < runs; ++run) n += probe.Scan<true>(ws_, runStart_[run], runEnd_[run], passing + n);
    return TakeAll(s, passing, n, best);
  }

  // Weighs and records the references that passed, in order.
  bool TakeAll(int32_t s, const Passed* passing, int32_t n, int32_t& best) {
    const uint8_t* distance = &match_lengths::TablesOnce().weight[0][0][0];
    int64_t* rotation = ws_.rotationHistogram;
    MatchAppender out(ws_);
    bool ok = true;
    for (int32_t i = 0; i < n; ++i) {
      const Passed& p = passing[i];
      const int32_t f = top_ - distance[p.weightIndex];
      if (f <= 0) continue;
      const int32_t r = second_.binEntries[p.reference].entry;
      if (!(ok = out.Add({static_cast<uint16_t>(r), static_cast<uint16_t>(s), static_cast<uint8_t>(std::min(f, 255))})))
        break;
      rotation[p.rotationFirst] += f;
      rotation[p.rotationSecond] += f;
      best = std::max(best, f);
    }
    out.Done();
    return ok;
  }

  // The movemask bits of the first n lanes, one bit per 16-bit lane.
  static constexpr uint32_t kLaneBits[9] = {0x0000u, 0x0001u, 0x0005u, 0x0015u, 0x0055u,
                                            0x0155u, 0x0555u, 0x1555u, 0x5555u};

  // One first-template entry's fields, its minutiae's directions and the tolerances, in 16-bit lanes.
  struct LaneProbe {
    __m128i length, atFirst, atSecond, directionFirst, directionSecond, tolA, tolD;
    LaneProbe(const MinutiaPair& fs, const int32_t* direction, int32_t a, int32_t d)
        : length(_mm_set1_epi16(static_cast<int16_t>(fs.length))),
          atFirst(_mm_set1_epi16(static_cast<int16_t>(fs.angleAtFirst))),
          atSecond(_mm_set1_epi16(static_cast<int16_t>(fs.angleAtSecond))),
          directionFirst(_mm_set1_epi16(static_cast<int16_t>(direction[fs.first]))),
          directionSecond(_mm_set1_epi16(static_cast<int16_t>(direction[fs.second]))),
          tolA(_mm_set1_epi16(static_cast<int16_t>(a))), tolD(_mm_set1_epi16(static_cast<int16_t>(d))) {}

    // The references k0 … k1 − 1 that pass, in order, into out (room for k1 − k0 + 8); their
    // number.  With weighed, each also gets its weight-table index (its three differences are
    // below the table's side) and its two rotation bins.
    template <bool weighed>
    int32_t Scan(const MatchWorkspace& ws, int32_t k0, int32_t k1, Passed* out) const {
      const __m128i zero = _mm_setzero_si128();
      const __m128i turn = _mm_set1_epi16(static_cast<int16_t>(kDirections));
      const auto magnitude = [zero](__m128i v, __m128i w) {
        const __m128i d = _mm_subs_epi16(v, w);
        return _mm_max_epi16(d, _mm_subs_epi16(zero, d));
      };
      const auto load = [](const int16_t* field, int32_t k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + k));
      };
      // Direction differences of two directions 0..239, brought into 0..239.
      const auto rotation = [zero, turn](__m128i a, __m128i b) {
        const __m128i d = _mm_sub_epi16(a, b);
        return _mm_add_epi16(d, _mm_and_si128(_mm_cmplt_epi16(d, zero), turn));
      };
      int32_t n = 0;
      for (int32_t k = k0; k < k1; k += 8) {
        const auto angleAtFirstDifference = [&] {
          const __m128i d = magnitude(load(ws.binAnglesAtFirst, k), atFirst);
          return _mm_min_epi16(d, _mm_sub_epi16(turn, d));
        };
        const __m128i dd = magnitude(load(ws.binLengths, k), length);
        __m128i da2 = magnitude(load(ws.binAnglesAtSecond, k), atSecond);
        da2 = _mm_min_epi16(da2, _mm_sub_epi16(turn, da2));
        __m128i pass = _mm_and_si128(_mm_cmplt_epi16(dd, tolD), _mm_cmplt_epi16(da2, tolA));
        // The weighed scan's window holds only references whose angles at first pass.
        if (!weighed) pass = _mm_and_si128(pass, _mm_cmplt_epi16(angleAtFirstDifference(), tolA));
        uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(pass)) & kLaneBits[std::min(k1 - k, 8)];
        if (!bits) continue;
        if (!weighed) {
          for (; bits; bits &= bits - 1) out[n++].reference = static_cast<uint16_t>(k + __builtin_ctz(bits) / 2);
          continue;
        }
        constexpr int side = match_lengths::kWeightSide;
        alignas(16) int16_t index[8], first[8], second[8];
        const __m128i da1 = angleAtFirstDifference();
        const __m128i at = _mm_add_epi16(_mm_slli_epi16(_mm_add_epi16(_mm_slli_epi16(dd, 4), da1), 4), da2);
        static_assert(side == 16, "the weight index is built by shifts of four");
        _mm_store_si128(reinterpret_cast<__m128i*>(index), at);
        _mm_store_si128(reinterpret_cast<__m128i*>(first), rotation(directionFirst, load(ws.binDirectionsFirst, k)));
        _mm_store_si128(reinterpret_cast<__m128i*>(second), rotation(directionSecond, load(ws.binDirectionsSecond, k)));
        for (; bits; bits &= bits - 1) {
          const int32_t lane = __builtin_ctz(bits) / 2;
          out[n++] = {static_cast<uint16_t>(k + lane), static_cast<uint16_t>(index[lane]), first[lane], second[lane]};
        }
      }
      return n;
    }
  };

  // Reference k of the second template against fs: weighed and recorded when it passes.
#if defined(__GNUC__)
  __attribute__((always_inline))
#endif
  bool Consider(int32_t s, const MinutiaPair& fs, int32_t k, int32_t& best) {
    const BinnedEntry& e = second_.binEntries[k];
    const int32_t da1 = AngleDifference(fs.angleAtFirst, e.angleAtFirst);
    const int32_t dd = std::abs(fs.length - e.length);
    const int32_t da2 = AngleDifference(fs.angleAtSecond, e.angleAtSecond);
    // One test of all three, rarely passed, rather than three branches the data decides.
    if (!((da1 < tolA_) & (dd < tolD_) & (da2 < tolA_))) return true;
    const int32_t f = Weigh(fs, second_.entries[e.entry], dd, da1, da2);
    if (f <= 0) return true;
    if (!Record(s, fs, e.entry, f)) return false;
    best = std::max(best, f);
    return true;
  }

  // The second template's bins from … b + tolA − 1 (modulo 240), in that order, as runs of
  // consecutive bins, each of which is one stretch of the bin references.
  int32_t WindowRuns(int32_t b, int32_t from) {
    int32_t runs = 0;
    for (int32_t c = from; c < b + tolA_ && runs < kMaxRuns;) {
      const int32_t bin = Mod240(c);
      const int32_t n = std::min(b + tolA_ - c, kAngleBins - bin);
      runStart_[runs] = second_.binStart[bin];
      runEnd_[runs++] = second_.binStart[bin + n];
      c += n;
    }
    return runs;
  }

  int32_t Weigh(const MinutiaPair& fs, const MinutiaPair& sr, int32_t dd, int32_t da1, int32_t da2) const {
    int32_t f = std::max(top_ - WeightDistance(dd, da1, da2), 0);
    if (f > 0 && coreTerm_) {
      const int32_t slack = params_.coreDistanceSlack;
      const int32_t* fc = first_.coreDistance;
      const int32_t* sc = second_.coreDistance;
      const int32_t c1 = std::max(std::abs(fc[fs.first] - sc[sr.first]) - slack, 0);
      const int32_t c2 = std::max(std::abs(fc[fs.second] - sc[sr.second]) - slack, 0);
      f = Attenuate(f, params_.coreWeightRange, c2, c1, params_.coreWeightNorm);
    }
    if (f > 0 && params_.reliabilityWeighting) {
      const int32_t rf1 = first_.tmpl.reliability[fs.first], rf2 = first_.tmpl.reliability[fs.second];
      const int32_t rs1 = second_.tmpl.reliability[sr.first], rs2 = second_.tmpl.reliability[sr.second];
      if (rf1 != -1 && rf2 != -1 && rs1 != -1 && rs2 != -1)
        f = Attenuate(f, params_.reliabilityWeightRange, std::abs(rf1 - rs1), std::abs(rf2 - rs2),
                      params_.reliabilityWeightNorm);
    }
    return f;
  }

  // Appends the match and votes its weight for the rotation of each of its two minutiae.
  bool Record(int32_t s, const MinutiaPair& fs, int32_t r, int32_t f) {
    const PairMatch match{static_cast<uint16_t>(r), static_cast<uint16_t>(s),
                          static_cast<uint8_t>(std::min(f, 255))};
    if (!AppendMatch(ws_, match)) return false;
    const MinutiaPair& sr = second_.entries[r];
    const int32_t* fd = first_.tmpl.direction;
    const int32_t* sd = second_.tmpl.direction;
    ws_.rotationHistogram[Wrap240(fd[fs.first] - sd[sr.first])] += f;
    ws_.rotationHistogram[Wrap240(fd[fs.second] - sd[sr.second])] += f;
    return true;
  }

  const TemplateSlot& first_;
  const TemplateSlot& second_;
  const AlgorithmParams& params_;
  MatchWorkspace& ws_;
  const int32_t tolA_;
  const int32_t tolD_;
  const int32_t top_;  // the weight of a perfect match plus one
  const bool coreTerm_;
  // Neither the core nor the reliability term can change a weight, and the differences of every
  // pair that passes lie inside the weight table.
  const bool tableWeights_;
  Window windows_[kAngleBins];
  // Tolerances above 120 steps wrap the window over more than one turn; 32 runs cover any up to
  // 15 turns, far beyond any preset's.
  static constexpr int32_t kMaxRuns = 32;
  static constexpr int32_t kChunk = 256;
  static constexpr int32_t kLongWindow = 64;  // references beyond which the flat road hands a window on  // references scanned before the ones that pass are weighed
  int32_t runStart_[kMaxRuns];
  int32_t runEnd_[kMaxRuns];
};

}  // namespace

std::optional<int64_t> CollectPairMatches(const TemplateSlot& first, const TemplateSlot& second,
                                          const AlgorithmParams& params) {
  return PairMatching(first, second, params).Run();
}

int32_t EstimateRotation(int64_t* histogram, const uint8_t* mask) {
  // The nine-bin sums as a running sum over the histogram with four bins of either end repeated
  // past the other (integer sums, so the same values); the peak is found on the way.
  constexpr int32_t kSide = 4;
  int64_t ring[kAngleBins + 2 * kSide + 1];
  std::copy_n(histogram + kAngleBins - kSide, kSide, ring);
  std::copy_n(histogram, kAngleBins, ring + kSide);
  std::copy_n(histogram, kSide + 1, ring + kSide + kAngleBins);
  int64_t v = 0;
  for (int32_t k = 0; k <= 2 * kSide; ++k) v += ring[k];
  int32_t peak = 0;
  int64_t max = 0;
  for (int32_t i = 0; i < kAngleBins; ++i) {
    histogram[i] = v;
    if (mask[i] && v > max) {
      max = v;
      peak = i;
    }
    v += ring[i + 2 * kSide + 1] - ring[i];
  }

  // Centroid of the bins around the peak that stand clear of half of it, at unwrapped positions.
  const int64_t half = max / 2;
  int64_t weight = 0, weighted = 0;
  for (int32_t j = 0; j <= 20; ++j) {
    const int64_t v = histogram[Wrap240(peak - 10 + j)];
    if (v > half && v > 20) {
      weight += v - half;
      weighted += (v - half) * (peak + j);
    }
  }
  if (weight == 0) return peak;
  const auto centre = static_cast<int32_t>((weighted * 100 / weight + 50) / 100);
  return Wrap240(centre - 10);
}

void TurnTemplate(TemplateSlot& slot, int32_t rotation) {
  const int32_t k = Mod240(kDirections - rotation);
  const int64_t sn = SinTable[k];
  const int64_t cs = CosTable[k];
  SlotTemplate& t = slot.tmpl;
  for (int32_t i = 0; i < t.count; ++i) {
    const int64_t dx = t.x[i] - slot.centreX;
    const int64_t dy = t.y[i] - slot.centreY;
    t.x[i] = slot.centreX + static_cast<int32_t>(DivRound10000(dx * cs + dy * sn));
    t.y[i] = slot.centreY + static_cast<int32_t>(DivRound10000(dy * cs - dx * sn));
    t.direction[i] = Wrap240(t.direction[i] + rotation);
  }
  // A line direction 0..119 turned is the sum modulo a half turn: the rotation's remainder of a
  // half turn added, then a half turn taken away where the sum reaches one.
  // (Entries are 24 bytes apart: a vectorised form of this loop, gathering four of them through
  // memory, is the slower one.)
  const int32_t halfTurns = Mod240(rotation) % kHalfTurn;
  for (int32_t i = 0; i < slot.entryCount; ++i) {
    int32_t& line = slot.entries[i].lineDirection;
    const int32_t v = line + halfTurns;
    line = v >= kHalfTurn ? v - kHalfTurn : v;
  }
}

namespace {

// An entry's minutiae positions and its line direction.  Slot coordinates stay within ±8,192
// through the turn, so they and their differences fit 16 bits.
EntryEnds EndsOf(const TemplateSlot& slot, int32_t entry) {
  const SlotTemplate& t = slot.tmpl;
  const MinutiaPair& e = slot.entries[entry];
  return {static_cast<int16_t>(t.x[e.first]), static_cast<int16_t>(t.y[e.first]),
          static_cast<int16_t>(t.x[e.second]), static_cast<int16_t>(t.y[e.second]),
          static_cast<int16_t>(e.lineDirection)};
}

// An entry's ends and its line direction, read from the slot when asked for.
struct EndsOnTheFly {
  const TemplateSlot& slot;
  EntryEnds operator()(int32_t e) const { return EndsOf(slot, e); }
  int32_t Line(int32_t e) const { return slot.entries[e].lineDirection; }
};

// The same from the ends gathered side by side.
struct GatheredEnds {
  const EntryEnds* ends;
  EntryEnds operator()(int32_t e) const { return ends[e]; }
  int32_t Line(int32_t e) const { return ends[e].lineDirection; }
};

// The votes of every match, its entries' ends found by firstEnds(entry) and secondEnds(entry).
template <typename FirstEnds, typename SecondEnds>
int64_t VoteEachMatch(MatchWorkspace& ws, const AlgorithmParams& params, FirstEnds firstEnds, SecondEnds secondEnds) {
  const int32_t tolA = params.angleTolerance;
  const int32_t tolD = params.distanceTolerance;
  // The list is grouped by first entry, so each group adds its best weight once.
  BestPerFirstEntry sum(ws.matchCount > 0 ? ws.store.matches[0].firstEntry : -1);
  for (int32_t m = 0; m < ws.matchCount; ++m) {
    const PairMatch& match = ws.store.matches[m];
    // The line directions first: a match that fails on them needs nothing else of its entries.
    if (LineDifference(firstEnds.Line(match.firstEntry), secondEnds.Line(match.secondEntry)) >= tolA) continue;
    const EntryEnds f = firstEnds(match.firstEntry);
    const EntryEnds s = secondEnds(match.secondEntry);

    const int32_t dx1 = f.x1 - s.x1, dx2 = f.x2 - s.x2;
    const int32_t dy1 = f.y1 - s.y1, dy2 = f.y2 - s.y2;
    if (std::abs(dx1 - dx2) < tolD && std::abs(dy1 - dy2) < tolD && std::abs(dx1) < kVoteLimit &&
        std::abs(dx2) < kVoteLimit && std::abs(dy1) < kVoteLimit && std::abs(dy2) < kVoteLimit) {
      ws.translationX[(dx1 + dx2) / 2 + kTranslationBins / 2] += match.weight;
      ws.translationY[(dy1 + dy2) / 2 + kTranslationBins / 2] += match.weight;
    }
    ws.store.displacements[ws.keptCount] = {static_cast<int16_t>(dx1), static_cast<int16_t>(dy1),
                                            static_cast<int16_t>(dx2), static_cast<int16_t>(dy2)};
    ws.store.kept[ws.keptCount++] = static_cast<uint16_t>(m);
    sum.Add(match);
  }
  return sum.Sum();
}

}  // namespace

int64_t VoteTranslations(const TemplateSlot& first, const TemplateSlot& second, const AlgorithmParams& params) {
  MatchWorkspace& ws = *params.workspace;
  std::fill_n(ws.translationX, kTranslationBins, 0);
  std::fill_n(ws.translationY, kTranslationBins, 0);
  ws.keptCount = 0;
  // With many matches per entry, every entry's ends are gathered once, side by side.
  const int32_t entries = first.entryCount + second.entryCount;
  if (ws.matchCount <= entries || std::max(first.entryCount, second.entryCount) > ws.binFieldRoom)
    return VoteEachMatch(ws, params, EndsOnTheFly{first}, EndsOnTheFly{second});
  for (int32_t i = 0; i < first.entryCount; ++i) ws.firstEnds[i] = EndsOf(first, i);
  for (int32_t i = 0; i < second.entryCount; ++i) ws.secondEnds[i] = EndsOf(second, i);
  return VoteEachMatch(ws, params, GatheredEnds{ws.firstEnds}, GatheredEnds{ws.secondEnds});
}

namespace {

// The first and the last bin that is not 0 (−1 for both when every bin is 0), sixteen bins at a time.
void NonZeroSpan(const int32_t* h, int32_t n, int32_t& first, int32_t& last) {
  const __m128i zero = _mm_setzero_si128();
  const auto anyVote = [&](int32_t i) {
    const auto at = [h, i](int32_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + k)); };
    const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(4)), _mm_or_si128(at(8), at(12)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) != 0xFFFF;
  };
  first = last = -1;
  int32_t i = 0;
  while (i < n && !anyVote(i)) i += 16;
  if (i == n) return;
  for (first = i; h[first] == 0;) ++first;
  for (i = n - 16; !anyVote(i);) i -= 16;
  for (last = i + 15; h[last] == 0;) --last;
}

}  // namespace

int32_t FindTranslationPeak(int32_t* histogram, int32_t* smooth) {
  constexpr int32_t n = kTranslationBins;
  static_assert(n % 16 == 0, "the span is found sixteen bins at a time");
  // Ten bins from 5 before to 4 after; the five bins at either end have no full window.  Votes
  // gather in a few bins, so only the bins whose window reaches a vote are summed: every other
  // smoothed bin is 0, which can neither be the peak nor pass the centroid's threshold.
  int32_t lo, hi;
  NonZeroSpan(histogram, n, lo, hi);
  if (hi < 0) return 0;  // no votes: peak 0 with nothing above the threshold of 0
  const int32_t s0 = std::max(lo - 4, 5), s1 = std::min(hi + 5, n - 6);
  // The window's sum runs along, a bin in and a bin out at each step; modulo 2^32, so the sum is
  // exact whenever the ten bins' is an int32, without an overflow on the way.
  uint32_t v = 0;
  for (int32_t k = s0 - 5; k <= s0 + 4; ++k) v += static_cast<uint32_t>(histogram[k]);
  int32_t peak = 0, max = 0;
  for (int32_t i = s0; i <= s1; ++i) {
    const auto sum = static_cast<int32_t>(v);
    smooth[i] = sum;
    if (sum > max) {
      max = sum;
      peak = i;
    }
    v += static_cast<uint32_t>(histogram[i + 5]) - static_cast<uint32_t>(histogram[i - 5]);
  }
  std::fill(histogram + lo, histogram + hi + 1, 0);
  if (s0 <= s1) std::copy(smooth + s0, smooth + s1 + 1, histogram + s0);

  const int64_t threshold = 2 * int64_t{max} / 3;
  int64_t weight = 0, weighted = 0;
  for (int32_t i = std::max(peak - 10, 0); i < std::min(peak + 10, n - 1); ++i)
    if (histogram[i] > threshold) {
      weight += histogram[i];
      weighted += int64_t{histogram[i]} * i;
    }
  return weight > 0 ? static_cast<int32_t>(weighted / weight - n / 2) : 0;
}

void ShiftTemplate(TemplateSlot& slot, int32_t dx, int32_t dy) {
  SlotTemplate& t = slot.tmpl;
  for (int32_t i = 0; i < t.count; ++i) {
    t.x[i] += dx;
    t.y[i] += dy;
  }
}

namespace {

// The kept matches that stay aligned scored: in clusters, or each first entry's best.
int64_t ScoreKept(const TemplateSlot& first, const TemplateSlot& second, const AlgorithmParams& params) {
  MatchWorkspace& ws = *params.workspace;
  if (!params.clusterScoring) {
    // Without clusters: every first entry's best aligned weight, as the votes count them.
    BestPerFirstEntry sum(-1);
    for (int32_t i = 0; i < ws.keptCount; ++i) sum.Add(ws.store.matches[ws.store.kept[i]]);
    return sum.Sum();
  }
  const AlignedMatches list{ws.store.matches, ws.store.kept, ws.keptCount, first.entryCount, second.entryCount};
  return ScoreClusters(list, ws.store, ws.clusters);
}

// The aligned test of the kept matches, in MatchPairs: since the votes the second template has
// only been shifted, by (dx, dy), so each kept match's partners now lie its displacement less the
// shift apart.
void KeepShiftedMatches(MatchWorkspace& ws, int32_t tolD, int32_t dx, int32_t dy) {
  const MatchDisplacement* displacements = ws.store.displacements;
  uint16_t* kept = ws.store.kept;
  const int32_t count = ws.keptCount;
  int32_t aligned = 0, i = 0;
  // Two matches at a time in 16-bit lanes, when the tolerance fits one: the saturated difference
  // of a displacement and the shift is at least 32,767 only where the true one is, so it passes
  // exactly when the true one does.  Each match is written to the list's next place, which it
  // keeps when it passes.
  if (tolD >= INT16_MIN && tolD <= INT16_MAX) {
    const __m128i shift = _mm_setr_epi16(static_cast<int16_t>(dx), static_cast<int16_t>(dy), static_cast<int16_t>(dx),
                                         static_cast<int16_t>(dy), static_cast<int16_t>(dx), static_cast<int16_t>(dy),
                                         static_cast<int16_t>(dx), static_cast<int16_t>(dy));
    const __m128i tolerance = _mm_set1_epi16(static_cast<int16_t>(tolD));
    const __m128i zero = _mm_setzero_si128();
    const auto passing = [&](__m128i d) {
      const __m128i v = _mm_subs_epi16(d, shift);
      const __m128i magnitude = _mm_max_epi16(v, _mm_subs_epi16(zero, v));
      return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi16(magnitude, tolerance)));
    };
    static_assert(sizeof(MatchDisplacement) == 8, "two displacements to a vector");
    for (; i + 2 <= count; i += 2) {
      const uint32_t bits = passing(_mm_loadu_si128(reinterpret_cast<const __m128i*>(displacements + i)));
      const uint16_t first = kept[i], second = kept[i + 1];
      kept[aligned] = first;
      aligned += (bits & 0xFF) == 0xFF;
      kept[aligned] = second;
      aligned += (bits >> 8) == 0xFF;
    }
    if (i < count) {
      const uint32_t bits = passing(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(displacements + i)));
      const uint16_t last = kept[i++];
      kept[aligned] = last;
      aligned += (bits & 0xFF) == 0xFF;
    }
  }
  const auto near = [tolD](int32_t d, int32_t shift) { return std::abs(d - shift) < tolD; };
  for (; i < count; ++i) {
    const MatchDisplacement& d = displacements[i];
    if (near(d.x1, dx) && near(d.y1, dy) && near(d.x2, dx) && near(d.y2, dy)) kept[aligned++] = kept[i];
  }
  ws.keptCount = aligned;
}

}  // namespace

int64_t ScoreAlignedMatches(const TemplateSlot& first, const TemplateSlot& second, const AlgorithmParams& params) {
  MatchWorkspace& ws = *params.workspace;
  const int32_t tolD = params.distanceTolerance;
  const auto near = [tolD](int32_t a, int32_t b) { return std::abs(a - b) < tolD; };
  int32_t aligned = 0;
  for (int32_t i = 0; i < ws.keptCount; ++i) {
    const uint16_t m = ws.store.kept[i];
    const PairMatch& match = ws.store.matches[m];
    const Endpoints f = EndpointsOf(first, first.entries[match.firstEntry]);
    const Endpoints s = EndpointsOf(second, second.entries[match.secondEntry]);
    if (near(f.x1, s.x1) && near(f.y1, s.y1) && near(f.x2, s.x2) && near(f.y2, s.y2)) ws.store.kept[aligned++] = m;
  }
  ws.keptCount = aligned;
  return ScoreKept(first, second, params);
}

std::optional<int32_t> MatchPairs(TemplateSlot& first, TemplateSlot& second, int32_t earlyExitScore,
                                  AlgorithmParams& params, DirectionTrace* trace) {
  DirectionTrace local;
  DirectionTrace& t = trace ? *trace : local;
  t = DirectionTrace{};
  MatchWorkspace& ws = *params.workspace;
  const int32_t entries = first.entryCount;

  const std::optional<int64_t> pairSum = CollectPairMatches(first, second, params);
  if (!pairSum) return std::nullopt;
  t.stagesRun = 1;
  t.matchesFound = ws.matchesFound;
  t.matchesStored = ws.matchCount;
  t.score = t.early = PairScore(params, entries, *pairSum);
  if (t.early < earlyExitScore) return t.score;

  t.rotation = EstimateRotation(ws.rotationHistogram, ws.rotationMask);
  TurnTemplate(second, t.rotation);
  const int64_t voteSum = VoteTranslations(first, second, params);
  t.stagesRun = 3;
  t.kept = ws.keptCount;
  t.score = t.second = PairScore(params, entries, voteSum);
  if (t.second < earlyExitScore) return t.score;

  t.shiftX = FindTranslationPeak(ws.translationX, ws.translationSmooth);
  t.shiftY = FindTranslationPeak(ws.translationY, ws.translationSmooth);
  ShiftTemplate(second, t.shiftX, t.shiftY);
  KeepShiftedMatches(ws, params.distanceTolerance, t.shiftX, t.shiftY);
  const int64_t clusterSum = ScoreKept(first, second, params);
  t.stagesRun = 5;
  t.aligned = ws.keptCount;
  t.score = t.final = std::max(PairScore(params, entries, clusterSum), 0);
  return t.score;
}

int32_t MatchRecords(AlgorithmParams& params, const uint8_t* first, const uint8_t* second, MatchTrace* trace) {
  MatchTrace local;
  MatchTrace& t = trace ? *trace : local;
  t = MatchTrace{};
  if (!params.workspace) params.workspace = AllocMatchWorkspace(params);
  if (!params.workspace) return kMatchOutOfMemory;
  MatchWorkspace& ws = *params.workspace;
  SetRotationMask(ws.rotationMask, params.rotationWindow);

  if (!LoadRecord(ws.slotA, first)) return 0;
  PrepareFirstTemplate(params, ws.slotA);
  if (!LoadRecord(ws.slotB, second)) return 0;
  CopyTemplate(ws.slotC, ws.slotB);
  PrepareSecondTemplate(params, ws.slotC, ws.slotA.longest, ws.slotA.hasCore);
  const std::optional<int32_t> forward = MatchPairs(ws.slotA, ws.slotC, params.earlyExitScore, params, &t.forward);
  if (!forward) return kMatchOutOfMemory;
  if (*forward < params.twoWayLow || *forward > params.twoWayHigh) return std::max(*forward, 0);

  t.reverseRun = true;
  PrepareFirstTemplate(params, ws.slotB);
  CopyTemplate(ws.slotC, ws.slotA);
  PrepareSecondTemplate(params, ws.slotC, ws.slotB.longest, ws.slotB.hasCore);
  const std::optional<int32_t> reverse = MatchPairs(ws.slotB, ws.slotC, params.earlyExitScore, params, &t.reverse);
  if (!reverse) return kMatchOutOfMemory;
  return std::max(ClampToInt32((int64_t{*forward} + *reverse) / 2), 0);
}

int32_t MatchTemplates(const uint8_t* first, const uint8_t* second) {
  AlgorithmParams* params = BuildCallParams();
  if (!params) return kMatchOutOfMemory;
  const int32_t raw = MatchRecords(*params, first, second);
  DestroyCallParams(params);
  return raw;
}

float SimilarityMapping(int32_t raw) {
  const int32_t s = std::clamp(raw, 0, kRawScoreClamp) + 4;
  const int32_t v = s > 60 ? 100 : 8 * s / 10;
  // The single-precision 0.01 times a small integer is exact in double, so converting the
  // product rounds exactly once, whatever precision the compiler evaluates floats in.
  return static_cast<float>(static_cast<double>(v) * static_cast<double>(0.01f));
}

int FeatureMatch(const uint8_t* first, const uint8_t* second, float* similarity) {
  if (!first || !second || !similarity) return -1;
  const int32_t raw = MatchTemplates(first, second);
  if (raw == kMatchOutOfMemory) {
    *similarity = SimilarityMapping(0);
    return -2;
  }
  *similarity = SimilarityMapping(raw);
  return 1;
}

}  // namespace fpalgo
