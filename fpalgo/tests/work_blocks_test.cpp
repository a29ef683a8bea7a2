// The stages that take their memory from a caller's block: the block form gives what the form
// that allocates gives, whatever the block held before, in a block of exactly the bytes its
// ...WorkBytes asks for, and refuses a block one byte short without touching an image.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fpalgo/binarisation.h"
#include "fpalgo/filters.h"
#include "fpalgo/image.h"
#include "fpalgo/quality.h"
#include "fpalgo/template.h"
#include "rows_fixture.h"
#include "testing/images.h"

namespace {

using fpalgo::ImageRows;
using fpalgo_test::Flatten;
using fpalgo_test::Pixels;
using fpalgo_test::Rows;

// A stage over two images (the second only read or written by some): its result as an int, with
// the block form when work is not null.
struct StageCall {
  const char* name;
  std::function<size_t(int w, int h, int r)> bytes;
  std::function<int(ImageRows& a, ImageRows& b, int w, int h, int r, uint8_t* work, size_t workBytes)> run;
};

const StageCall kStages[] = {
    {"Mean3x3", [](int w, int h, int) { return fpalgo::Mean3x3WorkBytes(w, h); },
     [](ImageRows& a, ImageRows&, int w, int h, int, uint8_t* k, size_t n) { return int{fpalgo::Mean3x3(w, h, a, k, n)}; }},
    {"BoxMean", [](int w, int h, int r) { return fpalgo::BoxMeanWorkBytes(w, h, r); },
     [](ImageRows& a, ImageRows&, int w, int h, int r, uint8_t* k, size_t n) { return int{fpalgo::BoxMean(w, h, a, r, k, n)}; }},
    {"StretchContrast", [](int w, int h, int r) { return fpalgo::StretchContrastWorkBytes(w, h, r); },
     [](ImageRows& a, ImageRows& b, int w, int h, int r, uint8_t* k, size_t n) {
       return int{fpalgo::StretchContrast(w, h, a, b, r, k, n)};
     }},
    {"ThresholdLocalMean", [](int w, int h, int r) { return fpalgo::ThresholdLocalMeanWorkBytes(w, h, r); },
     [](ImageRows& a, ImageRows&, int w, int h, int r, uint8_t* k, size_t n) {
       return int{fpalgo::ThresholdLocalMean(w, h, a, r, k, n)};
     }},
    {"ThresholdTwoWindow", [](int w, int h, int r) { return fpalgo::ThresholdTwoWindowWorkBytes(w, h, 1, r); },
     [](ImageRows& a, ImageRows& b, int w, int h, int r, uint8_t* k, size_t n) {
       return int{fpalgo::ThresholdTwoWindow(w, h, a, b, 1, r, k, n)};
     }},
    {"RidgeDensityMap", [](int w, int h, int r) { return fpalgo::RidgeDensityMapWorkBytes(w, h, r); },
     [](ImageRows& a, ImageRows& b, int w, int h, int r, uint8_t* k, size_t n) {
       return int{fpalgo::RidgeDensityMap(w, h, a, b, r, k, n)};
     }},
    {"ThresholdAdaptive", [](int w, int h, int r) { return fpalgo::ThresholdAdaptiveWorkBytes(w, h, 0, 2, r); },
     [](ImageRows& a, ImageRows& b, int w, int h, int r, uint8_t* k, size_t n) {
       return int{fpalgo::ThresholdAdaptive(w, h, a, b, 170, 90, 0, 2, r, k, n)};
     }},
    {"MaskBoxFilter", [](int w, int h, int r) { return fpalgo::MaskBoxFilterWorkBytes(w, h, r); },
     [](ImageRows& a, ImageRows&, int w, int h, int r, uint8_t* k, size_t n) {
       return int{fpalgo::MaskBoxFilter(w, h, a, r, k, n)};
     }},
    {"Majority3x3", [](int w, int h, int) { return fpalgo::Majority3x3WorkBytes(w, h); },
     [](ImageRows& a, ImageRows&, int w, int h, int, uint8_t* k, size_t n) { return int{fpalgo::Majority3x3(w, h, a, k, n)}; }},
    {"FloodFillBorder", [](int w, int h, int) { return fpalgo::FloodFillBorderWorkBytes(w, h); },
     [](ImageRows& a, ImageRows&, int w, int h, int, uint8_t* k, size_t n) {
       return int{fpalgo::FloodFillBorder(w, h, a, k, n)};
     }},
    {"RidgeQualityByte", [](int w, int h, int r) { return fpalgo::RidgeQualityByteWorkBytes(w, h, r); },
     [](ImageRows& a, ImageRows& b, int w, int h, int r, uint8_t* k, size_t n) {
       fpalgo::MinutiaeTemplate points{};
       points.singularCount = 1;
       points.singularX[0] = 3;
       points.singularY[0] = h - 2;
       return fpalgo::RidgeQualityByte(w, h, a, b, points, r, 128, k, n);
     }},
};

// A 23 × 17 image: the first half binary (for the density map and the fill), with bit 7 set on
// about half the pixels so the map-reading stages see both kinds.
struct Inputs {
  static constexpr int kW = 23, kH = 17;
  Pixels a = testing_support::RandomImage(kW, kH, 5);
  Pixels b = testing_support::RandomImage(kW, kH, 6);
  Inputs() {
    for (size_t i = 0; i < a.size() / 2; ++i) a[i] = a[i] & 1 ? 255 : 0;
  }
};

struct Outcome {
  int result;
  Pixels a, b;
  bool operator==(const Outcome& o) const { return result == o.result && a == o.a && b == o.b; }
};

Outcome RunStage(const StageCall& stage, const Inputs& in, int r, uint8_t* work, size_t workBytes) {
  ImageRows a = Rows(Inputs::kW, Inputs::kH, in.a), b = Rows(Inputs::kW, Inputs::kH, in.b);
  const int result = stage.run(a, b, Inputs::kW, Inputs::kH, r, work, workBytes);
  return {result, Flatten(Inputs::kW, Inputs::kH, a), Flatten(Inputs::kW, Inputs::kH, b)};
}

TEST(WorkBlocks, EachStageGivesInItsBlockWhatItGivesAloneWhateverTheBlockHeld) {
  const Inputs in;
  for (const StageCall& stage : kStages)
    for (int r : {1, 3, 40}) {  // 40 reaches past every side
      SCOPED_TRACE(std::string(stage.name) + " radius " + std::to_string(r));
      const Outcome alone = RunStage(stage, in, r, nullptr, 0);
      ASSERT_NE(alone.result, 0) << "the stage refused the case";
      const size_t bytes = stage.bytes(Inputs::kW, Inputs::kH, r);
      ASSERT_GT(bytes, 0u);
      for (int fill : {0x00, 0xA5, 0xFF}) {
        SCOPED_TRACE("filled with " + std::to_string(fill));
        std::vector<uint8_t> block(bytes, static_cast<uint8_t>(fill));  // exactly the size: overruns show
        EXPECT_TRUE(RunStage(stage, in, r, block.data(), bytes) == alone);
      }
      std::vector<uint8_t> shortBlock(bytes - 1, 0);
      const Outcome refused = RunStage(stage, in, r, shortBlock.data(), shortBlock.size());
      EXPECT_FALSE(stage.name == std::string("RidgeQualityByte") ? refused.result >= 0 : refused.result != 0);
      EXPECT_EQ(refused.a, in.a);
      EXPECT_EQ(refused.b, in.b);
    }
}

TEST(WorkBlocks, RefusedSizesAndRadiiAskForNothing) {
  EXPECT_EQ(fpalgo::BoxMeanWorkBytes(23, 17, -1), 0u);
  EXPECT_EQ(fpalgo::ThresholdAdaptiveWorkBytes(23, 17, 1, -2, 3), 0u);
  EXPECT_EQ(fpalgo::Majority3x3WorkBytes(0, 17), 0u);
  // A window of 2³¹ / 255 pixels or more could pass 32 bits in its sums.
  EXPECT_EQ(fpalgo::ThresholdLocalMeanWorkBytes(3000, 3000, 1500), 0u);
}

}  // namespace
