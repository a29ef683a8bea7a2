// The pair tables of the matcher's slots: which pairs each template keeps, in which order, and
// how they are binned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fpalgo/geometry.h"
#include "matcher_fixture.h"

namespace {

using fpalgo::MinutiaPair;
using fpalgo::TemplateSlot;
using fpalgo_testing::Minutia;
using matcher_test::MatcherFixture;
using matcher_test::Minutiae;
using matcher_test::Record;

struct Candidate {
  int length, first, second;
};

// Every pair j < k in the order found, with its length.
std::vector<Candidate> AllPairs(const Minutiae& m) {
  std::vector<Candidate> out;
  for (int j = 0; j < static_cast<int>(m.size()); ++j)
    for (int k = j + 1; k < static_cast<int>(m.size()); ++k)
      out.push_back({fpalgo::IntHypot2(std::abs(m[j].x - m[k].x), std::abs(m[j].y - m[k].y)), j, k});
  return out;
}

// The pairs of the first template's entries in use, E1 of each (every even entry).
std::vector<std::pair<int, int>> FirstPairsOf(const TemplateSlot& slot) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < slot.entryCount; i += 2) out.push_back({slot.entries[i].first, slot.entries[i].second});
  return out;
}

std::vector<std::pair<int, int>> PairsOf(const std::vector<Candidate>& c) {
  std::vector<std::pair<int, int>> out;
  for (const Candidate& p : c) out.push_back({p.first, p.second});
  return out;
}

// The first template's choice written the other way: shortest first, equal lengths latest found first.
std::vector<Candidate> ShortestFirst(std::vector<Candidate> c, size_t keep) {
  std::vector<size_t> order(c.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&c](size_t a, size_t b) {
    return c[a].length != c[b].length ? c[a].length < c[b].length : a > b;
  });
  std::vector<Candidate> out;
  for (size_t i = 0; i < std::min(keep, order.size()); ++i) out.push_back(c[order[i]]);
  return out;
}

std::vector<Candidate> InRange(const std::vector<Candidate>& c, int lower, int upper, bool lowerIncluded) {
  std::vector<Candidate> out;
  for (const Candidate& p : c)
    if ((lowerIncluded ? p.length >= lower : p.length > lower) && p.length < upper) out.push_back(p);
  return out;
}

// 14 minutiae in a tight group around (20, 20) and 25 in another one 106 pixels down and right:
// all 350 pairs across the groups lie between 120 and 149 long, and none inside a group reaches
// 20.  The corner pair is the only one at 149 that a step of one pixel takes to 151.
Minutiae TwoGroupsOf350(int cornerX) {
  Minutiae m;
  for (int y = 0; y <= 6; y += 3)
    for (int x = 0; x <= 12; x += 3)
      if (!(x == 12 && y == 6)) m.push_back({20 + x, 20 + y, (x * 7 + y) % 240});
  m[0].x = cornerX;
  for (int y = 94; y <= 106; y += 3)
    for (int x = 94; x <= 106; x += 3) m.push_back({20 + x, 20 + y, (x + 3 * y) % 240});
  return m;
}

class PairTables : public MatcherFixture {};

TEST_F(PairTables, GeometryOfAPairAndItsReverse) {
  // (40, 50) direction 10 and (70, 50) direction 200: the line runs along +x.
  Load(ws().slotA, {{40, 50, 10}, {70, 50, 200}});
  fpalgo::PrepareFirstTemplate(params(), ws().slotA);
  const TemplateSlot& a = ws().slotA;
  ASSERT_EQ(a.entryCount, 2);
  const MinutiaPair e1 = a.entries[0], e2 = a.entries[1];
  EXPECT_EQ(e1.length, 31);
  EXPECT_EQ(e1.lineDirection, 0);
  EXPECT_EQ(e1.angleAtFirst, 230);    // 0 − 10
  EXPECT_EQ(e1.angleAtSecond, 160);   // 120 − 200
  EXPECT_EQ(e1.first, 0);
  EXPECT_EQ(e1.second, 1);
  EXPECT_EQ(e2.length, 31);
  EXPECT_EQ(e2.lineDirection, 0);
  EXPECT_EQ(e2.angleAtFirst, 160);
  EXPECT_EQ(e2.angleAtSecond, 230);
  EXPECT_EQ(e2.first, 1);
  EXPECT_EQ(e2.second, 0);
  EXPECT_EQ(a.longest, 32);

  // Straight up from the first: direction 180, folded to line direction 60.
  MinutiaPair up{0, 0, 0, 0, 0, 1};
  const int32_t x[] = {5, 5}, y[] = {90, 30}, d[] = {180, 0};
  fpalgo::PairGeometry(up, x, y, d);
  EXPECT_EQ(up.lineDirection, 60);
  EXPECT_EQ(up.angleAtFirst, 0);
  EXPECT_EQ(up.angleAtSecond, 60);
}

