// Seeded random and mutated record pairs: every comparison ends with a raw score of 0 or more and
// a similarity the mapping can give, and (under the sanitizers) touches nothing it should not.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "fpalgo/matcher.h"
#include "fpalgo_testing/minutiae_records.h"
#include "matcher_fixture.h"

namespace {

using fpalgo_testing::Record;
using matcher_test::Minutiae;

std::set<float> MappedSimilarities() {
  std::set<float> values;
  for (int32_t raw = 0; raw <= 1000; ++raw) values.insert(fpalgo::SimilarityMapping(raw));
  return values;
}

int Below(std::mt19937& gen, int n) { return static_cast<int>(gen() % static_cast<uint32_t>(n)); }

// A record of random minutiae, or a random mutation of it: bytes anywhere, the count byte, rows
// and angles with their ninth bits set, cores in the slots, or a whole record of noise.
Record Fuzzed(std::mt19937& gen) {
  const int n = 1 + Below(gen, 120);
  Record r = fpalgo_testing::MakeRecord(
      fpalgo_testing::RandomMinutiae(gen(), n, 0, 0, 255, Below(gen, 2) ? 359 : 40));
  switch (Below(gen, 6)) {
    case 0:
      break;
    case 1:
      for (int i = Below(gen, 40); i >= 0; --i) r[Below(gen, fpalgo::kFeatureRecordSize)] = static_cast<uint8_t>(gen());
      break;
    case 2:
      r[fpalgo::record_offset::kCount] = static_cast<uint8_t>(gen());
      break;
    case 3:
      for (int i = 0; i < 120; ++i) r[fpalgo::record_offset::kMinutiae + 4 * i + 3] |= static_cast<uint8_t>(gen() & 3);
      break;
    case 4:
      for (int i = 0; i < 9; ++i) r[fpalgo::record_offset::kSlots + i] = static_cast<uint8_t>(gen());
      break;
    default:
      for (uint8_t& b : r) b = static_cast<uint8_t>(gen());
      r[fpalgo::record_offset::kType] = 1;
      break;
  }
  return r;
}

TEST(MatcherFuzz, RandomAndMutatedPairsGiveMappedSimilarities) {
  const std::set<float> mapped = MappedSimilarities();
  std::mt19937 gen(20106);
  for (int round = 0; round < 400; ++round) {
    Record a = Fuzzed(gen);
    // Half the pairs are two impressions of one set of minutiae, so that the later stages run.
    Record b;
    if (round % 2) {
      b = Fuzzed(gen);
    } else {
      const auto base = fpalgo_testing::RandomMinutiae(gen(), 20 + Below(gen, 100));
      b = fpalgo_testing::MakeRecord(fpalgo_testing::GenuineLike(base, gen(), Below(gen, 240), Below(gen, 41) - 20,
                                                                 Below(gen, 41) - 20, Below(gen, 20), Below(gen, 20)));
      if (Below(gen, 2)) std::swap(a, b);
    }
    const int32_t raw = fpalgo::MatchTemplates(a.data(), b.data());
    ASSERT_GE(raw, 0) << "round " << round;
    float similarity = -1;
    ASSERT_EQ(fpalgo::FeatureMatch(a.data(), b.data(), &similarity), 1) << "round " << round;
    ASSERT_EQ(mapped.count(similarity), 1u) << "round " << round << ": " << similarity;
    ASSERT_EQ(similarity, fpalgo::SimilarityMapping(raw)) << "round " << round;
  }
}

using TightGroups = matcher_test::MatcherFixture;

// The raw score of two records of the minutiae under the per-call parameters, with its trace.
int32_t MatchWithTrace(const Minutiae& a, const Minutiae& b, fpalgo::MatchTrace& trace) {
  auto call = matcher_test::CallParams(false);
  EXPECT_TRUE(call);
  if (!call) return -1;
  return fpalgo::MatchRecords(*call, fpalgo_testing::MakeRecord(a).data(), fpalgo_testing::MakeRecord(b).data(),
                              &trace);
}

TEST_F(TightGroups, InEveryPlaceFollowTheReferenceUpToTheClusters) {
  // Crowded records of one direction: the largest match lists and clusters a record can cause.
  // Each direction that runs agrees with the plain reading up to its aligned matches (whose
  // clusters are too many for the literal passes), and the raw score is made of the directions'.
  std::mt19937 gen(2105);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Gaps below the longest pair and directions anywhere, the second record's within 4 pixels and
    // 4 steps of the first's: most pairs of pairs match.
    const int gap = 30 + Below(gen, 100), direction = Below(gen, 240);
    const auto a = fpalgo_testing::TwoTightClusters(60, gap, direction);
    const auto b = fpalgo_testing::TwoTightClusters(60, gap + Below(gen, 9) - 4, (direction + 236 + Below(gen, 9)) % 240);
    fpalgo::MatchTrace trace{};
    const int32_t raw = MatchWithTrace(a, b, trace);
    PrepareForward(a, b);
    const auto forward = matcher_reference::OneDirection(ws().slotA, ws().slotC, params(), false);
    PrepareForward(b, a);
    const auto reverse = matcher_reference::OneDirection(ws().slotA, ws().slotC, params(), false);
    matcher_test::ExpectDirection(trace.forward, forward, false);
    if (trace.reverseRun) matcher_test::ExpectDirection(trace.reverse, reverse, false);
    matcher_reference::Direction f{}, v{};
    f.score = trace.forward.score;
    v.score = trace.reverse.score;
    EXPECT_EQ(trace.reverseRun, f.score >= params().twoWayLow && f.score <= params().twoWayHigh);
    EXPECT_EQ(raw, matcher_reference::RawScore(params(), f, v));
  }
}

