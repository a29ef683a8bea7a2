/*
 * Drives the extraction of minutiae over synthetic ridge images, flat frames, noise and tiny
 * sizes, and checks the score, the template and the rewritten rows. Planted features come with the
 * generated image, so the helpers compare the template with known positions, types and directions.
 * Failure tests fill the outputs with marker bytes, arm the allocation hooks just before a call
 * and disarm them right after, then look for markers that changed. Those hooks are switched by
 * calls outside the extraction, so a test that leaves one armed would disturb the tests that run
 * after it. The last part applies the same approach to the three image operations and compares
 * threaded runs with sequential ones.
 */
#include "fpalgo/extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fpalgo/alloc.h"
#include "fpalgo/feature_record.h"
#include "fpalgo/image.h"
#include "fpalgo/params.h"
#include "fpalgo/template.h"
#include "extraction_fixture.h"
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

using fpalgo_test::Extract;
using fpalgo_test::Extraction;
using fpalgo_test::kPresetCodes;
using fpalgo_test::Preset;

// Overload for generated images, beside the fixture's version that takes sizes and pixels. The
// default record is built anew at each call that omits it, so no test can alter the settings of
// another.
Extraction Extract(const testing_support::RidgeImage& image, const AlgorithmParams& p = Preset(1000)) {
  return Extract(image.width, image.height, image.pixels, p);
}

// Black, white and a middle grey: a flat frame has no ridges at any brightness, so the outcome
// must not depend on the level.
TEST(ExtractMinutiae, ImagesWithoutTextureScoreZeroAndGiveNothing) {
  const int w = fpalgo::kImageWidth, h = fpalgo::kImageHeight;
  for (int value : {0, 255, 131}) {
    SCOPED_TRACE(value);
    const Extraction e = Extract(w, h, Pixels(w * h, uint8_t(value)), Preset(1000));
    EXPECT_EQ(e.score, 0);
    EXPECT_EQ(e.tpl->count, 0);
    EXPECT_EQ(e.tpl->singularCount, 0);
    EXPECT_EQ(e.rows, Pixels(w * h, 255)) << "every pixel is background";
  }
}

TEST(ExtractMinutiae, TheRowsComeBackBinaryWithTheBackgroundLight) {
  const testing_support::RidgeImage finger = testing_support::Finger(2);
  const Extraction e = Extract(finger);
  int ridges = 0;
  for (int y = 0; y < finger.height; ++y)
    for (int x = 0; x < finger.width; ++x) {
      const uint8_t v = e.rows[y * finger.width + x];
      // An assertion that ends the test, so one grey pixel gives one message instead of one for
      // each pixel of the frame.
      ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
      // The comparison adds 1 for a black pixel and 0 for a white one.
      ridges += v == 0;
    }
  // The corners lie far outside the print's ellipse.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(e.rows[y * finger.width + x], 255);
  // Ridges take about half of the print.
  EXPECT_GT(ridges, finger.width * finger.height / 8);
}

TEST(ExtractMinutiae, FullFrameStripesScoreHighAndGiveNoMinutiae) {
  for (double orientation : {0.0, 20.0, 45.0, 90.0}) {
    SCOPED_TRACE(orientation);
    testing_support::RidgeOptions options;
    // With no margin the stripes run into the frame's edges, so ridges cut off by the border must
    // not be reported as endings.
    options.margin = 0;
    const Extraction e = Extract(testing_support::Stripes(orientation, options));
    EXPECT_GE(e.score, 95);
    EXPECT_EQ(e.tpl->count, 0);
  }
}

