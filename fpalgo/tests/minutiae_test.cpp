/*
 * Checks the stages between a thinned ridge image and the final minutiae list: direction tracing,
 * reliability, filter rules, texture measures, detection and compaction. Small cases carry
 * expected numbers worked out by hand, while seeded random cases are compared with the plain
 * reference versions from plain_stages.h. The stages share one MinutiaeTemplate: detection fills
 * it, the filter overwrites the direction of a rejected minutia with a negative code, and
 * compaction then drops the entries with negative directions. That is why the filter tests compare
 * direction lists, and why the closing tests run the stages in just this order.
 */
#include "fpalgo/minutiae.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fpalgo/geometry.h"
#include "fpalgo/image.h"
#include "fpalgo/skeleton.h"
#include "fpalgo/skeleton_repair.h"
#include "fpalgo/template.h"
#include "../src/minutiae_patch.h"
#include "fpalgo_testing/thick_ridges.h"
#include "plain_stages.h"
#include "skeleton_fixture.h"
#include "testing/images.h"

namespace {

using fpalgo::ImageRows;
using fpalgo::MinutiaeTemplate;
using skeleton_testing::Pixels;

using M = fpalgo_test::plain::Minutia;
using fpalgo_test::plain::ReferenceFilter;
using fpalgo_test::plain::ReferenceHalves;
using fpalgo_test::plain::ReferencePatch;
using fpalgo_test::plain::ReferencePoorTexture;

// Entries are copied with no bound check, so the list must fit the template's 1,024 places.
std::unique_ptr<MinutiaeTemplate> Template(const std::vector<M>& list) {
  auto t = std::make_unique<MinutiaeTemplate>();
  t->count = static_cast<int>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    t->x[i] = list[i].x;
    t->y[i] = list[i].y;
    t->direction[i] = list[i].direction;
    t->type[i] = list[i].type;
    // The index serves as a tag: after compaction it tells which entry of the original list a
    // survivor was.
    t->reliability[i] = static_cast<int>(i);
  }
  return t;
}

// Marked entries come along with their negative codes, so the result lines up index by index with
// the list given to Template as long as nothing has been compacted.
std::vector<int> Directions(const MinutiaeTemplate& t, int n) { return std::vector<int>(t.direction, t.direction + n); }

// Rows are filled one by one through their pointers, so nothing is assumed about how they lie in
// memory relative to each other.
ImageRows Blank(int w, int h) {
  ImageRows img = fpalgo::Alloc2D(w, h);
  for (int y = 0; y < h; ++y) std::fill(img[y], img[y] + w, fpalgo::kValley);
  return img;
}

// ---------------------------------------------------------------------------------------------
// Directions

TEST(EndingDirection, RidgesOfTwentyStepsOrMore) {
  // A full turn is 240 units of 1.5 degrees, and y grows downwards, so angles run clockwise on
  // screen: right 0, down 60, left 120, up 180. The direction points from the ending into its
  // ridge.
  struct Case {
    const char* name;
    int dx, dy, length;  // the ridge runs from (100, 100) by (dx, dy) per pixel
    int expected;
  };
  // A ridge of n pixels offers n - 1 steps. Length 21 ends at x = 120, exactly 20 steps from 100,
  // and yields a direction; length 20 ends at 119 and yields -20, the code for a ridge too short
  // to give one.
  const Case cases[] = {
      {"thirty to the right", 1, 0, 30, 0},     {"thirty down", 0, 1, 30, 60},
      {"thirty to the left", -1, 0, 30, 120},   {"thirty up", 0, -1, 30, 180},
      {"thirty down-right", 1, 1, 30, 30},      {"twenty-one: the 20th step lands", 1, 0, 21, 0},
      {"fifteen: too short", 1, 0, 15, -20},    {"twenty: the last pixel is not stepped off", 1, 0, 20, -20},
  };
  for (const Case& c : cases) {
    ImageRows img = Blank(256, 200);
    for (int i = 0; i < c.length; ++i) img[100 + i * c.dy][100 + i * c.dx] = fpalgo::kRidge;
    // The snapshot holds the tracer to leaving the image as it found it, since later traces read
    // the same pixels.
    const std::vector<uint8_t> before = Pixels(img);
    EXPECT_EQ(fpalgo::EndingDirection(256, 200, img, 100, 100), c.expected) << c.name;
    EXPECT_EQ(Pixels(img), before) << c.name;
  }
}

