#include "fpalgo/orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "fpalgo/alloc.h"
#include "fpalgo/image.h"
#include "flow_reference.h"
#include "rows_fixture.h"
#include "simd_paths.h"
#include "testing/images.h"
#include "testing/ridges.h"

namespace {

using fpalgo::ImageRows;
using fpalgo::kNoDirection;
using fpalgo_test::Flatten;
using fpalgo_test::Pixels;
using fpalgo_test::ReferencePixel;
using fpalgo_test::Rows;
using fpalgo_test::Terms;

struct FourSumCase {
  int32_t d0, d1, d2, d3;
  int64_t flatLimit;
  int orientation, confidence;
};

// The worked values of the rule, and cases worked out by hand for the sectors 75 and 15, the
// truncation of a positive offset and both sides of the flat limit.
TEST(FourSumOrientation, GivesTheWorkedValues) {
  const FourSumCase cases[] = {
      {1000, 710, 0, 710, -1, 60, 0},    // ridges along y, the tie with 75 keeps 45
      {0, 710, 1000, 710, -1, 0, 0},     // ridges along x: 120 is written as 0
      {500, 0, 500, 710, -1, 30, 0},     // off = −15
      {400, 300, 200, 500, -1, 40, 73},  // off = 3000 / −600 = −5, k = 66
      {400, 300, 100, 200, -1, 65, 28},  // sector 75, off = −10, k = 50
      {400, 500, 200, 300, -1, 80, 73},  // sector 75, off = −3000 / −600 = 5
      {100, 100, 400, 400, -1, 15, 0},   // sector 15, lo on the tie is Q−15, k > lo
      {5, 5, 5, 5, -1, kNoDirection, 255},
      {0, 0, 0, 0, 8704, kNoDirection, 255},
      {8704, 6179, 0, 6179, 8704, 60, 255},  // the largest sum exactly at the flat limit
      {8705, 6180, 0, 6180, 8704, 60, 0},    // one above it: judged by the rule
  };
  for (const auto& c : cases) {
    const fpalgo::FourSum r = fpalgo::FourSumOrientation(c.d0, c.d1, c.d2, c.d3, c.flatLimit);
    EXPECT_EQ(r.orientation, c.orientation) << c.d0 << " " << c.d1 << " " << c.d2 << " " << c.d3;
    EXPECT_EQ(r.confidence, c.confidence) << c.d0 << " " << c.d1 << " " << c.d2 << " " << c.d3;
  }
}

struct WindowCase {
  int w, h, radius;
  uint8_t flatLevel = 3;  // low enough that some windows are judged and some are flat
};

// Sizes that touch every clipped edge: fewer rows than a kernel ring, radii below 5, a radius
// beyond the image (whose windows are all the whole image: level 1 puts their sums between the
// nominal radius's flat limit and the limit of a radius cut to the image), one block; radii 0 and
// 1 on rows wide enough for sixteen columns at a time.
const WindowCase kWindowCases[] = {{23, 9, 3},   {9, 40, 2},  {17, 17, 0}, {31, 12, 40, 1},
                                   {40, 30, 16}, {64, 37, 6}, {20, 11, 0}, {33, 14, 1}};

std::string Describe(const WindowCase& c) {
  return std::to_string(c.w) + " x " + std::to_string(c.h) + ", radius " + std::to_string(c.radius);
}

// Map bytes with random orientations and random background bits, so a lost bit 7 shows.
Pixels RandomMap(int w, int h, uint32_t seed) {
  Pixels m = testing_support::RandomImage(w, h, seed);
  for (auto& b : m) b = static_cast<uint8_t>((b & 0x80) | (b % 120));
  return m;
}

TEST(PixelOrientation, EveryFieldEqualsTheFullWindowSums) { fpalgo_test::OnBothPaths([] {
  for (const auto& c : kWindowCases) {
    SCOPED_TRACE(Describe(c));
    const uint8_t level = c.flatLevel;
    const Pixels src = testing_support::RandomImage(c.w, c.h, 109 + c.w, 60, 120);
    const Pixels map0 = RandomMap(c.w, c.h, 7);
    const int64_t flat = 2 * int64_t{2 * c.radius + 1} * (2 * c.radius + 1) * level;

    ImageRows img = Rows(c.w, c.h, src), map = Rows(c.w, c.h, map0);
    ASSERT_TRUE(fpalgo::PixelOrientationSingleScale(c.w, c.h, img, map, c.radius, level));
    ImageRows img2 = Rows(c.w, c.h, src), map2 = Rows(c.w, c.h, map0);
    ASSERT_TRUE(fpalgo::PixelDirectionField(c.w, c.h, img2, map2, c.radius, 1));
    ImageRows img3 = Rows(c.w, c.h, src);
    ASSERT_TRUE(fpalgo::PixelConfidenceField(c.w, c.h, img3, c.radius, level));
    int mismatches = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint8_t bit7 = map0[y * c.w + x] & 0x80;
        const fpalgo::FourSum plain = ReferencePixel(src, c.w, c.h, x, y, c.radius, false, flat);
        const fpalgo::FourSum square = ReferencePixel(src, c.w, c.h, x, y, c.radius, true, -1);
        const bool ok = map[y][x] == (plain.orientation | bit7) && img[y][x] == plain.confidence &&
                        map2[y][x] == (square.orientation | bit7) && img2[y][x] == src[y * c.w + x] &&
                        img3[y][x] == plain.confidence;
        if (!ok && ++mismatches <= 3) ADD_FAILURE() << "at (" << x << ", " << y << ")";
      }
    EXPECT_EQ(mismatches, 0);
  }
}); }

