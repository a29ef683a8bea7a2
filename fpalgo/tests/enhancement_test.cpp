#include "fpalgo/enhancement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>


#include "flow_reference.h"
#include "fpalgo/alloc.h"
#include "fpalgo/image.h"
#include "fpalgo/kernel_tables.h"
#include "fpalgo/orientation.h"
#include "plain_stages.h"
#include "rows_fixture.h"
#include "../src/ridge_flow.h"
#include "testing/images.h"
#include "testing/ridges.h"

namespace {

using fpalgo::ImageRows;
using fpalgo::kNoDirection;
using fpalgo_test::Flatten;
using fpalgo_test::Pixels;
using fpalgo_test::Rows;
using fpalgo_test::plain::Involved;
using fpalgo_test::plain::ReferenceDirectional;
using fpalgo_test::plain::ReferenceSmooth;

struct SizeCase {
  int w, h, radius;
};

// Fewer rows than the 13 a kernel spans, radii below 5, a radius beyond the image; the smallest
// size whose edges are smoothed in groups, and one whose last groups overlap.
const SizeCase kSizes[] = {{23, 9, 3},    {21, 15, 5},   {9, 40, 2}, {17, 17, 0}, {31, 14, 40},
                           {40, 30, 16}, {64, 37, 6}, {24, 16, 4}, {27, 19, 7}};

std::string Describe(const SizeCase& c) {
  return std::to_string(c.w) + " x " + std::to_string(c.h) + ", radius " + std::to_string(c.radius);
}

// Map bytes of every kind: orientations, NoDirection, the unused 120..126, background bits.
Pixels RandomMap(int w, int h, uint32_t seed) {
  Pixels m = testing_support::RandomImage(w, h, seed);
  for (auto& b : m) b = static_cast<uint8_t>((b & 0x80) | ((b & 0x7F) % 128));
  return m;
}

void ExpectSame(int w, int h, const ImageRows& got, const Pixels& expected, const char* what) {
  int mismatches = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (got[y][x] != expected[y * w + x] && ++mismatches <= 3)
        ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << int{got[y][x]} << ", expected "
                      << int{expected[y * w + x]};
  EXPECT_EQ(mismatches, 0) << what;
}

// The equality tests run on each kernel path: the SSE2 baseline, and AVX2 where the processor has it.
class KernelPath : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam() && !fpalgo::SimdChoice::Avx2Present()) GTEST_SKIP() << "no AVX2 here";
    fpalgo::SimdChoice::baselineOnly() = GetParam();
  }
  void TearDown() override { fpalgo::SimdChoice::baselineOnly() = false; }
};

