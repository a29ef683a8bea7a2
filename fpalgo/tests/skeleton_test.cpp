/*
 * Checks ridge thinning, crossing numbers, digital lines and skeleton cleaning in two ways: small
 * drawn pictures with worked answers, and seeded images compared with plain reference routines. In
 * the pictures '#' is ridge (0) and '.' is background (255). Thinning, cleaning and line drawing
 * change the image in place, so a test that needs the input again copies the pixels first or
 * redraws the picture. A neighbourhood is an 8-bit code in which bit i stands for ring position i,
 * and the deletion rule, the thinning table and the 3 x 3 images all share that numbering.
 */
#include "fpalgo/skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "fpalgo/geometry.h"
#include "fpalgo/image.h"
#include "plain_stages.h"
#include "skeleton_fixture.h"
#include "testing/images.h"

namespace {

using fpalgo::ImageRows;
using skeleton_testing::ImageText;
using skeleton_testing::Pixels;
using skeleton_testing::Text;
using skeleton_testing::TextImage;
using fpalgo_test::plain::kRingDx;
using fpalgo_test::plain::kRingDy;
using fpalgo_test::plain::ReferenceClean;
using fpalgo_test::plain::ReferenceThin;

// Ring positions, used as bit numbers: U is 1, R is 4 and L is 64 in a code. The order must match
// kRingDx and kRingDy, because RuleRemoves reads the same code through these names and through
// those offsets.
enum { U, UR, R, DR, D, DL, L, UL };

// Number of groups of the positions in `set` (a bit mask), two positions being joined when
// adjacent(i, j) holds.
template <typename Adjacent>
int Groups(int set, Adjacent adjacent) {
  // Each position not yet seen opens a new group, and the stack then gathers what is joined to it
  // directly or through others. An empty set gives 0, so it fails a test for exactly one group.
  int seen = 0, groups = 0;
  for (int s = 0; s < 8; ++s) {
    if (!(set >> s & 1) || (seen >> s & 1)) continue;
    ++groups;
    int stack[8], top = 0;
    stack[top++] = s;
    // Marking on push rather than on pop lets a position enter the stack only once, so eight
    // places are enough.
    seen |= 1 << s;
    while (top) {
      const int i = stack[--top];
      for (int j = 0; j < 8; ++j)
        if ((set >> j & 1) && !(seen >> j & 1) && adjacent(i, j)) {
          seen |= 1 << j;
          stack[top++] = j;
        }
    }
  }
  return groups;
}

// Decides from the ring alone whether a ridge pixel is deleted, computed from geometry so that the
// table can be checked against something other than itself.
bool RuleRemoves(int code) {
  const auto has = [code](int p) { return (code >> p & 1) != 0; };
  int n = 0;
  for (int i = 0; i < 8; ++i) n += has(i);
  const auto pixelAdjacent = [](int i, int j) {
    return std::abs(kRingDx[i] - kRingDx[j]) <= 1 && std::abs(kRingDy[i] - kRingDy[j]) <= 1;
  };
  // Background joins only between consecutive ring positions, with UL and U meeting through the
  // wrap. Ridge is joined more freely: U and R touch at a corner, so pixelAdjacent connects them
  // even when UR is background.
  const auto sideAdjacent = [](int i, int j) { return (i + 1) % 8 == j || (j + 1) % 8 == i; };
  // Code 7 (U, UR, R) passes: three neighbours, one ridge group, and the background from DR round
  // to UL is one run. The upper limit of 7 keeps a pixel whose ring is full. The last two terms
  // keep a pixel that has U and L together with R or D.
  const bool ruled = n >= 3 && n <= 7 && Groups(code, pixelAdjacent) == 1 && Groups(~code & 0xFF, sideAdjacent) == 1 &&
                     !(has(U) && has(R) && has(L)) && !(has(U) && has(D) && has(L));
  // These codes fail the rule above yet are removed. Code 67 is U, UR and L: the ridge is one
  // group, but UL is cut off from the run R to DL, which makes two background groups.
  for (int extra : {67, 88, 97, 99, 208, 216})
    if (code == extra) return true;
  return ruled;
}

TEST(ThinningTable, IsTheConnectivityRulePlusSixCodes) {
  int ones = 0, ruled = 0;
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(fpalgo::ThinningTable[static_cast<size_t>(code)], RuleRemoves(code) ? 1 : 0) << "code " << code;
    ones += fpalgo::ThinningTable[static_cast<size_t>(code)];
  }
  // Counts what the rule removes without the six extras, so a change to either part shows up
  // separately: 28 + 6 = 34.
  for (int code = 0; code < 256; ++code) ruled += RuleRemoves(code) && code != 67 && code != 88 && code != 97 &&
                                                  code != 99 && code != 208 && code != 216;
  EXPECT_EQ(ones, 34);
  EXPECT_EQ(ruled, 28);
  // Each of the six has L with U but not UL, or L with D but not DL.
  for (int code : {67, 88, 97, 99, 208, 216}) {
    const auto has = [code](int p) { return (code >> p & 1) != 0; };
    EXPECT_TRUE(has(L) && ((has(U) && !has(UL)) || (has(D) && !has(DL)))) << code;
  }
}

