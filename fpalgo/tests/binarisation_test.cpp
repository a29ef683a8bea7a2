/*
 * Checks the binarisation operations pixel by pixel against slow references computed from their
 * definitions, on seeded random images and on small crafted ones with known answers. NaiveWindow
 * gathers the clipped windows for most references and ExpectPixels compares the result with them.
 * Operations that work in place overwrite their input, so a test keeps the pixels it built the
 * image from and computes the reference from those. The last tests run the operations through one
 * table of calls, to check that a refused or failed call returns false and changes neither image.
 */
#include "fpalgo/binarisation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fpalgo/alloc.h"
#include "fpalgo/image.h"
#include "plain_stages.h"
#include "rows_fixture.h"
#include "simd_paths.h"
#include "testing/images.h"

namespace {

using fpalgo::ImageRows;
using fpalgo_test::Flatten;
using fpalgo_test::Pixels;
using fpalgo_test::Rows;

// Sum and pixel count of the clipped window, straight from the definition.
struct Window {
  int sum = 0, count = 0;
};
// The window is cut at the image's sides, so count varies: radius 1 at the corner of a 3 × 3 image
// covers 4 pixels. For (x, y) inside the image and radius ≥ 0 the window holds at least the pixel
// itself, so count is never 0.
template <typename Term>
Window NaiveWindow(int w, int h, int x, int y, int radius, Term&& term) {
  Window win;
  for (int yy = std::max(0, y - radius); yy <= std::min(h - 1, y + radius); ++yy)
    for (int xx = std::max(0, x - radius); xx <= std::min(w - 1, x + radius); ++xx) {
      win.sum += term(xx, yy);
      ++win.count;
    }
  return win;
}

int NaiveMean(const Pixels& p, int w, int h, int x, int y, int radius) {
  const Window win = NaiveWindow(w, h, x, y, radius, [&](int xx, int yy) { return p[yy * w + xx]; });
  // Integer division drops the fraction, and the thresholds are expected to do the same.
  return win.sum / win.count;
}

void ExpectPixels(int w, int h, const ImageRows& actual, const std::function<int(int, int)>& reference) {
  // The counter goes up only where the values differ, and the first five differences are printed
  // with their place. The rest show only in the total, which keeps a wholly wrong image readable.
  // The reference takes (x, y), while the rows are indexed [y][x].
  int mismatches = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (actual[y][x] != reference(x, y) && ++mismatches <= 5)
        ADD_FAILURE() << "at (" << x << ", " << y << "): " << int{actual[y][x]} << ", expected " << reference(x, y);
  EXPECT_EQ(mismatches, 0);
}

// A binary image with runs of ridges, so windows see both values.
Pixels RandomBinary(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  Pixels p(static_cast<size_t>(w) * h);
  // About one pixel in three is ridge.
  for (auto& v : p) v = rng() % 3 == 0 ? 0 : 255;
  return p;
}

// Orientation bytes 0..119 or 127, with the background bit on about a third of them.
Pixels RandomMap(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  Pixels p(static_cast<size_t>(w) * h);
  for (auto& v : p) {
    // About one byte in ten has the orientation 127 and the others are spread over 0 .. 119; the
    // values 120 .. 126 do not occur. The top bit is drawn apart from the orientation, so both
    // kinds appear with and without it.
    const int o = rng() % 10 == 0 ? 127 : static_cast<int>(rng() % 120);
    v = static_cast<uint8_t>(o | (rng() % 3 == 0 ? 0x80 : 0));
  }
  return p;
}

struct Size {
  int w, h;
};
std::string Describe(Size s, int radius) {
  return std::to_string(s.w) + "x" + std::to_string(s.h) + " radius " + std::to_string(radius);
}

// Single pixels, single rows and columns, windows larger than the image, odd and even sizes.
const Size kSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 3}, {7, 5}, {5, 7}, {17, 13}, {40, 31}};
// Radius 40 covers the whole image from any pixel of kSizes, since the widest is 40 pixels and the
// farthest column is 39 away.
const int kRadii[] = {0, 1, 2, 3, 7, 40};

TEST(DirectionFactorTable, FollowsTheCosineRoundedHalfUp) {
  const struct {
    int i, factor;
  } telling[] = {{0, 100}, {3, 99}, {10, 95}, {15, 89}, {20, 84}, {25, 79}, {30, 78},
                 {58, 100}, {62, 100}, {88, 78}, {92, 78}, {118, 100}, {119, 100}};
  // Entries worked out by hand, so that the table is not checked by the formula below alone.
  for (const auto& t : telling) EXPECT_EQ(fpalgo::kDirectionFactorTable[t.i], t.factor) << t.i;
  for (int i = 0; i < 120; ++i) {
    SCOPED_TRACE(i);
    // 11·cos(6i°) is a half exactly only where cos is ±1/2 (6i° = 60°, 120°, ...): rounded up there.
    const double exact = 89 + 11 * std::cos(6 * i * 3.14159265358979323846 / 180);
    // At 60° and 120° the exact values are 94.5 and 83.5, which the floating-point cosine may miss
    // by a little on either side. The added 0.25 makes them 94.75 and 83.75, so they round to 95
    // and 84, as entries 10 and 20 above. Multiples of 180° are left out because the cosine there
    // is ±1.
    const bool half = (6 * i) % 60 == 0 && (6 * i) % 180 != 0;
    EXPECT_EQ(fpalgo::kDirectionFactorTable[i], half ? std::lround(exact + 0.25) : std::lround(exact));
    // Sixty steps of 6° are a full turn, so the second half of the table repeats the first.
    EXPECT_EQ(fpalgo::kDirectionFactorTable[i], fpalgo::kDirectionFactorTable[(i + 60) % 120]);
    // The cosine is even, so entry i equals entry 60 − i; the outer % 60 sends i = 0 back to entry
    // 0 and not to 60.
    EXPECT_EQ(fpalgo::kDirectionFactorTable[i % 60], fpalgo::kDirectionFactorTable[(60 - i % 60) % 60]);
  }
}