INSTANTIATE_TEST_SUITE_P(Paths, KernelPath, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Baseline" : "Wide"; });

TEST_P(KernelPath, EveryStageEqualsThePlainRule) {
  for (const auto& c : kSizes) {
    SCOPED_TRACE(Describe(c));
    const int w = c.w, h = c.h;
    const Pixels src = testing_support::RandomImage(w, h, 1120 + w, 0, 255);
    const Pixels map0 = RandomMap(w, h, 17 + h);

    // A random map, and one of runs 11 pixels long, in which eight pixels often share a byte.
    Pixels runs(src.size());
    for (int i = 0; i < w * h; ++i) runs[i] = static_cast<uint8_t>((i % w / 11 * 37 + i / w / 5 * 11) % 256);
    for (const Pixels* m : {&map0, static_cast<const Pixels*>(&runs)}) {
      Pixels oriented(src.size());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          oriented[y * w + x] = static_cast<uint8_t>(ReferenceSmooth(src, w, h, x, y, (*m)[y * w + x] & 0x7F));
      ImageRows rows = Rows(w, h, src);
      ASSERT_TRUE(fpalgo::OrientedSmoothing(w, h, rows, Rows(w, h, *m)));
      ExpectSame(w, h, rows, oriented, "oriented smoothing");
    }

    ImageRows twice = Rows(w, h, src);
    ASSERT_TRUE(fpalgo::DirectionalSmoothing(w, h, twice, c.radius, 2));
    ExpectSame(w, h, twice, ReferenceDirectional(src, w, h, c.radius, 2), "directional smoothing");

    // The plan, with one singular point inside and one off the image.
    auto points = std::make_unique<fpalgo::MinutiaeTemplate>();
    points->singularCount = 2;
    points->singularX[0] = w / 2, points->singularY[0] = h / 3;
    points->singularX[1] = -2000000000, points->singularY[1] = 5;
    // Levels (high, low, base, extra) giving counts up to 7 and held there, none above the base
    // (high ≤ low), a step of the count every 15 among the confidences of random images (150 and
    // above), with a negative base held at 0 too, and last the counts of the repair below.
    const Pixels scratch0 = testing_support::RandomImage(w, h, 99);
    const int levels[][4] = {{200, 10, 1, 9}, {10, 30, 2, 3}, {255, 150, 0, 7}, {255, 150, -2, 7}, {30, 20, 0, 4}};
    ImageRows map, scratch;
    Pixels planMap, planScratch;
    for (const auto& [high, low, base, extra] : levels) {
      SCOPED_TRACE("levels " + std::to_string(high) + ", " + std::to_string(low));
      map = Rows(w, h, map0), scratch = Rows(w, h, scratch0);
      const ImageRows plainRows = Rows(w, h, src);
      ASSERT_TRUE(fpalgo::PlanRidgeRepair(w, h, plainRows, map, scratch, *points, c.radius, static_cast<uint8_t>(high),
                                          static_cast<uint8_t>(low), base, extra));
      planMap = map0, planScratch = scratch0;
      fpalgo_test::plain::PlanRidgeRepair(src, planMap, planScratch, w, h, *points, c.radius, high, low, base, extra);
      ExpectSame(w, h, map, planMap, "plan map");
      ExpectSame(w, h, scratch, planScratch, "plan counts");
      ExpectSame(w, h, plainRows, src, "plan rows");
    }

    // The repair: sweeps from the start-of-sweep values until no count is left.
    Pixels repaired = src, counts = planScratch;
    fpalgo_test::plain::RepairRidges(repaired, planMap, counts, w, h);
    ImageRows repair = Rows(w, h, src);
    ASSERT_TRUE(fpalgo::RepairRidges(w, h, repair, map, scratch));
    ExpectSame(w, h, repair, repaired, "repair");
    ExpectSame(w, h, scratch, counts, "counts after the repair");
  }
}

// Every map byte at every edge: maps of one byte (bit 7 set in places), and of one byte with a
// lone other one in every eight and another near the right edge, so kernels reach past each side and
// corner both for groups of pixels sharing a byte and for pixels alone; at the smallest size the
// edges' groups are kept for, and at one whose last groups overlap.
TEST_P(KernelPath, EveryByteAtEveryEdgeEqualsThePlainRule) {
  for (const auto& [w, h] : {std::pair{24, 16}, std::pair{27, 19}}) {
    const Pixels src = testing_support::RandomImage(w, h, 1121 + w, 0, 255);
    for (int c = 0; c < 128; ++c)
      for (const bool lone : {false, true}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", byte " + std::to_string(c) +
                     (lone ? ", lone bytes" : ""));
        Pixels map(src.size()), expected(src.size());
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const int b = !lone ? c : x == w - 2 ? (c + 9) % 128 : x % 8 == 3 ? (c + 5) % 128 : c;
            map[y * w + x] = static_cast<uint8_t>(b | ((x + y) % 3 == 0 ? 0x80 : 0));
            expected[y * w + x] = static_cast<uint8_t>(ReferenceSmooth(src, w, h, x, y, b));
          }
        ImageRows rows = Rows(w, h, src);
        ASSERT_TRUE(fpalgo::OrientedSmoothing(w, h, rows, Rows(w, h, map)));
        ExpectSame(w, h, rows, expected, "oriented smoothing");
      }
  }
}

// Orientations that drift slowly over the image (through 119 to 0 as well) and jitter by up to
// `jitter` steps, so that neighbouring pixels hold several orientations close to each other; now
// and then NoDirection, an unused byte or a background bit.
Pixels DriftingMap(int w, int h, int jitter, uint32_t seed) {
  std::mt19937 gen(seed);
  Pixels m(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int shake = static_cast<int>(gen() % static_cast<uint32_t>(2 * jitter + 1)) - jitter;
      const uint32_t r = gen();
      int b = (x / 3 + y / 2 + 100 + shake + 120) % 120;
      if (r % 61 == 0) b = kNoDirection;
      if (r % 61 == 1) b = 120 + static_cast<int>(r / 61 % 7);
      m[y * w + x] = static_cast<uint8_t>(b | (r / 1024 % 4 == 0 ? 0x80 : 0));
    }
  return m;
}