// The whole text is compared, so `after` needs the same rows and width as `before`.
struct ThinCase {
  const char* name;
  Text before;
  Text after;
};

TEST(ThinRidges, TellingShapes) {
  // In the two by two block each pixel has three neighbours in one run (codes 28, 112, 7 and 193),
  // so all four qualify while the block is whole. Inner pixels of a straight line have only two
  // neighbours, below the minimum of three.
  const ThinCase cases[] = {
      {"isolated pixel stays", {".....", "..#..", "....."}, {".....", "..#..", "....."}},
      {"two by two block vanishes", {"....", ".##.", ".##.", "...."}, {"....", "....", "....", "...."}},
      {"bar three high keeps its middle row, less its two left columns",
       {"............", ".##########.", ".##########.", ".##########.", "............"},
       {"............", "............", "...########.", "............", "............"}},
      {"straight line stays", {".......", ".#####.", "......."}, {".......", ".#####.", "......."}},
      {"line bent at a right angle stays",
       {".......", ".#.....", ".#.....", ".#####.", "......."},
       {".......", ".#.....", ".#.....", ".#####.", "......."}},
  };
  for (const ThinCase& c : cases) {
    ImageRows img = TextImage(c.before);
    ASSERT_TRUE(fpalgo::ThinRidges(img.width(), img.height(), img, 12)) << c.name;
    EXPECT_EQ(ImageText(img), c.after) << c.name;
  }
}

