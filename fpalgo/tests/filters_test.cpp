#include "fpalgo/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fpalgo/alloc.h"
#include "fpalgo/image.h"
#include "rows_fixture.h"
#include "simd_paths.h"
#include "testing/images.h"

namespace {

using fpalgo::ImageRows;
using fpalgo_test::Flatten;
using fpalgo_test::Pixels;
using fpalgo_test::Rows;

// The mean over the clipped window, straight from its definition.
int NaiveMean(const Pixels& p, int w, int h, int x, int y, int radius) {
  int sum = 0, count = 0;
  for (int yy = std::max(0, y - radius); yy <= std::min(h - 1, y + radius); ++yy)
    for (int xx = std::max(0, x - radius); xx <= std::min(w - 1, x + radius); ++xx) {
      sum += p[yy * w + xx];
      ++count;
    }
  return sum / count;
}

// The stretch of one pixel, from its definition.
int PlainStretch(int v, int m, int d) {
  const int lo = d > m ? 0 : m - d;
  const int hi = m + d > 255 ? 255 : m + d;
  if (hi == lo) return v;
  if (v <= lo) return 0;
  if (v >= hi) return 255;
  return (v - lo) * 255 / (hi - lo);
}

struct ReferenceStretch {
  int w, h, radius;
  const Pixels& img;
  const Pixels& mean;
  Pixels deviation;

  ReferenceStretch(int w_, int h_, int radius_, const Pixels& img_, const Pixels& mean_)
      : w(w_), h(h_), radius(radius_), img(img_), mean(mean_), deviation(img_.size()) {
    for (size_t i = 0; i < img.size(); ++i) deviation[i] = static_cast<uint8_t>(std::abs(mean[i] - img[i]));
  }