// Neighbouring pixels of different orientations: the oriented smoothing and the repair along
// drifting maps (the repair with counts 0..4, so that only some of neighbouring pixels are due),
// and the directional smoothing of rings, whose orientations turn through the half turn.
TEST_P(KernelPath, NeighbouringOrientationsEqualThePlainRule) {
  const std::pair<int, int> sizes[] = {{24, 16}, {27, 19}, {40, 30}, {64, 37}, {100, 23}};
  for (const auto& [w, h] : sizes) {
    const Pixels src = testing_support::RandomImage(w, h, 1130 + w, 0, 255);
    for (const int jitter : {0, 2, 5, 9}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", jitter " + std::to_string(jitter));
      const Pixels map = DriftingMap(w, h, jitter, static_cast<uint32_t>(w * 10 + jitter));
      Pixels expected(src.size());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          expected[y * w + x] = static_cast<uint8_t>(ReferenceSmooth(src, w, h, x, y, map[y * w + x] & 0x7F));
      ImageRows rows = Rows(w, h, src);
      ASSERT_TRUE(fpalgo::OrientedSmoothing(w, h, rows, Rows(w, h, map)));
      ExpectSame(w, h, rows, expected, "oriented smoothing");

      // Counts in every row, and only in bands of rows, so that sweeps pass over rows whose
      // neighbours they smooth.
      for (const bool bands : {false, true}) {
        Pixels counts = testing_support::RandomImage(w, h, static_cast<uint32_t>(jitter + h));
        for (int i = 0; i < w * h; ++i) {
          const bool due = !bands || (i / w) % 20 < 2;
          counts[i] = static_cast<uint8_t>((counts[i] & ~7) | (due ? counts[i] % 5 : 0));
        }
        Pixels repaired = src, plainCounts = counts;
        fpalgo_test::plain::RepairRidges(repaired, map, plainCounts, w, h);
        ImageRows repair = Rows(w, h, src), scratch = Rows(w, h, counts);
        ASSERT_TRUE(fpalgo::RepairRidges(w, h, repair, Rows(w, h, map), scratch));
        ExpectSame(w, h, repair, repaired, bands ? "repair in bands" : "repair");
        ExpectSame(w, h, scratch, plainCounts, "counts after the repair");
      }
    }
    Pixels rings(src.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        rings[y * w + x] = static_cast<uint8_t>(128 + 90 * std::cos(0.9 * std::hypot(x - w / 3.0, y - h / 2.0)));
    for (const int radius : {5, 9}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " rings, radius " + std::to_string(radius));
      ImageRows twice = Rows(w, h, rings);
      ASSERT_TRUE(fpalgo::DirectionalSmoothing(w, h, twice, radius, 2));
      ExpectSame(w, h, twice, ReferenceDirectional(rings, w, h, radius, 2), "directional smoothing");
    }
  }
}

// A sweep passes over rows with no count due but still reads them: a band of due rows far below
// the last one smoothed, along every orientation whose kernel reaches six rows up or down.
TEST_P(KernelPath, RowsPassedOverStillFeedTheBandsBelowThem) {
  const int w = 24, h = 40;
  const Pixels src = testing_support::RandomImage(w, h, 77, 0, 255);
  int reaching = 0;
  for (int c = 0; c < fpalgo::kKernelDirections; ++c) {
    bool six = false;
    for (int k = 0; k < fpalgo::KernelTapCount[c]; ++k)
      six = six || (std::abs(fpalgo::KernelTapDy[c][k]) == 6 && fpalgo::KernelTapWeight[c][k] > 0);
    if (!six) continue;
    ++reaching;
    SCOPED_TRACE("orientation " + std::to_string(c));
    const Pixels map(src.size(), static_cast<uint8_t>(c));
    Pixels counts(src.size(), 0);
    for (int y : {0, 1, 20, 21, 33})
      for (int x = 0; x < w; ++x) counts[y * w + x] = static_cast<uint8_t>(1 + (x + y) % 3);
    Pixels repaired = src, plainCounts = counts;
    fpalgo_test::plain::RepairRidges(repaired, map, plainCounts, w, h);
    ImageRows repair = Rows(w, h, src), scratch = Rows(w, h, counts);
    ASSERT_TRUE(fpalgo::RepairRidges(w, h, repair, Rows(w, h, map), scratch));
    ExpectSame(w, h, repair, repaired, "repair in bands");
  }
  EXPECT_GT(reaching, 0);
}