TEST(ThresholdLocalMean, EachPixelAgainstItsWindowMean) {
  uint32_t seed = 10;
  for (Size s : kSizes)
    for (int radius : kRadii) {
      SCOPED_TRACE(Describe(s, radius));
      // Each case takes the next seed, so no two share an image.
      const Pixels pixels = testing_support::RandomImage(s.w, s.h, ++seed);
      ImageRows img = Rows(s.w, s.h, pixels);
      ASSERT_TRUE(fpalgo::ThresholdLocalMean(s.w, s.h, img, radius));
      ExpectPixels(s.w, s.h, img, [&](int x, int y) {
        return pixels[y * s.w + x] >= NaiveMean(pixels, s.w, s.h, x, y, radius) ? 255 : 0;
      });
    }
}

TEST(ThresholdTwoWindow, AgainstTheTruncatedMeanOfTheTwoMeans) {
  uint32_t seed = 20;
  for (Size s : kSizes)
    for (int radius1 : {0, 1, 3})
      for (int radius2 : {0, 2, 7, 40}) {
        SCOPED_TRACE(Describe(s, radius1) + " and " + std::to_string(radius2));
        const Pixels pixels = testing_support::RandomImage(s.w, s.h, ++seed);
        const ImageRows img = Rows(s.w, s.h, pixels);
        // 77 is neither ridge nor valley, so a pixel the call fails to write shows up as a
        // mismatch.
        ImageRows out = Rows(s.w, s.h, Pixels(pixels.size(), 77));
        ASSERT_TRUE(fpalgo::ThresholdTwoWindow(s.w, s.h, img, out, radius1, radius2));
        ExpectPixels(s.w, s.h, out, [&](int x, int y) {
          // Three truncations in this order: each mean first, then half of their sum. Averaging
          // the exact means would give another level in some windows.
          const int t = (NaiveMean(pixels, s.w, s.h, x, y, radius1) + NaiveMean(pixels, s.w, s.h, x, y, radius2)) / 2;
          return pixels[y * s.w + x] >= t ? 255 : 0;
        });
        EXPECT_EQ(Flatten(s.w, s.h, img), pixels) << "img is only read";
      }
}

TEST(ThresholdTwoWindow, MeansOf100And101GiveTheLevel100) {
  // 3 × 1, radius 0 and 1 at the middle pixel v: m1 = v, m2 = (left + v + right) / 3.
  const struct {
    int v, left, right, expected;
  } cases[] = {{100, 101, 102, 255}, {99, 102, 102, 0}};  // m2 = 101, T = 100
  // The first case has m2 = 303 / 3 = 101 and T = 201 / 2 = 100, so v = 100 is just a valley;
  // rounding T up to 101 would make it a ridge. The second has m2 = 101 and T = 200 / 2 = 100, so
  // v = 99 is just below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    const ImageRows img = Rows(3, 1, {uint8_t(c.left), uint8_t(c.v), uint8_t(c.right)});
    ImageRows out = Rows(3, 1, {1, 1, 1});
    ASSERT_TRUE(fpalgo::ThresholdTwoWindow(3, 1, img, out, 0, 1));
    // Only the middle pixel is checked: the outer two have clipped windows of two pixels and other
    // means.
    EXPECT_EQ(out[0][1], c.expected);
  }
}

TEST(Thresholds, AUniformImageBecomesAllValley) {
  // Each window mean equals the pixel, so this pins the comparison as ≥: with > the whole image
  // would turn to ridge.
  const Pixels uniform(20 * 11, 93);
  ImageRows a = Rows(20, 11, uniform), b = Rows(20, 11, uniform), out = Rows(20, 11, uniform);
  // A random density mixes the three radii in one image; the outcome must not depend on which one
  // a pixel gets.
  const ImageRows density = Rows(20, 11, testing_support::RandomImage(20, 11, 3));
  ASSERT_TRUE(fpalgo::ThresholdLocalMean(20, 11, a, 4));
  ASSERT_TRUE(fpalgo::ThresholdAdaptive(20, 11, b, density, 130, 115, 3, 5, 7));
  ASSERT_TRUE(fpalgo::ThresholdTwoWindow(20, 11, Rows(20, 11, uniform), out, 3, 7));
  const Pixels valleys(uniform.size(), 255);
  EXPECT_EQ(Flatten(20, 11, a), valleys);
  EXPECT_EQ(Flatten(20, 11, b), valleys);
  EXPECT_EQ(Flatten(20, 11, out), valleys);
}

