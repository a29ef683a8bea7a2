#include "fpalgo/skeleton_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fpalgo/geometry.h"
#include "fpalgo/image.h"
#include "fpalgo/skeleton.h"
#include "plain_stages.h"
#include "skeleton_fixture.h"

namespace {

using fpalgo::BranchTrace;
using fpalgo::ImageRows;
using skeleton_testing::ImageText;
using skeleton_testing::Pixels;
using skeleton_testing::Text;
using skeleton_testing::TextImage;

// A blank text image to draw pixel paths on.
struct Sketch {
  Text rows;
  Sketch(int w, int h) : rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.')) {}
  Sketch& Put(int x, int y, char c = '#') {
    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
    return *this;
  }
  // n pixels from (x, y) on, each (dx, dy) from the one before.
  Sketch& Run(int x, int y, int dx, int dy, int n, char c = '#') {
    for (int i = 0; i < n; ++i) Put(x + i * dx, y + i * dy, c);
    return *this;
  }
};

// Two branching points P = (7, 35) and M = (7, 49), 14 rows apart, each with a long outward
// ridge (up from P, down from M), joined by two arcs: the right one of 15 points from P to M,
// the left one of 15 points, or 16 when it takes a step sideways.
Sketch Hole(bool longerLeftArc, char rightArc = '#', char leftArc = '#', int w = 15, int ox = 0) {
  Sketch s(w, 70);
  const int x = 7 + ox;
  s.Run(x, 3, 0, 1, 33).Put(x, 35).Put(x, 49).Run(x, 50, 0, 1, 18);  // ridges and P, M
  s.Put(x + 1, 36, rightArc).Run(x + 2, 37, 0, 1, 11, rightArc).Put(x + 1, 48, rightArc);
  if (longerLeftArc)
    s.Put(x - 1, 36, leftArc).Put(x - 2, 36, leftArc).Put(x - 3, 37, leftArc).Run(x - 3, 38, 0, 1, 9, leftArc)
        .Put(x - 2, 47, leftArc).Put(x - 1, 48, leftArc);
  else
    s.Put(x - 1, 36, leftArc).Run(x - 2, 37, 0, 1, 11, leftArc).Put(x - 1, 48, leftArc);
  return s;
}

TEST(TraceBranches, FollowsAHoleFromItsUpperPoint) {
  ImageRows img = TextImage(Hole(false).rows);
  const std::vector<uint8_t> before = Pixels(img);
  BranchTrace t;
  ASSERT_TRUE(fpalgo::TraceBranches(img, 15, 70, 7, 35, t, 1));
  EXPECT_EQ(Pixels(img), before);  // restore = 1 gives everything back
  ASSERT_EQ(t.branchCount, 3);
  struct Branch {
    int count, status, lastX, lastY, direction;
  };
  const Branch expected[3] = {
      {30, fpalgo::kBranchFull, 7, 6, 180},     // straight up, cut at 30 points
      {15, fpalgo::kBranchJoins, 7, 49, 60},    // the right arc (DR comes before DL), onto M
      {15, fpalgo::kBranchJoins, 7, 49, 60},    // the left arc, onto the right arc's end
  };
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(t.count[k], expected[k].count) << k;
    EXPECT_EQ(t.status[k], expected[k].status) << k;
    EXPECT_EQ(t.X[k][0], 7) << k;
    EXPECT_EQ(t.Y[k][0], 35) << k;
    EXPECT_EQ(t.X[k][t.count[k] - 1], expected[k].lastX) << k;
    EXPECT_EQ(t.Y[k][t.count[k] - 1], expected[k].lastY) << k;
    EXPECT_EQ(t.direction[k], expected[k].direction) << k;
  }
  EXPECT_EQ(t.X[1][1], 8);  // right arc first
  EXPECT_EQ(t.angle01, 120);
  EXPECT_EQ(t.angle12, 0);
  EXPECT_EQ(t.angle02, 120);

  // restore = 0 leaves every traced point 255, M included.
  ASSERT_TRUE(fpalgo::TraceBranches(img, 15, 70, 7, 35, t, 0));
  const Text after = ImageText(img);
  EXPECT_EQ(after[35][7], '.');
  EXPECT_EQ(after[49][7], '.');
  EXPECT_EQ(after[6][7], '.');
  EXPECT_EQ(after[5][7], '#');  // beyond the 30 points
  EXPECT_EQ(after[40][9], '.');
  EXPECT_EQ(after[40][5], '.');
}