TEST(Enhancement, GivesTheWorkedValues) {
  const int w = 20, h = 16;
  const Pixels src = testing_support::RandomImage(w, h, 5, 0, 255);
  const auto at = [&](int x, int y) { return int{src[y * w + x]}; };
  struct Case {
    const char* what;
    int x, y;
    uint8_t direction;
    int expected;
  };
  const Case cases[] = {
      {"corner along 0: its own row's first six", 0, 0, 0,
       (at(0, 0) + at(1, 0) + at(2, 0) + at(3, 0) + at(4, 0) + at(5, 0)) / 6},
      {"interior NoDirection: the nine", 7, 7, kNoDirection,
       (at(6, 6) + at(7, 6) + at(8, 6) + at(6, 7) + at(7, 7) + at(8, 7) + at(6, 8) + at(7, 8) + at(8, 8)) / 9},
      {"edge NoDirection: the six", 0, 5, kNoDirection, (at(0, 4) + at(1, 4) + at(0, 5) + at(1, 5) + at(0, 6) + at(1, 6)) / 6},
      {"an unused byte smooths as NoDirection", 7, 7, 123,
       (at(6, 6) + at(7, 6) + at(8, 6) + at(6, 7) + at(7, 7) + at(8, 7) + at(6, 8) + at(7, 8) + at(8, 8)) / 9},
      {"the background bit is ignored", 0, 0, 0x80,
       (at(0, 0) + at(1, 0) + at(2, 0) + at(3, 0) + at(4, 0) + at(5, 0)) / 6},
      {"interior along 60: the column", 9, 7, 60,
       (at(9, 2) + at(9, 3) + at(9, 4) + at(9, 5) + at(9, 6) + at(9, 7) + at(9, 8) + at(9, 9) + at(9, 10) + at(9, 11) +
        at(9, 12)) / 11},
  };
  for (const auto& c : cases) {
    Pixels m(w * h, 0);
    m[c.y * w + c.x] = c.direction;
    ImageRows rows = Rows(w, h, src);
    ASSERT_TRUE(fpalgo::OrientedSmoothing(w, h, rows, Rows(w, h, m)));
    EXPECT_EQ(rows[c.y][c.x], c.expected) << c.what;
  }
}

TEST(Enhancement, UniformImagesAndFullStripesStayAsTheyAre) {
  const int w = 40, h = 30;
  const Pixels flat(w * h, 143);
  ImageRows rows = Rows(w, h, flat);
  ASSERT_TRUE(fpalgo::OrientedSmoothing(w, h, rows, Rows(w, h, RandomMap(w, h, 3))));
  ASSERT_TRUE(fpalgo::DirectionalSmoothing(w, h, rows, 16, 2));
  EXPECT_EQ(Flatten(w, h, rows), flat);

  // The plan of a uniform image: NoDirection everywhere, count 4 on every foreground pixel away
  // from the singular point.
  auto points = std::make_unique<fpalgo::MinutiaeTemplate>();
  points->singularCount = 1;
  points->singularX[0] = 20, points->singularY[0] = 12;
  Pixels m(w * h, 0);
  m[3] = 0x80;  // one background pixel
  ImageRows map = Rows(w, h, m), scratch = Rows(w, h, Pixels(w * h, 0xA8));
  ASSERT_TRUE(fpalgo::PlanRidgeRepair(w, h, rows, map, scratch, *points, 12, 30, 20, 0, 4));
  EXPECT_EQ(map[0][3], kNoDirection | 0x80);
  EXPECT_EQ(map[5][5], kNoDirection);
  EXPECT_EQ(scratch[0][3], 0xA8);            // background: count 0, upper bits kept
  EXPECT_EQ(scratch[12][36], 0xA8 | 4);      // (16, 0) from the point: 256, not below 256
  EXPECT_EQ(scratch[17][35], 0xA8);          // (15, 5): 250
  EXPECT_EQ(scratch[12][20], 0xA8);          // the point itself
  EXPECT_EQ(scratch[0][0], 0xA8 | 4);
  ASSERT_TRUE(fpalgo::RepairRidges(w, h, rows, map, scratch));
  EXPECT_EQ(Flatten(w, h, rows), flat);
  EXPECT_EQ(Flatten(w, h, scratch), Pixels(w * h, 0xA8));

  // Horizontal stripes across the whole width, smoothed along 0.
  Pixels stripes(w * h);
  for (int i = 0; i < w * h; ++i) stripes[i] = static_cast<uint8_t>((i / w) % 3 == 0 ? 30 : 200);
  ImageRows s = Rows(w, h, stripes);
  ASSERT_TRUE(fpalgo::OrientedSmoothing(w, h, s, Rows(w, h, Pixels(w * h, 0))));
  EXPECT_EQ(Flatten(w, h, s), stripes);

  // No counts: one sweep, nothing changes.
  const Pixels noisy = testing_support::RandomImage(w, h, 8);
  ImageRows n = Rows(w, h, noisy), none = Rows(w, h, Pixels(w * h, 0xF8));
  ASSERT_TRUE(fpalgo::RepairRidges(w, h, n, Rows(w, h, Pixels(w * h, 7)), none));
  EXPECT_EQ(Flatten(w, h, n), noisy);
}

