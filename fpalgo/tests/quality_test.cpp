/*
 * Checks the two steps of a quality rating: a ridge pass that returns one byte and marks
 * background pixels by setting 0x80 in the map it is given, and a score made from such a byte and
 * a foreground figure of 0 to 98. The score is held against a table and exact arithmetic, the pass
 * against a plain implementation and then against small images worked out by hand. Because the
 * pass writes into its map, each check keeps or knows the starting pixels and compares the map
 * after the call.
 */
#include "fpalgo/quality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "fpalgo/alloc.h"
#include "fpalgo/image.h"
#include "fpalgo/template.h"
#include "plain_stages.h"
#include "rows_fixture.h"
#include "simd_paths.h"
#include "testing/images.h"

namespace {

using fpalgo::ImageRows;
using fpalgo::MinutiaeTemplate;
using fpalgo_test::Flatten;
using fpalgo_test::Pixels;
using fpalgo_test::Rows;
using fpalgo_test::plain::ExactScore;
using fpalgo_test::plain::Naive;
using fpalgo_test::plain::NaiveQuality;

TEST(QualityScore, TheTableOfReferenceValues) {
  const int fgs[] = {0, 20, 40, 60, 80, 98};
  const struct {
    int qb;
    // Entry i belongs to fgs[i], so both arrays must keep the same length and order.
    int scores[6];
  } rows[] = {
      {0, {22, 45, 69, 91, 100, 100}}, {32, {8, 27, 47, 66, 86, 98}},  {64, {0, 14, 29, 46, 62, 77}},
      {96, {0, 12, 24, 37, 49, 58}},   {128, {2, 11, 19, 29, 36, 40}}, {160, {2, 8, 14, 20, 24, 28}},
      {192, {0, 4, 8, 10, 12, 16}},    {224, {0, 0, 3, 4, 4, 6}},      {255, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fpalgo::QualityScore(row.qb, fgs[i]), row.scores[i]) << row.qb << "/" << fgs[i];
  // Worked cases: qb 60, fg 70 gives A = 10, B = 37; qb 0, fg 98 gives s = 120, cut to 100.
  EXPECT_EQ(fpalgo::QualityScore(60, 70), 57);
  EXPECT_EQ(fpalgo::QualityScore(0, 98), 100);
}

TEST(QualityScore, EqualsExactArithmeticForEveryPair) {
  // 2³² / 300 is about 14316557.65, which a float's 24-bit significand rounds to 14316558. The
  // float is thus slightly above 1/300, and the test stops here if the platform rounds otherwise.
  ASSERT_EQ(static_cast<double>(static_cast<float>(1.0 / 300)), 14316558.0 / 4294967296.0);
  for (int qb = 0; qb <= 255; ++qb)
    for (int fg = 0; fg <= 98; ++fg) ASSERT_EQ(fpalgo::QualityScore(qb, fg), ExactScore(qb, fg)) << qb << "/" << fg;
}

MinutiaeTemplate NoPoints() {
  MinutiaeTemplate tpl{};
  return tpl;
}

TEST(RidgeQualityByte, MatchesTheWindowCountsAndThePoints) {
  fpalgo_test::OnBothPaths([&] {
    struct Case {
      int w, h, radius, limit, points;
    };
    // Radius 127 gives windows of at most 255 × 255 = 65025 pixels, and radius 128 on the last
    // image reaches 256 × 257 = 65792, just past 2¹⁶.
    const Case cases[] = {{1, 1, 0, 100, 0},  {9, 1, 2, 128, 0},   {17, 13, 3, 150, 1},  {40, 31, 5, 140, 2},
                          {40, 31, 16, 196, 0}, {64, 80, 16, 196, 3}, {20, 20, 40, 120, 1}, {33, 47, 1, 90, 4},
                          // rows 8k − 1, 8k and 8k + 1 wide, and windows on both sides of 2¹⁶ pixels
                          {255, 40, 7, 160, 0}, {256, 41, 16, 196, 0}, {257, 20, 2, 180, 1}, {300, 230, 150, 140, 1},
                          {300, 230, 299, 150, 0}, {256, 256, 127, 170, 0}, {256, 257, 128, 170, 0}};
    // Declared inside the lambda, so both SIMD paths get identical images and points.
    uint32_t seed = 7;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " radius " + std::to_string(c.radius));
      std::mt19937 rng(++seed);
      // Confidences in patches, so windows fall on both sides of the threshold.
      Pixels conf(static_cast<size_t>(c.w) * c.h);
      // Two patches in three hold 60 to 109 and the third 200 to 249. Limits from 120 to 196
      // separate the two groups, while 90 and 100 cut through the low one.
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) conf[y * c.w + x] = static_cast<uint8_t>(((x / 7 + y / 5) % 3 ? 60 : 200) + rng() % 50);
      const Pixels map = testing_support::RandomImage(c.w, c.h, ++seed);
      MinutiaeTemplate tpl = NoPoints();
      tpl.singularCount = c.points;
      for (int i = 0; i < c.points; ++i) {
        // Points range from 10 pixels before the image to 9 past its last column, so some
        // influence it from outside. The cast precedes the subtraction to keep negative values
        // signed.
        tpl.singularX[i] = static_cast<int32_t>(rng() % (c.w + 20)) - 10;
        tpl.singularY[i] = static_cast<int32_t>(rng() % (c.h + 20)) - 10;
      }
      ImageRows mapRows = Rows(c.w, c.h, map);
      const int qb = fpalgo::RidgeQualityByte(c.w, c.h, mapRows, Rows(c.w, c.h, conf), tpl, c.radius, uint8_t(c.limit));
      // Takes the original pixels, since mapRows already carries the background marks.
      const NaiveQuality expected = Naive(c.w, c.h, map, conf, tpl, c.radius, c.limit);
      EXPECT_EQ(qb, expected.qb);
      EXPECT_EQ(Flatten(c.w, c.h, mapRows), expected.map);
    }
  });
}