TEST(BranchBisector, ClosestPairAndDegenerateBranches) {
  struct Case {
    int a0, a1, a2, expected;
  };
  // Differences are taken on the 240-unit circle, so 220 and 20 are 40 apart, not 200. When the
  // closest pair straddles zero, half the gap is added to the larger angle and a result of 240 has
  // to fold to 0. The last three cases have a computable middle, yet must give -20 because of how
  // the branches lie: 0, 30 and 50 spread over fewer than 60 units, and 0 and 0 coincide.
  const Case cases[] = {
      {120, 220, 20, 0},   // closest pair 220 and 20 (angle 40): (240 - 200) / 2 + 220 = 240, written 0
      {120, 210, 30, 0},   // a symmetric fork opening to the right
      {0, 100, 140, 120},  // closest pair 100 and 140
      {0, 70, 160, 35},
      {140, 60, 100, 80},  // (a0, a2) ties with (a1, a2) at 40 and does not replace it    // (a0, a1) at 70 is closer than (a1, a2) at 90 and (a0, a2) at 80
      {200, 80, 10, 225},  // (a0, a2) at 50 is the closest: (240 - 190) / 2 + 200
      {0, 30, 50, -20},    // all three within 60 steps
      {0, 0, 120, -20},    // two branches the same way
      {0, 59, 30, -20},    // the widest angle 59
  };
  for (const Case& c : cases)
    EXPECT_EQ(fpalgo::BranchBisector(c.a0, c.a1, c.a2), c.expected) << c.a0 << " " << c.a1 << " " << c.a2;
}

TEST(BifurcationDirection, ForksDrawnOneWide) {
  // With long tines the branches leave at 120 (stem), 210 and 30, so the two tines are the closest
  // pair, 60 apart, and their middle is 0. A tine of eight pixels is too short to trace and the
  // whole fork gets -666, which is negative and so falls to compaction later.
  struct Case {
    const char* name;
    int tineLength;
    int expected;
  };
  // Stem to the left of B = (50, 50), tines up-right and down-right.
  const Case cases[] = {{"long tines: between them", 30, 0}, {"a tine of eight pixels", 8, -666}};
  for (const Case& c : cases) {
    ImageRows img = Blank(100, 100);
    // Starting at i = 0 draws the fork pixel B itself together with the stem.
    for (int i = 0; i <= 30; ++i) img[50][50 - i] = fpalgo::kRidge;
    for (int i = 1; i <= c.tineLength; ++i) img[50 - i][50 + i] = img[50 + i][50 + i] = fpalgo::kRidge;
    const std::vector<uint8_t> before = Pixels(img);
    // The tracer is meant for a pixel where three branches meet; if the drawing did not give
    // crossing number 3, the direction checked next would say nothing about forks.
    ASSERT_EQ(fpalgo::CrossingNumber(img, 50, 50), 3);
    EXPECT_EQ(fpalgo::BifurcationDirection(100, 100, img, 50, 50), c.expected) << c.name;
    EXPECT_EQ(Pixels(img), before) << c.name;
  }
}

TEST(BifurcationDirection, GivesBackTheClosedNeighboursWhenABranchStopsAtOnce) {
  // B = (5, 1) on row 1: its first branch steps straight up out of rows 1..h - 2 and stops before
  // its second step, with L and R closed behind it.
  ImageRows img = skeleton_testing::TextImage({".....#....", "....###...", ".....#....", ".....#....", ".........."});
  // Taken before the call because this path leaves early, after neighbours have been closed; a
  // return that skipped the restoring step would show up as a difference here.
  const std::vector<uint8_t> before = Pixels(img);
  // The row comes before the column in this call: 1, 5 names the pixel at x = 5, y = 1.
  EXPECT_EQ(fpalgo::BifurcationDirection(10, 5, img, 1, 5), -666);
  EXPECT_EQ(Pixels(img), before);
}

// ---------------------------------------------------------------------------------------------
// Reliability

TEST(MinutiaReliability, TellingWindows) {
  struct Case {
    const char* name;
    int centre, others;
    int expected;
  };
  // The expected value is the sum of orientation differences, scaled by 255 over 60 times the
  // number of counted pixels. Radius 10 gives 21 x 21 = 441 pixels, and the centre adds a
  // difference of 0, hence 440 of 441. Orientations repeat after 120, so a difference of 90 counts
  // as 30, giving 127, while the right angle gives 254.
  const Case cases[] = {
      {"one orientation", 40, 40, 0},
      {"a right angle around the centre", 0, 60, 440 * 60 * 255 / (441 * 60)},
      {"differences over 60 fold back", 0, 90, 440 * 30 * 255 / (441 * 60)},
      {"the centre has no direction", 127, 60, 0},
      {"the centre has 120..126", 121, 60, 0},
      {"nothing around has a direction", 10, 127, 0},
      {"others with 120..126 do not count", 10, 124, 0},
  };
  for (const Case& c : cases) {
    ImageRows map = fpalgo::Alloc2D(60, 60);
    // The high bit is set on the surroundings to show that it is masked off before orientations
    // are compared and does not exclude a pixel from the window.
    for (int y = 0; y < 60; ++y) std::fill(map[y], map[y] + 60, static_cast<uint8_t>(c.others | 0x80));
    map[30][30] = static_cast<uint8_t>(c.centre);
    EXPECT_EQ(fpalgo::MinutiaReliability(60, 60, map, 30, 30, 10), c.expected) << c.name;
  }
  // Orientation bits 120..126 count neither for the sum nor for the number of pixels.
  ImageRows mixed = fpalgo::Alloc2D(60, 60);
  for (int y = 0; y < 60; ++y) std::fill(mixed[y], mixed[y] + 60, static_cast<uint8_t>(124));
  mixed[30][30] = 0;
  mixed[25][35] = 60;
  // Just two pixels count, the centre with difference 0 and the one at row 25, column 35 with 60,
  // so the mean is 30 and the result 127.
  EXPECT_EQ(fpalgo::MinutiaReliability(60, 60, mixed, 30, 30, 10), 60 * 255 / (2 * 60));
  // Clipped at the corner: 11 × 11 pixels, the centre among them.
  ImageRows map = fpalgo::Alloc2D(60, 60);
  for (int y = 0; y < 60; ++y) std::fill(map[y], map[y] + 60, static_cast<uint8_t>(60));
  map[0][0] = 0;
  // Dividing by the clipped count of 121 keeps the value high at 252; dividing by the full 441
  // would drop it to 69.
  EXPECT_EQ(fpalgo::MinutiaReliability(60, 60, map, 0, 0, 10), 120 * 60 * 255 / (121 * 60));
}