// The line direction and angles of every entry (of every second one, with step 2, whose next one
// is its reverse, the same pair with the angles swapped), worked out from its minutiae one by one.
void ExpectGeometryOfEveryEntry(const TemplateSlot& slot, int step) {
  const fpalgo::SlotTemplate& t = slot.tmpl;
  for (int i = 0; i < slot.entryCount; i += step) {
    const MinutiaPair& e = slot.entries[i];
    const int a = fpalgo::IntAtan2(t.x[e.first], t.y[e.first], t.x[e.second], t.y[e.second]);
    const int back = (a + 120) % 240;
    ASSERT_EQ(e.lineDirection, a % 120) << i;
    ASSERT_EQ(e.angleAtFirst, (a - t.direction[e.first] + 240) % 240) << i;
    ASSERT_EQ(e.angleAtSecond, (back - t.direction[e.second] + 240) % 240) << i;
    if (step == 1) continue;
    const MinutiaPair& r = slot.entries[i + 1];
    ASSERT_EQ(r.lineDirection, e.lineDirection) << i;
    ASSERT_EQ(r.angleAtFirst, e.angleAtSecond) << i;
    ASSERT_EQ(r.angleAtSecond, e.angleAtFirst) << i;
  }
}

TEST_F(PairTables, AnglesOfEveryEntryInEveryQuadrantAndBatchTail) {
  // Lengths from 0 (coincident minutiae) to 399, so pairs on the axes, in every quadrant and with
  // components halved up to three times; counts that leave every tail of a group of eight.
  params().minPairDistance = 0;
  params().maxPairDistance = 400;
  const struct {
    int x1, y1;
  } areas[] = {{12, 12}, {280, 280}, {60, 390}};
  for (const auto& area : areas)
    for (int count = 2; count <= 40; count += 3) {
      SCOPED_TRACE(testing::Message() << area.x1 << " " << count);
      const Minutiae first = fpalgo_testing::RandomMinutiae(300 + count, count, 0, 0, area.x1, area.y1);
      const Minutiae second = fpalgo_testing::RandomMinutiae(400 + count, count + 1, 0, 0, area.x1, area.y1);
      PrepareForward(first, second);
      ASSERT_GT(ws().slotA.entryCount, 0);
      ExpectGeometryOfEveryEntry(ws().slotA, 2);
      ExpectGeometryOfEveryEntry(ws().slotC, 1);
    }
}

TEST_F(PairTables, LengthLimitsOfBothTemplates) {
  const struct {
    int apart;  // pixels along x
    int length;
    bool inFirst, inSecond;
  } cases[] = {
      {19, 19, false, false},  // below the shortest pair length in both templates
      {20, 21, true, true},
      {149, 149, true, true},  // the second template's limit is the first's longest, 150
      {150, 151, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apart);
    const Minutiae m = {{50, 100, 0}, {50 + c.apart, 100, 30}};
    PrepareForward(m, m);
    EXPECT_EQ(fpalgo::IntHypot2(c.apart, 0), c.length);
    EXPECT_EQ(ws().slotA.entryCount, c.inFirst ? 2 : 0);
    EXPECT_EQ(ws().slotA.longest, c.inFirst ? c.length + 1 : 0);
    EXPECT_EQ(ws().slotC.entryCount, c.inSecond ? 1 : 0);
  }
}

TEST_F(PairTables, FirstTemplateUsesFewerThan350CandidatesAsFoundAndSortsExactly350) {
  const struct {
    int cornerX;
    size_t pairs;
    bool sorted;
    int longest;
  } cases[] = {
      {19, 349, false, 150},  // the corner pair is 150 long: out of range
      {20, 350, true, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cornerX);
    const Minutiae m = TwoGroupsOf350(c.cornerX);
    const auto pairs = InRange(AllPairs(m), 20, 150, true);
    ASSERT_EQ(pairs.size(), c.pairs);
    Load(ws().slotA, m);
    fpalgo::PrepareFirstTemplate(params(), ws().slotA);
    EXPECT_EQ(ws().slotA.entryCount, static_cast<int>(2 * c.pairs));
    EXPECT_EQ(FirstPairsOf(ws().slotA), PairsOf(c.sorted ? ShortestFirst(pairs, 350) : pairs));
    EXPECT_EQ(ws().slotA.longest, c.longest);
  }
}