TEST(ThinRidges, EqualsThePlainReferenceOnSeededImages) {
  struct Size {
    int w, h, passes;
  };
  // Widths on both sides of whole words of 64 pixels and of 8-pixel groups, one pass or all.
  const Size sizes[] = {{37, 23, 12}, {16, 16, 12}, {18, 9, 1},   {33, 40, 2},   {3, 3, 12},
                        {64, 12, 12}, {65, 20, 12}, {130, 17, 12}, {129, 30, 3}, {256, 360, 12}};
  uint32_t seed = 1;
  for (const Size& s : sizes) {
    for (int density : {20, 50, 90}) {
      // The seed moves on for each size and density, so the 30 images use seeds 1 to 30 and adding
      // a size in the middle changes the images after it.
      ImageRows img = skeleton_testing::BlobImage(s.w, s.h, seed++, density);
      std::vector<uint8_t> expected = Pixels(img);
      ReferenceThin(s.w, s.h, expected, s.passes);
      ASSERT_TRUE(fpalgo::ThinRidges(s.w, s.h, img, s.passes));
      EXPECT_EQ(Pixels(img), expected) << s.w << " x " << s.h << " passes " << s.passes << " density " << density;
    }
  }
  // Every neighbourhood of a lone centre pixel, each in an image of its own.
  for (int code = 0; code < 256; ++code) {
    ImageRows one = fpalgo::Alloc2D(3, 3);
    std::vector<uint8_t> pixels(9, 255);
    pixels[4] = 0;
    // Bit i places ridge at ring offset i from the centre, which is index 4 of the nine pixels.
    for (int i = 0; i < 8; ++i)
      if (code >> i & 1) pixels[(1 + kRingDy[i]) * 3 + 1 + kRingDx[i]] = 0;
    std::vector<uint8_t> expected = pixels;
    ReferenceThin(3, 3, expected, 12);
    one = fpalgo::RowsFromBuffer(3, 3, pixels.data());
    ASSERT_TRUE(fpalgo::ThinRidges(3, 3, one, 12));
    EXPECT_EQ(Pixels(one), expected) << "code " << code;
  }
  // Values other than 0 and 255 are not ridge and are left as they are.
  std::vector<uint8_t> grey = testing_support::RandomImage(41, 29, 77);
  ImageRows img = fpalgo::RowsFromBuffer(41, 29, grey.data());
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 41; ++x)
      if (img[y][x] < 100) img[y][x] = 0;
  // Copied after the values below 100 became ridge, so both routines start from the same mix of 0
  // and other greys.
  std::vector<uint8_t> expected = Pixels(img);
  ReferenceThin(41, 29, expected, 12);
  ASSERT_TRUE(fpalgo::ThinRidges(41, 29, img, 12));
  EXPECT_EQ(Pixels(img), expected);
}

TEST(ThinRidges, RefusesWhatItCannotHoldAndUsesTheCallersBlock) {
  ImageRows img = TextImage({"....", ".##.", ".##.", "...."});
  const std::vector<uint8_t> before = Pixels(img);
  // The image is four pixels wide, so a width of 5 does not match it.
  EXPECT_FALSE(fpalgo::ThinRidges(5, 4, img, 12));
  EXPECT_FALSE(fpalgo::ThinRidges(0, 4, img, 12));
  std::vector<uint8_t> work(fpalgo::ThinningWorkBytes(4, 4));
  EXPECT_FALSE(fpalgo::ThinRidges(4, 4, img, 12, work.data(), work.size() - 1));
  // Covers all three refusals at once; the same untouched image then goes through with a block of
  // exactly the requested size.
  EXPECT_EQ(Pixels(img), before);
  EXPECT_TRUE(fpalgo::ThinRidges(4, 4, img, 12, work.data(), work.size()));
  EXPECT_EQ(ImageText(img), (Text{"....", "....", "....", "...."}));
}

TEST(CrossingNumber, TellingRings) {
  struct Case {
    const char* name;
    Text img;
    int expected;
  };
  // The expected number is how often 255 is followed by 0 on the way round the ring. A full ring
  // has no 255 and an isolated pixel no 0, so both give 0, while -1 is kept for a centre that is
  // not ridge.
  const Case cases[] = {
      {"U and D only", {".#.", ".#.", ".#."}, 2},
      {"U, DR and DL only", {".#.", ".#.", "#.#"}, 3},
      {"all four sides", {".#.", "###", ".#."}, 4},
      {"an ending", {"...", ".#.", "..#"}, 1},
      {"isolated", {"...", ".#.", "..."}, 0},
      {"full ring", {"###", "###", "###"}, 0},
      {"not a ridge pixel", {".#.", "...", ".#."}, -1},
  };
  for (const Case& c : cases) {
    const ImageRows img = TextImage(c.img);
    EXPECT_EQ(fpalgo::CrossingNumber(img, 1, 1), c.expected) << c.name;
  }
  // A ring that leaves the image, and neighbours that are neither 0 nor 255.
  ImageRows img = TextImage({"#.#", "###", "#.#"});
  EXPECT_EQ(fpalgo::CrossingNumber(img, 0, 1), -1);
  EXPECT_EQ(fpalgo::CrossingNumber(img, 1, 2), -1);
  // The steps from U to UR and from D to DL go from 255 to 0, which gives 2.
  EXPECT_EQ(fpalgo::CrossingNumber(img, 1, 1), 2);
  img[0][1] = 128;  // U: takes neither role, so UL-U-UR no longer counts as 255 then 0
  img[2][1] = 128;
  EXPECT_EQ(fpalgo::CrossingNumber(img, 1, 1), 0);
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  std::vector<fpalgo::PixelPoint> points;  // start included, end excluded
};