  int At(int x, int y) const {
    return PlainStretch(img[y * w + x], mean[y * w + x], NaiveMean(deviation, w, h, x, y, radius));
  }
};

// Compares rows `rows` (all rows when empty) of a filtered image with reference(x, y).
void ExpectMatches(int w, int h, const ImageRows& actual, const std::function<int(int, int)>& reference,
                   std::vector<int> rows = {}) {
  if (rows.empty())
    for (int y = 0; y < h; ++y) rows.push_back(y);
  int mismatches = 0;
  for (int y : rows)
    for (int x = 0; x < w; ++x)
      if (actual[y][x] != reference(x, y) && ++mismatches <= 5)
        ADD_FAILURE() << "at (" << x << ", " << y << "): " << int{actual[y][x]} << ", expected " << reference(x, y);
  EXPECT_EQ(mismatches, 0);
}

struct WindowCase {
  int w, h, radius;
};

std::string Describe(const WindowCase& c) {
  return std::to_string(c.w) + "x" + std::to_string(c.h) + " radius " + std::to_string(c.radius);
}

// Every clipped edge: single pixels, single rows and columns, windows wider or taller than the
// image or both, radius 0, odd and even sizes, and the full fingerprint size.
const WindowCase kWindowCases[] = {
    {1, 1, 0},   {1, 1, 1},  {1, 1, 7},  {1, 9, 2},  {9, 1, 2},  {1, 9, 20},  {9, 1, 20},
    {2, 2, 1},   {3, 2, 1},  {7, 5, 0},  {7, 5, 1},  {7, 5, 2},  {7, 5, 3},   {7, 5, 4},
    {7, 5, 6},   {7, 5, 100}, {5, 7, 3}, {13, 11, 4}, {16, 9, 8}, {31, 17, 5}, {64, 48, 7},
    {256, 360, 4},
};

TEST(BoxMean, MatchesTheClippedWindowMeanEverywhere) {
  fpalgo_test::OnBothPaths([&] {
    uint32_t seed = 100;
    for (const WindowCase& c : kWindowCases) {
      SCOPED_TRACE(Describe(c));
      const Pixels pixels = testing_support::RandomImage(c.w, c.h, ++seed);
      ImageRows img = Rows(c.w, c.h, pixels);
      ASSERT_TRUE(fpalgo::BoxMean(c.w, c.h, img, c.radius));
      ExpectMatches(c.w, c.h, img, [&](int x, int y) { return NaiveMean(pixels, c.w, c.h, x, y, c.radius); });
    }
  });
}

TEST(BoxMean, RadiusZeroLeavesTheImageUnchanged) {
  const Pixels pixels = testing_support::RandomImage(11, 6, 7);
  ImageRows img = Rows(11, 6, pixels);
  ASSERT_TRUE(fpalgo::BoxMean(11, 6, img, 0));
  EXPECT_EQ(Flatten(11, 6, img), pixels);
}

// At radius 128 every window of a 256-wide image spans the full width; the sampled rows have
// windows clipped at the top, at the bottom, at both and at neither.
TEST(BoxMean, FullSizeImageAtRadius128) {
  const int w = fpalgo::kImageWidth, h = fpalgo::kImageHeight, radius = 128;
  const Pixels pixels = testing_support::RandomImage(w, h, 2107);
  ImageRows img = Rows(w, h, pixels);
  ASSERT_TRUE(fpalgo::BoxMean(w, h, img, radius));
  ExpectMatches(w, h, img, [&](int x, int y) { return NaiveMean(pixels, w, h, x, y, radius); },
                {0, 1, 127, 128, 129, 180, 230, 231, 232, 358, 359});
}

TEST(BoxMean, FiltersOnlyTheGivenRegionOfALargerImage) {
  const Pixels pixels = testing_support::RandomImage(9, 8, 31);
  ImageRows img = Rows(9, 8, pixels);
  ASSERT_TRUE(fpalgo::BoxMean(6, 5, img, 2));
  Pixels region;
  for (int y = 0; y < 5; ++y) region.insert(region.end(), &pixels[y * 9], &pixels[y * 9 + 6]);
  ExpectMatches(9, 8, img, [&](int x, int y) {
    return x < 6 && y < 5 ? NaiveMean(region, 6, 5, x, y, 2) : pixels[y * 9 + x];
  });
}

TEST(Mean3x3, SpreadsACornerPixelOverItsClippedNeighbourhoods) {
  // 90 in two opposite corners of a black 5 × 4 image: 90/4 at the corner, 90/6 beside it, 90/9
  // diagonally inside.
  Pixels pixels(5 * 4, 0);
  pixels[0] = 90;
  pixels[3 * 5 + 4] = 90;
  ImageRows img = Rows(5, 4, pixels);
  ASSERT_TRUE(fpalgo::Mean3x3(5, 4, img));
  const Pixels expected = {
      22, 15, 0, 0,  0,   //
      15, 10, 0, 0,  0,   //
      0,  0,  0, 10, 15,  //
      0,  0,  0, 15, 22,  //
  };
  EXPECT_EQ(Flatten(5, 4, img), expected);
}

TEST(Mean3x3, MatchesTheClippedNeighbourhoodMeanEverywhere) {
  const WindowCase sizes[] = {{1, 1, 1},  {1, 2, 1},  {2, 1, 1},  {2, 2, 1},     {3, 3, 1},
                              {1, 9, 1},  {9, 1, 1},  {4, 7, 1},  {17, 13, 1},  {256, 360, 1}};
  uint32_t seed = 300;
  for (const WindowCase& c : sizes) {
    SCOPED_TRACE(Describe(c));
    const Pixels pixels = testing_support::RandomImage(c.w, c.h, ++seed);
    ImageRows img = Rows(c.w, c.h, pixels);
    ASSERT_TRUE(fpalgo::Mean3x3(c.w, c.h, img));
    ExpectMatches(c.w, c.h, img, [&](int x, int y) { return NaiveMean(pixels, c.w, c.h, x, y, 1); });
  }
}

TEST(StretchContrast, MatchesTheReferenceEverywhere) {
  uint32_t seed = 500;
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(Describe(c));
    const Pixels img = testing_support::RandomImage(c.w, c.h, ++seed);
    const Pixels mean = testing_support::RandomImage(c.w, c.h, ++seed);
    const ImageRows imgRows = Rows(c.w, c.h, img);
    ImageRows meanRows = Rows(c.w, c.h, mean);
    ASSERT_TRUE(fpalgo::StretchContrast(c.w, c.h, imgRows, meanRows, c.radius));
    const ReferenceStretch reference(c.w, c.h, c.radius, img, mean);
    ExpectMatches(c.w, c.h, meanRows, [&](int x, int y) { return reference.At(x, y); });
    EXPECT_EQ(Flatten(c.w, c.h, imgRows), img) << "img is only read";
  }
}