// Images no larger than the window, so every pixel's window is the whole image: a pixel v
// against window sums just below and at (v + 1) · n, where the truncated mean steps from v to
// v + 1.  Every level and every shape of 1 × 1 up to 9 × 9, and windows of 255 and 256 pixels
// and more, through the local mean, the two windows and each of the three windows of the
// adaptive threshold.
TEST(Thresholds, EveryLevelAgainstTheSumsWhereItsMeanSteps) {
  fpalgo_test::OnBothPaths([&] {
    // These hold 255, 255, 256 and 275 pixels, on both sides of 255, the largest divisor that
    // Quotient8 takes.
    std::vector<Size> shapes = {{15, 17}, {17, 15}, {16, 16}, {25, 11}};
    for (int h = 1; h <= 9; ++h)
      for (int w = 1; w <= 9; ++w) shapes.push_back({w, h});
    for (const Size& shape : shapes) {
        const int w = shape.w, h = shape.h;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const int n = w * h;
        // For 3 × 3 and v = 100 the sums are 908 and 909, with truncated means 100 and 101: pixel
        // 0 is a valley at the first and a ridge at the second. v stops at 254 because a mean of v
        // + 1 has to fit a byte.
        for (int v = 0; v <= 254; ++v)
          for (int sum : {(v + 1) * n - 1, (v + 1) * n}) {
            // Pixel 0 is v, the others share the rest of the sum from the first.
            Pixels pixels(static_cast<size_t>(n), 0);
            pixels[0] = static_cast<uint8_t>(v);
            int rest = sum - v;
            // Subtracts what it stores, so the pixels add up to the sum exactly. For 3 × 3, v =
            // 100 and sum 908 the rest of 808 becomes 255, 255, 255, 43 and then zeros.
            for (int i = 1; i < n && rest > 0; ++i) rest -= pixels[i] = static_cast<uint8_t>(std::min(rest, 255));
            // The higher sum is also out of reach at v = 254, whatever the shape: it needs all n
            // pixels at 255, and pixel 0 is 254.
            if (rest != 0) continue;  // a single pixel cannot hold more than v
            // One level serves all pixels, since the radii of 26 and more reach across the widest
            // shape, 25 pixels. The two windows then have equal means, and half of their sum is
            // that mean again.
            const auto expected = [&](int x, int y) { return pixels[y * w + x] >= sum / n ? 255 : 0; };
            ImageRows local = Rows(w, h, pixels);
            ASSERT_TRUE(fpalgo::ThresholdLocalMean(w, h, local, 30));
            ExpectPixels(w, h, local, expected);
            ImageRows two = Rows(w, h, Pixels(pixels.size(), 1));
            ASSERT_TRUE(fpalgo::ThresholdTwoWindow(w, h, Rows(w, h, pixels), two, 26, 30));
            ExpectPixels(w, h, two, expected);
            // Against the levels 180 and 100, density 0 takes the radius 30, 120 takes 28 and 200
            // takes 26, so each window is tried at the steps.
            for (int density : {0, 120, 200}) {
              ImageRows adaptive = Rows(w, h, pixels);
              ASSERT_TRUE(fpalgo::ThresholdAdaptive(w, h, adaptive, Rows(w, h, Pixels(pixels.size(), uint8_t(density))),
                                                    180, 100, 26, 28, 30));
              ExpectPixels(w, h, adaptive, expected);
            }
            // Leaves the lambda at the first bad combination; otherwise one error could be
            // reported for thousands of levels and shapes.
            if (HasFailure()) return;
          }
      }
  });
}

TEST(ThresholdAdaptive, TheDensityPicksTheWindowOfEachPixel) {
  fpalgo_test::OnBothPaths([&] {
    struct Case {
      int high, low, small, medium, large;
    };
    const Case cases[] = {
        {130, 115, 3, 5, 7},  // the usual levels
        {0, 0, 1, 4, 9},      // every pixel takes the small radius
        {100, 150, 2, 0, 6},  // no medium band
        {255, 1, 0, 2, 1},    // radii out of order: the ring follows the largest
        {200, 60, 40, 2, 3},
    };
    uint32_t seed = 30;
    for (Size s : kSizes)
      for (const Case& c : cases) {
        SCOPED_TRACE(Describe(s, c.small) + " levels " + std::to_string(c.high) + "/" + std::to_string(c.low));
        // Image and density come from different seeds, so the chosen radius has no tie to the
        // pixel's own level.
        const Pixels pixels = testing_support::RandomImage(s.w, s.h, ++seed);
        const Pixels density = testing_support::RandomImage(s.w, s.h, ++seed);
        ImageRows img = Rows(s.w, s.h, pixels);
        const ImageRows densityRows = Rows(s.w, s.h, density);
        ASSERT_TRUE(fpalgo::ThresholdAdaptive(s.w, s.h, img, densityRows, uint8_t(c.high), uint8_t(c.low), c.small,
                                              c.medium, c.large));
        ExpectPixels(s.w, s.h, img, [&](int x, int y) {
          const int d = density[y * s.w + x];
          // The high level is tested first, so it wins where the levels cross: with high 100 and
          // low 150, a density of 120 takes the small radius and 99 the large one.
          const int radius = d >= c.high ? c.small : (c.low <= d && d <= c.high - 1) ? c.medium : c.large;
          return pixels[y * s.w + x] >= NaiveMean(pixels, s.w, s.h, x, y, radius) ? 255 : 0;
        });
        EXPECT_EQ(Flatten(s.w, s.h, densityRows), density) << "density is only read";
      }
  });
}