TEST(DigitalLine, PointsWorkedOutByHand) {
  // Steps run along the longer axis and the other coordinate follows the nearest pixel: towards
  // (3, 2) the exact y is 2/3 at x = 1 and 4/3 at x = 2, so both points have y = 1.
  const LineCase cases[] = {
      {"shallow, up to the end (3, 2)", 0, 0, 3, 2, {{0, 0}, {1, 1}, {2, 1}}},
      {"steep and backwards", 5, 5, 3, 0, {{5, 5}, {5, 4}, {4, 3}, {4, 2}, {3, 1}}},
      // slope 50: an accumulator of exactly 50 goes down to -50 and straight back up
      {"slope of one half takes both tests", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"diagonal runs on y", 0, 0, -2, 2, {{0, 0}, {-1, 1}}},
      {"adjacent", 4, 4, 5, 4, {{4, 4}}},
      {"equal points", 3, 3, 3, 3, {}},
  };
  for (const LineCase& c : cases) {
    std::vector<fpalgo::PixelPoint> got;
    fpalgo::ForEachLinePoint(c.x1, c.y1, c.x2, c.y2, [&got](int x, int y) { got.push_back({x, y}); });
    // Must stop the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(got.size(), c.points.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.points[i].x) << c.name << " point " << i;
      EXPECT_EQ(got[i].y, c.points[i].y) << c.name << " point " << i;
    }
  }
}

TEST(DigitalLine, RidgeOnLineAndDrawRidgeLine) {
  ImageRows img = TextImage({"....", "....", "...."});
  // Unlike ForEachLinePoint, drawing includes the end, so (3, 2) becomes ridge too.
  fpalgo::DrawRidgeLine(0, 0, 3, 2, img);
  EXPECT_EQ(ImageText(img), (Text{"#...", ".##.", "...#"}));
  fpalgo::DrawRidgeLine(1, 0, 1, 0, img);  // equal points draw nothing
  EXPECT_EQ(img[0][1], 255);

  const ImageRows pair = TextImage({"##..", "....", "...#"});
  EXPECT_EQ(fpalgo::RidgeOnLine(0, 0, 1, 0, pair), 0);  // nothing lies between neighbours
  // Gives 1 although (2, 2) itself is background, so the result does not come from the pixel.
  EXPECT_EQ(fpalgo::RidgeOnLine(2, 2, 2, 2, pair), 1);  // equal points
  EXPECT_EQ(fpalgo::RidgeOnLine(3, 0, 0, 0, pair), 1);  // (1, 0) lies between
  EXPECT_EQ(fpalgo::RidgeOnLine(1, 0, 3, 0, pair), 0);  // the start does not count
  EXPECT_EQ(fpalgo::RidgeOnLine(0, 2, 3, 2, pair), 0);  // nor the end
}

// A row of text with ridges at the given column spans.
std::string Row(int w, std::initializer_list<std::pair<int, int>> spans) {
  std::string row(static_cast<size_t>(w), '.');
  // Both ends of a span are filled, so {15, 29} is 15 pixels; the last column must stay below w.
  for (const auto& s : spans)
    for (int x = s.first; x <= s.second; ++x) row[static_cast<size_t>(x)] = '#';
  return row;
}