// ---------------------------------------------------------------------------------------------
// Filter rules

std::vector<int> FilteredDirections(int w, int h, const ImageRows& map, const std::vector<M>& list, bool pairRule) {
  // A null image is accepted here because the texture rule is off. The check is an EXPECT since
  // gtest's ASSERT macros can be used only in functions returning void.
  auto t = Template(list);
  EXPECT_TRUE(fpalgo::FilterMinutiae(w, h, nullptr, map, *t, pairRule ? 1 : 0, 0));
  return Directions(*t, t->count);
}

TEST(FilterMinutiae, Crowding) {
  // The map is used as allocated and has to read as zero, meaning foreground throughout, or the
  // background rule would add marks of its own.
  const ImageRows map = fpalgo::Alloc2D(100, 100);
  std::vector<M> seven, six;
  // The points sit on a grid of step 4; the widest pair, (48, 40) and (40, 48), has squared
  // distance 128. So each of the seven has six neighbours and is marked -15, while with six points
  // each has five and stays.
  for (int i = 0; i < 7; ++i) seven.push_back({40 + (i % 3) * 4, 40 + (i / 3) * 4, 10 * i, 0});  // squares < 196
  six.assign(seven.begin(), seven.begin() + 6);
  EXPECT_EQ(FilteredDirections(100, 100, map, seven, false), std::vector<int>(7, -15));
  EXPECT_EQ(FilteredDirections(100, 100, map, six, false), (std::vector<int>{0, 10, 20, 30, 40, 50}));
  // Already marked minutiae still count for their neighbours.
  seven[6].direction = -20;
  // The crowding code also replaces a mark that was already there: the entry that came in as -20
  // ends as -15.
  EXPECT_EQ(FilteredDirections(100, 100, map, seven, false), std::vector<int>(7, -15));
  // Two of seven are fourteen apart on one row: 196 is not below 196, so they have five
  // neighbours each and stay, while the five between them have six.
  const std::vector<M> row = {{45, 42, 0, 0},  {49, 42, 10, 0}, {40, 44, 20, 0}, {47, 44, 30, 0},
                              {54, 44, 40, 0}, {45, 46, 50, 0}, {49, 46, 60, 0}};
  EXPECT_EQ(FilteredDirections(100, 100, map, row, false), (std::vector<int>{-15, -15, 20, -15, 40, -15, -15}));
}

TEST(FilterMinutiae, OpposedPairs) {
  struct Case {
    const char* name;
    M a, b;
    bool removed;
  };
  // Distance and angle must both fit. Endings have to touch, bifurcations may be up to 5 apart,
  // and a mixed pair 2 apart is left alone. The angle between the directions, folded to at most
  // 120, must reach 102: 0 and 100 miss by two, while 10 and 140 differ by 130, which folds to 110
  // and qualifies.
  const Case cases[] = {
      {"endings that are 8-neighbours, 0 and 120", {50, 50, 0, 0}, {51, 51, 120, 0}, true},
      {"endings 2 apart", {50, 50, 0, 0}, {52, 50, 120, 0}, false},
      {"bifurcations 5 apart", {50, 50, 0, 1}, {55, 50, 120, 1}, true},
      {"bifurcations 6 apart", {50, 50, 0, 1}, {56, 50, 120, 1}, false},
      {"an ending and a bifurcation 2 apart", {50, 50, 0, 0}, {52, 50, 120, 1}, false},
      {"0 and 100 on one pixel", {50, 50, 0, 1}, {50, 50, 100, 1}, false},
      {"0 and 102: within 18 of a half turn", {50, 50, 0, 1}, {50, 50, 102, 1}, true},
      {"10 and 140 wrap round", {50, 50, 10, 1}, {53, 53, 140, 1}, true},
  };
  const ImageRows map = fpalgo::Alloc2D(100, 100);
  for (const Case& c : cases) {
    const std::vector<int> got = FilteredDirections(100, 100, map, {c.a, c.b}, true);
    const std::vector<int> expected =
        c.removed ? std::vector<int>{-45, -45} : std::vector<int>{c.a.direction, c.b.direction};
    EXPECT_EQ(got, expected) << c.name;
    // Two minutiae are far too few for crowding and lie well inside the border, so with the pair
    // rule off nothing else can touch them.
    EXPECT_EQ(FilteredDirections(100, 100, map, {c.a, c.b}, false), (std::vector<int>{c.a.direction, c.b.direction}))
        << c.name << " without the rule";
  }
  // A minutia takes part in one pair only: the first of two partners is taken; a marked one is
  // skipped.
  EXPECT_EQ(FilteredDirections(100, 100, map, {{50, 50, 0, 1}, {52, 50, 120, 1}, {54, 50, 120, 1}}, true),
            (std::vector<int>{-45, -45, 120}));
  // Now the middle one arrives marked and keeps its -20, which leaves the first free to pair with
  // the third.
  EXPECT_EQ(FilteredDirections(100, 100, map, {{50, 50, 0, 1}, {52, 50, -20, 1}, {54, 50, 120, 1}}, true),
            (std::vector<int>{-45, -20, -45}));
}