class SeededPairs : public matcher_test::MatcherFixture {
 protected:
  // Compares a with b under the per-call parameters with the fixture's tolerances, and checks
  // both directions stage by stage and the raw score against the plain reading; true when the
  // reverse direction ran.
  bool ScoresAsThePlainReading(const Minutiae& a, const Minutiae& b) {
    auto call = matcher_test::CallParams(false);
    EXPECT_TRUE(call);
    if (!call) return false;
    call->angleTolerance = params().angleTolerance;
    call->distanceTolerance = params().distanceTolerance;
    fpalgo::MatchTrace trace{};
    const int32_t raw = fpalgo::MatchRecords(*call, fpalgo_testing::MakeRecord(a).data(),
                                             fpalgo_testing::MakeRecord(b).data(), &trace);
    PrepareForward(a, b);
    const auto forward = matcher_reference::OneDirection(ws().slotA, ws().slotC, params());
    matcher_test::ExpectDirection(trace.forward, forward, true);
    matcher_reference::Direction back{};
    if (trace.reverseRun) {
      PrepareForward(b, a);
      back = matcher_reference::OneDirection(ws().slotA, ws().slotC, params());
      matcher_test::ExpectDirection(trace.reverse, back, true);
    }
    EXPECT_EQ(raw, matcher_reference::RawScore(params(), forward, back));
    return trace.reverseRun;
  }

  // Rounds of pairs under the given tolerances, unrelated and second impressions by turns (turned
  // and shifted by up to nudge), each against the plain reading; the number whose reverse ran.
  int RoundsAtTolerances(int32_t angle, int32_t distance, std::mt19937& gen, int rounds, int nudge) {
    using fpalgo_testing::GenuineLike;
    using fpalgo_testing::RandomMinutiae;
    params().angleTolerance = angle;
    params().distanceTolerance = distance;
    int reverse = 0;
    for (int round = 0; round < rounds; ++round) {
      const int n = 8 + Below(gen, 40);
      const uint32_t seed = gen();
      const Minutiae a = RandomMinutiae(seed, n, 40, 40, 210, 310);
      const Minutiae b = round % 2 ? RandomMinutiae(seed + 1, n, 40, 40, 210, 310)
                                   : GenuineLike(a, seed, Below(gen, 2 * nudge + 1) - nudge,
                                                 Below(gen, 2 * nudge + 1) - nudge, Below(gen, 2 * nudge + 1) - nudge,
                                                 n / 4, n / 4);
      if (b.empty()) continue;
      SCOPED_TRACE(round);
      reverse += ScoresAsThePlainReading(a, b);
      if (HasFailure()) break;
    }
    return reverse;
  }
};