// The two-scale path: directions at radius1 (squared or not), confidences at radius2.
TEST(PixelOrientation, TwoScalesRunTheDirectionAndConfidenceFields) { fpalgo_test::OnBothPaths([] {
  const int w = 30, h = 21;
  const Pixels src = testing_support::RandomImage(w, h, 33, 0, 255);
  const Pixels map0 = RandomMap(w, h, 8);
  for (int squared : {0, 1}) {
    ImageRows img = Rows(w, h, src), map = Rows(w, h, map0);
    ASSERT_TRUE(fpalgo::PixelOrientation(w, h, img, map, 4, 7, 2, squared));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(map[y][x], ReferencePixel(src, w, h, x, y, 4, squared, -1).orientation | (map0[y * w + x] & 0x80));
        ASSERT_EQ(img[y][x], ReferencePixel(src, w, h, x, y, 7, false, 2 * 15 * 15 * 2).confidence);
      }
  }
}); }

// Squared differences reach 2 × 255² per term: at radius 63 a 256 × 360 window sum still fits
// 32 bits (127² × 130050), at 64 it could not and the field is refused, touching nothing.
TEST(PixelOrientation, RefusesRadiiWhoseSumsCouldOverflow) {
  const int w = 256, h = 360;
  const Pixels src = testing_support::RandomImage(w, h, 5);
  for (const auto& [radius, squared, accepted] : {std::tuple{63, 1, true}, std::tuple{64, 1, false},
                                                  std::tuple{400, 0, true}}) {
    ImageRows img = Rows(w, h, src), map = Rows(w, h, Pixels(w * h, 200));
    EXPECT_EQ(fpalgo::PixelOrientation(w, h, img, map, radius, radius + 1, 19, squared), accepted) << radius;
    if (!accepted) {
      EXPECT_EQ(Flatten(w, h, map), Pixels(w * h, 200));
      EXPECT_EQ(Flatten(w, h, img), src);
    }
  }
}

TEST(PixelOrientation, WithoutMemoryChangesNothing) {
  const int w = 40, h = 30;
  const Pixels src = testing_support::RandomImage(w, h, 6);
  const ImageRows blockImage = Rows(w, h, src);
  ImageRows dir = Rows(2, 1, {5, 6}), conf = Rows(2, 1, {7, 8});
  ASSERT_FALSE(blockImage.empty());
  fpalgo::FailAllocationsAfter(0);
  EXPECT_FALSE(fpalgo::BlockOrientation(w, h, blockImage, 2, 1, dir, conf, 17));
  fpalgo::FailAllocationsAfter(-1);
  EXPECT_EQ(Flatten(2, 1, dir), Pixels({5, 6}));
  EXPECT_EQ(Flatten(2, 1, conf), Pixels({7, 8}));
  for (int successes : {0, 1, 2}) {
    ImageRows img = Rows(w, h, src), map = Rows(w, h, Pixels(w * h, 9));
    fpalgo::FailAllocationsAfter(successes);
    const bool one = fpalgo::PixelOrientation(w, h, img, map, 16, 16, 19, 0);
    const bool two = fpalgo::PixelOrientation(w, h, img, map, 4, 6, 19, 1);
    fpalgo::FailAllocationsAfter(-1);
    EXPECT_FALSE(one);
    EXPECT_FALSE(two);
    EXPECT_EQ(Flatten(w, h, img), src);
    EXPECT_EQ(Flatten(w, h, map), Pixels(w * h, 9));
  }
}