TEST_F(PairTables, FirstTemplateKeepsThe350ShortestWithTiesAtTheCutLatestFirst) {
  const Minutiae m = fpalgo_testing::RandomMinutiae(105, 60);
  const auto pairs = InRange(AllPairs(m), 20, 150, true);
  ASSERT_GT(pairs.size(), 350u);
  const auto kept = ShortestFirst(pairs, 351);
  ASSERT_EQ(kept[349].length, kept[350].length) << "the cut must fall inside a group of equal lengths";

  Load(ws().slotA, m);
  fpalgo::PrepareFirstTemplate(params(), ws().slotA);
  EXPECT_EQ(FirstPairsOf(ws().slotA), PairsOf(ShortestFirst(pairs, 350)));
  EXPECT_EQ(ws().slotA.longest, kept[349].length + 1);
}

TEST_F(PairTables, SecondTemplateTakesPairsShorterThanTheFirstsLongestAsFoundUpTo1400) {
  const Minutiae m = fpalgo_testing::RandomMinutiae(106, 120, 40, 40, 200, 200);
  const auto all = AllPairs(m);
  Load(ws().slotC, m);
  for (int upper : {60, 150}) {
    SCOPED_TRACE(upper);
    auto expected = InRange(all, 20, upper, false);
    if (expected.size() > 1400) expected.resize(1400);
    fpalgo::PrepareSecondTemplate(params(), ws().slotC, upper, false);
    const TemplateSlot& c = ws().slotC;
    ASSERT_EQ(c.entryCount, static_cast<int>(expected.size()));
    for (int i = 0; i < c.entryCount; ++i) {
      ASSERT_EQ(c.entries[i].first, expected[i].first) << i;
      ASSERT_EQ(c.entries[i].second, expected[i].second) << i;
      ASSERT_EQ(c.entries[i].length, expected[i].length) << i;
    }
  }
  EXPECT_EQ(ws().slotC.entryCount, 1400);
}