TEST_F(SeededPairs, OfEveryKindScoreAsThePlainReadingDoes) {
  // Random, turned, shifted, thinned and crowded pairs, each kind from its own seeds: both
  // directions stage by stage and the raw score as the plain reading gives them.
  using fpalgo_testing::GenuineLike;
  using fpalgo_testing::RandomMinutiae;
  std::mt19937 gen(2106);
  int pairs = 0, reverse = 0;
  for (int round = 0; round < 1500; ++round) {
    const int kind = round % 6;
    const int n = 8 + Below(gen, kind == 5 ? 53 : 25);   // small pairs, many of them
    const uint32_t seed = gen();
    Minutiae a, b;
    switch (kind) {
      case 0:   // unrelated
        a = RandomMinutiae(seed, n);
        b = RandomMinutiae(seed + 1, n);
        break;
      case 1:   // turned
        a = RandomMinutiae(seed, n, 60, 60, 196, 300);
        b = GenuineLike(a, seed, Below(gen, 61) - 30, 0, 0, 0, 0);
        break;
      case 2:   // shifted
        a = RandomMinutiae(seed, n, 40, 40, 210, 310);
        b = GenuineLike(a, seed, 0, Below(gen, 41) - 20, Below(gen, 41) - 20, 0, 0);
        break;
      case 3:   // thinned and nudged, a second impression
        a = RandomMinutiae(seed, n, 40, 40, 210, 310);
        b = GenuineLike(a, seed, Below(gen, 21) - 10, Below(gen, 21) - 10, Below(gen, 21) - 10, n / 3, n / 3);
        break;
      case 4:   // crowded into a small square
        a = RandomMinutiae(seed, n, 100, 150, 160, 210);
        b = RandomMinutiae(seed + 1, n, 100, 150, 160, 210);
        break;
      default:  // up to 120 minutiae, a second impression
        a = RandomMinutiae(seed, n);
        b = GenuineLike(a, seed, Below(gen, 31) - 15, Below(gen, 15) - 7, Below(gen, 15) - 7, n / 8, n / 8);
        break;
    }
    if (b.empty()) continue;
    SCOPED_TRACE(testing::Message() << "round " << round << ", kind " << kind << ", " << n << " minutiae");
    reverse += ScoresAsThePlainReading(a, b);
    ASSERT_FALSE(HasFailure());
    ++pairs;
  }
  EXPECT_GT(pairs, 1400);
  EXPECT_GT(reverse, 50);
}

TEST_F(SeededPairs, AtOtherTolerancesScoreAsThePlainReadingDoes) {
  // Tolerances whose weight distances leave the small table, and one that widens the angle window
  // well past the per-call one: the pair matching's other roads, against the same plain reading.
  const struct {
    int32_t angle, distance;
  } tolerances[] = {{17, 12}, {9, 17}, {24, 20}, {60, 8}};
  std::mt19937 gen(2107);
  for (const auto& t : tolerances) {
    SCOPED_TRACE(testing::Message() << "tolerances " << t.angle << " and " << t.distance);
    const int reverse = RoundsAtTolerances(t.angle, t.distance, gen, 120, 10);
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(reverse, 10);
  }
}

TEST_F(SeededPairs, AtTolerancesInsideTheWeightTableScoreAsThePlainReadingDoes) {
  // The smallest tolerances, the largest the weight table holds, and mixed ones, so that windows
  // of one bin and of 31 bins, and ranges of one length or angle, are all taken.
  const struct {
    int32_t angle, distance;
  } tolerances[] = {{1, 1}, {1, 16}, {16, 1}, {16, 16}, {2, 3}, {5, 11}};
  std::mt19937 gen(2108);
  for (const auto& t : tolerances) {
    SCOPED_TRACE(testing::Message() << "tolerances " << t.angle << " and " << t.distance);
    RoundsAtTolerances(t.angle, t.distance, gen, 80, 5);
    ASSERT_FALSE(HasFailure());
  }
}

}  // namespace