TEST(TraceBranches, GivesBackTheClosedNeighboursWhenABranchEndsAtOnce) {
  // P = (5, 2) on the margin row: its first branch steps straight up to row 1, where the margin
  // cuts it off before its second step, with L and R closed behind it.
  const Text text = {"..........", ".....#....", "....###...", ".....#....", ".....#....", ".........."};
  ImageRows img = TextImage(text);
  BranchTrace t;
  ASSERT_TRUE(fpalgo::TraceBranches(img, 10, 6, 5, 2, t, 1));
  EXPECT_EQ(ImageText(img), text);
  EXPECT_EQ(t.status[0], fpalgo::kBranchAtMargin);
  EXPECT_EQ(t.count[0], 1);
  for (int k = 0; k < t.branchCount; ++k) EXPECT_NE(t.status[k], fpalgo::kBranchJoins) << k;
}

TEST(TraceBranches, RestoreLeavesSeededSkeletonsAsTheyWere) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    constexpr int w = 61, h = 47;
    ImageRows img = skeleton_testing::BlobSkeleton(w, h, seed, 30 + 10 * static_cast<int>(seed));
    const std::vector<uint8_t> skeleton = Pixels(img);
    int branching = 0;
    for (int y = 2; y < h - 2; ++y)
      for (int x = 2; x < w - 2; ++x) {
        if (img[y][x] != fpalgo::kRidge) continue;
        branching += fpalgo::CrossingNumber(img, y, x) >= 3;
        BranchTrace t;
        ASSERT_TRUE(fpalgo::TraceBranches(img, w, h, x, y, t, 1));
        ASSERT_EQ(Pixels(img), skeleton) << "seed " << seed << " at " << x << ", " << y;
        for (int k = 0; k < t.branchCount; ++k) ASSERT_GE(t.count[k], 1);
      }
    EXPECT_GT(branching, 0) << "seed " << seed;
    ASSERT_TRUE(fpalgo::RepairSkeleton(w, h, img, skeleton_testing::FlatMap(w, h)));
  }
}

// RepairSkeleton is RepairSkeletonAt at every foreground pixel 21 inside, in raster order, each
// seeing what the earlier ones left.
TEST(RepairSkeleton, EqualsRepairSkeletonAtPixelByPixel) {
  for (uint32_t seed = 11; seed <= 16; ++seed) {
    const int w = 90 + static_cast<int>(seed), h = 70;
    ImageRows img = skeleton_testing::BlobSkeleton(w, h, seed, 60);
    ImageRows map = skeleton_testing::FlatMap(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x * 7 + y * 3 + static_cast<int>(seed)) % 23 == 0) map[y][x] = fpalgo::kBackgroundBit;
    ImageRows expected = fpalgo::Alloc2D(w, h);
    fpalgo::CopyImage(w, h, img, expected);
    const int changed = fpalgo_test::plain::RepairSkeleton(w, h, expected, map);
    ASSERT_TRUE(fpalgo::RepairSkeleton(w, h, img, map));
    EXPECT_EQ(Pixels(img), Pixels(expected)) << "seed " << seed;
    EXPECT_GT(changed, 0) << "seed " << seed;
  }
}

using fpalgo_test::plain::ReferenceTrace;

std::vector<int32_t> TraceFields(const BranchTrace& t) {
  std::vector<int32_t> f = {t.x0, t.y0, t.angle01, t.angle12, t.angle02, t.branchCount};
  for (int k = 0; k < 3; ++k) {
    f.insert(f.end(), {t.count[k], t.status[k], t.direction[k]});
    f.insert(f.end(), t.X[k], t.X[k] + fpalgo::kBranchPoints);
    f.insert(f.end(), t.Y[k], t.Y[k] + fpalgo::kBranchPoints);
  }
  return f;
}