// The pipeline's own inputs: the image 3 × 3-smoothed and its radius-4 mean, stretched at radius 128.
TEST(StretchContrast, FullSizeImageAtRadius128) {
  const int w = fpalgo::kImageWidth, h = fpalgo::kImageHeight, radius = 128;
  ImageRows imgRows = Rows(w, h, testing_support::RandomImage(w, h, 2108));
  ASSERT_TRUE(fpalgo::Mean3x3(w, h, imgRows));
  ImageRows meanRows = Rows(w, h, Flatten(w, h, imgRows));
  ASSERT_TRUE(fpalgo::BoxMean(w, h, meanRows, 4));
  const Pixels img = Flatten(w, h, imgRows), mean = Flatten(w, h, meanRows);
  ASSERT_TRUE(fpalgo::StretchContrast(w, h, imgRows, meanRows, radius));
  const ReferenceStretch reference(w, h, radius, img, mean);
  ExpectMatches(w, h, meanRows, [&](int x, int y) { return reference.At(x, y); },
                {0, 1, 127, 128, 129, 180, 230, 231, 232, 358, 359});
}

TEST(StretchContrast, StretchesMPlusOrMinusDOverTheFullRange) {
  // 3 × 1 at radius 1: the middle pixel has m = 250 and its window's deviations sum to 60..62, so
  // d = 20 (truncated), lo = 230 and hi = 255 (cut from 270).
  struct Row {
    int v, leftDeviation, rightDeviation, expected;
  };
  const Row rows[] = {
      {230, 21, 21, 0},    // v at lo
      {240, 25, 25, 102},  // (240 − 230) × 255 / 25
      {255, 30, 25, 255},  // v at hi
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.v);
    const ImageRows img = Rows(3, 1, {uint8_t(100 + r.leftDeviation), uint8_t(r.v), uint8_t(100 + r.rightDeviation)});
    ImageRows mean = Rows(3, 1, {100, 250, 100});
    ASSERT_TRUE(fpalgo::StretchContrast(3, 1, img, mean, 1));
    EXPECT_EQ(mean[0][1], r.expected);
  }
}

TEST(StretchContrast, NoDeviationLeavesThePixelsUnchanged) {
  // mean = img, so d = 0 at every pixel: hi = lo and each pixel keeps its value.
  const Pixels pixels = testing_support::RandomImage(12, 9, 17);
  const ImageRows img = Rows(12, 9, pixels);
  ImageRows mean = Rows(12, 9, pixels);
  ASSERT_TRUE(fpalgo::StretchContrast(12, 9, img, mean, 3));
  EXPECT_EQ(Flatten(12, 9, mean), pixels);
}

// The clipped-window means of a whole image from a summed-area table, for the checks that cover
// every pixel of large images at large radii.
std::vector<int> PlainWindowMeans(const Pixels& p, int w, int h, int radius) {
  std::vector<int64_t> table(static_cast<size_t>(w + 1) * (h + 1), 0);
  const auto at = [&](int x, int y) -> int64_t& { return table[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) at(x + 1, y + 1) = p[y * w + x] + at(x, y + 1) + at(x + 1, y) - at(x, y);
  std::vector<int> means(p.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
      const int y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
      const int64_t sum = at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0);
      means[y * w + x] = static_cast<int>(sum / ((x1 - x0 + 1) * (y1 - y0 + 1)));
    }
  return means;
}

// n pixels that sum to s (0 ≤ s ≤ 255·n), filled from the first.
Pixels PixelsSummingTo(int n, int s) {
  Pixels p(static_cast<size_t>(n), 0);
  for (int i = 0; i < n && s > 0; ++i) {
    p[i] = static_cast<uint8_t>(std::min(s, 255));
    s -= p[i];
  }
  return p;
}

// An image whose column x holds h pixels summing to columnSums[x mod period], filled from the top.
Pixels PeriodicColumns(int w, int h, const std::vector<int>& columnSums) {
  Pixels p(static_cast<size_t>(w) * h);
  for (int x = 0; x < w; ++x) {
    const Pixels column = PixelsSummingTo(h, columnSums[x % columnSums.size()]);
    for (int y = 0; y < h; ++y) p[y * w + x] = column[y];
  }
  return p;
}