TEST(CleanSkeleton, BridgesEndingsThatFaceEachOther) {
  constexpr int w = 64, h = 21, y = 10;
  struct Case {
    const char* name;
    int leftFrom;      // the left ridge runs leftFrom..29 on row y
    int rightRow;      // the right ridge starts at (38, rightRow) and runs to x = 55
    bool bridged;
  };
  const Case cases[] = {
      {"collinear, nine apart", 15, y, true},
      {"six rows lower: 22 steps off, only 98 from straight ahead", 15, y + 6, false},
      {"left ridge of four pixels neither looks nor is taken", 26, y, false},
      {"left ridge of five pixels is long enough", 25, y, true},
  };
  for (const Case& c : cases) {
    Text text(h, Row(w, {}));
    text[y] = Row(w, {{c.leftFrom, 29}});
    // With both ridges on row y this replaces the row set just above, so the left span has to be
    // given again.
    text[static_cast<size_t>(c.rightRow)] = c.rightRow == y ? Row(w, {{c.leftFrom, 29}, {38, 55}}) : Row(w, {{38, 55}});
    Text expected = text;
    if (c.bridged) expected[y] = Row(w, {{c.leftFrom, 55}});
    ImageRows img = TextImage(text);
    const ImageRows map = skeleton_testing::FlatMap(w, h);
    ASSERT_TRUE(fpalgo::CleanSkeleton(w, h, img, map)) << c.name;
    EXPECT_EQ(ImageText(img), expected) << c.name;
  }
}

TEST(CleanSkeleton, EqualsThePlainReferenceOnSeededSkeletons) {
  int bridges = 0;
  for (uint32_t seed = 31; seed <= 38; ++seed) {
    // Widths 101 to 108 cover every remainder modulo 8, and the densities range from 20 to 70.
    const int w = 70 + static_cast<int>(seed), h = 64;
    ImageRows img = skeleton_testing::BlobSkeleton(w, h, seed, 20 + 10 * static_cast<int>(seed % 6));
    ImageRows map = skeleton_testing::FlatMap(w, h);
    // Marks one column in 17 on each row, shifted two to the left from one row to the next, so
    // background bits are spread over the skeleton.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x + 2 * y + static_cast<int>(seed)) % 17 == 0) map[y][x] = fpalgo::kBackgroundBit;
    std::vector<uint8_t> expected = Pixels(img);
    const std::vector<uint8_t> before = expected;
    ReferenceClean{w, h, expected}.Run(Pixels(map));
    ASSERT_TRUE(fpalgo::CleanSkeleton(w, h, img, map));
    EXPECT_EQ(Pixels(img), expected) << "seed " << seed;
    // Counts seeds whose skeleton the reference changed, not single bridges. With none changed,
    // the comparison would prove little, hence the check after the loop.
    bridges += expected != before;
  }
  EXPECT_GT(bridges, 0);
}

TEST(CleanSkeleton, OnlyTheEndingsBackgroundBitCounts) {
  constexpr int w = 64, h = 21, y = 10;
  Text text(h, Row(w, {}));
  text[y] = Row(w, {{15, 29}, {38, 55}});
  ImageRows map = skeleton_testing::FlatMap(w, h);
  map[y][29] = fpalgo::kBackgroundBit;  // E in the background; its partner at 38 still looks
  ImageRows img = TextImage(text);
  ASSERT_TRUE(fpalgo::CleanSkeleton(w, h, img, map));
  EXPECT_EQ(ImageText(img)[y], Row(w, {{15, 55}}));
  map[y][38] = fpalgo::kBackgroundBit;  // both in the background
  // The previous call closed the gap in img, so the broken ridge is drawn afresh.
  img = TextImage(text);
  ASSERT_TRUE(fpalgo::CleanSkeleton(w, h, img, map));
  EXPECT_EQ(ImageText(img)[y], text[y]);
  // The height no longer matches the images, so the call is refused.
  EXPECT_FALSE(fpalgo::CleanSkeleton(w, h + 1, img, map));
}

}  // namespace