// At every ridge pixel of seeded skeletons, some with neighbours that are neither 0 nor 255, with
// both restore choices: the same trace and the same image afterwards.
TEST(TraceBranches, EqualsThePlainReferenceOnSeededSkeletons) {
  int branching = 0, mixed = 0;
  for (uint32_t seed = 21; seed <= 26; ++seed) {
    // The last two are large enough for points whose traces cannot reach the margin.
    const int w = 57 + static_cast<int>(seed), h = seed >= 25 ? 80 : 45;
    ImageRows img = skeleton_testing::BlobSkeleton(w, h, seed, 30 + 10 * static_cast<int>(seed % 4));
    if (seed % 3 == 0) {  // straight ridges from side to side, whose traces run into the margin
      fpalgo::DrawRidgeLine(0, h / 2, w - 1, h / 2, img);
      fpalgo::DrawRidgeLine(w / 3, 0, w / 3, h - 1, img);
    }
    if (seed % 2)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (img[y][x] != fpalgo::kRidge && (x * 5 + y * 3 + static_cast<int>(seed)) % 11 == 0) img[y][x] = 7;
    const std::vector<uint8_t> skeleton = Pixels(img);
    for (int y = 2; y < h - 2; ++y)
      for (int x = 2; x < w - 2; ++x) {
        if (skeleton[static_cast<size_t>(y) * w + x] != fpalgo::kRidge) continue;
        branching += fpalgo::CrossingNumber(img, y, x) >= 3;
        for (int restore = 0; restore <= 1; ++restore) {
          std::vector<uint8_t> expected = skeleton;
          const BranchTrace want = ReferenceTrace{w, h, expected}.Run(x, y, restore);
          ImageRows work = fpalgo::Alloc2D(w, h);
          fpalgo::CopyImage(w, h, img, work);
          BranchTrace got;
          ASSERT_TRUE(fpalgo::TraceBranches(work, w, h, x, y, got, restore));
          ASSERT_EQ(TraceFields(got), TraceFields(want)) << "seed " << seed << " at " << x << ", " << y;
          ASSERT_EQ(Pixels(work), expected) << "seed " << seed << " at " << x << ", " << y;
          if (restore == 0 && seed % 2)
            for (int k = 0; k < want.branchCount; ++k)
              for (int i = 0; i < want.count[k]; ++i)
                for (int dy = -1; dy <= 1; ++dy)
                  for (int dx = -1; dx <= 1; ++dx) mixed += img[want.Y[k][i] + dy][want.X[k][i] + dx] == 7;
        }
      }
  }
  EXPECT_GT(branching, 0);
  EXPECT_GT(mixed, 0);
}

TEST(TraceBranches, RefusesPointsNearTheBorder) {
  ImageRows img = TextImage({"....", ".##.", ".##.", "...."});
  BranchTrace t;
  EXPECT_FALSE(fpalgo::TraceBranches(img, 4, 4, 1, 1, t, 1));
  EXPECT_EQ(t.branchCount, 0);
  EXPECT_FALSE(fpalgo::TraceBranches(img, 5, 4, 2, 2, t, 1));
}

TEST(ClassifyBranchAngles, TellingAngles) {
  struct Case {
    int a01, a12, a02, expected;
  };
  const Case cases[] = {
      {120, 60, 60, 1}, {60, 120, 60, 1}, {60, 60, 120, 1}, {111, 51, 69, 1}, {110, 60, 60, 2},
      {100, 50, 90, 2}, {94, 31, 92, 2},  {93, 50, 50, -1}, {100, 30, 90, -1}, {100, 93, 90, -1},
      {80, 80, 80, -1}, {120, 50, 70, 2},
  };
  for (const Case& c : cases) {
    BranchTrace t{};
    t.branchCount = 3;
    t.angle01 = c.a01;
    t.angle12 = c.a12;
    t.angle02 = c.a02;
    EXPECT_EQ(fpalgo::ClassifyBranchAngles(t), c.expected) << c.a01 << " " << c.a12 << " " << c.a02;
  }
}

struct RepairCase {
  const char* name;
  Text before;
  int x, y;
  Text after;
};

// Two branching points P = (20, 35), M = (16, 43) and N = (24, 43) joined pairwise by sides of
// nine points, each with a long outward ridge.
Sketch Triangle() {
  Sketch s(45, 70);
  s.Run(20, 3, 0, 1, 33);                                  // P's ridge up, and P
  s.Run(19, 36, -1, 1, 4).Run(16, 40, 0, 1, 3).Put(16, 43);  // P to M, and M
  s.Run(21, 36, 1, 1, 4).Run(24, 40, 0, 1, 3).Put(24, 43);   // P to N, and N
  s.Run(17, 43, 1, 0, 7);                                  // M to N
  s.Run(15, 44, -1, 1, 12).Run(25, 44, 1, 1, 12);          // outward ridges of M and N
  return s;
}