TEST(FilterMinutiae, BorderAndBackground) {
  struct Case {
    int x, y;
    bool removed;
  };
  // The kept range is 10 to size - 11 on both axes: up to 245 for width 256 and up to 349 for
  // height 360.
  const Case cases[] = {{9, 100, true}, {10, 100, false}, {245, 100, false}, {246, 100, true},
                        {100, 9, true}, {100, 10, false}, {100, 349, false}, {100, 350, true}};
  const ImageRows map = fpalgo::Alloc2D(256, 360);
  for (const Case& c : cases)
    EXPECT_EQ(FilteredDirections(256, 360, map, {{c.x, c.y, 7, 0}}, false)[0], c.removed ? -25 : 7) << c.x << ", " << c.y;
  ImageRows spotted = fpalgo::Alloc2D(256, 360);
  spotted[110][110] = fpalgo::kBackgroundBit;
  // The background bit lies exactly 10 to the right and 10 below (100, 100), the far corner of its
  // surroundings. Moving the minutia one pixel left or up puts the bit out of reach.
  EXPECT_EQ(FilteredDirections(256, 360, spotted, {{100, 100, 7, 0}}, false)[0], -25);
  EXPECT_EQ(FilteredDirections(256, 360, spotted, {{99, 100, 7, 0}}, false)[0], 7);
  EXPECT_EQ(FilteredDirections(256, 360, spotted, {{100, 99, 7, 0}}, false)[0], 7);
  // Coordinates far outside are refused by the bounds, never read from the map.
  EXPECT_EQ(FilteredDirections(256, 360, map, {{-2147483647, 5, 7, 0}, {2147483647, 5, 7, 0}, {5, 2147483647, 7, 0}},
                               true),
            (std::vector<int>{-25, -25, -25}));
}