TEST(RidgeQualityByte, APointMakesForegroundUpToSquaredDistance255) {
  // No confidence below the limit: only the point at (40, 40) decides.  (55, 41) lies at 225 + 1,
  // (51, 51) at 242, (40, 56) at 256 and (56, 40) at 256.
  const int w = 80, h = 80;
  MinutiaeTemplate tpl = NoPoints();
  tpl.singularCount = 1;
  tpl.singularX[0] = 40;
  tpl.singularY[0] = 40;
  Pixels conf(w * h, 250);
  ImageRows map = Rows(w, h, Pixels(w * h, 0x11));
  // The point alone supplies foreground, so the result is the uniform confidence 250 and not the
  // 255 of an empty foreground.
  EXPECT_EQ(fpalgo::RidgeQualityByte(w, h, map, Rows(w, h, conf), tpl, 16, 196), 250);
  // Indexed row first: this is the point (55, 41). Foreground keeps 0x11, background becomes 0x91.
  EXPECT_EQ(map[41][55], 0x11);
  EXPECT_EQ(map[51][51], 0x11);
  EXPECT_EQ(map[56][40], 0x91);
  EXPECT_EQ(map[40][56], 0x91);
  EXPECT_EQ(map[40][25], 0x11);  // 225
  EXPECT_EQ(map[40][24], 0x91);  // 256
}

TEST(RidgeQualityByte, NoConfidentPixelsMakeEverythingBackground) {
  const int w = 50, h = 60;
  ImageRows map = Rows(w, h, Pixels(w * h, 0x05));
  // A confidence equal to the limit does not count as confident; it must be below 196.
  EXPECT_EQ(fpalgo::RidgeQualityByte(w, h, map, Rows(w, h, Pixels(w * h, 196)), NoPoints(), 16, 196), 255);
  EXPECT_EQ(Flatten(w, h, map), Pixels(w * h, 0x85));
  // All confident: a full-size map is foreground save the corners, where the clipped window holds
  // at most half the full area.
  ImageRows fullMap = Rows(256, 360, Pixels(256 * 360, 0));
  EXPECT_EQ(fpalgo::RidgeQualityByte(256, 360, fullMap, Rows(256, 360, Pixels(256 * 360, 3)), NoPoints(), 16, 196), 3);
  // The clipped window holds 17 × 17 = 289 pixels, but the threshold stays at half the unclipped
  // 33 × 33 = 1089.
  EXPECT_EQ(fullMap[0][0], 0x80);
  EXPECT_EQ(fullMap[16][16], 0x00);  // 33 × 33 window
  EXPECT_EQ(fullMap[0][128], 0x00);  // 33 × 17 = 561 > 544
  EXPECT_EQ(fullMap[6][6], 0x80);    // 23 × 23 = 529
  EXPECT_EQ(fullMap[7][7], 0x00);    // 24 × 24 = 576
}

TEST(RidgeQualityByte, BadCallsWriteNothing) {
  const Pixels mapPixels = testing_support::RandomImage(10, 7, 3);
  ImageRows map = Rows(10, 7, mapPixels);
  const ImageRows conf = Rows(10, 7, Pixels(70, 10));
  const MinutiaeTemplate tpl = NoPoints();
  // The rows are only 10 wide, so a width of 11 must be refused before any access.
  EXPECT_EQ(fpalgo::RidgeQualityByte(11, 7, map, conf, tpl, 2, 196), -1);
  EXPECT_EQ(fpalgo::RidgeQualityByte(10, 0, map, conf, tpl, 2, 196), -1);
  EXPECT_EQ(fpalgo::RidgeQualityByte(10, 7, map, conf, tpl, -1, 196), -1);
  fpalgo::FailAllocationsAfter(0);
  EXPECT_EQ(fpalgo::RidgeQualityByte(10, 7, map, conf, tpl, 2, 196), -1);
  // Lifts the forced failure for whatever runs next; the check above is an EXPECT, so this line is
  // reached even if it fails.
  fpalgo::FailAllocationsAfter(-1);
  // One comparison covers all four refused calls, as they share the map.
  EXPECT_EQ(Flatten(10, 7, map), mapPixels);
}

}  // namespace