Sketch TriangleRepaired() {
  Sketch s(45, 70);
  s.Run(20, 3, 0, 1, 33);
  s.Run(15, 44, -1, 1, 12).Run(25, 44, 1, 1, 12);
  // From the centre (20, 40) to M, to N and to P, as the digital line draws them.
  for (const auto& p : std::vector<std::pair<int, int>>{{20, 40}, {19, 41}, {18, 41}, {17, 42}, {16, 43},
                                                        {21, 41}, {22, 41}, {23, 42}, {24, 43},
                                                        {20, 39}, {20, 38}, {20, 37}, {20, 36}, {20, 35}})
    s.Put(p.first, p.second);
  return s;
}

// Two parallel vertical ridges joined by a short horizontal link.
Sketch Ladder() {
  Sketch s(30, 80);
  s.Run(10, 3, 0, 1, 74).Run(16, 3, 0, 1, 74).Run(11, 40, 1, 0, 5);
  return s;
}

// A hole whose arcs leave P = (20, 30) up and to the right, so they are P's branches 0 and 1 and
// the second meets the first's end M = (27, 23); P's outward ridge runs down-left.  Both arcs
// have 14 points.
Sketch SquareHole(char upArc = '#') {
  Sketch s(40, 45);
  s.Put(20, 30).Put(27, 23).Run(19, 31, -1, 1, 12).Run(28, 22, 1, -1, 12);
  s.Run(20, 29, 0, -1, 6, upArc).Put(21, 23, upArc).Run(22, 23, 1, 0, 5, upArc);
  s.Run(21, 30, 1, 0, 6).Run(27, 29, 0, -1, 6);
  return s;
}

TEST(RepairSkeletonAt, TellingShapes) {
  Sketch y(40, 40);
  y.Run(20, 5, 0, 1, 15).Run(21, 20, 1, 1, 8).Run(19, 20, -1, 1, 8);  // a Y whose branches end
  Sketch cross(40, 40);
  cross.Run(5, 20, 1, 0, 30).Run(20, 5, 0, 1, 30);
  Sketch longY(70, 70);
  longY.Run(35, 3, 0, 1, 33).Run(36, 36, 1, 1, 32).Run(34, 36, -1, 1, 32);  // runs on for 30 points
  const RepairCase cases[] = {
      {"a line pixel is left alone", y.rows, 20, 10, y.rows},
      {"a valley pixel is left alone", y.rows, 25, 10, y.rows},
      {"a crossing (crossing number 4) is left alone", cross.rows, 20, 20, cross.rows},
      {"a Y whose branches end is left alone", y.rows, 20, 19, y.rows},
      {"a Y whose branches run on is left alone", longY.rows, 35, 35, longY.rows},
      {"a hole of two equal arcs loses its branch 1, the right arc", Hole(false).rows, 7, 35,
       Hole(false, '.').rows},
      {"a hole loses the arc with more points", Hole(true).rows, 7, 35, Hole(true, '#', '.').rows},
      {"a hole whose second branch meets the first loses the first", SquareHole().rows, 20, 30,
       SquareHole('.').rows},
      {"a triangle becomes a star from its centre", Triangle().rows, 20, 35, TriangleRepaired().rows},
      {"a link between parallel ridges ends in two Ts and stays", Ladder().rows, 10, 40, Ladder().rows},
  };
  for (const RepairCase& c : cases) {
    ImageRows img = TextImage(c.before);
    fpalgo::RepairSkeletonAt(img.width(), img.height(), img, c.x, c.y);
    EXPECT_EQ(ImageText(img), c.after) << c.name;
    // The plain repair that the plain extraction uses gives the same.
    ImageRows mended = TextImage(c.before);
    std::vector<uint8_t> p = Pixels(mended);
    fpalgo_test::plain::RepairSkeletonAt(img.width(), img.height(), p, c.x, c.y);
    EXPECT_EQ(p, Pixels(TextImage(c.after))) << c.name << " (plain)";
  }
}