TEST(ThresholdAdaptive, LevelsOfTheUsualPresetAtTheirBounds) {
  // The middle pixel v of a 15 × 1 row 250 250 100 100 40 40 40 v 40 40 40 100 100 250 250.  With
  // v = 50 the means are 290/7 = 41, 690/11 = 62 and 1690/15 = 112: only radius 3 makes it a
  // valley.  With v = 70 they are 44, 64 and 114: only radius 7 makes it a ridge.
  const struct {
    int v, density, expected;
  } cases[] = {{50, 130, 255}, {50, 255, 255}, {50, 129, 0}, {50, 115, 0},  //
               {70, 115, 255}, {70, 129, 255}, {70, 114, 0}, {70, 0, 0}};
  // v = 50 separates radius 3 from 5 at the densities 130 and 129, and v = 70 separates radius 5
  // from 7 at 115 and 114. The densities 255 and 0 check that the outer bands run on to the ends.
  // Pixel 7 is the only one whose window of radius 7 is not clipped.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + " at density " + std::to_string(c.density));
    ImageRows img = Rows(15, 1, {250, 250, 100, 100, 40, 40, 40, uint8_t(c.v), 40, 40, 40, 100, 100, 250, 250});
    ASSERT_TRUE(fpalgo::ThresholdAdaptive(15, 1, img, Rows(15, 1, Pixels(15, uint8_t(c.density))), 130, 115, 3, 5, 7));
    EXPECT_EQ(img[0][7], c.expected);
  }
}

// Rows of 8k − 1, 8k and 8k + 1 pixels and more rows than the windows, so the thresholds run
// eight pixels at a time with every length of tail, and their rows wrap around what they keep.
const Size kWideSizes[] = {{8, 3}, {15, 9}, {16, 40}, {23, 50}, {71, 19}, {255, 12}, {256, 21}, {257, 17}};

// References are the same as for the small sizes; what changes is the length of the rows and the
// number of them.
TEST(Thresholds, WideImagesAgainstTheirWindowMeans) {
  fpalgo_test::OnBothPaths([&] {
    uint32_t seed = 90;
    for (Size s : kWideSizes) {
      const Pixels pixels = testing_support::RandomImage(s.w, s.h, ++seed);
      // Levels around 115 and 130, so that all three bands occur often; over the full byte range
      // the medium band would be rare.
      const Pixels density = testing_support::RandomImage(s.w, s.h, ++seed, 100, 145);
      const auto mean = [&](int x, int y, int radius) { return NaiveMean(pixels, s.w, s.h, x, y, radius); };
      const auto threshold = [&](int x, int y, int level) { return pixels[y * s.w + x] >= level ? 255 : 0; };
      // The largest window is 15 × 15 = 225 pixels with a sum of at most 255 · 225 = 57,375, so
      // the sums fit 16 bits and the areas stay within 255.
      for (int radius : {0, 1, 3, 7}) {
        SCOPED_TRACE(Describe(s, radius));
        ImageRows local = Rows(s.w, s.h, pixels);
        ASSERT_TRUE(fpalgo::ThresholdLocalMean(s.w, s.h, local, radius));
        ExpectPixels(s.w, s.h, local, [&](int x, int y) { return threshold(x, y, mean(x, y, radius)); });
        ImageRows two = Rows(s.w, s.h, Pixels(pixels.size(), 1));
        ASSERT_TRUE(fpalgo::ThresholdTwoWindow(s.w, s.h, Rows(s.w, s.h, pixels), two, 3, radius));
        ExpectPixels(s.w, s.h, two, [&](int x, int y) { return threshold(x, y, (mean(x, y, 3) + mean(x, y, radius)) / 2); });
        ImageRows adaptive = Rows(s.w, s.h, pixels);
        // The varying radius is the medium one, between fixed radii of 3 and 5, so it is at times
        // the smallest and at times the largest of the three.
        ASSERT_TRUE(fpalgo::ThresholdAdaptive(s.w, s.h, adaptive, Rows(s.w, s.h, density), 130, 115, 3, radius, 5));
        ExpectPixels(s.w, s.h, adaptive, [&](int x, int y) {
          const int d = density[y * s.w + x];
          return threshold(x, y, mean(x, y, d >= 130 ? 3 : d >= 115 ? radius : 5));
        });
      }
    }
  });
}

// The density of the definition: foreground and edge pixels counted over the window.
int NaiveDensity(const Pixels& img, const Pixels& map, int w, int h, int x, int y, int radius) {
  // The outermost pixels never count as foreground, whatever their map byte. That also lets the
  // edge test read all eight neighbours without leaving the image.
  const auto foreground = [&](int xx, int yy) {
    return yy >= 1 && yy <= h - 2 && xx >= 1 && xx <= w - 2 && (map[yy * w + xx] & 0x80) == 0;
  };
  const auto edge = [&](int xx, int yy) {
    // This has to come before the sum, since only a foreground pixel is sure to have its full 3 ×
    // 3 neighbourhood.
    if (!foreground(xx, yy)) return false;
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) sum += img[(yy + dy) * w + xx + dx];
    // Nine black pixels sum to 0 and nine white ones to 2295, and neither is an edge. In a binary
    // image any mixture lies between 255 and 2040 and is one.
    return sum >= 9 && sum <= 2286;
  };
  const int f = NaiveWindow(w, h, x, y, radius, [&](int xx, int yy) { return int{foreground(xx, yy)}; }).sum;
  const int e = NaiveWindow(w, h, x, y, radius, [&](int xx, int yy) { return int{edge(xx, yy)}; }).sum;
  // A window without foreground has density 0; without this line the division below would be by
  // zero.
  if (f == 0) return 0;
  const int o = map[y * w + x] & 0x7F;
  // Orientation 127 has no cosine to take and weighs 100. The small term lifts exact halves, such
  // as 83.5 at o = 20, over any error of the cosine, so they round up as in the table.
  const int factor = o == 127 ? 100 : static_cast<int>(std::lround(89 + 11 * std::cos(6 * o * 3.14159265358979323846 / 180) + 1e-9));
  // Truncates twice, in this order: with e = 1, f = 3 and factor 95 the share is 85, then 95 · 85
  // / 100 = 80.
  return factor * (e * 255 / f) / 100;
}

