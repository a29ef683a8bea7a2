#include "fpalgo/singular_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "fpalgo/filters.h"
#include "fpalgo/geometry.h"
#include "fpalgo/image.h"
#include "fpalgo/orientation.h"
#include "plain_singular_points.h"
#include "rows_fixture.h"
#include "testing/images.h"
#include "testing/ridges.h"

namespace {

using fpalgo::ImageRows;
using fpalgo::kNoDirection;
using fpalgo_test::Flatten;
using fpalgo_test::Pixels;
using fpalgo_test::Rows;

TEST(PoincareIndex, GivesTheWorkedValues) {
  struct Case {
    const char* what;
    Pixels ring;
    int expected;
  };
  const Case cases[] = {
      {"all equal", Pixels(8, 45), 0},
      {"a core", {0, 15, 30, 45, 60, 75, 90, 105}, 1},
      {"a delta", {105, 90, 75, 60, 45, 30, 15, 0}, -1},
      {"neighbours 60 apart", {0, 60, 75, 90, 105, 0, 15, 30}, 0},
      {"a full turn", {0, 20, 40, 60, 80, 100, 0, 20, 40, 60, 80, 100}, 2},
      {"half a turn back and forth", {0, 30, 59, 30, 0, 30, 59, 30}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fpalgo::PoincareIndex(static_cast<int>(c.ring.size()), c.ring.data()), c.expected) << c.what;
}

// A 5 × 5 grid has one block in the search range, (2, 2); its rings are written in walking
// order.
struct RingGrid {
  Pixels inner, outer;
  std::vector<std::tuple<int, int, uint8_t>> extra;  // (column, row, byte)
};

ImageRows GridOf(const RingGrid& g) {
  ImageRows grid = Rows(5, 5, Pixels(25, 0));
  const int inner[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  const int outer[12][2] = {{-1, -2}, {0, -2}, {1, -2}, {2, -1}, {2, 0}, {2, 1},
                            {1, 2},   {0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}};
  for (int k = 0; k < 8; ++k) grid[2 + inner[k][1]][2 + inner[k][0]] = g.inner[k];
  for (int k = 0; k < 12; ++k) grid[2 + outer[k][1]][2 + outer[k][0]] = g.outer[k];
  for (const auto& [x, y, b] : g.extra) grid[y][x] = b;
  return grid;
}

TEST(FindSingularPoints, NeedsBothRingsTurningTheSameWay) {
  const Pixels core = {0, 15, 30, 45, 60, 75, 90, 105}, delta = {105, 90, 75, 60, 45, 30, 15, 0};
  const Pixels flat8(8, 0), flat12(12, 0);
  const Pixels once = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
  const Pixels onceBack = {110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0};
  const Pixels twice = {0, 20, 40, 60, 80, 100, 0, 20, 40, 60, 80, 100};
  struct Case {
    const char* what;
    RingGrid grid;
    int type;  // 0: no candidate
  };
  const Case cases[] = {
      {"core", {core, once, {}}, 1},
      {"delta", {delta, onceBack, {}}, -1},
      {"d = 1, e = 2", {core, twice, {}}, 2},
      {"d = 0, e = 1", {flat8, once, {}}, 0},
      {"d = -1, e = 1", {delta, once, {}}, 0},
      {"e = 0", {core, flat12, {}}, 0},
      {"a background block on the outer ring", {core, once, {{4, 2, 255}}}, 0},
      {"a background block on the inner ring", {core, once, {{1, 1, 255}}}, 0},
      {"background at a corner and the centre are not looked at", {core, once, {{0, 0, 255}, {2, 2, 255}}}, 1},
  };
  for (const auto& c : cases) {
    const ImageRows grid = GridOf(c.grid);
    fpalgo::SingularCandidates list;
    ASSERT_TRUE(list.AllocateForGrid(5, 5));
    ASSERT_TRUE(fpalgo::FindSingularPoints(5, 5, grid, list));
    ASSERT_EQ(list.count(), c.type != 0 ? 1 : 0) << c.what;
    const std::vector<fpalgo::SingularCandidate> plainList = fpalgo_test::plain::FindSingularPoints(5, 5, Flatten(5, 5, grid));
    ASSERT_EQ(plainList.size(), c.type != 0 ? 1u : 0u) << c.what << " (plain)";
    if (c.type == 0) continue;
    EXPECT_EQ(plainList[0].type, c.type) << c.what << " (plain)";
    EXPECT_EQ(list[0].x, 2);
    EXPECT_EQ(list[0].y, 2);
    EXPECT_EQ(list[0].direction, -1);
    EXPECT_EQ(list[0].type, c.type) << c.what;
  }
}

// Deviation peaks: a lone byte v in a map of 0s has 24 × min(v, 120 − v) at its own pixel and
// far less anywhere else.
struct Peak {
  int x, y;
  uint8_t v;
};

ImageRows MapWithPeaks(int w, int h, const std::vector<Peak>& peaks) {
  ImageRows map = Rows(w, h, Pixels(static_cast<size_t>(w) * h, 0));
  for (const Peak& p : peaks) map[p.y][p.x] = p.v;
  return map;
}

struct Point {
  int x, y, type;
};

std::vector<Point> Refine(int w, int h, const ImageRows& map, const std::vector<fpalgo::SingularCandidate>& in,
                          int capacity = 0) {
  fpalgo::SingularCandidates list;
  EXPECT_TRUE(list.Allocate(capacity ? capacity : static_cast<int>(in.size())));
  for (const auto& c : in) EXPECT_TRUE(list.Append(c));
  auto t = std::make_unique<fpalgo::MinutiaeTemplate>();
  t->singularCount = -5;
  const int n = fpalgo::RefineSingularPoints(w, h, map, list, *t);
  EXPECT_EQ(n, t->singularCount);
  std::vector<Point> out;
  for (int i = 0; i < t->singularCount; ++i) out.push_back({t->singularX[i], t->singularY[i], t->singularType[i]});
  for (int k = 0; k < list.count(); ++k) EXPECT_EQ(list[k].type, 0) << "candidate " << k << " not consumed";
  return out;
}

TEST(RefineSingularPoints, MergesClustersAndPlacesThemOnTheLargestDeviation) {
  const int w = 128, h = 128;
  struct Case {
    const char* what;
    std::vector<fpalgo::SingularCandidate> candidates;
    std::vector<Peak> peaks;
    std::vector<Point> expected;
  };
  const Case cases[] = {
      {"diagonal neighbours: one point", {{3, 3, -1, 1}, {4, 4, -1, 1}}, {{70, 75, 40}}, {{70, 75, 1}}},
      {"neighbours of mixed types: none", {{3, 3, -1, 1}, {4, 3, -1, -1}}, {{50, 50, 40}}, {}},
      {"two blocks apart: two points",
       {{2, 2, -1, 1}, {4, 2, -1, 1}},
       {{36, 40, 30}, {70, 40, 50}},
       {{36, 40, 1}, {70, 40, 1}}},
      // The second member joins through the third, listed after it: a later pass takes it.
      {"a chain found over two passes", {{2, 2, -1, 2}, {4, 4, -1, 2}, {3, 3, -1, 2}}, {{52, 52, 60}}, {{52, 52, 2}}},
      // After the first member's block (best at 50, 50) its square finds the stronger peak at
      // (50, 36), outside every block; the second member's peak (75, 75) is weaker than that, so
      // the point stays at (50, 36), whereas one square after all blocks would end at (75, 75).
      {"the square follows each member's block",
       {{3, 3, -1, 1}, {4, 4, -1, 1}},
       {{50, 50, 20}, {50, 36, 60}, {75, 75, 40}},
       {{50, 36, 1}}},
      {"a tie keeps the first pixel in scan order", {{3, 3, -1, -1}}, {{60, 50, 30}, {52, 55, 30}}, {{60, 50, -1}}},
  };
  for (const auto& c : cases) {
    const std::vector<Point> got = Refine(w, h, MapWithPeaks(w, h, c.peaks), c.candidates);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.expected[i].x) << c.what;
      EXPECT_EQ(got[i].y, c.expected[i].y) << c.what;
      EXPECT_EQ(got[i].type, c.expected[i].type) << c.what;
    }
    // The plain refinement that the plain extraction uses gives the same.
    std::vector<fpalgo::SingularCandidate> list = c.candidates;
    const auto plainPoints = fpalgo_test::plain::RefineSingularPoints(w, h, Flatten(w, h, MapWithPeaks(w, h, c.peaks)), list);
    ASSERT_EQ(plainPoints.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < plainPoints.size(); ++i)
      EXPECT_EQ((std::vector<int>{plainPoints[i].x, plainPoints[i].y, plainPoints[i].type}),
                (std::vector<int>{c.expected[i].x, c.expected[i].y, c.expected[i].type}))
          << c.what << " (plain)";
  }
}

// 196 clusters of one block each: the first 64 are stored, in list order, the rest dropped.
TEST(RefineSingularPoints, StoresTheFirst64ClustersOnly) {
  const int w = 512, h = 512;
  std::vector<fpalgo::SingularCandidate> candidates;
  for (int i = 2; i < 30; i += 2)
    for (int j = 2; j < 30; j += 2) candidates.push_back({j, i, -1, candidates.size() % 3 == 0 ? -1 : 1});
  ASSERT_GT(candidates.size(), 64u);
  const std::vector<Point> got = Refine(w, h, MapWithPeaks(w, h, {}), candidates);
  ASSERT_EQ(got.size(), 64u);
  for (size_t i = 0; i < got.size(); ++i) {
    // A map without deviations leaves each point on its block's first pixel.
    EXPECT_EQ(got[i].x, candidates[i].x * 16);
    EXPECT_EQ(got[i].y, candidates[i].y * 16);
    EXPECT_EQ(got[i].type, candidates[i].type);
  }
}

// One candidate on random maps of every byte: the point is the first largest deviation of its
// block, then of the 33 × 33 square around that, both clipped to the image, as the plain scan finds.
TEST(RefineSingularPoints, PlacesThePointAsThePlainScanDoes) {
  const int w = 70, h = 53;
  std::mt19937 gen(2110);
  const auto scan = [&](const ImageRows& map, int x0, int y0, int x1, int y1, int& best, int& bx, int& by) {
    for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(w - 1, x1); ++x) {
        const int dev = fpalgo::OrientationDeviation5x5(w, h, map, y, x);
        if (dev > best) best = dev, bx = x, by = y;
      }
  };
  for (int round = 0; round < 40; ++round) {
    Pixels m(static_cast<size_t>(w) * h);
    for (auto& b : m) {
      const uint32_t r = gen();
      b = static_cast<uint8_t>(r % 5 == 0 ? kNoDirection : round % 2 ? (r >> 8) % 256 : (r >> 8) % 120);
    }
    // Low deviations but for a few peaks, so the largest one can sit anywhere, edges included.
    if (round % 3 == 0)
      for (auto& b : m) b = static_cast<uint8_t>(b % 4);
    const ImageRows map = Rows(w, h, m);
    const int bx0 = static_cast<int>(gen() % ((w + 15) / 16)), by0 = static_cast<int>(gen() % ((h + 15) / 16));
    int best = -1, bx = 0, by = 0;
    scan(map, bx0 * 16, by0 * 16, bx0 * 16 + 15, by0 * 16 + 15, best, bx, by);
    const int cx = bx, cy = by;
    scan(map, cx - 16, cy - 16, cx + 16, cy + 16, best, bx, by);
    const std::vector<Point> got = Refine(w, h, map, {{bx0, by0, -1, 1}});
    ASSERT_EQ(got.size(), 1u) << round;
    EXPECT_EQ(got[0].x, bx) << round;
    EXPECT_EQ(got[0].y, by) << round;
  }
}