// The whorl's type is the literal 2, while the other two kinds use named constants. A whorl must
// come out as one point of that type, not as two nearby ones.
TEST(ExtractMinutiae, EachSingularityGivesOnePointOfItsType) {
  const struct {
    testing_support::Singularity kind;
    int type;
  } cases[] = {{testing_support::Singularity::kLoop, fpalgo::kCore},
               {testing_support::Singularity::kDelta, fpalgo::kDelta},
               {testing_support::Singularity::kWhorl, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const testing_support::RidgeImage image = testing_support::SingularRidges(c.kind, 128, 180, 60);
    const Extraction e = Extract(image);
    // Stops the test unless there is exactly one point, since the checks below read entry 0 and
    // would otherwise compare an unset one.
    ASSERT_EQ(e.tpl->singularCount, 1);
    // Straight-line distance: an offset of 14 px on both axes gives 19.8 and passes, 18 px on both
    // gives 25.5 and fails.
    EXPECT_LE(std::hypot(e.tpl->singularX[0] - image.singularX, e.tpl->singularY[0] - image.singularY), 24.0);
    EXPECT_EQ(e.tpl->singularType[0], c.type);
  }
}

// Steps between two directions, either way round.
double DirectionGap(double a, double b) {
  // Directions run round a circle of 240 steps, so 239 and 0 are neighbours. For 235 and 5 the
  // difference is 230, and the smaller of 230 and 10 is returned. The result never exceeds 120,
  // which is why a tolerance of 240 accepts any direction.
  const double d = std::fmod(std::fabs(a - b), 240.0);
  return std::min(d, 240 - d);
}

// Every planted minutia found within 5 px with its type (and, when given, its direction within
// that many steps); at most one found that was not planted.
void ExpectPlantedMinutiae(const testing_support::RidgeImage& image, const MinutiaeTemplate& tpl,
                           double directionSteps = 240) {
  // Marks extracted minutiae already claimed. Without it one extracted point could satisfy two
  // planted ones lying close together.
  std::vector<bool> used(tpl.count, false);
  for (const auto& m : image.minutiae) {
    bool found = false;
    // Takes the first free entry that fits, in template order, not the nearest one. Position, type
    // and direction must all fit the same entry.
    for (int i = 0; i < tpl.count && !found; ++i)
      if (!used[i] && std::hypot(tpl.x[i] - m.x, tpl.y[i] - m.y) <= 5 && tpl.type[i] == m.type &&
          DirectionGap(tpl.direction[i], m.direction) <= directionSteps)
        found = used[i] = true;
    // Does not end the helper, so one run lists all the planted minutiae that were missed.
    EXPECT_TRUE(found) << "planted at (" << m.x << ", " << m.y << ") type " << m.type << " direction " << m.direction;
  }
  // Entries still unclaimed after the matching are the false finds.
  int unplanted = 0;
  for (int i = 0; i < tpl.count; ++i) unplanted += !used[i];
  EXPECT_LE(unplanted, 1);
}

// Leaves the direction tolerance at its default, so position and type decide here.
TEST(ExtractMinutiae, FindsThePlantedMinutiaeOfFingers) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const testing_support::RidgeImage finger = testing_support::Finger(seed);
    const Extraction e = Extract(finger);
    ExpectPlantedMinutiae(finger, *e.tpl);
  }
}

// Endings and bifurcations of both signs planted in noisy straight stripes of five orientations,
// 77 px or more apart and some 60 px inside the frame; no other minutia may show.
TEST(ExtractMinutiae, FindsThePlantedMinutiaeOfStraightStripesWithTheirDirections) {
  std::vector<testing_support::PlantedMinutia> sites;
  // Two columns by four rows. The type flag alternates by column and the sign by row, so each of
  // the four combinations occurs twice. The 5 * (i % 3) term breaks up the regular grid: site 0
  // lies at (70, 70), site 1 at (185, 70), site 2 at (80, 147) and site 3 at (180, 147).
  for (int i = 0; i < 8; ++i)
    sites.push_back(
        {70.0 + 110 * (i % 2) + 5 * (i % 3), 70.0 + 77 * (i / 2), 0, i % 2 ? 0 : 1, (i / 2) % 2 ? 1 : -1, 0, 0});
  for (double orientation : {0.0, 20.0, 45.0, 90.0, 100.0}) {
    SCOPED_TRACE(orientation);
    testing_support::RidgeOptions options;
    options.noise = 20;
    const testing_support::RidgeImage image = testing_support::PlantedStripes(orientation, sites, options);
    // Guards the check below, which walks only the minutiae the image lists: a site dropped by the
    // generator would otherwise pass unnoticed.
    ASSERT_EQ(image.minutiae.size(), sites.size());
    // 15 of 240 steps is 22.5 degrees. The temporary extraction lives until the end of the full
    // statement, so the reference to its template stays valid during the call.
    ExpectPlantedMinutiae(image, *Extract(image).tpl, 15);
  }
}