TEST_F(PairTables, BinsListEveryEntryByAngleAtFirstInEntryOrder) {
  Load(ws().slotA, fpalgo_testing::RandomMinutiae(107, 50));
  fpalgo::PrepareFirstTemplate(params(), ws().slotA);
  const TemplateSlot& a = ws().slotA;
  std::vector<int> seen(static_cast<size_t>(a.entryCount), 0);
  for (int b = 0; b < fpalgo::kAngleBins; ++b)
    for (int i = a.binStart[b]; i < a.binStart[b + 1]; ++i) {
      const fpalgo::BinnedEntry& e = a.binEntries[i];
      ASSERT_EQ(a.entries[e.entry].angleAtFirst, b);
      EXPECT_EQ(e.length, a.entries[e.entry].length);
      EXPECT_EQ(e.angleAtFirst, b);
      EXPECT_EQ(e.angleAtSecond, a.entries[e.entry].angleAtSecond);
      if (i > a.binStart[b]) {
        EXPECT_LT(a.binEntries[i - 1].entry, e.entry);
      }
      ++seen[e.entry];
    }
  EXPECT_EQ(a.binStart[fpalgo::kAngleBins], a.entryCount);
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

TEST_F(PairTables, OneMinutiaHasNoPairsAndIsItsOwnCentre) {
  PrepareForward({{77, 201, 5}}, {{77, 201, 5}});
  EXPECT_EQ(ws().slotA.entryCount, 0);
  EXPECT_EQ(ws().slotA.longest, 0);
  EXPECT_EQ(ws().slotC.entryCount, 0);
  EXPECT_EQ(ws().slotC.centreX, 77);
  EXPECT_EQ(ws().slotC.centreY, 201);
}

TEST_F(PairTables, CentreIsTheMiddleOfTheBoundingBoxTruncated) {
  Load(ws().slotC, {{10, 300, 0}, {31, 40, 0}, {20, 41, 0}});
  fpalgo::PrepareSecondTemplate(params(), ws().slotC, 150, false);
  EXPECT_EQ(ws().slotC.centreX, 20);   // (31 + 10) / 2
  EXPECT_EQ(ws().slotC.centreY, 170);  // (300 + 40) / 2
}

TEST_F(PairTables, CoreDistancesNeedCoreWeightingAndExactlyOneCore) {
  const Minutiae m = {{30, 40, 0}, {60, 80, 0}};
  const struct {
    std::vector<fpalgo_testing::Core> cores;
    int weighting;
    bool hasCore;
  } cases[] = {
      {{{30, 80}}, 0, false},            // no preset weighs by the core
      {{{30, 80}}, 1, true},
      {{{30, 80}, {100, 100}}, 1, false},  // two cores: neither is the core
      {{}, 1, false},
  };
  for (const auto& c : cases) {
    params().coreWeighting = c.weighting;
    const Record r = fpalgo_testing::MakeRecord(m, c.cores);
    ASSERT_TRUE(fpalgo::LoadRecord(ws().slotA, r.data()));
    fpalgo::PrepareFirstTemplate(params(), ws().slotA);
    ASSERT_EQ(ws().slotA.hasCore, c.hasCore) << c.cores.size() << " cores, weighting " << c.weighting;
    ASSERT_TRUE(fpalgo::LoadRecord(ws().slotC, r.data()));
    fpalgo::PrepareSecondTemplate(params(), ws().slotC, 150, c.hasCore);
    EXPECT_EQ(ws().slotC.hasCore, c.hasCore);
    if (!c.hasCore) continue;
    EXPECT_EQ(ws().slotA.coreDistance[0], 41);  // IntHypot2(0, 40)
    EXPECT_EQ(ws().slotA.coreDistance[1], 31);  // IntHypot2(30, 0)
    EXPECT_EQ(ws().slotC.coreDistance[1], 31);
  }
}

TEST_F(PairTables, CopyTemplateCopiesMinutiaeAndCoresOnly) {
  const Record r = fpalgo_testing::MakeRecord({{30, 40, 7}, {90, 300, 100}}, {{5, 6}});
  ASSERT_TRUE(fpalgo::LoadRecord(ws().slotB, r.data()));
  fpalgo::PrepareSecondTemplate(params(), ws().slotB, 400, false);
  ws().slotC.entryCount = 3;
  ws().slotC.centreX = -1;
  fpalgo::CopyTemplate(ws().slotC, ws().slotB);
  const fpalgo::SlotTemplate& t = ws().slotC.tmpl;
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.x[1], 90);
  EXPECT_EQ(t.y[1], 300);
  EXPECT_EQ(t.direction[0], 7);
  EXPECT_EQ(t.reliability[0], -1);  // records carry no reliability
  ASSERT_EQ(t.singularCount, 1);
  EXPECT_EQ(t.singularX[0], 5);
  EXPECT_EQ(t.singularType[0], fpalgo::kCore);
  EXPECT_EQ(ws().slotC.entryCount, 3);
  EXPECT_EQ(ws().slotC.centreX, -1);
}

TEST_F(PairTables, SlotsRefuseTemplatesTheyCannotHold) {
  auto t = std::make_unique<fpalgo::MinutiaeTemplate>();
  std::memset(t.get(), 0, sizeof *t);
  t->count = 2;
  t->x[1] = t->y[1] = 100;
  EXPECT_TRUE(fpalgo::LoadTemplate(ws().slotA, *t));

  const struct {
    const char* what;
    void (*spoil)(fpalgo::MinutiaeTemplate&);
  } cases[] = {
      {"121 minutiae", [](fpalgo::MinutiaeTemplate& m) { m.count = 121; }},
      {"negative count", [](fpalgo::MinutiaeTemplate& m) { m.count = -1; }},
      {"4 singular points", [](fpalgo::MinutiaeTemplate& m) { m.singularCount = 4; }},
      {"direction 240", [](fpalgo::MinutiaeTemplate& m) { m.direction[1] = 240; }},
      {"negative x", [](fpalgo::MinutiaeTemplate& m) { m.x[0] = -1; }},
      {"y of 4096", [](fpalgo::MinutiaeTemplate& m) { m.y[1] = 4096; }},
  };
  for (const auto& c : cases) {
    fpalgo::MinutiaeTemplate spoilt = *t;
    c.spoil(spoilt);
    EXPECT_FALSE(fpalgo::LoadTemplate(ws().slotA, spoilt)) << c.what;
  }
  EXPECT_EQ(ws().slotA.tmpl.count, 2);
}

}  // namespace