// Candidates from anywhere: blocks off the image, huge coordinates, types already 0.
TEST(RefineSingularPoints, CraftedCandidatesStayInsideTheImage) {
  const int w = 64, h = 48;
  const std::vector<fpalgo::SingularCandidate> candidates = {
      {-3, 1, -1, 1}, {1000000000, 2, -1, 1}, {2, 2, -1, 0}, {3, 2, -1, -1}, {3, 30000000, -1, 2}};
  const std::vector<Point> got = Refine(w, h, MapWithPeaks(w, h, {{40, 40, 9}}), candidates);
  ASSERT_EQ(got.size(), 1u);  // only the block (3, 2) lies on the image
  EXPECT_EQ(got[0].type, -1);
}

TEST(RadialConsistency, FindsTheMostRadialDirection) {
  const int w = 120, h = 120, x = 60, y = 60;
  // Orientation 0 everywhere: only (x − 40, y) and (x + 40, y) see it radially; the first in scan
  // order points along −x.
  EXPECT_EQ(fpalgo::RadialConsistency(w, h, Rows(w, h, Pixels(w * h, 0)), y, x), 120);
  // Orientation 60: the top of the circle comes first.
  EXPECT_EQ(fpalgo::RadialConsistency(w, h, Rows(w, h, Pixels(w * h, 60)), y, x), 180);
  // The background bit is not an orientation.
  EXPECT_EQ(fpalgo::RadialConsistency(w, h, Rows(w, h, Pixels(w * h, 60 | 0x80)), y, x), 180);
  // NoDirection counts as 127, a distance |127 − o| to each radial orientation o (120 minus it
  // when above 60): the smallest average belongs to the first circle position, in scan order,
  // whose orientation is nearest 127 that way.
  int bestDistance = 1000, expected = -1;
  for (int r = y - 40; r <= y + 40; ++r)
    for (int c = x - 40; c <= x + 40; ++c) {
      const int dx = x - c, dy = y - r;
      if (std::abs(dx * dx + dy * dy - 1600) >= 40) continue;
      const int o = fpalgo::IntAtan2(x, y, c, r);
      int e = std::abs(127 - (o % 120));
      if (e > 60) e = 120 - e;
      if (e < bestDistance) bestDistance = e, expected = o;
    }
  EXPECT_EQ(fpalgo::RadialConsistency(w, h, Rows(w, h, Pixels(w * h, kNoDirection)), y, x), expected);
  // The walk from (x + 18, y − 36) steps its column with an accumulator of slope −50: it moves
  // at −50 (a column to the left, back to 50), so its odd samples lie one column left of the
  // pixels marked here, which a walk moving only below −50 would read.  With every other pixel
  // radial to it, its average is 0, before the opposite position (x − 18, y + 36) in scan order.
  {
    const int c = x + 18, r = y - 36;
    const int o = fpalgo::IntAtan2(x, y, c, r);
    ImageRows map = Rows(w, h, Pixels(w * h, static_cast<uint8_t>(o % 120)));
    for (int k = 1; k < 36; k += 2) map[r + k][c - (k - 1) / 2] = static_cast<uint8_t>((o + 60) % 120);
    EXPECT_EQ(fpalgo::RadialConsistency(w, h, map, y, x), o);
  }
  // On the left edge the walks from the left half of the circle meet no pixel of the image and
  // average 60, so along +x wins.
  EXPECT_EQ(fpalgo::RadialConsistency(w, h, Rows(w, h, Pixels(w * h, 0)), y, 0), 0);
}