// Both images share seed and noise level and differ only in dx. The comparison goes one way: each
// minutia of the first must reappear in the second, while extra ones in the second are not
// counted. Another seed must keep its minutiae inside the frame after the shift.
TEST(ExtractMinutiae, AShiftOf16MovesEveryMinutiaBy16) {
  testing_support::FingerOptions options;
  options.seed = 4;
  options.noise = 10;
  const Extraction a = Extract(testing_support::Finger(options));
  options.dx = 16;
  const Extraction b = Extract(testing_support::Finger(options));
  // With an empty template the loop below would check nothing and the test would pass.
  ASSERT_GT(a.tpl->count, 0);
  for (int i = 0; i < a.tpl->count; ++i) {
    bool moved = false;
    for (int j = 0; j < b.tpl->count && !moved; ++j)
      moved = std::abs(b.tpl->x[j] - a.tpl->x[i] - 16) <= 2 && std::abs(b.tpl->y[j] - a.tpl->y[i]) <= 2;
    EXPECT_TRUE(moved) << "(" << a.tpl->x[i] << ", " << a.tpl->y[i] << ")";
  }
}

// Only the noise changes between the two runs; the seed stays the same, so the scores belong to
// the same print.
TEST(ExtractMinutiae, NoiseLowersTheScore) {
  testing_support::FingerOptions options;
  options.seed = 5;
  options.noise = 0;
  const int clean = Extract(testing_support::Finger(options)).score;
  options.noise = 40;
  EXPECT_GT(clean, Extract(testing_support::Finger(options)).score);
}

// Seeded inputs that stress every stage.
std::vector<Pixels> RobustnessInputs(int w, int h) {
  // The order of the pushes fixes the input number shown in failure traces: 0 random, 1 and 2
  // checkerboards, 3 whorls, 4 the finger, 5 to 7 its damaged copies.
  std::vector<Pixels> inputs;
  // The seed comes from the size, so each size has its own noise and gets it again on a rerun: 40
  // x 300 gives 40300.
  inputs.push_back(testing_support::RandomImage(w, h, static_cast<uint32_t>(w * 1000 + h)));
  Pixels checker1(w * h), checker8(w * h), whorls(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      checker1[y * w + x] = (x + y) % 2 ? 255 : 0;
      checker8[y * w + x] = (x / 8 + y / 8) % 2 ? 255 : 0;
      // Offsets from the centre of a 12 px tile, from -6 to 5. The cosine of 2.1 times the
      // distance makes rings about 3 px apart, and its values stay between 28 and 228, so the cast
      // to a byte cannot wrap.
      const int cx = x % 12 - 6, cy = y % 12 - 6;  // a field of tiny whorls
      whorls[y * w + x] = static_cast<uint8_t>(128 + 100 * std::cos(std::hypot(cx, cy) * 2.1));
    }
  inputs.push_back(checker1);
  inputs.push_back(checker8);
  inputs.push_back(whorls);
  testing_support::FingerOptions options;
  options.width = w;
  options.height = h;
  options.seed = 7;
  Pixels finger = testing_support::Finger(options).pixels;
  // The standard fixes the output of mt19937 for a given seed, so the same pixels are flipped on
  // every platform.
  std::mt19937 rng(w + h);
  Pixels flipped = finger, striped = finger, cut = finger;
  // Inverts about one pixel in 20, turning 0 into 255 and 255 into 0.
  for (auto& v : flipped)
    if (rng() % 20 == 0) v = static_cast<uint8_t>(~v);
  // Black lines across the full width at rows 0, 9, 18 and so on, which join neighbouring ridges.
  for (int y = 0; y < h; y += 9)
    for (int x = 0; x < w; ++x) striped[y * w + x] = 0;
  // A white rectangle inside the print: rows 120 to 179 and columns 64 to 127 at 256 x 360. At 1 x
  // 1 both ranges are empty and the copy stays as it was.
  for (int y = h / 3; y < h / 2; ++y)
    for (int x = w / 4; x < w / 2; ++x) cut[y * w + x] = 255;
  inputs.push_back(finger);
  inputs.push_back(flipped);
  inputs.push_back(striped);
  inputs.push_back(cut);
  return inputs;
}