// The small sizes at every radius, and the wide ones at the radii of the eight-pixel rows.
TEST(RidgeDensityMap, DirectionWeightedShareOfEdgePixels) {
  fpalgo_test::OnBothPaths([&] {
    struct Sweep {
      std::vector<Size> sizes;
      std::vector<int> radii;
    };
    // The two sets are kept apart because the reference visits every pixel of each window, which
    // would be slow for wide images at large radii.
    const Sweep sweeps[] = {{{std::begin(kSizes), std::end(kSizes)}, {std::begin(kRadii), std::end(kRadii)}},
                            {{std::begin(kWideSizes), std::end(kWideSizes)}, {0, 2, 16}}};
    uint32_t seed = 40;
    for (const Sweep& sweep : sweeps)
      for (Size s : sweep.sizes)
        for (int radius : sweep.radii) {
          SCOPED_TRACE(Describe(s, radius));
          const Pixels binary = RandomBinary(s.w, s.h, ++seed);
          const Pixels map = RandomMap(s.w, s.h, ++seed);
          ImageRows img = Rows(s.w, s.h, binary);
          // The density replaces the image in place; binary still holds the pixels that the
          // reference reads.
          ASSERT_TRUE(fpalgo::RidgeDensityMap(s.w, s.h, img, Rows(s.w, s.h, map), radius));
          ExpectPixels(s.w, s.h, img, [&](int x, int y) { return NaiveDensity(binary, map, s.w, s.h, x, y, radius); });
        }
  });
}

// Grey levels just above black and just below white put the nine-pixel sums on both sides of the
// edge range's ends, 9 and 2286.
TEST(RidgeDensityMap, EdgeSumsAtBothEndsOfTheRange) {
  uint32_t seed = 60;
  for (Size s : {Size{40, 31}, Size{17, 13}})
    for (int lo : {0, 253})
      for (int radius : {1, 3}) {
        SCOPED_TRACE(Describe(s, radius) + " levels from " + std::to_string(lo));
        // Levels 0 .. 2 give nine-pixel sums of 0 .. 18, around the lower end 9. Levels 253 .. 255
        // give 2277 .. 2295, around the upper end 2286.
        const Pixels grey = testing_support::RandomImage(s.w, s.h, ++seed, lo, lo + 2);
        const Pixels map = RandomMap(s.w, s.h, ++seed);
        ImageRows img = Rows(s.w, s.h, grey);
        ASSERT_TRUE(fpalgo::RidgeDensityMap(s.w, s.h, img, Rows(s.w, s.h, map), radius));
        ExpectPixels(s.w, s.h, img, [&](int x, int y) { return NaiveDensity(grey, map, s.w, s.h, x, y, radius); });
      }
}

// Windows of more than 65,793 pixels, where 255 · F no longer fits 24 bits: the counts of the
// definition from summed-area tables of the foreground and edge pixels.
TEST(RidgeDensityMap, WindowsOfMoreThan65793Pixels) {
  // The whole image holds 69,000 pixels, while 255 · 65,793 is 2²⁴ − 1. Radius 299 covers all of
  // it from any pixel, and radius 150 does so only near the middle.
  const int w = 300, h = 230;
  const Pixels binary = RandomBinary(w, h, 71);
  const Pixels map = RandomMap(w, h, 72);
  // Counting directly would visit up to 69,000 pixels for each of 69,000. The tables have an extra
  // row and column of zeros, so entry (x, y) counts the pixels left of x and above y, and windows
  // at the image's sides need no case of their own.
  std::vector<int64_t> fTable(static_cast<size_t>(w + 1) * (h + 1), 0), eTable(fTable.size(), 0);
  const auto at = [&](std::vector<int64_t>& t, int x, int y) -> int64_t& { return t[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool fg = y >= 1 && y <= h - 2 && x >= 1 && x <= w - 2 && (map[y * w + x] & 0x80) == 0;
      int sum = 0;
      if (fg)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) sum += binary[(y + dy) * w + x + dx];
      const bool edge = fg && sum >= 9 && sum <= 2286;
      // The entry to the left and the entry above both include the rectangle up to (x, y), so it
      // is taken off once. Going row by row makes sure all three are final.
      at(fTable, x + 1, y + 1) = fg + at(fTable, x, y + 1) + at(fTable, x + 1, y) - at(fTable, x, y);
      at(eTable, x + 1, y + 1) = edge + at(eTable, x, y + 1) + at(eTable, x + 1, y) - at(eTable, x, y);
    }
  for (int radius : {150, 299}) {
    SCOPED_TRACE(radius);
    ImageRows img = Rows(w, h, binary);
    ASSERT_TRUE(fpalgo::RidgeDensityMap(w, h, img, Rows(w, h, map), radius));
    ExpectPixels(w, h, img, [&](int x, int y) {
      // x1 and y1 are one past the window's last column and row, to match entries that leave out
      // their own column and row.
      const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius) + 1;
      const int y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius) + 1;
      // Right and bottom corner minus the strips to the left and above, plus the corner that both
      // strips took away.
      const auto count = [&](std::vector<int64_t>& t) { return at(t, x1, y1) - at(t, x0, y1) - at(t, x1, y0) + at(t, x0, y0); };
      const int64_t f = count(fTable), e = count(eTable);
      if (f == 0) return 0;
      const int o = map[y * w + x] & 0x7F;
      const int factor = o == 127 ? 100 : static_cast<int>(std::lround(89 + 11 * std::cos(6 * o * 3.14159265358979323846 / 180) + 1e-9));
      // The same two truncations as NaiveDensity, with the products in 64 bits.
      return static_cast<int>(factor * (e * 255 / f) / 100);
    });
  }
}