// One memory block serves every stage it was made for, whatever the order of the calls.
TEST(PixelOrientation, SharedMemoryGivesTheSameFields) {
  const int w = 64, h = 50;
  const Pixels src = testing_support::RandomImage(w, h, 12, 50, 200);
  fpalgo::RidgeFlowMemory memory;
  ASSERT_TRUE(memory.Allocate(w, h, 16));
  for (int radius : {16, 3, 9}) {
    ImageRows a = Rows(w, h, src), b = Rows(w, h, src);
    ImageRows ma = Rows(w, h, Pixels(w * h, 0)), mb = Rows(w, h, Pixels(w * h, 0));
    ASSERT_TRUE(fpalgo::PixelOrientation(w, h, a, ma, radius, radius, 1, 0, &memory));
    ASSERT_TRUE(fpalgo::PixelOrientation(w, h, b, mb, radius, radius, 1, 0));
    EXPECT_EQ(Flatten(w, h, a), Flatten(w, h, b));
    EXPECT_EQ(Flatten(w, h, ma), Flatten(w, h, mb));
  }
}

int OrientationDistance(int a, int b) {
  const int d = std::abs(a - b) % 120;
  return std::min(d, 120 - d);
}

// Noise-free stripes: the field follows the true orientation within one step, with confidence
// at most 28, wherever the window lies inside the print.
TEST(PixelOrientation, FollowsStripesWithinOneStep) {
  testing_support::RidgeOptions o;
  o.width = 96;
  o.height = 96;
  o.amplitude = 60;
  for (double period : {8.0, 10.0}) {
    o.period = period;
    for (int orientation = 0; orientation < 120; orientation += 3) {
      SCOPED_TRACE(::testing::Message() << "period " << period << ", orientation " << orientation);
      const auto stripes = testing_support::Stripes(orientation, o);
      ImageRows img = Rows(o.width, o.height, stripes.pixels), map = fpalgo::Alloc2D(o.width, o.height);
      ASSERT_TRUE(fpalgo::PixelOrientation(o.width, o.height, img, map, 16, 16, 19, 0));
      int worstDistance = 0, worstConfidence = 0;
      const int inside = o.margin + 20;
      for (int y = inside; y < o.height - inside; ++y)
        for (int x = inside; x < o.width - inside; ++x) {
          worstDistance = std::max(worstDistance, OrientationDistance(map[y][x], orientation));
          worstConfidence = std::max<int>(worstConfidence, img[y][x]);
        }
      EXPECT_LE(worstDistance, 1);
      EXPECT_LE(worstConfidence, 28);
    }
  }
}

TEST(PixelOrientation, UniformImageHasNoOrientation) {
  const int w = 48, h = 48;
  ImageRows img = Rows(w, h, Pixels(w * h, 77)), map = fpalgo::Alloc2D(w, h);
  ASSERT_TRUE(fpalgo::PixelOrientation(w, h, img, map, 16, 16, 19, 0));
  EXPECT_EQ(Flatten(w, h, map), Pixels(w * h, kNoDirection));
  EXPECT_EQ(Flatten(w, h, img), Pixels(w * h, 255));

  int bw, bh;
  fpalgo::BlockGridSize(w, h, bw, bh);
  ImageRows flat = Rows(w, h, Pixels(w * h, 77));
  ImageRows dir = fpalgo::Alloc2D(bw, bh), conf = fpalgo::Alloc2D(bw, bh);
  ASSERT_TRUE(fpalgo::BlockOrientation(w, h, flat, bw, bh, dir, conf, 17));
  EXPECT_EQ(Flatten(bw, bh, dir), Pixels(bw * bh, kNoDirection));
  EXPECT_EQ(Flatten(bw, bh, conf), Pixels(bw * bh, 255));
  ASSERT_TRUE(fpalgo::DropIsolatedBlocks(bw, bh, dir, conf, 207));
  EXPECT_EQ(Flatten(bw, bh, dir), Pixels(bw * bh, 255));
}