// The counts are checked with assertions that leave the helper, because the loop below uses them
// to index the template's arrays. They end only this helper; the calling test goes on with its
// next input.
void ExpectSound(int w, int h, const Extraction& e) {
  ASSERT_GE(e.score, 0);
  ASSERT_LE(e.score, 100);
  const MinutiaeTemplate& t = *e.tpl;
  ASSERT_GE(t.count, 0);
  ASSERT_LE(t.count, fpalgo::kMaxMinutiae);
  ASSERT_GE(t.singularCount, 0);
  ASSERT_LE(t.singularCount, fpalgo::kMaxSingularPoints);
  // Minutiae keep 10 px away from every edge. At 12 px wide the allowed range would be 10 to 1,
  // which is empty, so an image narrower or lower than 21 px must give no minutiae at all.
  for (int i = 0; i < t.count; ++i) {
    EXPECT_GE(t.direction[i], 0);
    EXPECT_LE(t.direction[i], 239);
    EXPECT_GE(t.x[i], 10);
    EXPECT_LE(t.x[i], w - 11);
    EXPECT_GE(t.y[i], 10);
    EXPECT_LE(t.y[i], h - 11);
  }
}

// Every preset on a fresh record, and the paths of preset 1000 that no preset takes.
std::vector<std::pair<std::string, AlgorithmParams>> Records() {
  std::vector<std::pair<std::string, AlgorithmParams>> records;
  // The names are more than labels: the robustness test picks out its usual record by comparing
  // with "preset 1000", so a changed prefix would silently skip the largest size.
  for (int code : kPresetCodes) records.emplace_back("preset " + std::to_string(code), Preset(code));
  AlgorithmParams p = Preset(1000);
  p.directionalPasses = p.repairBasePasses = p.repairExtraPasses = 0;
  records.emplace_back("no repair", p);
  // Starts again from the preset before each variant, so that changes do not pile up from one
  // record to the next.
  p = Preset(1000);
  p.repairBasePasses = p.repairExtraPasses = 0;
  records.emplace_back("directional passes only", p);
  p = Preset(1000);
  p.directionalPasses = 0;
  records.emplace_back("repair plan only", p);
  p = Preset(1000);
  p.textureFilter = 0;
  records.emplace_back("no texture filter", p);
  p = Preset(1000);
  p.dilateForeground = p.fillEnclosedBackground = p.extraSmoothing = 1;
  records.emplace_back("every mask filter and extra smoothing", p);
  return records;
}

// The 14 presets and 5 variants make 19 records. With 8 inputs and the six smaller sizes that is
// 912 calls, plus 8 at the largest size.
TEST(ExtractMinutiae, EveryPathOnHostileInputsOfEverySizeStaysSound) {
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {12, 12}, {15, 40}, {16, 16}, {17, 13}, {40, 300}, {256, 360}};
  const auto records = Records();
  for (const auto& s : sizes) {
    const std::vector<Pixels> inputs = RobustnessInputs(s.w, s.h);
    for (const auto& [name, p] : records) {
      const bool usual = name == "preset 1000";
      for (size_t i = 0; i < inputs.size(); ++i) {
        // The largest size runs under preset 1000 only, to keep the suite fast.
        if (s.w == 256 && !usual) continue;
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " " + name + " input " + std::to_string(i));
        ExpectSound(s.w, s.h, Extract(s.w, s.h, inputs[i], p));
      }
    }
  }
}