TEST(RidgeDensityMap, NoForegroundOrNoRidgeGivesZero) {
  const int w = 30, h = 20;
  // The top bit is set everywhere, so no window has foreground and the case f = 0 decides each
  // pixel.
  const Pixels background(w * h, 0x80 | 15);
  ImageRows img = Rows(w, h, RandomBinary(w, h, 5));
  ASSERT_TRUE(fpalgo::RidgeDensityMap(w, h, img, Rows(w, h, background), 4));
  EXPECT_EQ(Flatten(w, h, img), Pixels(w * h, 0));
  // Here the foreground is there but each nine-pixel sum is 2295, above the edge range, so the
  // share is 0 for another reason.
  ImageRows valleys = Rows(w, h, Pixels(w * h, 255));
  ASSERT_TRUE(fpalgo::RidgeDensityMap(w, h, valleys, Rows(w, h, Pixels(w * h, 15)), 4));
  EXPECT_EQ(Flatten(w, h, valleys), Pixels(w * h, 0));
}

TEST(Majority3x3, FiveOfNineMakeAValley) {
  ImageRows black = Rows(6, 5, Pixels(30, 0));
  ASSERT_TRUE(fpalgo::Majority3x3(6, 5, black));
  // The border becomes valley whatever the input, because its pixels have no full neighbourhood;
  // the interior stays ridge.
  EXPECT_EQ(Flatten(6, 5, black), (Pixels{255, 255, 255, 255, 255, 255,  //
                                          255, 0,   0,   0,   0,   255,  //
                                          255, 0,   0,   0,   0,   255,  //
                                          255, 0,   0,   0,   0,   255,  //
                                          255, 255, 255, 255, 255, 255}));
  // The middle of a 3 × 3 image with five (then four) valleys among its nine pixels.
  ImageRows five = Rows(3, 3, {255, 0, 255, 0, 255, 0, 255, 0, 255});
  ImageRows four = Rows(3, 3, {255, 0, 255, 0, 0, 0, 255, 0, 255});
  // Five valleys sum to 1275 and four to 1020, on either side of the level 1152. Taking away the
  // centre pixel is the only difference, so it counts like its neighbours.
  ASSERT_TRUE(fpalgo::Majority3x3(3, 3, five));
  ASSERT_TRUE(fpalgo::Majority3x3(3, 3, four));
  EXPECT_EQ(five[1][1], 255);
  EXPECT_EQ(four[1][1], 0);
}

TEST(Majority3x3, MatchesTheNeighbourhoodSumsOfTheOriginal) {
  uint32_t seed = 50;
  for (Size s : kSizes) {
    SCOPED_TRACE(Describe(s, 1));
    const Pixels pixels = testing_support::RandomImage(s.w, s.h, ++seed);
    ImageRows img = Rows(s.w, s.h, pixels);
    ASSERT_TRUE(fpalgo::Majority3x3(s.w, s.h, img));
    ExpectPixels(s.w, s.h, img, [&](int x, int y) {
      // Sizes below 3 in either direction consist of border only, so the expected image is all
      // valley.
      if (x == 0 || y == 0 || x == s.w - 1 || y == s.h - 1) return 255;
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += pixels[(y + dy) * s.w + x + dx];
      // 1152 is 9 · 128, so on these grey images the test is whether the mean of the nine reaches
      // 128.
      return sum >= 1152 ? 255 : 0;
    });
  }
}

TEST(ForegroundPercent, InteriorPixelsOverTheWholeArea) {
  const int w = fpalgo::kImageWidth, h = fpalgo::kImageHeight;
  // The border is never counted but is part of the area, so even a map of nothing but foreground
  // stays below 100.
  EXPECT_EQ(fpalgo::ForegroundPercent(w, h, Rows(w, h, Pixels(w * h, 40))), 98);
  EXPECT_EQ(fpalgo::ForegroundPercent(w, h, Rows(w, h, Pixels(w * h, 0x80 | 40))), 0);
  // 10 × 10 with the interior foreground: 64 of 100; one interior background pixel makes 63.
  Pixels map(100, 127);
  // The bytes are 127, whose top bit is clear: an orientation of 127 still counts as foreground.
  EXPECT_EQ(fpalgo::ForegroundPercent(10, 10, Rows(10, 10, map)), 64);
  map[5 * 10 + 5] |= 0x80;
  EXPECT_EQ(fpalgo::ForegroundPercent(10, 10, Rows(10, 10, map)), 63);
  // All four pixels are marked foreground, but a 2 × 2 image has no interior.
  EXPECT_EQ(fpalgo::ForegroundPercent(2, 2, Rows(2, 2, Pixels(4, 0))), 0);
}