TEST(RepairPasses, CountsByConfidence) {
  struct Case {
    int confidence;
    uint8_t high, low;
    int base, extra, expected;
  };
  const Case cases[] = {
      {21, 30, 20, 0, 4, 0}, {22, 30, 20, 0, 4, 1}, {23, 30, 20, 0, 4, 1}, {24, 30, 20, 0, 4, 2},
      {26, 30, 20, 0, 4, 2}, {27, 30, 20, 0, 4, 3}, {28, 30, 20, 0, 4, 3}, {29, 30, 20, 0, 4, 4},
      {255, 30, 20, 0, 4, 4}, {0, 30, 20, 2, 4, 2},
      {21, 21, 20, 0, 2, 3},    // levels one apart: e = 2 takes three steps of 1 down to −1
      {10, 21, 20, 1, 2, 2},    // and even e = 0 takes one
      {200, 20, 20, 1, 4, 1},   // equal levels: no extra count (the rule would never end)
      {200, 10, 20, 2, 4, 2},   // levels the wrong way round
      {255, 30, 20, 5, 4, 7},   // more than three bits hold: 7
      {255, 30, 20, -9, 4, 0},  // a negative base: 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.confidence << " " << int{c.high} << " " << int{c.low} << " " << c.base
                                      << " " << c.extra);
    EXPECT_EQ(fpalgo::RepairPasses(c.confidence, c.high, c.low, c.base, c.extra), c.expected);
    // The plain count of the plain extraction holds to the same values.
    EXPECT_EQ(fpalgo_test::plain::RepairCount(c.confidence, c.high, c.low, c.base, c.extra), c.expected);
  }
}

int64_t SquaredError(const ImageRows& a, const Pixels& b, int w, int h, int inside) {
  int64_t e = 0;
  for (int y = inside; y < h - inside; ++y)
    for (int x = inside; x < w - inside; ++x) {
      const int d = a[y][x] - b[y * w + x];
      e += d * d;
    }
  return e;
}

// Noisy stripes smoothed along their orientation come nearer the clean stripes, smoothed across
// them further away; every result lies within the source values it used.
TEST(Enhancement, SmoothingAlongStripesRemovesNoise) {
  testing_support::RidgeOptions o;
  o.width = 96;
  o.height = 96;
  o.amplitude = 60;
  for (int orientation : {0, 13, 30, 52, 77, 100}) {
    SCOPED_TRACE(orientation);
    o.noise = 0;
    const Pixels clean = testing_support::Stripes(orientation, o).pixels;
    o.noise = 40;
    o.seed = static_cast<uint32_t>(orientation) + 1;
    const Pixels noisy = testing_support::Stripes(orientation, o).pixels;
    const ImageRows noisyRows = Rows(o.width, o.height, noisy);
    const int64_t before = SquaredError(noisyRows, clean, o.width, o.height, 20);
    for (int turn : {0, 60}) {
      const Pixels m(o.width * o.height, static_cast<uint8_t>((orientation + turn) % 120));
      ImageRows rows = Rows(o.width, o.height, noisy);
      ASSERT_TRUE(fpalgo::OrientedSmoothing(o.width, o.height, rows, Rows(o.width, o.height, m)));
      const int64_t after = SquaredError(rows, clean, o.width, o.height, 20);
      if (turn == 0) {
        EXPECT_LT(after, before / 2);
      } else {
        EXPECT_GT(after, before);
      }
      for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x) {
          int lo = 255, hi = 0;
          for (const auto& [i, weight] : Involved(o.width, o.height, x, y, m[0])) {
            lo = std::min<int>(lo, noisy[i]);
            hi = std::max<int>(hi, noisy[i]);
          }
          ASSERT_GE(rows[y][x], lo);
          ASSERT_LE(rows[y][x], hi);
        }
    }
  }
}