// Column sums c₀ .. c_{period − 1} of at most `most` each that add up to s, filled from the first.
std::vector<int> SplitSum(int s, int period, int most) {
  std::vector<int> c(static_cast<size_t>(period), 0);
  for (int& part : c) {
    part = std::min(s, most);
    s -= part;
  }
  return c;
}

// Every sum of every neighbourhood area.  The column sums repeat with period 3, so every inner
// pixel of a row with rows above and below sees the same sum s over nine pixels, all along a row
// of 40; the top and bottom rows see sums over six, the edge columns over six and four, and rows
// of images one and two high over three, six, two and four.
TEST(Mean3x3, EveryNeighbourhoodSumOfEveryArea) {
  const int w = 40;
  for (int h = 1; h <= 3; ++h) {
    for (int s = 0; s <= 3 * 255 * h; ++s) {
      const Pixels pixels = PeriodicColumns(w, h, SplitSum(s, 3, 255 * h));
      ImageRows img = Rows(w, h, pixels);
      ASSERT_TRUE(fpalgo::Mean3x3(w, h, img));
      SCOPED_TRACE("height " + std::to_string(h) + " sum " + std::to_string(s));
      ExpectMatches(w, h, img, [&](int x, int y) { return NaiveMean(pixels, w, h, x, y, 1); });
      if (HasFailure()) return;
    }
  }
}

// The pixels of a w × h image summing to s whose box mean at a radius reaching past every side is
// not s / (w · h); the first few of all the mismatches reported so far are named.
int WholeWindowMismatches(int w, int h, int s, int radius, int reported) {
  ImageRows img = Rows(w, h, PixelsSummingTo(w * h, s));
  if (!fpalgo::BoxMean(w, h, img, radius)) {
    ADD_FAILURE() << "refused";
    return 1;
  }
  int mismatches = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (img[y][x] != s / (w * h) && ++mismatches + reported <= 5) ADD_FAILURE() << "sum " << s << " at " << x << ", " << y;
  return mismatches;
}

// Images no larger than the window: every pixel's window is the whole image, so each call divides
// one sum by rows × columns.  Every sum, for every shape of 1 × 1 up to 9 × 9.
TEST(BoxMean, EverySumOfEveryWholeImageWindow) {
  for (int h = 1; h <= 9; ++h)
    for (int w = 1; w <= 9; ++w) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      const int n = w * h;
      int mismatches = 0;
      for (int s = 0; s <= 255 * n; ++s) mismatches += WholeWindowMismatches(w, h, s, 8, mismatches);
      EXPECT_EQ(mismatches, 0);
    }
}

// The same for whole-image windows of up to 256 pixels, at every sum where the mean steps: one
// below and at each multiple of the area, on shapes with every tail of the eight-pixel rows.
TEST(BoxMean, EveryStepOfTheLargestSixteenBitWindows) {
  fpalgo_test::OnBothPaths([&] {
    const struct {
      int w, h;
    } shapes[] = {{15, 17}, {17, 15}, {5, 51}, {51, 5}, {255, 1}, {1, 255}, {13, 19}, {16, 16}, {127, 2}};
    for (const auto& shape : shapes) {
      const int w = shape.w, h = shape.h, n = w * h;
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      int mismatches = 0;
      for (int k = 0; k <= 255; ++k)
        for (int s : {k * n - 1, k * n})
          if (s >= 0) mismatches += WholeWindowMismatches(w, h, s, 300, mismatches);
      EXPECT_EQ(mismatches, 0);
    }
  });
}

// A uniform image of level v with one pixel at v − 1: the windows that hold that pixel sum to one
// less than a multiple of their area and give v − 1, all others give v.  Every radius and level
// on a 40 × 30 image, the pixel off the middle so that each side clips differently.
TEST(BoxMean, EveryRadiusAndLevelAroundOneDarkerPixel) {
  const int w = 40, h = 30, px = 13, py = 7;
  for (int radius = 1; radius < w; ++radius)
    for (int v = 1; v <= 255; ++v) {
      Pixels pixels(static_cast<size_t>(w) * h, static_cast<uint8_t>(v));
      pixels[py * w + px] = static_cast<uint8_t>(v - 1);
      ImageRows img = Rows(w, h, pixels);
      ASSERT_TRUE(fpalgo::BoxMean(w, h, img, radius));
      SCOPED_TRACE("radius " + std::to_string(radius) + " level " + std::to_string(v));
      ExpectMatches(w, h, img, [&](int x, int y) {
        return std::abs(x - px) <= radius && std::abs(y - py) <= radius ? v - 1 : v;
      });
      if (HasFailure()) return;
    }
}