TEST(BlockOrientation, EqualsThePlainBlockSums) {
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{16, 16}, Size{47, 33}, Size{64, 80}, Size{256, 360}}) {
    SCOPED_TRACE(::testing::Message() << s.w << " x " << s.h);
    const Pixels src = testing_support::RandomImage(s.w, s.h, 110 + s.h, 90, 140);
    int bw, bh;
    fpalgo::BlockGridSize(s.w, s.h, bw, bh);
    EXPECT_EQ(bw, s.w / 16);
    EXPECT_EQ(bh, s.h / 16);
    // Block sums from the pixels, then their 3 × 3 neighbourhoods, from the rule's words.
    std::vector<int64_t> block(static_cast<size_t>(bw) * bh * 4, 0);
    for (int i = 0; i < bh; ++i)
      for (int j = 0; j < bw; ++j)
        for (int y = 16 * i; y < 16 * i + 16; ++y)
          for (int x = 16 * j; x < 16 * j + 16; ++x) {
            int64_t t[4];
            Terms(src, s.w, s.h, x, y, false, t);
            for (int c = 0; c < 4; ++c) block[(i * bw + j) * 4 + c] += t[c];
          }
    const ImageRows img = Rows(s.w, s.h, src);
    ImageRows dir = fpalgo::Alloc2D(bw, bh), conf = fpalgo::Alloc2D(bw, bh);
    const uint8_t level = 1;
    ASSERT_TRUE(fpalgo::BlockOrientation(s.w, s.h, img, bw, bh, dir, conf, level));
    for (int i = 0; i < bh; ++i)
      for (int j = 0; j < bw; ++j) {
        int64_t sum[4] = {0, 0, 0, 0};
        int n = 0;
        for (int ii = i - 1; ii <= i + 1; ++ii)
          for (int jj = j - 1; jj <= j + 1; ++jj) {
            if (ii < 0 || jj < 0 || ii >= bh || jj >= bw) continue;
            ++n;
            for (int c = 0; c < 4; ++c) sum[c] += block[(ii * bw + jj) * 4 + c];
          }
        const fpalgo::FourSum r = fpalgo::FourSumOrientation(
            static_cast<int32_t>(sum[0] / n), static_cast<int32_t>(sum[1] * 71 / (100 * n)),
            static_cast<int32_t>(sum[2] / n), static_cast<int32_t>(sum[3] * 71 / (100 * n)), level * 512);
        EXPECT_EQ(dir[i][j], r.orientation) << "block " << j << ", " << i;
        EXPECT_EQ(conf[i][j], r.confidence) << "block " << j << ", " << i;
      }
  }
}

// 4 × 4 blocks: a corner keeps at most four, an edge block needs five of its six, an inner block
// five of its nine.
TEST(DropIsolatedBlocks, KeepsBlocksWithFiveConfidentNeighbours) {
  struct Case {
    const char* what;
    Pixels confidence;  // 4 × 4, row by row
    int x, y;
    bool kept;
  };
  const uint8_t k = 0, n = 250;  // confident, not confident
  const Case cases[] = {
      {"corner, all confident", Pixels(16, k), 0, 0, false},
      {"edge, five of six", {k, k, k, n, k, k, n, n, n, n, n, n, n, n, n, n}, 1, 0, true},
      {"edge, four of six", {k, k, n, n, k, k, n, n, n, n, n, n, n, n, n, n}, 1, 0, false},
      {"inner, five of nine", {k, k, k, n, k, k, n, n, n, n, n, n, n, n, n, n}, 1, 1, true},
      {"inner, four of nine", {k, k, n, n, k, k, n, n, n, n, n, n, n, n, n, n}, 1, 1, false},
      {"just below the limit counts", Pixels(16, 206), 1, 1, true},
      {"at the limit does not", Pixels(16, 207), 1, 1, false},
  };
  for (const auto& c : cases) {
    ImageRows dir = Rows(4, 4, Pixels(16, 33)), conf = Rows(4, 4, c.confidence);
    ASSERT_TRUE(fpalgo::DropIsolatedBlocks(4, 4, dir, conf, 207));
    EXPECT_EQ(dir[c.y][c.x], c.kept ? 33 : 255) << c.what;
  }
}

TEST(OrientationDeviation5x5, SumsTheOrientationDistances) {
  const int w = 9, h = 9;
  struct Case {
    const char* what;
    std::vector<std::tuple<int, int, uint8_t>> bytes;  // (x, y, byte) over a map of 10s
    int x, y, expected;
  };
  const Case cases[] = {
      {"all equal", {}, 4, 4, 0},
      {"one neighbour at c + 70", {{2, 3, 80}}, 4, 4, 50},
      {"a neighbour at c + 60", {{6, 6, 70}}, 4, 4, 60},
      {"outside the square", {{7, 4, 80}}, 4, 4, 0},
      {"NoDirection neighbour skipped", {{3, 3, kNoDirection}}, 4, 4, 0},
      {"NoDirection centre", {{4, 4, kNoDirection}, {3, 3, 50}}, 4, 4, 0},
      {"corner: only pixels inside", {{1, 1, 40}, {2, 2, 100}}, 0, 0, 30 + 30},
      {"whole bytes: a background bit", {{5, 5, 10 | 0x80}}, 4, 4, 120 - 128},
  };
  for (const auto& c : cases) {
    ImageRows map = Rows(w, h, Pixels(w * h, 10));
    for (const auto& [x, y, b] : c.bytes) map[y][x] = b;
    EXPECT_EQ(fpalgo::OrientationDeviation5x5(w, h, map, c.y, c.x), c.expected) << c.what;
  }
}

}  // namespace