TEST(Enhancement, WithoutMemoryChangesNothing) {
  const int w = 30, h = 20;
  const Pixels src = testing_support::RandomImage(w, h, 9), m0 = RandomMap(w, h, 10), s0 = testing_support::RandomImage(w, h, 11);
  auto points = std::make_unique<fpalgo::MinutiaeTemplate>();
  points->singularCount = 0;
  ImageRows rows = Rows(w, h, src), map = Rows(w, h, m0), scratch = Rows(w, h, s0);
  fpalgo::FailAllocationsAfter(1);
  const bool a = fpalgo::OrientedSmoothing(w, h, rows, map);
  fpalgo::FailAllocationsAfter(2);
  const bool b = fpalgo::DirectionalSmoothing(w, h, rows, 16, 2);
  fpalgo::FailAllocationsAfter(3);
  const bool c = fpalgo::PlanRidgeRepair(w, h, rows, map, scratch, *points, 12, 30, 20, 0, 4);
  fpalgo::FailAllocationsAfter(0);
  const bool d = fpalgo::RepairRidges(w, h, rows, map, scratch);
  fpalgo::FailAllocationsAfter(-1);
  EXPECT_FALSE(a || b || c || d);
  EXPECT_EQ(Flatten(w, h, rows), src);
  EXPECT_EQ(Flatten(w, h, map), m0);
  EXPECT_EQ(Flatten(w, h, scratch), s0);
}

// One memory block for the whole ridge flow gives what each stage gives alone.
TEST(Enhancement, SharedMemoryGivesTheSameImages) {
  const int w = 64, h = 48;
  const Pixels src = testing_support::RandomImage(w, h, 21);
  fpalgo::RidgeFlowMemory memory;
  ASSERT_TRUE(memory.Allocate(w, h, 16));
  ImageRows a = Rows(w, h, src), b = Rows(w, h, src);
  const ImageRows map = Rows(w, h, RandomMap(w, h, 4));
  ASSERT_TRUE(fpalgo::OrientedSmoothing(w, h, a, map, &memory));
  ASSERT_TRUE(fpalgo::DirectionalSmoothing(w, h, a, 16, 2, &memory));
  ASSERT_TRUE(fpalgo::OrientedSmoothing(w, h, b, map));
  ASSERT_TRUE(fpalgo::DirectionalSmoothing(w, h, b, 16, 2));
  EXPECT_EQ(Flatten(w, h, a), Flatten(w, h, b));

  // The same memory then serves a narrower and shorter image, after rows of the wider one.
  const int sw = 41, sh = 29;
  const Pixels small = testing_support::RandomImage(sw, sh, 22);
  const ImageRows smallMap = Rows(sw, sh, RandomMap(sw, sh, 5));
  ImageRows c = Rows(sw, sh, small), d = Rows(sw, sh, small);
  ASSERT_TRUE(fpalgo::OrientedSmoothing(sw, sh, c, smallMap, &memory));
  ASSERT_TRUE(fpalgo::DirectionalSmoothing(sw, sh, c, 16, 1, &memory));
  ASSERT_TRUE(fpalgo::OrientedSmoothing(sw, sh, d, smallMap));
  ASSERT_TRUE(fpalgo::DirectionalSmoothing(sw, sh, d, 16, 1));
  EXPECT_EQ(Flatten(sw, sh, c), Flatten(sw, sh, d));
}

}  // namespace
