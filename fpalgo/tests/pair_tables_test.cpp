// The pair tables of the matcher's slots: which pairs each template keeps, in which order, and
// how they are binned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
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

// A slot's tables as plain vectors: every entry, every bin's start and every reference.
struct Tables {
  std::vector<MinutiaPair> entries;
  std::vector<int> binStart;
  std::vector<std::vector<int>> references;  // entry, length, angle at first, angle at second
  int longest = 0;
};

Tables TablesOf(const TemplateSlot& slot) {
  Tables t;
  t.entries.assign(slot.entries, slot.entries + slot.entryCount);
  t.binStart.assign(slot.binStart, slot.binStart + fpalgo::kAngleBins + 1);
  for (int i = 0; i < slot.binStart[fpalgo::kAngleBins]; ++i) {
    const fpalgo::BinnedEntry& e = slot.binEntries[i];
    t.references.push_back({e.entry, e.length, e.angleAtFirst, e.angleAtSecond});
  }
  t.longest = slot.longest;
  return t;
}

// The entry (length, first j, second k) with its geometry, worked out pair by pair.
MinutiaPair PlainEntry(const fpalgo::SlotTemplate& t, int length, int j, int k) {
  const int a = fpalgo::IntAtan2(t.x[j], t.y[j], t.x[k], t.y[k]);
  return {length, a % 120, (a - t.direction[j] + 240) % 240, ((a + 120) % 240 - t.direction[k] + 240) % 240, j, k};
}

// The tables read plainly: the pairs in range in the order found (the first template's sorted
// when there are enough, both ways round), then the bins by a stable grouping of the entries.
Tables PlainTables(const fpalgo::SlotTemplate& t, bool first, int lower, int upper, size_t limit) {
  std::vector<Candidate> pairs;
  for (int j = 0; j < t.count; ++j)
    for (int k = j + 1; k < t.count; ++k) {
      const int d = fpalgo::IntHypot2(std::abs(t.x[j] - t.x[k]), std::abs(t.y[j] - t.y[k]));
      if ((first ? d >= lower : d > lower) && d < upper) pairs.push_back({d, j, k});
    }
  Tables out;
  if (first) {
    if (pairs.size() >= limit) pairs = ShortestFirst(pairs, limit);
    for (const Candidate& c : pairs) {
      const MinutiaPair e = PlainEntry(t, c.length, c.first, c.second);
      out.entries.push_back(e);
      out.entries.push_back({e.length, e.lineDirection, e.angleAtSecond, e.angleAtFirst, e.second, e.first});
      if (c.length > out.longest) out.longest = c.length + 1;
    }
  } else {
    if (pairs.size() > limit) pairs.resize(limit);
    for (const Candidate& c : pairs) out.entries.push_back(PlainEntry(t, c.length, c.first, c.second));
  }
  out.binStart.assign(fpalgo::kAngleBins + 1, 0);
  for (int b = 0; b < fpalgo::kAngleBins; ++b) {
    for (size_t i = 0; i < out.entries.size(); ++i) {
      const MinutiaPair& e = out.entries[i];
      if (e.angleAtFirst == b) out.references.push_back({static_cast<int>(i), e.length, e.angleAtFirst, e.angleAtSecond});
    }
    out.binStart[b + 1] = static_cast<int>(out.references.size());
  }
  return out;
}

// longest is the first template's alone.
void ExpectSameTables(const Tables& got, const Tables& want, bool first) {
  ASSERT_EQ(got.entries.size(), want.entries.size());
  for (size_t i = 0; i < got.entries.size(); ++i) {
    const MinutiaPair &g = got.entries[i], &w = want.entries[i];
    ASSERT_EQ(std::vector<int>({g.length, g.lineDirection, g.angleAtFirst, g.angleAtSecond, g.first, g.second}),
              std::vector<int>({w.length, w.lineDirection, w.angleAtFirst, w.angleAtSecond, w.first, w.second}))
        << "entry " << i;
  }
  EXPECT_EQ(got.binStart, want.binStart);
  EXPECT_EQ(got.references, want.references);
  if (first) {
    EXPECT_EQ(got.longest, want.longest);
  }
}

TEST_F(PairTables, BothTemplatesTablesAsThePlainReadingAtEverySizeAndLengthLimit) {
  // Counts around the groups of eight (and the last pair, alone in its row), areas from crowded
  // (every pair inside the length table) to the whole coordinate range (components far beyond
  // it), and length limits either side of the table's edge at 160.
  const struct {
    int lower, upper;
  } limits[] = {{20, 150}, {0, 160}, {0, 161}, {3, 400}, {150, 151}, {0, 1}, {0, fpalgo::kPairLengthLimit}};
  const struct {
    int x1, y1;
  } areas[] = {{24, 24}, {100, 100}, {239, 343}, {4095, 4095}};
  std::mt19937 gen(2105);
  auto tmpl = std::make_unique<fpalgo::MinutiaeTemplate>();
  for (const auto& limit : limits) {
    // A workspace whose length histogram holds the longest limit asked for.
    params().minPairDistance = limit.lower;
    params().maxPairDistance = limit.upper;
    fpalgo::FreeMatchWorkspace(params().workspace);
    params().workspace = fpalgo::AllocMatchWorkspace(params());
    ASSERT_NE(params().workspace, nullptr);
    for (const auto& area : areas)
      for (int count : {0, 1, 2, 3, 7, 8, 9, 10, 16, 17, 40, 61, 119, 120}) {
        SCOPED_TRACE(testing::Message() << "lengths " << limit.lower << ".." << limit.upper << " area " << area.x1
                                        << " count " << count);
        std::memset(tmpl.get(), 0, sizeof *tmpl);
        tmpl->count = count;
        for (int i = 0; i < count; ++i) {
          tmpl->x[i] = static_cast<int>(gen() % static_cast<uint32_t>(area.x1 + 1));
          tmpl->y[i] = static_cast<int>(gen() % static_cast<uint32_t>(area.y1 + 1));
          tmpl->direction[i] = static_cast<int>(gen() % 240);
        }
        // Two corners of the coordinate range: the largest components a slot takes.
        if (count >= 2 && area.x1 == 4095) tmpl->x[0] = tmpl->y[0] = 0, tmpl->x[1] = tmpl->y[1] = 4095;
        ASSERT_TRUE(fpalgo::LoadTemplate(ws().slotA, *tmpl));
        ASSERT_TRUE(fpalgo::LoadTemplate(ws().slotC, *tmpl));
        fpalgo::PrepareFirstTemplate(params(), ws().slotA);
        ExpectSameTables(TablesOf(ws().slotA), PlainTables(ws().slotA.tmpl, true, limit.lower, limit.upper, 350), true);
        // The second template as the forward direction asks for it, and against the table's edge.
        for (int upper : {ws().slotA.longest, 160, 161, limit.upper}) {
          SCOPED_TRACE(upper);
          fpalgo::PrepareSecondTemplate(params(), ws().slotC, upper, false);
          ExpectSameTables(TablesOf(ws().slotC), PlainTables(ws().slotC.tmpl, false, limit.lower, upper, 1400), false);
        }
      }
  }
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
