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
    const int d = NaiveMean(deviation, w, h, x, y, radius);
    const int m = mean[y * w + x], v = img[y * w + x];
    const int lo = d > m ? 0 : m - d;
    const int hi = m + d > 255 ? 255 : m + d;
    if (hi == lo) return v;
    if (v <= lo) return 0;
    if (v >= hi) return 255;
    return (v - lo) * 255 / (hi - lo);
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
  uint32_t seed = 100;
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(Describe(c));
    const Pixels pixels = testing_support::RandomImage(c.w, c.h, ++seed);
    ImageRows img = Rows(c.w, c.h, pixels);
    ASSERT_TRUE(fpalgo::BoxMean(c.w, c.h, img, c.radius));
    ExpectMatches(c.w, c.h, img, [&](int x, int y) { return NaiveMean(pixels, c.w, c.h, x, y, c.radius); });
  }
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
    // The ring of rows is allocated first, then the column sums: fail each in turn.
    for (int successes : {0, 1}) {
      SCOPED_TRACE(std::string(call.name) + " after " + std::to_string(successes));
      fpalgo::FailAllocationsAfter(successes);
      EXPECT_FALSE(call.run(10, 7, img, mean, 3));
      fpalgo::FailAllocationsAfter(-1);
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