TEST(MaskBoxFilter, OneForegroundPixelGrowsToItsClippedSquare) {
  const int w = 120, h = 130;
  const struct {
    int x, y;
  } points[] = {{100, 100}, {2, 1}, {119, 129}};
  // The first square is whole. The one at (2, 1) is cut to columns 0 .. 7 and rows 0 .. 6, and the
  // one at the last pixel to the final 6 columns and rows.
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    Pixels map = RandomMap(w, h, 60);
    // Sets the background bit everywhere and then clears it at the one point, leaving the random
    // orientations alone.
    for (auto& v : map) v |= 0x80;
    map[p.y * w + p.x] &= 0x7F;
    ImageRows rows = Rows(w, h, map);
    ASSERT_TRUE(fpalgo::MaskBoxFilter(w, h, rows, 5));
    ExpectPixels(w, h, rows, [&](int x, int y) {
      const bool inside = std::abs(x - p.x) <= 5 && std::abs(y - p.y) <= 5;
      // Only the top bit may change; the seven orientation bits must come through as they were.
      return (map[y * w + x] & 0x7F) | (inside ? 0 : 0x80);
    });
  }
}

TEST(MaskBoxFilter, MatchesTheCountsOfTheOriginalMask) {
  uint32_t seed = 70;
  for (Size s : kSizes)
    for (int radius : {0, 1, 5}) {
      SCOPED_TRACE(Describe(s, radius));
      Pixels map = RandomMap(s.w, s.h, ++seed);
      // Foreground survives only where the bit was clear and seed + v is a multiple of 7. With
      // more of it, nearly every window would hold some and the background result would hardly be
      // tested.
      for (auto& v : map) v |= (seed + v) % 7 ? 0x80 : 0;  // sparse foreground
      ImageRows rows = Rows(s.w, s.h, map);
      ASSERT_TRUE(fpalgo::MaskBoxFilter(s.w, s.h, rows, radius));
      ExpectPixels(s.w, s.h, rows, [&](int x, int y) {
        // The term is 1 for foreground, so the window's sum is its count, and a single such pixel
        // is enough to clear the bit.
        const int n = NaiveWindow(s.w, s.h, x, y, radius, [&](int xx, int yy) { return (map[yy * s.w + xx] & 0x80) == 0; }).sum;
        return (map[y * s.w + x] & 0x7F) | (n > 0 ? 0 : 0x80);
      });
    }
}

TEST(FloodFillBorder, EnclosedBackgroundBecomesForeground) {
  // A 9 × 9 background map with a foreground ring from (2, 2) to (6, 6).
  const int w = 9, h = 9;
  Pixels ring(w * h, 0x80 | 30);
  // Draws the four sides at once; the 3 × 3 pixels inside stay background.
  for (int i = 2; i <= 6; ++i) ring[2 * w + i] = ring[6 * w + i] = ring[i * w + 2] = ring[i * w + 6] = 30;
  const auto inside = [](int x, int y) { return x >= 2 && x <= 6 && y >= 2 && y <= 6; };
  ImageRows closed = Rows(w, h, ring);
  ASSERT_TRUE(fpalgo::FloodFillBorder(w, h, closed));
  // The result is a plain mask of 0 and 255: the orientation 30 of the ring is gone, and the
  // enclosed background reads like the ring itself.
  ExpectPixels(w, h, closed, [&](int x, int y) { return inside(x, y) ? 0 : 255; });

  Pixels gap = ring;  // a background pixel in the ring's top side lets the fill in
  gap[2 * w + 4] |= 0x80;
  ImageRows open = Rows(w, h, gap);
  ASSERT_TRUE(fpalgo::FloodFillBorder(w, h, open));
  ExpectPixels(w, h, open, [&](int x, int y) {
    // With the gap at (4, 2) the fill reaches the inside, so only the rest of the ring remains
    // foreground.
    const bool ringPixel = inside(x, y) && (x == 2 || x == 6 || y == 2 || y == 6) && !(x == 4 && y == 2);
    return ringPixel ? 0 : 255;
  });

  Pixels diagonal = ring;  // the ring's corner missing: background there touches the inside only diagonally
  diagonal[2 * w + 2] |= 0x80;
  ImageRows corner = Rows(w, h, diagonal);
  ASSERT_TRUE(fpalgo::FloodFillBorder(w, h, corner));
  // The missing corner itself is filled from outside, but the fill goes no further: it spreads to
  // the four side neighbours and not across corners, so the inside remains enclosed.
  ExpectPixels(w, h, corner, [&](int x, int y) { return inside(x, y) && !(x == 2 && y == 2) ? 0 : 255; });
}