// A 100 × 100 image of digital lines, each from its first point to its second, both drawn.
struct Segment {
  int x1, y1, x2, y2;
};
Text DrawnLines(const std::vector<Segment>& lines) {
  ImageRows img = TextImage(Text(100, std::string(100, '.')));
  for (const Segment& l : lines) fpalgo::DrawRidgeLine(l.x1, l.y1, l.x2, l.y2, img);
  return ImageText(img);
}

// Two Y shapes, P = (40, 45) and M = (50, 45), joined by a horizontal link of 11 points: P's
// other ridges leave at directions 170 and 70, M's at 190 and 50 (angles 70, 70 and 100 at each).
Text TwoYs(bool link) {
  std::vector<Segment> lines = {{40, 45, 30, 6}, {40, 45, 30, 84}, {50, 45, 60, 6}, {50, 45, 60, 84}};
  if (link) lines.push_back({41, 45, 49, 45});
  return DrawnLines(lines);
}

TEST(RepairSkeletonAt, AShortLinkBetweenTwoYShapesGoes) {
  ImageRows img = TextImage(TwoYs(true));
  BranchTrace a, m;
  ASSERT_TRUE(fpalgo::TraceBranches(img, 100, 100, 40, 45, a, 1));
  ASSERT_TRUE(fpalgo::TraceBranches(img, 100, 100, 50, 45, m, 1));
  EXPECT_EQ(fpalgo::ClassifyBranchAngles(a), 2);
  EXPECT_EQ(fpalgo::ClassifyBranchAngles(m), 2);
  fpalgo::RepairSkeletonAt(100, 100, img, 40, 45);
  EXPECT_EQ(ImageText(img), TwoYs(false));
  std::vector<uint8_t> p = Pixels(TextImage(TwoYs(true)));
  fpalgo_test::plain::RepairSkeletonAt(100, 100, p, 40, 45);
  EXPECT_EQ(p, Pixels(TextImage(TwoYs(false))));
}

// Two narrow Vs, P = (50, 40) opening upwards and M = (50, 44) opening downwards, their tips
// joined by a link of five points; each V's arms lie 38 steps apart.
Text TwoVs(bool link) {
  std::vector<Segment> lines = {{50, 40, 31, 5}, {50, 40, 69, 5}, {50, 44, 31, 79}, {50, 44, 69, 79}};
  if (link) lines.push_back({50, 41, 50, 43});
  return DrawnLines(lines);
}

TEST(RepairSkeletonAt, AVeryShortLinkLosesItsInnerPoints) {
  ImageRows img = TextImage(TwoVs(true));
  BranchTrace a;
  ASSERT_TRUE(fpalgo::TraceBranches(img, 100, 100, 50, 40, a, 1));
  EXPECT_EQ(a.count[0], 5);
  EXPECT_EQ(fpalgo::ClassifyBranchAngles(a), -1);
  fpalgo::RepairSkeletonAt(100, 100, img, 50, 40);
  EXPECT_EQ(ImageText(img), TwoVs(false));
  std::vector<uint8_t> p = Pixels(TextImage(TwoVs(true)));
  fpalgo_test::plain::RepairSkeletonAt(100, 100, p, 50, 40);
  EXPECT_EQ(p, Pixels(TextImage(TwoVs(false))));
}

TEST(RepairSkeleton, VisitsOnlyForegroundPoints) {
  // A hole whose points lie 21 pixels inside is mended; in the background it is left alone.
  constexpr int w = 50, h = 70, ox = 20;
  ImageRows map = skeleton_testing::FlatMap(w, h);
  ImageRows img = TextImage(Hole(true, '#', '#', w, ox).rows);
  ASSERT_TRUE(fpalgo::RepairSkeleton(w, h, img, map));
  EXPECT_EQ(ImageText(img), Hole(true, '#', '.', w, ox).rows);

  map[35][7 + ox] = map[49][7 + ox] = fpalgo::kBackgroundBit;
  img = TextImage(Hole(true, '#', '#', w, ox).rows);
  ASSERT_TRUE(fpalgo::RepairSkeleton(w, h, img, map));
  EXPECT_EQ(ImageText(img), Hole(true, '#', '#', w, ox).rows);
  EXPECT_FALSE(fpalgo::RepairSkeleton(w, h + 1, img, map));
}

}  // namespace