// The same at the largest windows the sums allow: 2901 × 2902 pixels of 255 sum to just under
// 2³¹.  At radius 1500 the darker pixel in the corner lies in the windows of the top left only.
TEST(BoxMean, LargestWindowsAroundOneDarkerPixel) {
  const int w = 2901, h = 2902;
  for (int v : {1, 255})
    for (int radius : {1500, 5000}) {
      SCOPED_TRACE("radius " + std::to_string(radius) + " level " + std::to_string(v));
      Pixels pixels(static_cast<size_t>(w) * h, static_cast<uint8_t>(v));
      pixels[0] = static_cast<uint8_t>(v - 1);
      ImageRows img = Rows(w, h, pixels);
      ASSERT_TRUE(fpalgo::BoxMean(w, h, img, radius));
      ExpectMatches(w, h, img, [&](int x, int y) { return x <= radius && y <= radius ? v - 1 : v; });
    }
}

// Every pixel of full-size images, at the radii the extraction uses and at ones that clip every
// window on one side or on both; uniform images put every sum on a multiple of its area.
TEST(BoxMean, EveryPixelOfFullSizeImages) {
  fpalgo_test::OnBothPaths([&] {
    const int w = fpalgo::kImageWidth, h = fpalgo::kImageHeight;
    for (int radius : {1, 2, 3, 4, 7, 16, 100, 128, 200, 359, 500}) {
      for (int fill : {-1, 0, 1, 254, 255}) {
        SCOPED_TRACE("radius " + std::to_string(radius) + " fill " + std::to_string(fill));
        const Pixels pixels = fill < 0 ? testing_support::RandomImage(w, h, 3000 + radius) : Pixels(w * h, uint8_t(fill));
        ImageRows img = Rows(w, h, pixels);
        ASSERT_TRUE(fpalgo::BoxMean(w, h, img, radius));
        const std::vector<int> expected = PlainWindowMeans(pixels, w, h, radius);
        ExpectMatches(w, h, img, [&](int x, int y) { return expected[y * w + x]; });
      }
    }
  });
}

TEST(StretchContrast, EveryPixelOfFullSizeImages) {
  const int w = fpalgo::kImageWidth, h = fpalgo::kImageHeight;
  for (int radius : {0, 1, 4, 16, 128, 200, 500}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    const Pixels img = testing_support::RandomImage(w, h, 4000 + radius);
    const Pixels mean = testing_support::RandomImage(w, h, 5000 + radius);
    Pixels deviation(img.size());
    for (size_t i = 0; i < img.size(); ++i) deviation[i] = static_cast<uint8_t>(std::abs(mean[i] - img[i]));
    const std::vector<int> d = PlainWindowMeans(deviation, w, h, radius);
    const ImageRows imgRows = Rows(w, h, img);
    ImageRows meanRows = Rows(w, h, mean);
    ASSERT_TRUE(fpalgo::StretchContrast(w, h, imgRows, meanRows, radius));
    ExpectMatches(w, h, meanRows, [&](int x, int y) { return PlainStretch(img[y * w + x], mean[y * w + x], d[y * w + x]); });
  }
}