TEST(FloodFillBorder, MatchesTheStepwiseFill) {
  uint32_t seed = 80;
  for (Size s : {Size{1, 1}, Size{3, 3}, Size{7, 5}, Size{17, 13}, Size{64, 48}}) {
    SCOPED_TRACE(Describe(s, 0));
    Pixels map = RandomMap(s.w, s.h, ++seed);
    // Replaces the background bit by one derived from the byte, set for three of five remainders.
    // About three fifths of the map is then background, a mixture with both open and enclosed
    // patches.
    for (auto& v : map) v = static_cast<uint8_t>((v & 0x7F) | ((seed + v) % 5 < 3 ? 0x80 : 0));
    ImageRows rows = Rows(s.w, s.h, map);
    ASSERT_TRUE(fpalgo::FloodFillBorder(s.w, s.h, rows));
    EXPECT_EQ(Flatten(s.w, s.h, rows), fpalgo_test::plain::FloodFillBorder(map, s.w, s.h));
  }
}

// Every operation on the same 10 × 7 images, named for the failure messages.
struct Call {
  // One signature for all operations; those that need no second image or no radius ignore it.
  const char* name;
  std::function<bool(ImageRows& img, ImageRows& other, int w, int h, int radius)> run;
};

// The second image is the output of ThresholdTwoWindow but the map or density of RidgeDensityMap
// and ThresholdAdaptive. Where an operation takes several radii the varying one is the first or
// the medium, so a negative radius arrives next to valid ones.
const Call kCalls[] = {
    {"ThresholdLocalMean", [](ImageRows& i, ImageRows&, int w, int h, int r) { return fpalgo::ThresholdLocalMean(w, h, i, r); }},
    {"ThresholdTwoWindow",
     [](ImageRows& i, ImageRows& o, int w, int h, int r) { return fpalgo::ThresholdTwoWindow(w, h, i, o, r, 3); }},
    {"RidgeDensityMap", [](ImageRows& i, ImageRows& o, int w, int h, int r) { return fpalgo::RidgeDensityMap(w, h, i, o, r); }},
    {"ThresholdAdaptive",
     [](ImageRows& i, ImageRows& o, int w, int h, int r) { return fpalgo::ThresholdAdaptive(w, h, i, o, 130, 115, 1, r, 3); }},
    {"MaskBoxFilter", [](ImageRows& i, ImageRows&, int w, int h, int r) { return fpalgo::MaskBoxFilter(w, h, i, r); }},
    {"Majority3x3", [](ImageRows& i, ImageRows&, int w, int h, int) { return fpalgo::Majority3x3(w, h, i); }},
    {"FloodFillBorder", [](ImageRows& i, ImageRows&, int w, int h, int) { return fpalgo::FloodFillBorder(w, h, i); }},
};

class BinarisationFailure : public ::testing::Test {
 protected:
  // Lifts the limit even when an ASSERT leaves the test early, so that later tests can allocate.
  void TearDown() override { fpalgo::FailAllocationsAfter(-1); }
  // Members are initialised in the order of declaration, so the pixels must stand before the rows
  // made from them.
  const Pixels imgPixels = testing_support::RandomImage(10, 7, 41);
  const Pixels otherPixels = testing_support::RandomImage(10, 7, 42);
  ImageRows img = Rows(10, 7, imgPixels);
  ImageRows other = Rows(10, 7, otherPixels);
  void ExpectUntouched() {
    EXPECT_EQ(Flatten(10, 7, img), imgPixels);
    EXPECT_EQ(Flatten(10, 7, other), otherPixels);
  }
};

TEST_F(BinarisationFailure, NoWorkingMemoryReportsFalseAndLeavesTheImagesUntouched) {
  // Fail each allocation in turn, until the call has all it needs.
  for (const Call& call : kCalls)
    for (int successes = 0;; ++successes) {
      SCOPED_TRACE(std::string(call.name) + " after " + std::to_string(successes));
      // Ends the loop if a call keeps failing however many allocations it is granted.
      ASSERT_LT(successes, 16);
      // The limit spans the call alone: it is lifted before the checks and before the images are
      // built again.
      fpalgo::FailAllocationsAfter(successes);
      const bool done = call.run(img, other, 10, 7, 2);
      fpalgo::FailAllocationsAfter(-1);
      // With no allocation granted every operation in the table has to fail, which shows that the
      // limit reaches each of them.
      if (successes == 0) {
        EXPECT_FALSE(done);
      }
      // Also holds when the failure comes after some allocations went through: nothing may be
      // written until all memory is there.
      if (!done) ExpectUntouched();
      // A call that succeeded has overwritten an image, so both are renewed before the break, and
      // the next operation starts from the same pixels.
      img = Rows(10, 7, imgPixels);
      other = Rows(10, 7, otherPixels);
      if (done) break;
    }
}

TEST_F(BinarisationFailure, GeometryOutsideTheImagesIsRefused) {
  const struct {
    int w, h, radius;
  } refused[] = {{11, 7, 2}, {10, 8, 2}, {0, 7, 2}, {10, 0, 2}, {-1, 7, 2}, {10, 7, -1}};
  // The images are 10 × 7, so the first two sizes are one column and one row too large; the others
  // have an empty or negative side, or a negative radius.
  for (const Call& call : kCalls)
    for (const auto& c : refused) {
      const std::string name = call.name;
      if (c.radius < 0 && (name == "Majority3x3" || name == "FloodFillBorder")) continue;  // no radius
      SCOPED_TRACE(name + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " r" + std::to_string(c.radius));
      // No allocation limit is set here, so false has to come from the arguments.
      EXPECT_FALSE(call.run(img, other, c.w, c.h, c.radius));
      ExpectUntouched();
    }
}

}  // namespace