TEST(FilterMinutiae, WindowedRulesEqualAFullScanOnSeededLists) {
  const ImageRows map = fpalgo::Alloc2D(120, 120);
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 gen(seed);
    const int n = 2 + static_cast<int>(gen() % 250);
    std::vector<M> list;
    for (int i = 0; i < n; ++i) {
      // Braced initialisers are evaluated left to right, so the draws land in the same fields with
      // any compiler and a failing seed can be reproduced.
      M m{static_cast<int>(gen() % 120), static_cast<int>(gen() % 120), static_cast<int>(gen() % 240),
          static_cast<int>(gen() % 2)};
      // Some entries start out marked, to cover the rule that they count for crowding but cannot
      // be paired.
      if (gen() % 8 == 0) m.direction = -20;
      list.push_back(m);
      // Duplicates, 8-neighbours and near-opposite partners.
      if (gen() % 4 == 0) list.push_back(m);
      // The partner's direction is 110 to 129 units on, which folds to between 110 and 120 and so
      // meets the angle condition. For a marked entry the sum is still at least 90, so the
      // remainder cannot turn negative. A partner may land one pixel outside the map, which
      // exercises the border rule too.
      if (gen() % 3 == 0)
        list.push_back({m.x + static_cast<int>(gen() % 3) - 1, m.y + static_cast<int>(gen() % 2),
                        (m.direction + 110 + static_cast<int>(gen() % 20)) % 240, m.type});
    }
    // This is the raster order in which detection delivers minutiae. The order affects the
    // outcome, because the first suitable partner is taken, and the stable sort keeps entries on
    // the same pixel in the order they were drawn.
    std::stable_sort(list.begin(), list.end(), [](const M& a, const M& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // At most 251 draws with two extras each make 753 entries, so the cut matters only if the
    // numbers above are raised; Template copies without checking.
    if (list.size() > 1024) list.resize(1024);
    for (bool pairRule : {false, true}) {
      std::vector<M> expected = list;
      ReferenceFilter(120, 120, map, expected, pairRule);
      std::vector<int> want;
      for (const M& m : expected) want.push_back(m.direction);
      EXPECT_EQ(FilteredDirections(120, 120, map, list, pairRule), want) << "seed " << seed << " pairs " << pairRule;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Texture

using Patch = std::vector<uint8_t>;

TEST(SmoothPatch, EqualsThePlainMean) {
  // Widths of sixteen and more take eight means at a time.
  const int sizes[][2] = {{30, 30}, {3, 3}, {5, 7}, {30, 4}, {16, 5}, {17, 30}, {23, 9}, {15, 12}};
  uint32_t seed = 11;
  for (const auto& s : sizes) {
    const int w = s[0], h = s[1];
    Patch patch = testing_support::RandomImage(w, h, seed++);
    const Patch expected = fpalgo_test::plain::ReferenceSmoothPatch(patch, w, h);
    // Random contents show that the result does not depend on what the scratch buffer held;
    // afterwards it must be all zero.
    Patch scratch = testing_support::RandomImage(w, h, seed++);  // whatever it held
    ASSERT_TRUE(fpalgo::SmoothPatch(patch.data(), scratch.data(), w, h));
    EXPECT_EQ(patch, expected) << w << " x " << h;
    EXPECT_EQ(scratch, Patch(scratch.size(), 0)) << w << " x " << h;
  }
  Patch small(4, 9), scratch(4, 9);
  // A 2 x 2 patch is refused, and the patch must come back unchanged.
  EXPECT_FALSE(fpalgo::SmoothPatch(small.data(), scratch.data(), 2, 2));
  EXPECT_EQ(small, Patch(4, 9));
}

TEST(TextureHalvesTest, TellingPatchesAndThePlainReference) {
  constexpr int n = fpalgo::kPatchSize;
  Patch scratch(n * n);
  int32_t measures[4];
  Patch uniform(n * n, 90);
  // The result is 1 when a half has too little texture, 0 when all four carry enough, and -1 when
  // the call is refused.
  EXPECT_EQ(fpalgo::TextureHalvesTest(uniform.data(), scratch.data(), n, measures), 1);
  EXPECT_EQ(std::vector<int32_t>(measures, measures + 4), std::vector<int32_t>(4, 0));

  // Stripes across the rows: every difference 100, the bottom half with its row of zeros.
  Patch stripes(n * n);
  for (int r = 0; r < n; ++r) std::fill(stripes.begin() + r * n, stripes.begin() + (r + 1) * n, r % 2 ? 150 : 50);
  // A step of 100 squares to 10000. The last row has no row below it and adds zeros, so the bottom
  // half averages 14 of 15 rows, 9333, and the left and right halves 29 of 30, 9666. The top half
  // has its full 15.
  EXPECT_EQ(fpalgo::TextureHalvesTest(stripes.data(), scratch.data(), n, measures), 0);
  EXPECT_EQ(std::vector<int32_t>(measures, measures + 4), (std::vector<int32_t>{10000, 9333, 9666, 9666}));

  // Stripes in the top half only: the bottom measure stays low.
  Patch top = stripes;
  // Row 15 is already 150, so the bottom half becomes uniform, while the step from row 14 to row
  // 15 still counts for the top half. One weak half is enough for the result 1.
  std::fill(top.begin() + 16 * n, top.end(), 150);
  EXPECT_EQ(fpalgo::TextureHalvesTest(top.data(), scratch.data(), n, measures), 1);
  EXPECT_EQ(measures[0], 10000);
  EXPECT_EQ(measures[1], 0);

  // The real patch size is listed twice, so it gets a third of the seeds; the odd sizes cannot be
  // split into equal halves.
  const int sizes[] = {n, n, 7, 16, 17, 23};  // sixteen and more are summed sixteen bytes at a time
  for (uint32_t seed = 1; seed <= 36; ++seed) {
    const int size = sizes[seed % 6];
    Patch p = testing_support::RandomImage(size, size, seed, 0, static_cast<int>(seed * 8));
    int expected[4];
    const int want = ReferenceHalves(p, size, expected);
    ASSERT_EQ(fpalgo::TextureHalvesTest(p.data(), scratch.data(), size, measures), want) << seed;
    EXPECT_EQ(std::vector<int32_t>(measures, measures + 4), std::vector<int32_t>(expected, expected + 4)) << seed;
  }
  // The buffer holds 900 bytes and size 31 would need 961, so the refusal has to come before any
  // pixel is read.
  EXPECT_EQ(fpalgo::TextureHalvesTest(uniform.data(), scratch.data(), 31, measures), -1);
}

// Every direction, at points well inside, near each side and corner, and outside the image.
TEST(TexturePatch, EqualsThePlainSamplesInEveryDirection) {
  constexpr int w = 61, h = 53;
  const ImageRows img = fpalgo::RowsFromBuffer(w, h, testing_support::RandomImage(w, h, 17).data());
  // (15, 15) and (45, 37) stand exactly half a patch from two sides, and (-4, 60) is itself
  // outside the image.
  const int points[][2] = {{30, 26}, {15, 15}, {45, 37}, {3, 26}, {57, 26}, {30, 2}, {30, 50}, {0, 0}, {60, 52}, {-4, 60}};
  // The buffer is reused between calls, so a sample left unwritten would keep an old value and be
  // likely to show up in the comparison.
  Patch patch(900);
  for (const auto& pt : points)
    for (int d = 0; d < 240; ++d) {
      const M m{pt[0], pt[1], d, 0};
      fpalgo::detail::SampleTexturePatch(w, h, img, m.x, m.y, d, patch.data());
      ASSERT_EQ(patch, ReferencePatch(img, w, h, m)) << pt[0] << ", " << pt[1] << " direction " << d;
    }
}

TEST(FilterMinutiae, TextureRuleEqualsThePlainReference) {
  constexpr int w = 96, h = 120;
  const std::vector<uint8_t> grey = testing_support::FingerprintLikeImage(w, h, 5);
  const ImageRows img = fpalgo::RowsFromBuffer(w, h, grey.data());
  const ImageRows map = fpalgo::Alloc2D(w, h);
  std::mt19937 gen(3);
  std::vector<M> list;
  // Five rows apart, so that no minutia is crowded out before the texture rule.
  for (int y = 10; y < h - 10; y += 5) list.push_back({10 + static_cast<int>(gen() % (w - 20)), y, static_cast<int>(gen() % 240), 0});
  list.push_back({10, 10, 0, 0});  // the patch reaches outside the image
  std::stable_sort(list.begin(), list.end(), [](const M& a, const M& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  auto t = Template(list);
  std::vector<uint8_t> work(fpalgo::kTextureWorkBytes);
  ASSERT_TRUE(fpalgo::FilterMinutiae(w, h, &img, map, *t, 0, 1, work.data(), work.size()));
  int poor = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const bool expected = ReferencePoorTexture(img, w, h, list[i]);
    poor += expected;
    EXPECT_EQ(t->direction[i], expected ? -1 : list[i].direction) << i;
  }
  // Both outcomes must occur, or the comparison above would also pass for a filter that marked
  // nothing or everything.
  EXPECT_GT(poor, 0);
  EXPECT_LT(poor, static_cast<int>(list.size()));

  // Refusals mark nothing.
  auto u = Template(list);
  // The three refusals are a texture rule without an image, a work buffer one byte short, and a
  // width that does not match the data. They share one template, so a mark left by any of them
  // fails the comparison below.
  EXPECT_FALSE(fpalgo::FilterMinutiae(w, h, nullptr, map, *u, 1, 1));
  EXPECT_FALSE(fpalgo::FilterMinutiae(w, h, &img, map, *u, 1, 1, work.data(), work.size() - 1));
  EXPECT_FALSE(fpalgo::FilterMinutiae(w + 1, h, &img, map, *u, 1, 0));
  EXPECT_EQ(Directions(*u, u->count), Directions(*Template(list), u->count));
}

// ---------------------------------------------------------------------------------------------
// Compaction and detection

TEST(CompactMinutiae, KeepsTheUnmarkedInOrder) {
  auto t = Template({{1, 2, 3, 0}, {4, 5, -1, 1}, {7, 8, 9, 1}, {10, 11, -666, 0}});
  fpalgo::CompactMinutiae(*t);
  // The survivors are the entries with direction 0 or more, and each keeps its fields together:
  // the tag 2 shows that the second one was third in the list.
  ASSERT_EQ(t->count, 2);
  EXPECT_EQ((std::vector<int>{t->x[0], t->y[0], t->direction[0], t->type[0], t->reliability[0]}),
            (std::vector<int>{1, 2, 3, 0, 0}));
  EXPECT_EQ((std::vector<int>{t->x[1], t->y[1], t->direction[1], t->type[1], t->reliability[1]}),
            (std::vector<int>{7, 8, 9, 1, 2}));
  auto all = Template({{1, 2, -15, 0}, {4, 5, -25, 1}});
  fpalgo::CompactMinutiae(*all);
  EXPECT_EQ(all->count, 0);
  // A negative count must be treated as empty and set to 0, so that later loops and indexing start
  // from a valid number.
  all->count = -5;
  fpalgo::CompactMinutiae(*all);
  EXPECT_EQ(all->count, 0);
}

TEST(DetectMinutiae, ShortRidgesVanishAfterCompaction) {
  constexpr int w = 256, h = 200;
  const ImageRows map = fpalgo::Alloc2D(w, h);
  for (int length : {30, 15}) {
    ImageRows img = Blank(w, h);
    for (int i = 0; i < length; ++i) img[100][100 + i] = fpalgo::kRidge;
    auto t = std::make_unique<MinutiaeTemplate>();
    ASSERT_TRUE(fpalgo::DetectMinutiae(w, h, img, map, *t));
    // The short ridge is detected as well: its two endings are stored with direction -20, and it
    // is compaction that removes them.
    ASSERT_EQ(t->count, 2);
    EXPECT_EQ((std::vector<int>{t->x[0], t->y[0], t->type[0], t->x[1]}), (std::vector<int>{100, 100, 0, 100 + length - 1}));
    ASSERT_TRUE(fpalgo::FilterMinutiae(w, h, nullptr, map, *t, 1, 0));
    fpalgo::CompactMinutiae(*t);
    if (length == 30) {
      ASSERT_EQ(t->count, 2);
      EXPECT_EQ(t->direction[0], 0);
      EXPECT_EQ(t->direction[1], 120);
    } else {
      EXPECT_EQ(t->count, 0);
    }
  }
}

TEST(DetectMinutiae, DropsDetectionsBeyondTheTemplate) {
  // 1,200 dashes of two pixels: 2,400 endings, of which the first 1,024 in raster order stay.
  constexpr int w = 256, h = 360;
  ImageRows img = Blank(w, h);
  int dashes = 0;
  // The steps leave three valley columns and two valley rows between dashes, so each stays a
  // separate ridge with two endings.
  for (int y = 4; y < h - 4 && dashes < 1200; y += 3)
    for (int x = 4; x + 2 < w - 4 && dashes < 1200; x += 5, ++dashes) img[y][x] = img[y][x + 1] = fpalgo::kRidge;
  const ImageRows map = fpalgo::Alloc2D(w, h);
  auto t = std::make_unique<MinutiaeTemplate>();
  ASSERT_TRUE(fpalgo::DetectMinutiae(w, h, img, map, *t));
  ASSERT_EQ(t->count, fpalgo::kMaxMinutiae);
  const int perRow = 100;  // 50 dashes at x = 4, 9, ..., 249
  // Index 1023 falls in the row with number 1023 / 100 = 10, so y is 4 + 30 = 34. A detector that
  // kept other endings than the first ones would end on another row.
  EXPECT_EQ(t->y[1023], 4 + 3 * (1023 / perRow));
  EXPECT_EQ(t->direction[1023], -20);
}

// Detection is the direction tracers and the reliability at every foreground pixel 2 inside
// with crossing number 1 or 3, in raster order.
TEST(DetectMinutiae, EqualsThePixelByPixelDefinition) {
  for (uint32_t seed = 21; seed <= 24; ++seed) {
    const int w = 77 + static_cast<int>(seed), h = 61;
    ImageRows img = skeleton_testing::BlobSkeleton(w, h, seed, 50);
    // Some bytes neither 0 nor 255, which take part in no crossing.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (img[y][x] == fpalgo::kValley && (x * y + static_cast<int>(seed)) % 29 == 0) img[y][x] = 100;
    ImageRows map = fpalgo::Alloc2D(w, h);
    std::mt19937 gen(seed);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) map[y][x] = static_cast<uint8_t>((gen() % 120) | (gen() % 9 == 0 ? 0x80 : 0));
    std::vector<int> reliability;
    const std::vector<M> expected = fpalgo_test::plain::DetectMinutiae(w, h, img, map, reliability);
    auto t = std::make_unique<MinutiaeTemplate>();
    ASSERT_TRUE(fpalgo::DetectMinutiae(w, h, img, map, *t));
    // This stops the test on a mismatch, since the loop below indexes the expected lists by the
    // template's count.
    ASSERT_EQ(t->count, static_cast<int>(expected.size())) << "seed " << seed;
    for (int i = 0; i < t->count; ++i) {
      EXPECT_EQ((std::vector<int>{t->x[i], t->y[i], t->direction[i], t->type[i], t->reliability[i]}),
                (std::vector<int>{expected[i].x, expected[i].y, expected[i].direction, expected[i].type, reliability[i]}))
          << "seed " << seed << " minutia " << i;
    }
  }
}

// Random skeletons with random maps: direction bits 0..119 or 127, some background.
TEST(DetectMinutiae, SeededSkeletonsStayAsTheyWereAndCompactCleanly) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const int w = 64 + static_cast<int>(seed) * 13, h = 50 + static_cast<int>(seed) * 11;
    ImageRows img = skeleton_testing::BlobSkeleton(w, h, seed, 20 + static_cast<int>(seed) * 10);
    std::mt19937 gen(seed);
    ImageRows map = fpalgo::Alloc2D(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int v = gen() % 10 == 0 ? 127 : static_cast<int>(gen() % 120);
        map[y][x] = static_cast<uint8_t>(v | (gen() % 50 == 0 ? 0x80 : 0));
      }
    ASSERT_TRUE(fpalgo::CleanSkeleton(w, h, img, map));
    // Taken after cleaning, which may change the image; detection has to leave it as it is.
    const std::vector<uint8_t> skeleton = Pixels(img);
    auto t = std::make_unique<MinutiaeTemplate>();
    ASSERT_TRUE(fpalgo::DetectMinutiae(w, h, img, map, *t));
    EXPECT_EQ(Pixels(img), skeleton) << "seed " << seed;
    EXPECT_GT(t->count, 0);
    const std::vector<uint8_t> grey = testing_support::RandomImage(w, h, seed);
    const ImageRows input = fpalgo::RowsFromBuffer(w, h, grey.data());
    // Odd seeds switch the texture rule on without passing a work buffer, which the filter must
    // accept, unlike a buffer that is too small.
    ASSERT_TRUE(fpalgo::FilterMinutiae(w, h, &input, map, *t, 1, seed % 2));
    fpalgo::CompactMinutiae(*t);
    for (int i = 0; i < t->count; ++i) {
      // These bounds are what the filter and compaction promise together: no negative codes
      // remain, and the border rule leaves at least 10 pixels on each side.
      EXPECT_GE(t->direction[i], 0);
      EXPECT_LE(t->direction[i], 239);
      EXPECT_GE(t->x[i], 10);
      EXPECT_LT(t->x[i], w - 10);
      EXPECT_GE(t->y[i], 10);
      EXPECT_LT(t->y[i], h - 10);
      EXPECT_GE(t->reliability[i], 0);
      EXPECT_LE(t->reliability[i], 255);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The whole skeleton road on drawn thick ridges that run off the image except at the end or
// fork under test: thinning, bridging, repair, detection, the filter without the texture rule,
// compaction.

std::vector<M> SkeletonRoad(const fpalgo_testing::RidgeCanvas& canvas) {
  const int w = canvas.width(), h = canvas.height();
  ImageRows img = canvas.Rows();
  const ImageRows map = fpalgo::Alloc2D(w, h);
  auto t = std::make_unique<MinutiaeTemplate>();
  EXPECT_TRUE(fpalgo::ThinRidges(w, h, img, 12));
  EXPECT_TRUE(fpalgo::CleanSkeleton(w, h, img, map));
  EXPECT_TRUE(fpalgo::RepairSkeleton(w, h, img, map));
  EXPECT_TRUE(fpalgo::DetectMinutiae(w, h, img, map, *t));
  EXPECT_TRUE(fpalgo::FilterMinutiae(w, h, nullptr, map, *t, 1, 0));
  fpalgo::CompactMinutiae(*t);
  std::vector<M> found;
  for (int i = 0; i < t->count; ++i) found.push_back({t->x[i], t->y[i], t->direction[i], t->type[i]});
  return found;
}

// Lists what was found in the failure messages, so that a wrong count can be understood without
// running the case again.
std::string Describe(const std::vector<M>& found) {
  std::string s;
  for (const M& m : found)
    s += "(" + std::to_string(m.x) + ", " + std::to_string(m.y) + ") dir " + std::to_string(m.direction) + " type " +
         std::to_string(m.type) + "; ";
  return s;
}

constexpr int kRoadSize = 128;
constexpr double kRoadCentre = 64.0;

TEST(SkeletonRoad, ABarsFreeEndGivesOneEndingAtItsCap) {
  for (int k = 0; k < 16; ++k) {
    const double angle = 22.5 * k;  // from the free end into the bar
    const double width = 3 + k % 3;
    fpalgo_testing::RidgeCanvas canvas(kRoadSize, kRoadSize);
    // The farthest corner is about 91 pixels from the centre, so a ray of 200 leaves the image at
    // every angle. An ending where it leaves would stand in the 10-pixel border that the filter
    // clears.
    canvas.Ray(kRoadCentre, kRoadCentre, angle, 200, width);
    const std::vector<M> found = SkeletonRoad(canvas);
    const std::string what = "angle " + std::to_string(angle) + " width " + std::to_string(width) + ": " + Describe(found);
    ASSERT_EQ(found.size(), 1u) << what;
    EXPECT_EQ(found[0].type, 0) << what;
    EXPECT_LE(std::hypot(found[0].x - kRoadCentre, found[0].y - kRoadCentre), 2.0) << what;
    // Dividing degrees by 1.5 gives direction units, so 22.5 degrees becomes 15; the tolerance of
    // 10 units is 15 degrees.
    EXPECT_LE(fpalgo::DirectionAngle(found[0].direction, static_cast<int>(std::lround(angle / 1.5)) % 240), 10) << what;
  }
}

TEST(SkeletonRoad, AForkGivesOneBifurcationBetweenItsTines) {
  for (int k = 0; k < 16; ++k) {
    const double stem = 22.5 * k;
    const double half = 30 + 10 * (k % 3);  // tines 60, 80 or 100 degrees apart
    // The width changes after every three values of k while the spread changes with each, so the
    // first nine rounds cover all nine combinations.
    const double width = 3 + (k / 3) % 3;
    fpalgo_testing::RidgeCanvas canvas(kRoadSize, kRoadSize);
    canvas.Fork(kRoadCentre, kRoadCentre, stem, stem + 180 - half, stem + 180 + half, 200, width);
    const std::vector<M> found = SkeletonRoad(canvas);
    const std::string what = "stem " + std::to_string(stem) + " half " + std::to_string(half) + " width " +
                             std::to_string(width) + ": " + Describe(found);
    ASSERT_EQ(found.size(), 1u) << what;
    EXPECT_EQ(found[0].type, 1) << what;
    EXPECT_LE(std::hypot(found[0].x - kRoadCentre, found[0].y - kRoadCentre), 4.0) << what;
    // The tines are 60 to 100 degrees apart and each is at least 130 from the stem, so they are
    // the closest pair and the direction should lie midway, opposite the stem. Stem 0 gives 180 /
    // 1.5 = 120. Staying below half / 1.5 units, 20 for a half angle of 30, means pointing between
    // the tines.
    const int between = static_cast<int>(std::lround((stem + 180) / 1.5)) % 240;
    EXPECT_LT(fpalgo::DirectionAngle(found[0].direction, between), static_cast<int>(half / 1.5)) << what;
  }
}

}  // namespace
