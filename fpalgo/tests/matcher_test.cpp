// The matcher's scoring: the score line, the stages of one direction, the two-way average, the
// similarity mapping and what holds whatever the records: turns, shifts, order and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "fpalgo/alloc.h"
#include "fpalgo/feature_record.h"
#include "fpalgo/matcher.h"
#include "matcher_fixture.h"

namespace {

using fpalgo::DirectionTrace;
using fpalgo::MatchTrace;
using fpalgo_testing::GenuineLike;
using fpalgo_testing::MakeRecord;
using fpalgo_testing::QuarterTurns;
using fpalgo_testing::RandomMinutiae;
using fpalgo_testing::Translate;
using matcher_test::CallParams;
using matcher_test::MatcherFixture;
using matcher_test::Minutiae;
using matcher_test::Record;

// A raw score with the trace of its two directions, under the per-call parameters or a variant.
struct Outcome {
  int32_t raw;
  MatchTrace trace;
};

Outcome Match(const Record& a, const Record& b, void (*tweak)(fpalgo::AlgorithmParams&) = nullptr) {
  auto params = CallParams(false);
  EXPECT_TRUE(params);
  if (tweak) tweak(*params);
  Outcome o{};
  o.raw = fpalgo::MatchRecords(*params, a.data(), b.data(), &o.trace);
  return o;
}

// Two unrelated random records of n = 8 + seed % 25 minutiae each.
struct RandomPair {
  Record a, b;
};
RandomPair Unrelated(uint32_t seed) {
  const int n = 8 + static_cast<int>(seed % 25);
  return {MakeRecord(RandomMinutiae(seed, n)), MakeRecord(RandomMinutiae(seed + 100000, n))};
}

Minutiae Base120() { return RandomMinutiae(21, 120); }

// Every minutia where a record can hold it unchanged (x in 8 bits) and inside the image.
bool InsideImage(const Minutiae& m) {
  return std::all_of(m.begin(), m.end(), [](const fpalgo_testing::Minutia& p) {
    return p.x >= 0 && p.x < 256 && p.y >= 0 && p.y < 360;
  });
}
Minutiae Genuine120() { return GenuineLike(Base120(), 5, 12, 7, -9, 10, 10); }

// ---------------------------------------------------------------------------------------------
// The score line

TEST(PairScore, NormalisesAboveEightyEntriesAndTruncatesTowardsZero) {
  auto params = CallParams(false);
  const struct {
    int32_t entries;
    int64_t sum;
    int32_t score;
  } cases[] = {
      {0, 0, -3},        // no pairs at all
      {700, 0, -3},
      {80, 1, -1},       // E = 2: (2094 − 3766) / 1000 = −1.672, truncated towards zero
      {80, 2, 0},        // E = 4
      {80, 10, 17},      // 80 entries are not normalised: E = 2 × 10
      {81, 10, 16},      // E = 160 × 10 / 81 = 19
      {160, 13, 9},      // E = 13: one below the early exit
      {160, 14, 10},     // E = 14: the first score that goes on
      {700, 3850, 917},  // a record against itself: 350 pairs of weight 11, 1
      {700, 7700, 1838},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fpalgo::PairScore(*params, c.entries, c.sum), c.score) << c.entries << " entries, sum " << c.sum;
}

// ---------------------------------------------------------------------------------------------
// The similarity a host sees

TEST(Similarity, MappingOfRawScores) {
  const struct {
    int32_t raw;
    float similarity;
  } cases[] = {
      {-2, 0.0299999993f}, {0, 0.0299999993f},  {1, 0.0399999991f},  {2, 0.0399999991f},
      {6, 0.0799999982f},  {24, 0.2199999988f}, {28, 0.25f},         {56, 0.4799999893f},
      {57, 1.0f},          {501, 1.0f},         {1000, 1.0f},        {99999, 1.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(fpalgo::SimilarityMapping(c.raw), c.similarity) << c.raw;
  // The single-precision constant times the step, rounded once.
  EXPECT_EQ(fpalgo::SimilarityMapping(0), 3 * 0.01f);
  EXPECT_EQ(fpalgo::SimilarityMapping(56), static_cast<float>(48 * static_cast<double>(0.01f)));
}

TEST(Similarity, IsAStepFunctionWithNothingBetween048And1) {
  float previous = 0;
  for (int32_t raw = 0; raw <= 1000; ++raw) {
    const float s = fpalgo::SimilarityMapping(raw);
    EXPECT_GE(s, previous) << raw;
    EXPECT_FALSE(s > 0.48f && s < 1.0f) << raw;
    previous = s;
  }
}

// ---------------------------------------------------------------------------------------------
// The stages, one at a time

using Stages = MatcherFixture;

TEST_F(Stages, RecordAgainstItselfMatchesEveryPairWithWeight11AndVotesRotation0) {
  const Minutiae m = RandomMinutiae(11, 45);
  PrepareForward(m, m);
  const auto sum = fpalgo::CollectPairMatches(ws().slotA, ws().slotC, params());
  ASSERT_TRUE(sum);
  const fpalgo::TemplateSlot& a = ws().slotA;
  const fpalgo::TemplateSlot& c = ws().slotC;
  int selfMatches = 0;
  for (int s = 0; s < a.entryCount; s += 2) {  // every E1 runs first → second, as the second stores it
    bool found = false;
    for (int i = 0; i < ws().matchCount; ++i) {
      const fpalgo::PairMatch& match = ws().store.matches[i];
      const fpalgo::MinutiaPair& r = c.entries[match.secondEntry];
      if (match.firstEntry == s && r.first == a.entries[s].first && r.second == a.entries[s].second) {
        EXPECT_EQ(match.weight, 11) << s;
        found = true;
      }
    }
    EXPECT_TRUE(found) << s;
    selfMatches += found;
  }
  EXPECT_EQ(selfMatches, 350);
  EXPECT_GE(*sum, 11 * 350);
  EXPECT_GE(ws().rotationHistogram[0], 2 * 11 * 350);
  EXPECT_EQ(fpalgo::EstimateRotation(ws().rotationHistogram, ws().rotationMask), 0);
}

// A histogram of 240 bins with the given raw values.
struct RotationCase {
  const char* what;
  std::vector<std::pair<int, int64_t>> votes;  // bin, weight
  int32_t window;
  int32_t rotation;
};

TEST(EstimateRotation, PeakCentroidTiesAndMask) {
  const RotationCase cases[] = {
      // One vote spreads over 9 bins when smoothed; the centroid of the plateau is the vote.
      {"single vote", {{77, 30}}, 120, 77},
      {"vote across 0", {{2, 30}}, 120, 2},
      {"vote near the end", {{238, 30}}, 120, 238},
      // Equal plateaus: the lowest-numbered one wins.
      {"equal peaks", {{150, 30}, {50, 30}}, 120, 50},
      {"higher peak later", {{50, 30}, {150, 31}}, 120, 150},
      // Peaks of 20 or less let no bin into the centroid: the rotation is the peak bin, the first
      // bin of the plateau.
      {"small peak", {{77, 20}}, 120, 73},
      {"no votes", {}, 120, 0},
      // Only rotations within the window count for the peak.
      {"outside the window", {{100, 90}, {30, 40}}, 40, 30},
      {"window of 0", {{30, 40}}, 0, 0},
      // The centroid weighs each bin by its excess over half the peak.
      {"lopsided", {{60, 100}, {62, 60}}, 120, 61},
  };
  for (const RotationCase& c : cases) {
    int64_t h[fpalgo::kAngleBins] = {};
    for (const auto& [bin, weight] : c.votes) h[bin] += weight;
    uint8_t mask[fpalgo::kAngleBins];
    fpalgo::SetRotationMask(mask, c.window);
    EXPECT_EQ(fpalgo::EstimateRotation(h, mask), c.rotation) << c.what;
  }
}

TEST(EstimateRotation, SmoothsOverNineBinsCircularly) {
  int64_t h[fpalgo::kAngleBins] = {};
  h[1] = 5;
  h[237] = 7;
  uint8_t mask[fpalgo::kAngleBins];
  fpalgo::SetRotationMask(mask, 120);
  fpalgo::EstimateRotation(h, mask);
  EXPECT_EQ(h[0], 12);
  EXPECT_EQ(h[5], 5);
  EXPECT_EQ(h[6], 0);
  EXPECT_EQ(h[233], 7);
  EXPECT_EQ(h[232], 0);
  EXPECT_EQ(h[239], 12);
}

TEST(RotationMask, AllowsTheWindowOnEitherSideOf0) {
  uint8_t mask[fpalgo::kAngleBins];
  fpalgo::SetRotationMask(mask, 10);
  for (int i = 0; i < fpalgo::kAngleBins; ++i) EXPECT_EQ(mask[i], i < 10 || i >= 230) << i;
  fpalgo::SetRotationMask(mask, 500);
  EXPECT_EQ(std::count(mask, mask + fpalgo::kAngleBins, 1), 240);
  fpalgo::SetRotationMask(mask, -3);
  EXPECT_EQ(std::count(mask, mask + fpalgo::kAngleBins, 1), 0);
}

TEST_F(Stages, WithoutClusterScoringEachFirstEntryAddsItsBestAlignedWeight) {
  const Minutiae first = Base120();
  PrepareForward(first, Genuine120());
  params().clusterScoring = 0;
  DirectionTrace t;
  const auto score = fpalgo::MatchPairs(ws().slotA, ws().slotC, params().earlyExitScore, params(), &t);
  ASSERT_TRUE(score);
  ASSERT_EQ(t.stagesRun, 5);
  std::vector<int> best(static_cast<size_t>(ws().slotA.entryCount), 0);
  for (int i = 0; i < ws().keptCount; ++i) {
    const fpalgo::PairMatch& m = ws().store.matches[ws().store.kept[i]];
    best[m.firstEntry] = std::max<int>(best[m.firstEntry], m.weight);
  }
  int64_t sum = 0;
  for (int b : best) sum += b;
  EXPECT_EQ(*score, fpalgo::PairScore(params(), ws().slotA.entryCount, sum));
  EXPECT_EQ(t.aligned, ws().keptCount);
}

// Votes of a translation histogram, each a weight at a bin (1024 is no shift).
struct TranslationCase {
  const char* what;
  std::vector<std::pair<int, int32_t>> votes;
  int32_t shift;
};

TEST(FindTranslationPeak, UsesTheBinsFromTenBeforeThePeakToNineAfter) {
  const TranslationCase cases[] = {
      // A vote smooths into the ten bins from 4 before it to 5 after: their centroid truncates
      // back to the vote.
      {"single vote", {{1030, 40}}, 6},
      {"negative shift", {{1000, 40}}, -24},
      {"no votes", {}, 0},
      // The first smoothed bin is the peak; a plateau just as high starting at peak + 10 is out.
      {"bin at peak + 10 left out", {{1030, 40}, {1040, 40}}, 6},
      // A lower plateau that ends exactly at peak − 10 is still in: it pulls the shift down.
      {"bin at peak − 10 taken", {{1030, 40}, {1011, 30}}, 5},
      // Bins not above two thirds of the peak are left out.
      {"low neighbour left out", {{1030, 40}, {1011, 26}}, 6},
      // Only the last bin smooths into nothing; the first still reaches bin 5.
      {"last bin", {{2047, 50}}, 0},
      {"first bin", {{0, 50}}, 5 - 1024},
  };
  for (const TranslationCase& c : cases) {
    int32_t h[fpalgo::kTranslationBins] = {};
    int32_t smooth[fpalgo::kTranslationBins];
    for (const auto& [bin, weight] : c.votes) h[bin] += weight;
    EXPECT_EQ(fpalgo::FindTranslationPeak(h, smooth), c.shift) << c.what;
  }
}

TEST(FindTranslationPeak, SeededHistogramsSmoothAndPeakAsThePlainReading) {
  // Votes in clumps anywhere, at the very ends, alone in any bin of the range, and bins so heavy
  // that ten of them sum to just under 2^31: the shift and the smoothed bins as the plain reading
  // gives them.
  constexpr int n = fpalgo::kTranslationBins;
  std::mt19937 gen(2048);
  const auto below = [&gen](int k) { return static_cast<int>(gen() % static_cast<uint32_t>(k)); };
  for (int round = 0; round < 2000; ++round) {
    std::vector<int32_t> h(n, 0);
    const int kind = round % 4;
    const int32_t heaviest = kind == 3 ? INT32_MAX / 10 : 2000;
    if (kind == 0) {
      h[static_cast<size_t>(round / 4 * 11 % n)] = 1 + below(heaviest);  // every place in a block of 16
    } else {
      const int clumps = 1 + below(3);
      for (int c = 0; c < clumps; ++c) {
        const int centre = kind == 1 ? (below(2) ? below(24) : n - 1 - below(24)) : below(n);
        for (int v = below(30); v >= 0; --v) {
          const int bin = std::clamp(centre + below(21) - 10, 0, n - 1);
          h[static_cast<size_t>(bin)] = std::min(h[static_cast<size_t>(bin)] + 1 + below(255), heaviest);
        }
      }
    }
    std::vector<int64_t> wide(h.begin(), h.end());
    std::vector<int64_t> smoothed(n, 0);
    for (int i = 5; i <= n - 6; ++i)
      smoothed[static_cast<size_t>(i)] = std::accumulate(wide.begin() + i - 5, wide.begin() + i + 5, int64_t{0});
    std::vector<int32_t> smooth(n);
    SCOPED_TRACE(round);
    ASSERT_EQ(fpalgo::FindTranslationPeak(h.data(), smooth.data()), matcher_reference::TranslationShift(wide));
    ASSERT_EQ(std::vector<int64_t>(h.begin(), h.end()), smoothed);
  }
}

// Slots laid out by hand: entry i of a slot joins its minutiae 2i and 2i + 1.
void Clear(fpalgo::TemplateSlot& slot) {
  slot.tmpl.count = 0;
  slot.entryCount = 0;
}

void Entry(fpalgo::TemplateSlot& slot, int i, int x1, int y1, int x2, int y2, int line) {
  fpalgo::SlotTemplate& t = slot.tmpl;
  t.x[2 * i] = x1;
  t.y[2 * i] = y1;
  t.x[2 * i + 1] = x2;
  t.y[2 * i + 1] = y2;
  t.count = std::max(t.count, 2 * i + 2);
  slot.entries[i] = fpalgo::MinutiaPair{0, line, 0, 0, 2 * i, 2 * i + 1};
  slot.entryCount = std::max(slot.entryCount, i + 1);
}

// A match of first entry s and second entry r: the first slot's entry s joins (2000, 2000) and
// (2100, 2050), both moved by 200 per s; the second slot's entry r lies (dx1, dy1) and (dx2, dy2)
// short of them.
struct Crafted {
  int s, r, weight;
  int lineFirst, lineSecond;
  int dx1, dy1, dx2, dy2;
};

void Lay(fpalgo::MatchWorkspace& ws, const std::vector<Crafted>& matches) {
  Clear(ws.slotA);
  Clear(ws.slotC);
  for (size_t i = 0; i < matches.size(); ++i) {
    const Crafted& m = matches[i];
    const int x = 2000 + 200 * m.s, y = 2000 + 200 * m.s;
    Entry(ws.slotA, m.s, x, y, x + 100, y + 50, m.lineFirst);
    Entry(ws.slotC, m.r, x - m.dx1, y - m.dy1, x + 100 - m.dx2, y + 50 - m.dy2, m.lineSecond);
    ws.store.matches[i] = fpalgo::PairMatch{static_cast<uint16_t>(m.r), static_cast<uint16_t>(m.s),
                                            static_cast<uint8_t>(m.weight)};
  }
  ws.matchCount = static_cast<int32_t>(matches.size());
}

TEST_F(Stages, TranslationVotesAtEachTolerance) {
  const struct {
    const char* what;
    Crafted match;
    bool kept;
    int binX, binY;  // −1: no vote
  } cases[] = {
      {"lines 8 apart", {0, 0, 7, 10, 18, 5, 3, 5, 3}, true, 1029, 1027},
      {"lines 9 apart", {0, 0, 7, 10, 19, 5, 3, 5, 3}, false, -1, -1},
      {"lines 8 apart across the half turn", {0, 0, 7, 2, 114, 5, 3, 5, 3}, true, 1029, 1027},
      {"lines 9 apart across the half turn", {0, 0, 7, 2, 113, 5, 3, 5, 3}, false, -1, -1},
      // The two displacements may differ by up to 11 along each axis.
      {"x displacements 11 apart", {0, 0, 7, 0, 0, 0, 0, 11, 0}, true, 1029, 1024},
      {"x displacements 12 apart", {0, 0, 7, 0, 0, 0, 0, -12, 0}, true, -1, -1},
      {"y displacements 11 apart", {0, 0, 7, 0, 0, 0, -11, 0, 0}, true, 1024, 1019},
      {"y displacements 12 apart", {0, 0, 7, 0, 0, 0, 12, 0, 0}, true, -1, -1},
      // Halves truncate towards zero: −7 / 2 is −3 and −1 / 2 is 0.
      {"odd negative sums", {0, 0, 7, 0, 0, -3, -1, -4, 0}, true, 1021, 1024},
      {"odd positive sums", {0, 0, 7, 0, 0, 3, 1, 4, 0}, true, 1027, 1024},
      // Displacements of 1,024 or more cast no vote, whichever of the four it is.
      {"displacements of 1023", {0, 0, 7, 0, 0, 1023, -1023, 1023, -1023}, true, 2047, 1},
      {"dx1 of 1024", {0, 0, 7, 0, 0, 1024, 0, 1023, 0}, true, -1, -1},
      {"dx2 of -1024", {0, 0, 7, 0, 0, -1023, 0, -1024, 0}, true, -1, -1},
      {"dy1 of -1024", {0, 0, 7, 0, 0, 0, -1024, 0, -1023}, true, -1, -1},
      {"dy2 of 1024", {0, 0, 7, 0, 0, 0, 1023, 0, 1024}, true, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(ws(), {c.match});
    EXPECT_EQ(fpalgo::VoteTranslations(ws().slotA, ws().slotC, params()), c.kept ? 7 : 0);
    EXPECT_EQ(ws().keptCount, c.kept ? 1 : 0);
    const int32_t* hx = ws().translationX;
    const int32_t* hy = ws().translationY;
    EXPECT_EQ(std::accumulate(hx, hx + fpalgo::kTranslationBins, 0), c.binX >= 0 ? 7 : 0);
    EXPECT_EQ(std::accumulate(hy, hy + fpalgo::kTranslationBins, 0), c.binY >= 0 ? 7 : 0);
    if (c.binX >= 0) {
      EXPECT_EQ(hx[c.binX], 7);
    }
    if (c.binY >= 0) {
      EXPECT_EQ(hy[c.binY], 7);
    }
  }
}

TEST_F(Stages, TranslationVotesKeepEveryMatchWhoseLinesAgreeAndSumEachFirstEntrysBest) {
  // First entry 0: weights 5 (votes), 9 (lines apart) and 7 (kept, no vote): best 7.  First entry
  // 1: 3.  First entry 2: only 11 with its lines apart: nothing.
  Lay(ws(), {{0, 0, 5, 10, 10, 1, 1, 1, 1},
             {0, 1, 9, 10, 40, 1, 1, 1, 1},
             {0, 2, 7, 10, 10, 0, 0, 30, 0},
             {1, 3, 3, 50, 55, -2, 2, -2, 2},
             {2, 4, 11, 20, 100, 0, 0, 0, 0}});
  EXPECT_EQ(fpalgo::VoteTranslations(ws().slotA, ws().slotC, params()), 7 + 3);
  ASSERT_EQ(ws().keptCount, 3);
  EXPECT_EQ(ws().store.kept[0], 0);
  EXPECT_EQ(ws().store.kept[1], 2);
  EXPECT_EQ(ws().store.kept[2], 3);
  EXPECT_EQ(ws().translationX[1025], 5);
  EXPECT_EQ(ws().translationX[1022], 3);
  EXPECT_EQ(ws().translationY[1025], 5);
  EXPECT_EQ(ws().translationY[1026], 3);
}

TEST_F(Stages, TurnTemplateRoundsHalvesAwayFromZero) {
  // Rotation 220: sine 5,000 and cosine 8,660 of table entry 20, so offsets of one pixel give
  // products of exactly ±5,000.  Offsets (dx, dy) about the centre (1000, 1000) go to
  // ((8660 dx + 5000 dy) / 10,000, (8660 dy − 5000 dx) / 10,000), halves away from zero.
  // Rotation 60: sine −10,000 and cosine 0 of entry 180, a quarter turn from +x towards +y.
  const struct {
    int rotation;
    std::vector<std::pair<int, int>> offsets, turned;
    std::vector<int> directions, turnedDirections;
    std::vector<int> lines, turnedLines;
  } cases[] = {
      {220,
       {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {0, 3}, {0, -3}, {2, -2}, {10, 7}},
       {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {2, 3}, {-2, -3}, {1, -3}, {12, 1}},
       {0, 19, 20, 100, 239, 5, 6, 7},
       {220, 239, 0, 80, 219, 225, 226, 227},
       {0, 19, 20, 119},
       {100, 119, 0, 99}},
      {60,
       {{1, 0}, {0, 1}, {3, -2}, {-4, -5}},
       {{0, 1}, {-1, 0}, {2, 3}, {5, -4}},
       {0, 179, 180, 239},
       {60, 239, 0, 59},
       {0, 59, 60, 119},
       {60, 119, 0, 59}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    fpalgo::TemplateSlot& slot = ws().slotC;
    Clear(slot);
    slot.centreX = slot.centreY = 1000;
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      slot.tmpl.x[i] = 1000 + c.offsets[i].first;
      slot.tmpl.y[i] = 1000 + c.offsets[i].second;
      slot.tmpl.direction[i] = c.directions[i];
    }
    slot.tmpl.count = static_cast<int32_t>(c.offsets.size());
    for (size_t i = 0; i <= c.lines.size(); ++i)  // one entry past those in use
      slot.entries[i] = fpalgo::MinutiaPair{31, i < c.lines.size() ? c.lines[i] : 7, 11, 22, 0, 1};
    slot.entryCount = static_cast<int32_t>(c.lines.size());
    fpalgo::TurnTemplate(slot, c.rotation);
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      EXPECT_EQ(slot.tmpl.x[i] - 1000, c.turned[i].first) << i;
      EXPECT_EQ(slot.tmpl.y[i] - 1000, c.turned[i].second) << i;
      EXPECT_EQ(slot.tmpl.direction[i], c.turnedDirections[i]) << i;
    }
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(slot.entries[i].lineDirection, c.turnedLines[i]) << i;
      EXPECT_EQ(slot.entries[i].length, 31);
      EXPECT_EQ(slot.entries[i].angleAtFirst, 11);
      EXPECT_EQ(slot.entries[i].angleAtSecond, 22);
    }
    EXPECT_EQ(slot.entries[c.lines.size()].lineDirection, 7);
  }
}

TEST_F(Stages, AlignedMatchesLieWithin11OfTheirPartnersOnEveryAxis) {
  const struct {
    const char* what;
    int dx1, dy1, dx2, dy2;
    bool aligned;
  } cases[] = {
      {"all 11 apart", 11, -11, -11, 11, true},
      {"coinciding", 0, 0, 0, 0, true},
      {"x of the first 12 apart", 12, 0, 0, 0, false},
      {"y of the first -12 apart", 0, -12, 0, 0, false},
      {"x of the second -12 apart", 0, 0, -12, 0, false},
      {"y of the second 12 apart", 0, 0, 0, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(ws(), {{0, 0, 6, 0, 0, c.dx1, c.dy1, c.dx2, c.dy2}});
    ws().store.kept[0] = 0;
    ws().keptCount = 1;
    EXPECT_EQ(fpalgo::ScoreAlignedMatches(ws().slotA, ws().slotC, params()), c.aligned ? 6 : 0);
    EXPECT_EQ(ws().keptCount, c.aligned ? 1 : 0);
  }

  // The kept list in its own order, with one match out of place: the others stay in that order.
  // Matches 0 and 2 share first entry 0 (a cluster of two, best 8); match 3 stands alone.
  Lay(ws(), {{0, 0, 4, 0, 0, 1, 1, 1, 1}, {1, 1, 9, 0, 0, 20, 0, 20, 0}, {0, 2, 8, 0, 0, -3, 0, -3, 0},
             {2, 3, 5, 0, 0, 0, 0, 0, 0}});
  const uint16_t order[] = {3, 1, 0, 2};
  std::copy(order, order + 4, ws().store.kept);
  ws().keptCount = 4;
  EXPECT_EQ(fpalgo::ScoreAlignedMatches(ws().slotA, ws().slotC, params()), 5 + 8);
  ASSERT_EQ(ws().keptCount, 3);
  EXPECT_EQ(ws().store.kept[0], 3);
  EXPECT_EQ(ws().store.kept[1], 0);
  EXPECT_EQ(ws().store.kept[2], 2);
}

// ---------------------------------------------------------------------------------------------
// A whole comparison

// How far one direction got and what it returned, for record pairs that reach each way out.
struct ExitCase {
  const char* what;
  Record a, b;
  int32_t raw;
  int forwardStages;  // 0: a record was refused
  bool reverse;
};

Record EmptyRecord() {
  Record r;
  fpalgo::WriteFeatureRecord(r.data(), nullptr, fpalgo::kRecordEmpty, 7, 99, 0);
  return r;
}

Record NoMinutiae() { return MakeRecord({}); }

TEST(MatchTemplates, EachWayOut) {
  const Record some = MakeRecord(RandomMinutiae(3, 30));
  const Record single = MakeRecord({{100, 100, 0}});
  const Record farApart = MakeRecord({{20, 20, 0}, {230, 340, 90}});
  const ExitCase cases[] = {
      {"first refused: empty record", EmptyRecord(), some, 0, 0, false},
      {"second refused: empty record", some, EmptyRecord(), 0, 0, false},
      {"first refused: no minutiae", NoMinutiae(), some, 0, 0, false},
      {"second refused: no minutiae", some, NoMinutiae(), 0, 0, false},
      {"one minutia first", single, some, 0, 1, false},
      {"one minutia second", some, single, 0, 1, false},
      {"no pairs: score -3 gives 0", farApart, farApart, 0, 1, false},
      {"9 after the pair matching ends the direction", Unrelated(407).a, Unrelated(407).b, 7, 1, true},
      {"10 goes on", Unrelated(79).a, Unrelated(79).b, 10, 5, true},
      {"ends after the votes", Unrelated(6).a, Unrelated(6).b, 5, 3, true},
      {"above 500: no reverse direction", MakeRecord(Base120()), MakeRecord(Genuine120()), 640, 5, false},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Match(c.a, c.b);
    EXPECT_EQ(o.raw, c.raw);
    EXPECT_EQ(o.trace.forward.stagesRun, c.forwardStages);
    EXPECT_EQ(o.trace.reverseRun, c.reverse);
    EXPECT_EQ(fpalgo::MatchTemplates(c.a.data(), c.b.data()), c.raw);
  }
}

TEST(MatchTemplates, EarlyExitsAtTheirThresholds) {
  const RandomPair nine = Unrelated(407), ten = Unrelated(79), votes = Unrelated(6);
  const Outcome o9 = Match(nine.a, nine.b), o10 = Match(ten.a, ten.b), o3 = Match(votes.a, votes.b);
  EXPECT_EQ(o9.trace.forward.early, 9);
  EXPECT_EQ(o10.trace.forward.early, 10);
  EXPECT_EQ(o3.trace.forward.early, 24);
  EXPECT_EQ(o3.trace.forward.second, 5);
  // The first direction's score is what it returned: the average shows it.
  EXPECT_EQ(o9.raw, (9 + o9.trace.reverse.score) / 2);

  // The same pairs with the exit moved to their scores: a score equal to it goes on.
  const Outcome atEarly = Match(nine.a, nine.b, [](fpalgo::AlgorithmParams& p) { p.earlyExitScore = 9; });
  EXPECT_GE(atEarly.trace.forward.stagesRun, 3);
  const Outcome atSecond = Match(votes.a, votes.b, [](fpalgo::AlgorithmParams& p) { p.earlyExitScore = 5; });
  EXPECT_EQ(atSecond.trace.forward.stagesRun, 5);
}

TEST(MatchTemplates, FirstScoresInTheBandAreAveragedWithTheReverse) {
  const RandomPair pair = Unrelated(4);
  const Outcome usual = Match(pair.a, pair.b);
  ASSERT_TRUE(usual.trace.reverseRun);
  const int32_t s1 = usual.trace.forward.score, s2 = usual.trace.reverse.score;
  ASSERT_EQ(s1, 10);
  EXPECT_EQ(usual.raw, (s1 + s2) / 2);

  // 10 is the band's top: still averaged.  One below the score, the first score stands alone.
  const Outcome atTop = Match(pair.a, pair.b, [](fpalgo::AlgorithmParams& p) { p.twoWayHigh = 10; });
  EXPECT_TRUE(atTop.trace.reverseRun);
  EXPECT_EQ(atTop.raw, usual.raw);
  const Outcome above = Match(pair.a, pair.b, [](fpalgo::AlgorithmParams& p) { p.twoWayHigh = 9; });
  EXPECT_FALSE(above.trace.reverseRun);
  EXPECT_EQ(above.raw, 10);
  const Outcome below = Match(pair.a, pair.b, [](fpalgo::AlgorithmParams& p) { p.twoWayLow = 11; });
  EXPECT_FALSE(below.trace.reverseRun);
  EXPECT_EQ(below.raw, 10);

  // Per call, 500 is the top of the band and 640 is above it.
  const Outcome genuine = Match(MakeRecord(Base120()), MakeRecord(Genuine120()));
  ASSERT_EQ(genuine.trace.forward.final, 640);
  const Outcome at640 = Match(MakeRecord(Base120()), MakeRecord(Genuine120()),
                              [](fpalgo::AlgorithmParams& p) { p.twoWayHigh = 640; });
  EXPECT_TRUE(at640.trace.reverseRun);
  EXPECT_EQ(at640.raw, (640 + at640.trace.reverse.score) / 2);
}

TEST(MatchTemplates, RecordAgainstItselfAndItsTurnsAndShifts) {
  // Positions inside a square about (130, 130) so that quarter turns stay inside the record, and
  // a bounding box whose middle is that point, so the second template turns about it exactly.
  Minutiae m = RandomMinutiae(31, 40, 60, 60, 200, 200);
  m.push_back({60, 60, 0});
  m.push_back({200, 200, 10});
  const Record a = MakeRecord(m);
  const Outcome self = Match(a, a);
  EXPECT_EQ(self.raw, 917);
  EXPECT_EQ(self.trace.forward.rotation, 0);
  EXPECT_EQ(self.trace.forward.shiftX, 0);
  EXPECT_EQ(self.trace.forward.shiftY, 0);

  const struct {
    const char* what;
    Minutiae second;
    int32_t rotation, shiftX, shiftY;
  } cases[] = {
      {"quarter turn", QuarterTurns(m, 1, 130, 130), 180, 0, 0},
      {"half turn", QuarterTurns(m, 2, 130, 130), 120, 0, 0},
      {"three quarters", QuarterTurns(m, 3, 130, 130), 60, 0, 0},
      {"shift", Translate(m, 30, -17), 0, -30, 17},
      {"turn and shift", Translate(QuarterTurns(m, 2, 130, 130), -25, 40), 120, 25, -40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Match(a, MakeRecord(c.second));
    EXPECT_EQ(o.raw, self.raw);
    EXPECT_EQ(o.trace.forward.final, self.trace.forward.final);
    EXPECT_EQ(o.trace.forward.rotation, c.rotation);
    EXPECT_EQ(o.trace.forward.shiftX, c.shiftX);
    EXPECT_EQ(o.trace.forward.shiftY, c.shiftY);
    EXPECT_EQ(Match(MakeRecord(c.second), a).raw, self.raw);
  }
}

TEST(MatchTemplates, ShiftsOfEitherRecordLeaveTheScore) {
  const struct {
    const char* what;
    Minutiae a, b;
    bool reverse;
  } pairs[] = {
      {"genuine", Base120(), Genuine120(), false},
      {"both directions", RandomMinutiae(4, 12), RandomMinutiae(100004, 12), true},
      {"impostors", RandomMinutiae(51, 60, 30, 30, 220, 320), RandomMinutiae(52, 60, 30, 30, 220, 320), true},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.what);
    const Outcome base = Match(MakeRecord(p.a), MakeRecord(p.b));
    EXPECT_EQ(base.trace.reverseRun, p.reverse);
    const Minutiae b = Translate(p.b, -8, 11), a = Translate(p.a, -9, 14);
    ASSERT_TRUE(InsideImage(a) && InsideImage(b));
    EXPECT_EQ(Match(MakeRecord(p.a), MakeRecord(b)).raw, base.raw);
    EXPECT_EQ(Match(MakeRecord(a), MakeRecord(p.b)).raw, base.raw);
  }
}

TEST(MatchTemplates, QuarterTurnsOfASecondImpressionLeaveTheFirstDirection) {
  // A genuine pair whose second impression has a bounding box with a whole middle, (133, 186),
  // about which it is turned, so that its turned positions differ from the unturned ones by a
  // whole shift.  The first direction scores above 500, so it decides the raw score too.
  const Minutiae first = RandomMinutiae(3, 90, 60, 90, 196, 270);
  const Minutiae second = GenuineLike(first, 3, -20, 4, 6, 8, 12);
  const Outcome base = Match(MakeRecord(first), MakeRecord(second));
  ASSERT_EQ(base.raw, 584);
  ASSERT_FALSE(base.trace.reverseRun);
  for (int turns = 1; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    const Minutiae turned = QuarterTurns(second, turns, 133, 186);
    ASSERT_TRUE(InsideImage(turned));
    const Outcome o = Match(MakeRecord(first), MakeRecord(turned));
    EXPECT_EQ(o.raw, base.raw);
    EXPECT_EQ(o.trace.forward.early, base.trace.forward.early);
    EXPECT_EQ(o.trace.forward.second, base.trace.forward.second);
    EXPECT_EQ(o.trace.forward.aligned, base.trace.forward.aligned);
    EXPECT_EQ(o.trace.forward.rotation, (base.trace.forward.rotation + 240 - 60 * turns) % 240);
  }
}

TEST(MatchTemplates, AverageIsSymmetricWhenBothDirectionsAreInTheBand) {
  int checked = 0;
  for (uint32_t seed = 1; seed < 60; ++seed) {
    const RandomPair p = Unrelated(seed);
    const Outcome ab = Match(p.a, p.b), ba = Match(p.b, p.a);
    const auto inBand = [](const DirectionTrace& t) { return t.score >= 0 && t.score <= 500; };
    if (!ab.trace.reverseRun || !inBand(ab.trace.forward) || !inBand(ab.trace.reverse)) continue;
    EXPECT_TRUE(ba.trace.reverseRun) << seed;
    EXPECT_EQ(ab.raw, ba.raw) << seed;
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

TEST(MatchTemplates, ReliabilityTermNeverAppliesToRecords) {
  const Record a = MakeRecord(Base120()), b = MakeRecord(Genuine120());
  const Outcome usual = Match(a, b);
  const Outcome weighted = Match(a, b, [](fpalgo::AlgorithmParams& p) { p.reliabilityWeighting = 1; });
  EXPECT_EQ(weighted.raw, usual.raw);
  EXPECT_EQ(weighted.trace.forward.early, usual.trace.forward.early);
}

TEST(MatchTemplates, CoreTermNeedsCoreWeightingAndTheOnlyCoreInBoth) {
  const Minutiae first = Base120(), second = Genuine120();
  const Record a = MakeRecord(first, {{128, 180}}), b = MakeRecord(second, {{30, 40}});
  const Record noCore = MakeRecord(second);
  const auto coreOn = [](fpalgo::AlgorithmParams& p) { p.coreWeighting = 1; };
  const Outcome usual = Match(a, b);
  EXPECT_EQ(usual.raw, Match(MakeRecord(first), noCore).raw);  // cores are ignored by default
  EXPECT_EQ(Match(a, noCore, coreOn).raw, usual.raw);         // the second has none
  // A core far from where the first record's is costs every pair its weight.
  EXPECT_LT(Match(a, b, coreOn).trace.forward.early, usual.trace.forward.early);
}

TEST(MatchTemplates, MoreThan65535MatchesInADirection) {
  // Two tight groups: nearly every pair of pairs matches, and every aligned match shares an entry
  // with hundreds of others.
  const Record r = MakeRecord(fpalgo_testing::TwoTightClusters(60, 100));
  const Outcome o = Match(r, r);
  const DirectionTrace& t = o.trace.forward;
  EXPECT_GT(t.matchesFound, fpalgo::kMaxStoredMatches);
  EXPECT_EQ(t.matchesStored, fpalgo::kMaxStoredMatches);
  EXPECT_LE(t.kept, t.matchesStored);
  EXPECT_LE(t.aligned, t.kept);
  EXPECT_GT(t.aligned, 60000);
  EXPECT_EQ(t.stagesRun, 5);
  EXPECT_EQ(o.raw, 953);
  EXPECT_EQ(fpalgo::SimilarityMapping(o.raw), 1.0f);
}

// Record pairs through the whole comparison against the plain reference of a direction.
using AgainstTheReference = MatcherFixture;

TEST_F(AgainstTheReference, RecordPairsScoreAsTheDirectionsRead) {
  const Minutiae turned = RandomMinutiae(3, 90, 60, 90, 196, 270);
  const Minutiae loose = RandomMinutiae(8, 70);
  const struct {
    const char* what;
    Minutiae a, b;
  } cases[] = {
      {"genuine, above the band", Base120(), Genuine120()},
      {"genuine, turned by 20 steps", turned, GenuineLike(turned, 3, -20, 4, 6, 8, 12)},
      {"genuine, turned by 25 steps and loosened", loose, GenuineLike(loose, 9, 25, -14, 9, 10, 6)},
      {"a record against itself", RandomMinutiae(31, 40, 60, 60, 200, 200), RandomMinutiae(31, 40, 60, 60, 200, 200)},
      {"ends after the pair matching", RandomMinutiae(407, 8 + 407 % 25), RandomMinutiae(100407, 8 + 407 % 25)},
      {"goes on at 10", RandomMinutiae(79, 8 + 79 % 25), RandomMinutiae(100079, 8 + 79 % 25)},
      {"ends after the votes", RandomMinutiae(6, 8 + 6 % 25), RandomMinutiae(100006, 8 + 6 % 25)},
      {"both directions", RandomMinutiae(4, 8 + 4 % 25), RandomMinutiae(100004, 8 + 4 % 25)},
      {"impostors of 60", RandomMinutiae(51, 60, 30, 30, 220, 320), RandomMinutiae(52, 60, 30, 30, 220, 320)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PrepareForward(c.a, c.b);
    const matcher_reference::Direction forward = matcher_reference::OneDirection(ws().slotA, ws().slotC, params());
    PrepareForward(c.b, c.a);
    const matcher_reference::Direction reverse = matcher_reference::OneDirection(ws().slotA, ws().slotC, params());
    const Outcome o = Match(MakeRecord(c.a), MakeRecord(c.b));
    EXPECT_EQ(o.raw, matcher_reference::RawScore(params(), forward, reverse));
    matcher_test::ExpectDirection(o.trace.forward, forward, true);
    if (o.trace.reverseRun) {
      matcher_test::ExpectDirection(o.trace.reverse, reverse, true);
    }
    float similarity = -1;
    EXPECT_EQ(fpalgo::FeatureMatch(MakeRecord(c.a).data(), MakeRecord(c.b).data(), &similarity), 1);
    EXPECT_EQ(similarity, fpalgo::SimilarityMapping(o.raw));
  }
}

// ---------------------------------------------------------------------------------------------
// Memory

class MatcherMemory : public ::testing::Test {
 protected:
  void TearDown() override { fpalgo::FailAllocationsAfter(-1); }
};

TEST_F(MatcherMemory, OrdinaryPairsTakeTheParametersAndOneBlock) {
  const Record a = MakeRecord(Base120()), b = MakeRecord(Genuine120());
  for (int successes : {0, 1}) {
    fpalgo::FailAllocationsAfter(successes);
    EXPECT_EQ(fpalgo::MatchTemplates(a.data(), b.data()), fpalgo::kMatchOutOfMemory) << successes;
  }
  fpalgo::FailAllocationsAfter(2);
  EXPECT_EQ(fpalgo::MatchTemplates(a.data(), b.data()), 640);
  // Without memory the workspace is not there to tell that a record is unreadable.
  fpalgo::FailAllocationsAfter(1);
  EXPECT_EQ(fpalgo::MatchTemplates(EmptyRecord().data(), b.data()), fpalgo::kMatchOutOfMemory);
}

TEST_F(MatcherMemory, AMatchListThatCannotGrowFailsTheComparison) {
  const Record r = MakeRecord(fpalgo_testing::TwoTightClusters(60, 100));
  // The list grows eightfold from 1,500 to its last size, 65,535, in two steps.
  for (int successes = 2; successes < 4; ++successes) {
    fpalgo::FailAllocationsAfter(successes);
    EXPECT_EQ(fpalgo::MatchTemplates(r.data(), r.data()), fpalgo::kMatchOutOfMemory) << successes;
  }
  fpalgo::FailAllocationsAfter(4);
  EXPECT_EQ(fpalgo::MatchTemplates(r.data(), r.data()), 953);
}

TEST_F(MatcherMemory, FeatureMatchReportsTheLackAndTheSimilarityOfRaw0) {
  const Record a = MakeRecord(Base120()), b = MakeRecord(Genuine120());
  float similarity = -1;
  EXPECT_EQ(fpalgo::FeatureMatch(a.data(), b.data(), &similarity), 1);
  EXPECT_EQ(similarity, 1.0f);
  for (int successes : {0, 1}) {
    similarity = -1;
    fpalgo::FailAllocationsAfter(successes);
    EXPECT_EQ(fpalgo::FeatureMatch(a.data(), b.data(), &similarity), -2);
    EXPECT_EQ(similarity, 0.0299999993f);
  }
}

TEST(FeatureMatch, NullPointersWriteNothing) {
  const Record a = MakeRecord(Base120());
  float similarity = -1;
  EXPECT_EQ(fpalgo::FeatureMatch(nullptr, a.data(), &similarity), -1);
  EXPECT_EQ(fpalgo::FeatureMatch(a.data(), nullptr, &similarity), -1);
  EXPECT_EQ(similarity, -1);
  EXPECT_EQ(fpalgo::FeatureMatch(a.data(), a.data(), nullptr), -1);
  EXPECT_EQ(fpalgo::MatchTemplates(nullptr, a.data()), 0);
}

TEST(FeatureMatch, UnreadableRecordsGiveTheSimilarityOfRaw0) {
  const Record a = MakeRecord(Base120());
  Record otherType = a;
  otherType[fpalgo::record_offset::kType] = 4;
  for (const Record& r : {EmptyRecord(), NoMinutiae(), otherType}) {
    float similarity = -1;
    EXPECT_EQ(fpalgo::FeatureMatch(r.data(), a.data(), &similarity), 1);
    EXPECT_EQ(similarity, 0.0299999993f);
    EXPECT_EQ(fpalgo::FeatureMatch(a.data(), r.data(), &similarity), 1);
    EXPECT_EQ(similarity, 0.0299999993f);
  }
}

}  // namespace