// Seeded random grids and maps, and a crafted grid whose pattern of period 5 makes 70 of the 216
// blocks of the range candidates (counted by a separate script from the rules): every candidate
// is kept, at most 64 points are stored.
TEST(SingularPoints, RandomGridsAndMapsStayInTheirLists) {
  const int w = 256, h = 360, bw = 16, bh = 22;
  const Pixels period5 = {80, 10, 40, 60, 100, 50, 90, 110, 60, 110, 60, 10, 20,
                          110, 100, 70, 40, 40, 80, 70, 0, 70, 110, 40, 30};
  for (uint32_t seed = 0; seed <= 4; ++seed) {
    Pixels g = testing_support::RandomImage(bw, bh, seed, 0, 119);
    if (seed == 0)
      for (int i = 0; i < bh; ++i)
        for (int j = 0; j < bw; ++j) g[i * bw + j] = period5[(i % 5) * 5 + j % 5];
    const ImageRows grid = Rows(bw, bh, g);
    fpalgo::SingularCandidates list;
    ASSERT_TRUE(list.AllocateForGrid(bw, bh));
    EXPECT_EQ(list.capacity(), 216);
    ASSERT_TRUE(fpalgo::FindSingularPoints(bw, bh, grid, list));
    if (seed == 0) {
      EXPECT_EQ(list.count(), 70);
    }
    const Pixels m = testing_support::RandomImage(w, h, seed + 40, 0, 127);
    auto t = std::make_unique<fpalgo::MinutiaeTemplate>();
    const int n = fpalgo::RefineSingularPoints(w, h, Rows(w, h, m), list, *t);
    EXPECT_LE(n, 64);
    EXPECT_EQ(n, t->singularCount);
  }
}