// Every span hi − lo = n of 1 .. 255 with every v from lo to hi.  Each image is smaller than the
// window, so its mean deviation is the same d at every pixel; padding pixels of large deviation set
// it to d = ⌈n / 2⌉.  Test pixels of mean n − d then have lo = 0 and hi = n, and their mirror
// images (mean 255 − (n − d), v → 255 − v) lo = 255 − n and hi = 255.
TEST(StretchContrast, EveryStretchSpanAndOffset) {
  const int w = 64;
  for (int n = 1; n <= 255; ++n) {
    SCOPED_TRACE("span " + std::to_string(n));
    const int d = (n + 1) / 2, m = n - d;
    Pixels img, mean;
    int64_t deviationSum = 0;
    const auto add = [&](int v, int mv) {
      img.push_back(static_cast<uint8_t>(v));
      mean.push_back(static_cast<uint8_t>(mv));
      deviationSum += std::abs(mv - v);
    };
    for (int k = 0; k <= n; ++k) {
      add(k, m);
      add(255 - k, 255 - m);
    }
    // Each pad of deviation p adds p − d to the excess of the sum over d per pixel.
    int64_t deficit = static_cast<int64_t>(d) * static_cast<int64_t>(img.size()) - deviationSum;
    while (deficit > 0) {
      const int pad = static_cast<int>(std::min<int64_t>(255, d + deficit));
      add(pad, 0);
      deficit -= pad - d;
    }
    while (img.size() % w != 0) add(d, 0);
    const int h = static_cast<int>(img.size()) / w;
    ASSERT_EQ(deviationSum / static_cast<int64_t>(img.size()), d);
    const ImageRows imgRows = Rows(w, h, img);
    ImageRows meanRows = Rows(w, h, mean);
    ASSERT_TRUE(fpalgo::StretchContrast(w, h, imgRows, meanRows, 1000));
    ExpectMatches(w, h, meanRows, [&](int x, int y) { return PlainStretch(img[y * w + x], mean[y * w + x], d); });
  }
}

// Calls of each filter on the same 10 × 7 images, named for the failure messages.
struct FilterCall {
  const char* name;
  std::function<bool(int w, int h, ImageRows& img, ImageRows& mean, int radius)> run;
};

const FilterCall kFilterCalls[] = {
    {"Mean3x3", [](int w, int h, ImageRows& img, ImageRows&, int) { return fpalgo::Mean3x3(w, h, img); }},
    {"BoxMean", [](int w, int h, ImageRows& img, ImageRows&, int r) { return fpalgo::BoxMean(w, h, img, r); }},
    {"StretchContrast",
     [](int w, int h, ImageRows& img, ImageRows& mean, int r) { return fpalgo::StretchContrast(w, h, img, mean, r); }},
};

class FilterFailure : public ::testing::Test {
 protected:
  void TearDown() override { fpalgo::FailAllocationsAfter(-1); }

  const Pixels imgPixels = testing_support::RandomImage(10, 7, 41);
  const Pixels meanPixels = testing_support::RandomImage(10, 7, 42);
  ImageRows img = Rows(10, 7, imgPixels);
  ImageRows mean = Rows(10, 7, meanPixels);

  void ExpectUntouched() {
    EXPECT_EQ(Flatten(10, 7, img), imgPixels);
    EXPECT_EQ(Flatten(10, 7, mean), meanPixels);
  }
};

TEST_F(FilterFailure, NoWorkingMemoryReportsFalseAndLeavesTheImagesUntouched) {
  for (const FilterCall& call : kFilterCalls) {
    // Fail each allocation in turn, until the call has all it needs.
    for (int successes = 0;; ++successes) {
      SCOPED_TRACE(std::string(call.name) + " after " + std::to_string(successes));
      ASSERT_LT(successes, 16);
      fpalgo::FailAllocationsAfter(successes);
      const bool ran = call.run(10, 7, img, mean, 3);
      fpalgo::FailAllocationsAfter(-1);
      if (ran) {
        EXPECT_GE(successes, 2) << "a ring and its sums at the least";
        img = Rows(10, 7, imgPixels);
        mean = Rows(10, 7, meanPixels);
        break;
      }
      ExpectUntouched();
    }
  }
}

TEST_F(FilterFailure, GeometryOutsideTheImagesIsRefused) {
  const WindowCase refused[] = {{11, 7, 3}, {10, 8, 3}, {0, 7, 3}, {10, 0, 3}, {-1, 7, 3}, {10, 7, -1}};
  for (const FilterCall& call : kFilterCalls) {
    for (const WindowCase& c : refused) {
      if (std::string(call.name) == "Mean3x3" && c.radius < 0) continue;  // takes no radius
      SCOPED_TRACE(std::string(call.name) + " " + Describe(c));
      EXPECT_FALSE(call.run(c.w, c.h, img, mean, c.radius));
      ExpectUntouched();
    }
  }
  // A mean image smaller than the region.
  ImageRows smallMean = Rows(10, 6, Pixels(60, 9));
  EXPECT_FALSE(fpalgo::StretchContrast(10, 7, img, smallMean, 3));
  ExpectUntouched();
}

}  // namespace
