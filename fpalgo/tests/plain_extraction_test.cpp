// The extraction against a plain one written here step by step over the plain stage forms: the
// same template, score and returned rows for every preset and for the paths no preset takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fpalgo/alloc.h"
#include "fpalgo/binarisation.h"
#include "fpalgo/enhancement.h"
#include "fpalgo/extraction.h"
#include "fpalgo/minutiae.h"
#include "fpalgo/orientation.h"
#include "fpalgo/params.h"
#include "fpalgo/quality.h"
#include "fpalgo/singular_points.h"
#include "fpalgo/skeleton.h"
#include "fpalgo/skeleton_repair.h"
#include "fpalgo/template.h"
#include "extraction_fixture.h"
#include "simd_paths.h"
#include "plain_stages.h"
#include "rows_fixture.h"
#include "testing/images.h"
#include "testing/ridges.h"

namespace {

using fpalgo::AlgorithmParams;
using fpalgo::ImageRows;
using fpalgo::MinutiaeTemplate;
using fpalgo_test::Flatten;
using fpalgo_test::Pixels;
using fpalgo_test::Rows;
namespace plain = fpalgo_test::plain;

using Result = fpalgo_test::Extraction;
using fpalgo_test::Extract;
using fpalgo_test::Preset;

// Runs a stage that works on ImageRows over pixel arrays, writing them back.
template <typename Stage>
void OnRows(int w, int h, std::vector<Pixels*> images, Stage&& stage) {
  std::vector<ImageRows> rows;
  for (Pixels* p : images) rows.push_back(Rows(w, h, *p));
  ASSERT_TRUE(stage(rows));
  for (size_t i = 0; i < images.size(); ++i) *images[i] = Flatten(w, h, rows[i]);
}

// The extraction in the order of its steps, every image a whole array of its own.
// foreground, when given, receives the share fg that the score was worked out from.
Result PlainExtraction(int w, int h, Pixels rows, const AlgorithmParams& p, int* foreground = nullptr) {
  Result r;
  MinutiaeTemplate& tpl = *r.tpl;
  Pixels map(rows.size(), 0);
  const Pixels input = rows;

  // Preprocessing: the rows smoothed once (twice with extra smoothing), their local mean
  // stretched, and the stretched image smoothed twice (three times).
  rows = plain::Mean3x3(rows, w, h);
  if (p.extraSmoothing != 0) rows = plain::Mean3x3(rows, w, h);
  Pixels scratch = plain::StretchContrast(rows, plain::BoxMean(rows, w, h, p.meanRadius), w, h, p.contrastRadius);
  scratch = plain::Mean3x3(plain::Mean3x3(scratch, w, h), w, h);
  if (p.extraSmoothing != 0) scratch = plain::Mean3x3(scratch, w, h);

  // Blocks and their singular-point candidates.
  const int bw = w / 16, bh = h / 16;
  std::vector<fpalgo::SingularCandidate> candidates;
  if (bw > 0 && bh > 0) {
    const plain::BlockField blocks = plain::BlockOrientation(scratch, w, h, p.blockFlatLevel, p.blockConfidenceLimit);
    candidates = plain::FindSingularPoints(bw, bh, blocks.directions);
  }

  // Pixel orientation, the singular points and the segmentation.
  plain::PixelOrientation(scratch, map, w, h, p.orientationRadius, p.confidenceRadius, p.pixelFlatLevel,
                          p.squaredDifferences != 0);
  plain::StorePoints(plain::RefineSingularPoints(w, h, map, candidates), tpl);
  const plain::NaiveQuality quality = plain::Naive(w, h, map, scratch, tpl, p.qualityRadius, p.confidenceLimit);
  const int qb = quality.qb;
  map = quality.map;

  // Mask filters.
  if (p.dilateForeground != 0) map = plain::MaskBoxFilter(map, w, h, 5);
  if (p.fillEnclosedBackground != 0) {
    const Pixels filled = plain::FloodFillBorder(map, w, h);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint8_t>((map[i] & 0x7F) | (filled[i] & 0x80));
  }

  // Smoothing along the ridges, then the binarisation.
  Pixels smoothed(rows.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      smoothed[y * w + x] = static_cast<uint8_t>(plain::ReferenceSmooth(rows, w, h, x, y, map[y * w + x] & 0x7F));
  rows = smoothed;
  const auto binarise = [&] {
    rows = p.adaptiveThreshold == 0
               ? plain::ThresholdLocalMean(rows, w, h, p.thresholdRadiusMedium)
               : plain::ThresholdAdaptive(rows, scratch, w, h, p.densityHigh, p.densityLow, p.thresholdRadiusSmall,
                                          p.thresholdRadiusMedium, p.thresholdRadiusLarge);
  };
  if (p.adaptiveThreshold != 0) {
    scratch = plain::ThresholdTwoWindow(rows, w, h, p.thresholdRadiusSmall, p.thresholdRadiusLarge);
    scratch = plain::BoxMean(plain::RidgeDensity(scratch, map, w, h, p.densityRadius), w, h, p.densitySmoothRadius);
  }
  binarise();

  // Ridge repair and the second binarisation against the density map the repair leaves.
  const int64_t planPasses = int64_t{p.repairBasePasses} + p.repairExtraPasses;
  if (p.directionalPasses + planPasses != 0) {
    if (p.directionalPasses != 0) rows = plain::ReferenceDirectional(rows, w, h, p.directionalRadius, p.directionalPasses);
    if (planPasses != 0) {
      plain::PlanRidgeRepair(rows, map, scratch, w, h, tpl, p.repairRadius, p.repairLevelHigh, p.repairLevelLow,
                             p.repairBasePasses, p.repairExtraPasses);
      plain::RepairRidges(rows, map, scratch, w, h);
    }
    binarise();
  }

  // The binary image, its skeleton from before the background is set, the foreground share.
  rows = plain::Majority3x3(rows, w, h);
  Pixels skeleton = rows;
  for (size_t i = 0; i < rows.size(); ++i)
    if (map[i] & 0x80) rows[i] = 255;
  const int fg = plain::ForegroundPercent(map, w, h);
  if (foreground) *foreground = fg;
  plain::ReferenceThin(w, h, skeleton, p.thinningPasses);
  plain::ReferenceClean{w, h, skeleton}.Run(map);
  OnRows(w, h, {&skeleton}, [&](std::vector<ImageRows>& im) { return plain::RepairSkeleton(w, h, im[0], Rows(w, h, map)) >= 0; });

  // Minutiae: the texture judged only on poor prints.
  const ImageRows mapRows = Rows(w, h, map), copy = Rows(w, h, input);
  // The template holds the first kMaxMinutiae found.
  ImageRows skeletonRows = Rows(w, h, skeleton);
  std::vector<int> reliability;
  std::vector<plain::Minutia> found = plain::DetectMinutiae(w, h, skeletonRows, mapRows, reliability);
  if (found.size() > static_cast<size_t>(fpalgo::kMaxMinutiae)) found.resize(fpalgo::kMaxMinutiae);
  tpl.count = static_cast<int>(found.size());
  for (int i = 0; i < tpl.count; ++i) {
    tpl.x[i] = found[i].x;
    tpl.y[i] = found[i].y;
    tpl.type[i] = found[i].type;
    tpl.reliability[i] = reliability[i];
  }
  plain::ReferenceFilter(w, h, p.textureFilter != 0 && qb < 96 ? &copy : nullptr, mapRows, found,
                         p.opposedPairFilter != 0);
  for (int i = 0; i < tpl.count; ++i) tpl.direction[i] = found[i].direction;
  plain::CompactMinutiae(tpl);
  r.score = plain::ExactScore(qb, fg);
  r.rows = rows;
  return r;
}

// The records: every preset on a fresh zeroed record, then the paths no preset takes.
struct Record {
  std::string name;
  AlgorithmParams params;
};

std::vector<Record> Records() {
  std::vector<Record> records;
  for (int code : fpalgo_test::kPresetCodes)
    records.push_back({"preset " + std::to_string(code), Preset(code)});
  AlgorithmParams p = Preset(1000);
  p.directionalPasses = p.repairBasePasses = p.repairExtraPasses = 0;
  records.push_back({"no repair", p});
  p = Preset(1000);
  p.repairBasePasses = p.repairExtraPasses = 0;
  records.push_back({"directional passes only", p});
  p = Preset(1000);
  p.directionalPasses = 0;
  records.push_back({"repair plan only", p});
  p = Preset(1000);
  p.textureFilter = 0;
  records.push_back({"no texture filter", p});
  p = Preset(1000);
  p.dilateForeground = p.fillEnclosedBackground = p.extraSmoothing = 1;
  p.adaptiveThreshold = 0;
  records.push_back({"mask filters, extra smoothing, local mean", p});
  return records;
}

void ExpectSame(int w, int h, const Pixels& pixels, const Record& record) {
  SCOPED_TRACE(record.name);
  const Result got = Extract(w, h, pixels, record.params);
  const Result want = PlainExtraction(w, h, pixels, record.params);
  EXPECT_EQ(got.score, want.score);
  EXPECT_EQ(std::memcmp(got.tpl.get(), want.tpl.get(), sizeof(MinutiaeTemplate)), 0)
      << "minutiae " << got.tpl->count << " / " << want.tpl->count << ", singular points "
      << got.tpl->singularCount << " / " << want.tpl->singularCount;
  EXPECT_EQ(got.rows == want.rows, true);
}

testing_support::RidgeImage SmallFinger(int w, int h, uint32_t seed, double amplitude = 70, double noise = 20) {
  testing_support::FingerOptions options;
  options.width = w;
  options.height = h;
  options.seed = seed;
  options.amplitude = amplitude;
  options.noise = noise;
  return testing_support::Finger(options);
}

TEST(PlainExtraction, EveryRecordOnSmallFingers) {
  const struct {
    int w, h;
    uint32_t seed;
  } fingers[] = {{72, 96, 3}, {64, 72, 5}};
  for (const auto& f : fingers) {
    SCOPED_TRACE(std::to_string(f.w) + " x " + std::to_string(f.h) + " seed " + std::to_string(f.seed));
    const testing_support::RidgeImage finger = SmallFinger(f.w, f.h, f.seed);
    for (const Record& record : Records()) ExpectSame(f.w, f.h, finger.pixels, record);
  }
}

// Faint ridges under noise: ridge-quality bytes of 96 to 108, where the texture rule starts to
// be skipped, with minutiae that rule would drop.
TEST(PlainExtraction, FaintFingersAroundTheTextureLimit) {
  const struct {
    uint32_t seed;
    double amplitude, noise;
  } fingers[] = {{6, 5.5, 16}, {3, 4.5, 14}, {3, 4, 14}, {1, 4, 14}};
  for (const auto& f : fingers) {
    SCOPED_TRACE("seed " + std::to_string(f.seed) + " amplitude " + std::to_string(f.amplitude));
    const testing_support::RidgeImage finger = SmallFinger(96, 120, f.seed, f.amplitude, f.noise);
    ExpectSame(96, 120, finger.pixels, {"preset 1000", Preset(1000)});
  }
}

// Fingers whose skeletons have branch points the repair changes, and minutiae with them.
TEST(PlainExtraction, FingersWithRepairedSkeletons) {
  for (uint32_t seed : {4u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const testing_support::RidgeImage finger = SmallFinger(72, 96, seed);
    ExpectSame(72, 96, finger.pixels, {"preset 1000", Preset(1000)});
  }
}

TEST(PlainExtraction, PresetThousandOnAFullSizeFinger) {
  fpalgo_test::OnBothPaths([&] {
    const testing_support::RidgeImage finger = testing_support::Finger(4);
    ExpectSame(finger.width, finger.height, finger.pixels, {"preset 1000", Preset(1000)});
  });
}

// Full-frame stripes whose columns left of 128 are uniform: about half the frame is foreground,
// and no minutia lies on the uniform side.  The foreground share comes from the plain extraction,
// which gives the same template, score and rows as ExtractMinutiae.
TEST(PlainExtraction, StripesWithAUniformLeftHalfAreHalfForegroundWithNoMinutiaThere) {
  for (double orientation : {0.0, 30.0, 90.0}) {
    SCOPED_TRACE(orientation);
    testing_support::RidgeOptions options;
    options.margin = 0;
    testing_support::RidgeImage image = testing_support::Stripes(orientation, options);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < 128; ++x) image.pixels[y * image.width + x] = 128;
    const AlgorithmParams p = Preset(1000);
    int fg = -1;
    const Result want = PlainExtraction(image.width, image.height, image.pixels, p, &fg);
    EXPECT_GE(fg, 45);
    EXPECT_LE(fg, 52);
    const Result got = Extract(image.width, image.height, image.pixels, p);
    EXPECT_EQ(got.score, want.score);
    EXPECT_GT(got.score, 0);
    EXPECT_EQ(std::memcmp(got.tpl.get(), want.tpl.get(), sizeof(MinutiaeTemplate)), 0);
    EXPECT_EQ(got.rows == want.rows, true);
    for (int i = 0; i < got.tpl->count; ++i) EXPECT_GE(got.tpl->x[i], 128) << i;
  }
}

}  // namespace

namespace {

// The block field alone, on seeded noise and fingers at sizes with partial blocks left over,
// a single block row and column, and a grid with no blocks at all.
TEST(PlainStages, BlockOrientationEqualsThePlainBlockField) {
  const struct {
    int w, h, flat, limit;
  } cases[] = {{15, 40, 17, 207}, {16, 16, 0, 255}, {47, 33, 17, 207}, {70, 90, 3, 150}, {96, 120, 17, 207}};
  for (const auto& c : cases)
    for (bool finger : {false, true}) {
      SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (finger ? " finger" : " noise"));
      const Pixels img = finger ? SmallFinger(c.w, c.h, 9).pixels : testing_support::RandomImage(c.w, c.h, 77, 0, 255);
      int bw = 0, bh = 0;
      fpalgo::BlockGridSize(c.w, c.h, bw, bh);
      const plain::BlockField want = plain::BlockOrientation(img, c.w, c.h, c.flat, c.limit);
      if (bw == 0 || bh == 0) {
        EXPECT_TRUE(want.directions.empty());
        continue;
      }
      ImageRows directions = fpalgo::Alloc2D(bw, bh), confidences = fpalgo::Alloc2D(bw, bh);
      ASSERT_TRUE(fpalgo::BlockOrientation(c.w, c.h, Rows(c.w, c.h, img), bw, bh, directions, confidences,
                                           static_cast<uint8_t>(c.flat)));
      EXPECT_EQ(Flatten(bw, bh, confidences), want.confidences);
      ASSERT_TRUE(fpalgo::DropIsolatedBlocks(bw, bh, directions, confidences, static_cast<uint8_t>(c.limit)));
      EXPECT_EQ(Flatten(bw, bh, directions), want.directions);
    }
}

}  // namespace