// The extraction's steps up to the singular points, on a synthetic image.
std::vector<Point> SingularPointsOf(const testing_support::RidgeImage& image, std::vector<int>* directions = nullptr) {
  const int w = image.width, h = image.height;
  ImageRows rows = Rows(w, h, image.pixels), scratch = fpalgo::Alloc2D(w, h), map = fpalgo::Alloc2D(w, h);
  EXPECT_TRUE(fpalgo::Mean3x3(w, h, rows));
  fpalgo::CopyImage(w, h, rows, scratch);
  EXPECT_TRUE(fpalgo::BoxMean(w, h, scratch, 4));
  EXPECT_TRUE(fpalgo::StretchContrast(w, h, rows, scratch, 128));
  EXPECT_TRUE(fpalgo::Mean3x3(w, h, scratch));
  EXPECT_TRUE(fpalgo::Mean3x3(w, h, scratch));
  int bw, bh;
  fpalgo::BlockGridSize(w, h, bw, bh);
  ImageRows dir = fpalgo::Alloc2D(bw, bh), conf = fpalgo::Alloc2D(bw, bh);
  EXPECT_TRUE(fpalgo::BlockOrientation(w, h, scratch, bw, bh, dir, conf, 17));
  EXPECT_TRUE(fpalgo::DropIsolatedBlocks(bw, bh, dir, conf, 207));
  fpalgo::SingularCandidates candidates;
  EXPECT_TRUE(candidates.AllocateForGrid(bw, bh));
  EXPECT_TRUE(fpalgo::FindSingularPoints(bw, bh, dir, candidates));
  EXPECT_TRUE(fpalgo::PixelOrientation(w, h, scratch, map, 16, 16, 19, 0));
  auto t = std::make_unique<fpalgo::MinutiaeTemplate>();
  fpalgo::RefineSingularPoints(w, h, map, candidates, *t);
  std::vector<Point> out;
  for (int i = 0; i < t->singularCount; ++i) {
    out.push_back({t->singularX[i], t->singularY[i], t->singularType[i]});
    if (directions) directions->push_back(t->singularDirection[i]);
  }
  return out;
}