TEST(ExtractMinutiae, BadCallsWriteNothing) {
  const Pixels pixels = testing_support::RandomImage(40, 30, 9);
  AlgorithmParams p = Preset(1000);
  const struct {
    const char* what;
    int w, h;
    // A plain function pointer suffices, since the lambdas capture nothing.
    void (*change)(AlgorithmParams&);
  } cases[] = {
      {"width 0", 0, 30, [](AlgorithmParams&) {}},
      {"height 0", 40, 0, [](AlgorithmParams&) {}},
      {"wider than the rows", 41, 30, [](AlgorithmParams&) {}},
      {"taller than the rows", 40, 31, [](AlgorithmParams&) {}},
      {"negative mean radius", 40, 30, [](AlgorithmParams& q) { q.meanRadius = -1; }},
      {"negative quality radius", 40, 30, [](AlgorithmParams& q) { q.qualityRadius = -3; }},
      {"negative threshold radius", 40, 30, [](AlgorithmParams& q) { q.thresholdRadiusLarge = -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes its own copy, so a negative radius does not carry over into the next case.
    AlgorithmParams q = p;
    c.change(q);
    MinutiaeTemplate tpl;
    // A count that is left alone reads back as 0x5A5A5A5A, which no real count could be.
    std::memset(&tpl, 0x5A, sizeof tpl);
    // The rows stay 40 x 30 in all the cases, so the sizes 41 and 31 must be refused by comparison
    // with the rows themselves.
    ImageRows rows = Rows(40, 30, pixels);
    EXPECT_EQ(fpalgo::ExtractMinutiae(c.w, c.h, rows, tpl, q), fpalgo::kExtractBadCall);
    EXPECT_EQ(Flatten(40, 30, rows), pixels);
    EXPECT_EQ(tpl.count, 0x5A5A5A5A);
  }
  // Squared differences over a window that covers a full-size image pass 32 bits.
  AlgorithmParams squared = p;
  // The frame is flat and its real differences are 0, so the refusal has to come from the size and
  // the parameters, not from sums met on the way.
  squared.squaredDifferences = 1;
  squared.orientationRadius = 128;
  MinutiaeTemplate tpl{};
  ImageRows rows = Rows(256, 360, Pixels(256 * 360, 9));
  EXPECT_EQ(fpalgo::ExtractMinutiae(256, 360, rows, tpl, squared), fpalgo::kExtractBadCall);
}

TEST(ExtractMinutiae, EveryAllocationFailureGivesMinusTwoAndWritesNothing) {
  testing_support::FingerOptions options;
  options.width = 64;
  options.height = 96;
  const testing_support::RidgeImage finger = testing_support::Finger(options);
  const int w = finger.width, h = finger.height;
  for (int code : {1000, 0}) {
    const AlgorithmParams p = Preset(code);
    // Allows one more allocation each round until the call succeeds, so every allocation the call
    // makes is refused once.
    for (int successes = 0;; ++successes) {
      SCOPED_TRACE("preset " + std::to_string(code) + " after " + std::to_string(successes));
      MinutiaeTemplate tpl;
      std::memset(&tpl, 0x5A, sizeof tpl);
      ImageRows rows = Rows(w, h, finger.pixels);
      // Armed after the template and rows are ready and disarmed before the checks, so that only
      // the extraction meets the failure.
      fpalgo::FailAllocationsAfter(successes);
      const int result = fpalgo::ExtractMinutiae(w, h, rows, tpl, p);
      fpalgo::FailAllocationsAfter(-1);
      if (result >= 0) break;
      ASSERT_EQ(result, fpalgo::kExtractNoMemory);
      ASSERT_EQ(Flatten(w, h, rows), finger.pixels);
      ASSERT_EQ(tpl.count, 0x5A5A5A5A);
      // Ends the loop if the call keeps failing however many allocations are granted.
      ASSERT_LT(successes, 2000);
    }
  }
}

// Records for the paths no preset reaches, beside the presets.
std::vector<AlgorithmParams> EveryPath() {
  std::vector<AlgorithmParams> records;
  for (int code : kPresetCodes) records.push_back(Preset(code));
  AlgorithmParams p = Preset(1000);
  // Combines the mask filters with a fixed threshold in one record, which keeps the number of runs
  // down.
  p.dilateForeground = p.fillEnclosedBackground = p.extraSmoothing = 1;
  p.adaptiveThreshold = 0;
  records.push_back(p);
  p = Preset(1000);
  p.directionalPasses = 0;
  records.push_back(p);
  return records;
}

// The sizes below a block, below a whole grid ring, and a small finger.
struct Sized {
  int w, h;
  Pixels pixels;
};

std::vector<Sized> SmallImages() {
  testing_support::FingerOptions options;
  options.width = 72;
  options.height = 96;
  options.seed = 3;
  return {{12, 12, testing_support::RandomImage(12, 12, 7)},
          {17, 13, testing_support::RandomImage(17, 13, 8)},
          {40, 300, testing_support::RandomImage(40, 300, 9)},
          {72, 96, testing_support::Finger(options).pixels}};
}

TEST(ExtractMinutiae, TakesOneAllocationPerCallWhoseFailureWritesNothing) {
  for (const Sized& image : SmallImages())
    for (const AlgorithmParams& p : EveryPath()) {
      SCOPED_TRACE(std::to_string(image.w) + " x " + std::to_string(image.h));
      auto tpl = std::make_unique<MinutiaeTemplate>();
      std::memset(tpl.get(), 0x5A, sizeof *tpl);
      ImageRows rows = Rows(image.w, image.h, image.pixels);
      // Refuses the very first allocation.
      fpalgo::FailAllocationsAfter(0);
      const int failed = fpalgo::ExtractMinutiae(image.w, image.h, rows, *tpl, p);
      fpalgo::FailAllocationsAfter(-1);
      EXPECT_EQ(failed, fpalgo::kExtractNoMemory);
      EXPECT_EQ(Flatten(image.w, image.h, rows), image.pixels);
      // Counts marker bytes over the whole template, so a write to any field or array entry shows
      // up, not just one to the count.
      const auto* bytes = reinterpret_cast<const uint8_t*>(tpl.get());
      EXPECT_EQ(std::count(bytes, bytes + sizeof *tpl, 0x5A), static_cast<std::ptrdiff_t>(sizeof *tpl));
      // One allocation granted and every later one refused: the call has all it needs.
      fpalgo::FailAllocationsAfter(1);
      // Reuses the same rows: the refused call left them holding the input.
      const int score = fpalgo::ExtractMinutiae(image.w, image.h, rows, *tpl, p);
      fpalgo::FailAllocationsAfter(-1);
      EXPECT_GE(score, 0);
    }
}

// The block comes unwritten: every stage writes each byte before reading it, but for the
// orientation map and the block direction grid, which start at 0.  Blocks that start out
// holding other bytes give the same template, score and rows.
TEST(ExtractMinutiae, ResultsDoNotHangOnWhatTheBlockHeldBefore) {
  std::vector<Sized> images = SmallImages();
  const testing_support::RidgeImage finger = testing_support::Finger(4);
  images.push_back({finger.width, finger.height, finger.pixels});
  const std::vector<AlgorithmParams> records = EveryPath();
  const AlgorithmParams preset1000 = Preset(1000);
  for (const Sized& image : images)
    for (const AlgorithmParams& p : records) {
      SCOPED_TRACE(std::to_string(image.w) + " x " + std::to_string(image.h));
      // The full size under preset 1000 only.
      if (image.w == finger.width && std::memcmp(&p, &preset1000, sizeof p) != 0) continue;
      Extraction runs[3];
      // The run filled with 0 is the reference. The other two values expose a stage that reads
      // memory it has not written, which zeros could hide.
      const int fills[3] = {0x00, 0xA5, 0xFF};
      for (int i = 0; i < 3; ++i) {
        fpalgo::FillUninitializedWith(fills[i]);
        runs[i] = Extract(image.w, image.h, image.pixels, p);
        // Switches the filling off again before the next run or test.
        fpalgo::FillUninitializedWith(-1);
      }
      for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE("filled with " + std::to_string(fills[i]));
        EXPECT_EQ(runs[i].score, runs[0].score);
        // Compares unused entries too, which works because each run starts from a zeroed template.
        EXPECT_EQ(std::memcmp(runs[i].tpl.get(), runs[0].tpl.get(), sizeof(MinutiaeTemplate)), 0);
        // Comparing a bool keeps pixel values out of the failure message.
        EXPECT_EQ(runs[i].rows == runs[0].rows, true);
      }
    }
}

// The three operations over one finger image, with allocations failing after `successes`; each
// result and whether anything reached the caller's outputs.
struct OperationRun {
  int result;
  bool recordWritten, similarityWritten, scoreWritten;
  float similarity;
};

// `which` picks the operation: 0 extracts, 1 matches, 2 scores; `other` is read only for 1. Each
// output starts at a marker, 0x77, -1 or 0xEE, and counts as written once it differs. The markers
// must therefore stay values that the operations do not return.
OperationRun RunOperations(const Pixels& image, const uint8_t* other, int successes, int which) {
  std::array<uint8_t, fpalgo::kFeatureRecordSize> record;
  record.fill(0x77);
  float similarity = -1;
  uint8_t score = 0xEE;
  fpalgo::FailAllocationsAfter(successes);
  int result = 0;
  if (which == 0) result = fpalgo::FeatureExtract(7, 99, image.data(), record.data());
  if (which == 1) result = fpalgo::ImageMatch(image.data(), other, &similarity);
  if (which == 2) result = fpalgo::GetQualityScore(image.data(), &score);
  fpalgo::FailAllocationsAfter(-1);
  bool recordWritten = false;
  for (uint8_t b : record) recordWritten = recordWritten || b != 0x77;
  return {result, recordWritten, similarity != -1, score != 0xEE, similarity};
}

TEST(Operations, AllocationFailuresGiveMinusTwoAndWriteNothing) {
  const Pixels image = testing_support::Finger(8).pixels;
  std::array<uint8_t, fpalgo::kFeatureRecordSize> other;
  // The reference record is made with no failure armed, and from the same image, so the matching
  // has a real record to work on.
  ASSERT_EQ(fpalgo::FeatureExtract(7, 99, image.data(), other.data()), 1);
  const char* names[] = {"FeatureExtract", "ImageMatch", "GetQualityScore"};
  // The points tried are 0 to 64 one by one, then 101, 138 and so on. The first success ends the
  // loop for that operation.
  for (int which = 0; which < 3; ++which) {
    // Every point up to the working images, then every 37th (the stages' own points are each
    // covered on a small image above), until the operation succeeds.
    for (int successes = 0;; successes += successes < 64 ? 1 : 37) {
      SCOPED_TRACE(std::string(names[which]) + " after " + std::to_string(successes));
      const OperationRun run = RunOperations(image, other.data(), successes, which);
      if (run.result == 1) break;
      ASSERT_EQ(run.result, -2);
      ASSERT_FALSE(run.recordWritten || run.scoreWritten);
      // Only the matcher's own failure, after the extraction, writes the similarity of no match.
      if (run.similarityWritten) {
        // Exact equality holds because this is a fixed value and not a computed similarity.
        EXPECT_EQ(run.similarity, 0.0299999993f);
      }
      ASSERT_LT(successes, 100000);
    }
  }
  // The first allocation after the extraction is the matcher's: find it by bisection.
  int low = 0, high = 1;
  while (RunOperations(image, other.data(), high, 1).result != 1) high *= 2;
  // Keeps `low` at a count where the similarity is untouched and `high` at one where it is
  // written, by a match or by the matcher's failure. If the extraction took 5 allocations and
  // doubling stopped at 8, the midpoints 4, 6 and 5 would leave `low` at 4 and `high` at 5, and
  // the sixth allocation, refused, is the matcher's first.
  while (high - low > 1) {
    const int mid = (low + high) / 2;
    const OperationRun run = RunOperations(image, other.data(), mid, 1);
    (run.similarityWritten ? high : low) = mid;
  }
  const OperationRun matcherFailure = RunOperations(image, other.data(), high, 1);
  // A result of 1 here would mean the matcher asked for no memory. The other branch then fails the
  // test, which would otherwise pass without having seen the failure it is about.
  if (matcherFailure.result == -2) {
    EXPECT_EQ(matcherFailure.similarity, 0.0299999993f);
  } else {
    ADD_FAILURE() << "no allocation of the matcher failed";
  }
}

// A null image gives -1, distinct from the -2 for lack of memory, and the outputs keep their
// markers.
TEST(Operations, NullPointersWriteNothing) {
  const Pixels image(fpalgo::kImageBytes, 120);
  std::array<uint8_t, fpalgo::kFeatureRecordSize> record;
  record.fill(0x77);
  float similarity = -1;
  uint8_t score = 0xEE;
  EXPECT_EQ(fpalgo::FeatureExtract(7, 99, nullptr, record.data()), -1);
  EXPECT_EQ(fpalgo::ImageMatch(nullptr, record.data(), &similarity), -1);
  EXPECT_EQ(fpalgo::GetQualityScore(nullptr, &score), -1);
  EXPECT_EQ(record[0], 0x77);
  EXPECT_EQ(similarity, -1);
  EXPECT_EQ(score, 0xEE);
}

TEST(ExtractMinutiae, EightThreadsGiveTheSameResultsAsOne) {
  std::vector<Pixels> images;
  for (uint32_t seed = 11; seed < 19; ++seed) images.push_back(testing_support::Finger(seed).pixels);
  const AlgorithmParams p = Preset(1000);
  // Sized before the threads start, so each writes only its own element and the vector never
  // reallocates under them.
  std::vector<Extraction> alone, together(images.size());
  for (const Pixels& image : images) alone.push_back(Extract(256, 360, image, p));
  std::vector<std::thread> threads;
  // The index is captured by value because it changes while threads run. The images and the
  // parameters are shared by reference and only read.
  for (size_t i = 0; i < images.size(); ++i)
    threads.emplace_back([&, i] { together[i] = Extract(256, 360, images[i], p); });
  // All threads must finish before the results are read and before the vectors they refer to go
  // out of scope.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(together[i].score, alone[i].score);
    EXPECT_EQ(std::memcmp(together[i].tpl.get(), alone[i].tpl.get(), sizeof(MinutiaeTemplate)), 0);
    EXPECT_EQ(together[i].rows, alone[i].rows);
  }
}

}  // namespace