testing_support::RidgeOptions Noisy(uint32_t seed) {
  testing_support::RidgeOptions o;
  o.noise = 25;
  o.seed = seed;
  return o;
}

TEST(SingularPoints, StripesHaveNone) {
  for (double orientation : {0.0, 17.0, 45.0, 80.0})
    EXPECT_TRUE(SingularPointsOf(testing_support::Stripes(orientation, Noisy(3))).empty()) << orientation;
}

TEST(SingularPoints, LoopDeltaAndWhorlGiveOnePointEach) {
  using testing_support::Singularity;
  const std::tuple<Singularity, double, double, int> cases[] = {
      {Singularity::kLoop, 131, 150, 1}, {Singularity::kDelta, 120, 205, -1}, {Singularity::kWhorl, 126, 178, 2}};
  for (const auto& [kind, x, y, type] : cases) {
    SCOPED_TRACE(type);
    const auto points = SingularPointsOf(testing_support::SingularRidges(kind, x, y, 60, Noisy(4)));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_LE(std::hypot(points[0].x - x, points[0].y - y), 24);
    EXPECT_EQ(points[0].type, type);
  }
}

// Turning a loop by 30° about the image centre (from +x towards +y) moves its point with it and
// adds 20 steps to its direction.
TEST(SingularPoints, ATurnedLoopTurnsItsPointAndDirection) {
  const double cx = 128, cy = 180, x = 125, y = 140;
  const double a = 30 * 3.14159265358979323846 / 180;
  const double tx = cx + std::cos(a) * (x - cx) - std::sin(a) * (y - cy);
  const double ty = cy + std::sin(a) * (x - cx) + std::cos(a) * (y - cy);
  std::vector<int> before, after;
  const auto p0 = SingularPointsOf(testing_support::SingularRidges(testing_support::Singularity::kLoop, x, y, 60,
                                                                   Noisy(5)), &before);
  const auto p1 = SingularPointsOf(testing_support::SingularRidges(testing_support::Singularity::kLoop, tx, ty, 80,
                                                                   Noisy(6)), &after);
  ASSERT_EQ(p0.size(), 1u);
  ASSERT_EQ(p1.size(), 1u);
  EXPECT_LE(std::hypot(p1[0].x - tx, p1[0].y - ty), 24);
  const int turn = ((after[0] - before[0]) % 240 + 240) % 240;
  EXPECT_NEAR(turn, 20, 5);
}

}  // namespace
