// The plain forms of the singular-point stages and of the per-pixel skeleton rules that the plain
// extraction stands on: first on cases worked out by hand, then against the library's stages on
// seeded random grids, maps, candidate lists and skeletons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fpalgo/image.h"
#include "fpalgo/minutiae.h"
#include "fpalgo/orientation.h"
#include "fpalgo/singular_points.h"
#include "fpalgo/skeleton.h"
#include "fpalgo/skeleton_repair.h"
#include "fpalgo/template.h"
#include "plain_singular_points.h"
#include "plain_skeleton.h"
#include "plain_stages.h"
#include "rows_fixture.h"
#include "skeleton_fixture.h"
#include "testing/images.h"

namespace {

using fpalgo::ImageRows;
using fpalgo::MinutiaeTemplate;
using fpalgo::SingularCandidate;
using fpalgo_test::Flatten;
using fpalgo_test::Pixels;
using fpalgo_test::Rows;
namespace plain = fpalgo_test::plain;

std::string At(int x, int y) { return " at " + std::to_string(x) + ", " + std::to_string(y); }

// Orientation bytes: 0..119, NoDirection for about one in `none`, the background bit for about
// one in `background` (0: never).
Pixels RandomMap(int w, int h, uint32_t seed, int none, int background) {
  std::mt19937 gen(seed);
  Pixels m(static_cast<size_t>(w) * h);
  for (auto& b : m) {
    const int v = gen() % static_cast<uint32_t>(none) == 0 ? 127 : static_cast<int>(gen() % 120);
    b = static_cast<uint8_t>(v | (background && gen() % static_cast<uint32_t>(background) == 0 ? 0x80 : 0));
  }
  return m;
}

// A map that turns slowly, with a few patches of noise: long runs of near orientations, so the
// radial averages differ by little.
Pixels SmoothMap(int w, int h, uint32_t seed) {
  std::mt19937 gen(seed);
  const double cx = static_cast<double>(gen() % static_cast<uint32_t>(w)), cy = static_cast<double>(gen() % static_cast<uint32_t>(h));
  Pixels m(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int o = fpalgo::IntAtan2(static_cast<int>(cx), static_cast<int>(cy), x, y) / 2;
      m[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(gen() % 13 == 0 ? gen() % 120 : o % 120);
    }
  return m;
}

// ---------------------------------------------------------------------------------------------
// Cases worked out by hand

TEST(PlainPointRules, WorkedCases) {
  EXPECT_EQ(plain::PoincareIndex(std::vector<int>(8, 45)), 0);
  EXPECT_EQ(plain::PoincareIndex({0, 15, 30, 45, 60, 75, 90, 105}), 1);
  EXPECT_EQ(plain::PoincareIndex({105, 90, 75, 60, 45, 30, 15, 0}), -1);
  EXPECT_EQ(plain::PoincareIndex({0, 60, 75, 90, 105, 0, 15, 30}), 0);
  EXPECT_EQ(plain::PoincareIndex({0, 20, 40, 60, 80, 100, 0, 20, 40, 60, 80, 100}), 2);

  // Orientation 0 everywhere: (x − 40, y) comes first of the two radial positions; 60: the top.
  EXPECT_EQ(plain::RadialConsistency(120, 120, Pixels(120 * 120, 0), 60, 60), 120);
  EXPECT_EQ(plain::RadialConsistency(120, 120, Pixels(120 * 120, 60), 60, 60), 180);
  // One neighbour at c + 70 adds 50.
  Pixels dev(25, 10);
  dev[3] = 80;
  EXPECT_EQ(plain::OrientationDeviation5x5(5, 5, dev, 2, 2), 50);

  // A ridge from (100, 100) to the right: 30 pixels give direction 0, 15 give none.
  for (const auto& [length, expected] : {std::pair<int, int>{30, 0}, {15, -20}}) {
    Pixels p(256 * 200, 255);
    for (int i = 0; i < length; ++i) p[100 * 256 + 100 + i] = 0;
    EXPECT_EQ(plain::EndingDirection(256, 200, p, 100, 100), expected) << length;
  }
  EXPECT_EQ(plain::BranchBisector(120, 220, 20), 0);
  EXPECT_EQ(plain::BranchBisector(0, 30, 50), -20);
  EXPECT_EQ(plain::BranchBisector(0, 0, 120), -20);

  // Crossing numbers: U and D only 2; U, DR and DL 3.
  Pixels ring(9, 255);
  ring[4] = ring[1] = ring[7] = 0;
  EXPECT_EQ(plain::CrossingNumber(ring, 3, 1, 1), 2);
  ring[7] = 255;
  ring[6] = ring[8] = 0;
  EXPECT_EQ(plain::CrossingNumber(ring, 3, 1, 1), 3);
  EXPECT_EQ(plain::CrossingNumber(ring, 3, 0, 0), -1);

  // The orientation rule: ridges along y, along x (120 written 0), sector 75 with off = −10, four
  // equal sums, the largest sum at the flat limit.
  const struct {
    int64_t d0, d1, d2, d3, flat;
    int orientation, confidence;
  } sums[] = {{1000, 710, 0, 710, -1, 60, 0},       {0, 710, 1000, 710, -1, 0, 0},
              {400, 300, 100, 200, -1, 65, 28},     {5, 5, 5, 5, -1, fpalgo::kNoDirection, 255},
              {8704, 6179, 0, 6179, 8704, 60, 255}, {8705, 6180, 0, 6180, 8704, 60, 0}};
  for (const auto& c : sums) {
    const fpalgo::FourSum r = plain::FourSumOrientation(c.d0, c.d1, c.d2, c.d3, c.flat);
    EXPECT_EQ((std::vector<int>{r.orientation, r.confidence}), (std::vector<int>{c.orientation, c.confidence})) << c.d0;
  }

  auto tpl = std::make_unique<MinutiaeTemplate>();
  tpl->count = 2;
  tpl->direction[0] = -15;
  tpl->direction[1] = -25;
  plain::CompactMinutiae(*tpl);
  EXPECT_EQ(tpl->count, 0);
}

// ---------------------------------------------------------------------------------------------
// The orientation rule against the library

// Sums small enough to tie often, up to the largest that 32 bits hold, and some equal; flat
// limits below, at and above the largest sum.
TEST(PlainPointRules, FourSumOrientationOnSeededSums) {
  std::mt19937 gen(109);
  for (int round = 0; round < 200000; ++round) {
    const uint32_t scale = round % 4 == 0 ? 8 : round % 4 == 1 ? 2000 : round % 4 == 2 ? 1u << 20 : 0x7FFFFFFFu;
    int32_t d[4];
    for (int32_t& v : d) v = static_cast<int32_t>(gen() % scale);
    if (round % 7 == 0) d[gen() % 4] = d[gen() % 4];
    if (round % 11 == 0) d[gen() % 4] = d[gen() % 4] = d[gen() % 4];
    const int32_t u = std::max({d[0], d[1], d[2], d[3]});
    const int64_t flat = round % 5 == 0 ? u : round % 5 == 1 ? int64_t{u} - 1 : round % 5 == 2 ? gen() % scale : -1;
    const fpalgo::FourSum got = fpalgo::FourSumOrientation(d[0], d[1], d[2], d[3], flat);
    const fpalgo::FourSum want = plain::FourSumOrientation(d[0], d[1], d[2], d[3], flat);
    ASSERT_EQ(got.orientation, want.orientation) << d[0] << " " << d[1] << " " << d[2] << " " << d[3] << " " << flat;
    ASSERT_EQ(got.confidence, want.confidence) << d[0] << " " << d[1] << " " << d[2] << " " << d[3] << " " << flat;
  }
}

// ---------------------------------------------------------------------------------------------
// Singular points against the library

TEST(PlainPointRules, PoincareIndexOnSeededRings) {
  std::mt19937 gen(110);
  for (int round = 0; round < 20000; ++round) {
    const int n = round % 3 == 0 ? 8 : round % 3 == 1 ? 12 : 1 + static_cast<int>(gen() % 16);
    std::vector<int> ring(static_cast<size_t>(n));
    Pixels bytes(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      // Mostly a slow turn, so the index is often nonzero; NoDirection and wild bytes now and then.
      const uint32_t r = gen() % 16;
      bytes[k] = static_cast<uint8_t>(r == 0 ? 127 : r == 1 ? gen() % 256 : (k * (round % 7 + 1) * 7 + gen() % 20) % 120);
      ring[k] = bytes[k];
    }
    ASSERT_EQ(fpalgo::PoincareIndex(n, bytes.data()), plain::PoincareIndex(ring)) << round;
  }
}

bool SameCandidates(const fpalgo::SingularCandidates& got, const std::vector<SingularCandidate>& want) {
  if (got.count() != static_cast<int>(want.size())) return false;
  for (int k = 0; k < got.count(); ++k)
    if (std::memcmp(&got[k], &want[k], sizeof(SingularCandidate)) != 0) return false;
  return true;
}

// Grids of every small size, with background and NoDirection blocks, smooth turns that make
// many candidates, and the pattern of period 5 whose 70 candidates pass the template's 64.
TEST(PlainPointRules, FindSingularPointsOnSeededGrids) {
  const Pixels period5 = {80, 10, 40, 60, 100, 50, 90, 110, 60, 110, 60, 10, 20,
                          110, 100, 70, 40, 40, 80, 70, 0, 70, 110, 40, 30};
  int most = 0;
  for (uint32_t seed = 0; seed < 60; ++seed) {
    std::mt19937 gen(seed);
    const int bw = seed == 0 ? 16 : static_cast<int>(gen() % 24), bh = seed == 0 ? 22 : static_cast<int>(gen() % 24);
    Pixels g(static_cast<size_t>(bw) * bh);
    for (int i = 0; i < bh; ++i)
      for (int j = 0; j < bw; ++j) {
        const uint32_t r = gen() % 20;
        uint8_t v = static_cast<uint8_t>(seed % 3 == 0 ? period5[(i % 5) * 5 + j % 5]
                                         : seed % 3 == 1 ? gen() % 120
                                                         : (fpalgo::IntAtan2(bw / 2, bh / 2, j, i) / 2 + gen() % 9) % 120);
        if (seed > 0 && r == 0) v = 255;
        if (seed > 0 && r == 1) v = 127;
        g[static_cast<size_t>(i) * bw + j] = v;
      }
    fpalgo::SingularCandidates got;
    ASSERT_TRUE(got.AllocateForGrid(bw, bh));
    ASSERT_TRUE(fpalgo::FindSingularPoints(bw, bh, Rows(bw, bh, g), got));
    const std::vector<SingularCandidate> want = plain::FindSingularPoints(bw, bh, g);
    EXPECT_TRUE(SameCandidates(got, want)) << "seed " << seed << " " << bw << " x " << bh << ": " << got.count()
                                           << " / " << want.size();
    if (seed == 0) {
      EXPECT_EQ(want.size(), 70u);
    }
    most = std::max(most, static_cast<int>(want.size()));
  }
  EXPECT_GT(most, 64);
}

TEST(PlainPointRules, OrientationDeviationOnSeededMaps) {
  for (const auto& [w, h] : {std::pair<int, int>{1, 1}, {3, 7}, {5, 5}, {23, 17}}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const Pixels m = seed == 3 ? testing_support::RandomImage(w, h, seed) : RandomMap(w, h, seed, 6, 0);
      const ImageRows rows = Rows(w, h, m);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(fpalgo::OrientationDeviation5x5(w, h, rows, y, x), plain::OrientationDeviation5x5(w, h, m, y, x))
              << w << " x " << h << At(x, y);
    }
  }
}

// Points well inside, near every side and corner, on the edge pixels themselves and with the
// whole circle off the image on one side; maps random, slowly turning and with background bits.
TEST(PlainPointRules, RadialConsistencyOnSeededMaps) {
  const int w = 97, h = 83;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const Pixels m = seed % 2 ? SmoothMap(w, h, seed) : RandomMap(w, h, seed, 5, seed == 4 ? 7 : 0);
    const ImageRows rows = Rows(w, h, m);
    std::mt19937 gen(seed);
    std::vector<std::pair<int, int>> at = {{0, 0}, {w - 1, h - 1}, {0, h - 1}, {w - 1, 0}, {48, 41}, {39, 40}, {57, 42}};
    for (int k = 0; k < 30; ++k) at.push_back({static_cast<int>(gen() % w), static_cast<int>(gen() % h)});
    for (const auto& [x, y] : at)
      ASSERT_EQ(fpalgo::RadialConsistency(w, h, rows, y, x), plain::RadialConsistency(w, h, m, y, x))
          << "seed " << seed << At(x, y);
  }
}

std::vector<plain::SingularPoint> LibraryPoints(int w, int h, const Pixels& map, const std::vector<SingularCandidate>& list,
                                                bool* consumed) {
  fpalgo::SingularCandidates c;
  EXPECT_TRUE(c.Allocate(static_cast<int>(list.size())));
  for (const SingularCandidate& s : list) EXPECT_TRUE(c.Append(s));
  auto tpl = std::make_unique<MinutiaeTemplate>();
  const int n = fpalgo::RefineSingularPoints(w, h, Rows(w, h, map), c, *tpl);
  EXPECT_EQ(n, tpl->singularCount);
  std::vector<plain::SingularPoint> points;
  for (int i = 0; i < tpl->singularCount; ++i)
    points.push_back({tpl->singularX[i], tpl->singularY[i], tpl->singularDirection[i], tpl->singularType[i]});
  *consumed = true;
  for (int k = 0; k < c.count(); ++k) *consumed = *consumed && c[k].type == 0;
  return points;
}

std::string Describe(const std::vector<plain::SingularPoint>& points) {
  std::string s;
  for (const auto& p : points)
    s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.direction) + "," +
         std::to_string(p.type) + ") ";
  return s;
}

// Candidate lists from the search on seeded grids (over 64 candidates among them), random
// clusters of mixed and equal types in any order, and crafted lists of more than 64 clusters.
TEST(PlainPointRules, RefineSingularPointsOnSeededListsAndMaps) {
  int longest = 0, stored = 0, dropped = 0;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    std::mt19937 gen(seed);
    const int w = seed % 4 == 0 ? 512 : 160 + static_cast<int>(gen() % 120);
    const int h = seed % 4 == 0 ? 400 : 150 + static_cast<int>(gen() % 120);
    const int bw = w / 16, bh = h / 16;
    const Pixels map = seed % 3 == 0 ? SmoothMap(w, h, seed) : RandomMap(w, h, seed, 9, 0);
    std::vector<SingularCandidate> list;
    if (seed % 4 == 0) {
      // One block in every other row and column: 14 × 11 clusters of one block each.
      for (int i = 2; i < bh - 2; i += 2)
        for (int j = 2; j < bw - 2; j += 2) list.push_back({j, i, -1, gen() % 3 == 0 ? -1 : gen() % 5 == 0 ? 2 : 1});
    } else if (seed % 4 == 1) {
      Pixels g(static_cast<size_t>(bw) * bh);
      for (size_t k = 0; k < g.size(); ++k) g[k] = static_cast<uint8_t>((k * (seed + 3) * 37 + gen() % 30) % 120);
      list = plain::FindSingularPoints(bw, bh, g);
    } else {
      // Random blocks, some side by side, with types that agree or not.
      const int n = 20 + static_cast<int>(gen() % 80);
      for (int k = 0; k < n; ++k) {
        const int j = 2 + static_cast<int>(gen() % static_cast<uint32_t>(bw - 4)), i = 2 + static_cast<int>(gen() % static_cast<uint32_t>(bh - 4));
        const int type = seed % 4 == 2 ? 1 : gen() % 4 == 0 ? -1 : 1;
        list.push_back({j, i, -1, type});
        if (gen() % 2) list.push_back({j + 1, i + static_cast<int>(gen() % 3) - 1, -1, type});
      }
    }
    longest = std::max(longest, static_cast<int>(list.size()));
    bool consumed = false;
    const std::vector<plain::SingularPoint> got = LibraryPoints(w, h, map, list, &consumed);
    std::vector<SingularCandidate> left = list;
    const std::vector<plain::SingularPoint> want = plain::RefineSingularPoints(w, h, map, left);
    EXPECT_EQ(Describe(got), Describe(want)) << "seed " << seed << ", " << list.size() << " candidates";
    EXPECT_TRUE(consumed) << "seed " << seed;
    stored = std::max(stored, static_cast<int>(want.size()));
    dropped += want.size() < list.size();
  }
  EXPECT_GT(longest, 64);
  EXPECT_EQ(stored, 64);
  EXPECT_GT(dropped, 0);
}

// ---------------------------------------------------------------------------------------------
// Skeleton rules against the library

// Seeded skeletons: thinned blobs, some with straight lines from side to side, some with
// bytes that are neither 0 nor 255 beside the ridges.
std::vector<std::pair<ImageRows, uint32_t>> SeededSkeletons() {
  std::vector<std::pair<ImageRows, uint32_t>> out;
  for (uint32_t seed = 31; seed <= 38; ++seed) {
    const int w = 60 + static_cast<int>(seed % 5) * 17, h = 45 + static_cast<int>(seed % 3) * 21;
    ImageRows img = skeleton_testing::BlobSkeleton(w, h, seed, 20 + 10 * static_cast<int>(seed % 5));
    if (seed % 3 == 0) {
      fpalgo::DrawRidgeLine(0, h / 2, w - 1, h / 3, img);
      fpalgo::DrawRidgeLine(w / 3, 0, w / 2, h - 1, img);
    }
    if (seed % 2)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (img[y][x] != fpalgo::kRidge && (x * 5 + y * 3 + static_cast<int>(seed)) % 13 == 0) img[y][x] = 9;
    out.emplace_back(std::move(img), seed);
  }
  // Forks drawn one wide: three lines of 6 to 45 pixels from each of a few points, so that
  // ridges run long enough for the tracers, branches meet, and some stop short.
  for (uint32_t seed = 41; seed <= 52; ++seed) {
    std::mt19937 gen(seed);
    const int w = 90 + static_cast<int>(seed % 3) * 20, h = 80;
    ImageRows img = skeleton_testing::TextImage(skeleton_testing::Text(h, std::string(w, '.')));
    for (int k = 0; k < 7; ++k) {
      const int x = 5 + static_cast<int>(gen() % static_cast<uint32_t>(w - 10)), y = 5 + static_cast<int>(gen() % static_cast<uint32_t>(h - 10));
      for (int b = 0; b < 3; ++b) {
        const double a = (b * 120 + static_cast<int>(gen() % 70)) * 3.14159265358979 / 180;
        const int len = 6 + static_cast<int>(gen() % 40);
        const int ex = std::clamp(x + static_cast<int>(len * std::cos(a)), 0, w - 1);
        const int ey = std::clamp(y + static_cast<int>(len * std::sin(a)), 0, h - 1);
        fpalgo::DrawRidgeLine(x, y, ex, ey, img);
      }
    }
    out.emplace_back(std::move(img), seed);
  }
  return out;
}

TEST(PlainPointRules, CrossingNumberOnSeededSkeletons) {
  for (auto& [img, seed] : SeededSkeletons()) {
    const int w = img.width(), h = img.height();
    const Pixels p = Flatten(w, h, img);
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x)
        ASSERT_EQ(fpalgo::CrossingNumber(img, y, x), plain::CrossingNumber(p, w, x, y)) << "seed " << seed << At(x, y);
  }
}

// Both tracers at every ridge pixel 1 inside, whatever its crossing number: the same result and
// the skeleton given back.
TEST(PlainPointRules, DirectionTracersOnSeededSkeletons) {
  int endings = 0, forks = 0;
  for (auto& [img, seed] : SeededSkeletons()) {
    const int w = img.width(), h = img.height();
    const Pixels before = Flatten(w, h, img);
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) {
        if (before[static_cast<size_t>(y) * w + x] != 0) continue;
        Pixels p = before;
        const int wantEnding = plain::EndingDirection(w, h, p, y, x);
        ASSERT_EQ(p, before);
        const int wantFork = plain::BifurcationDirection(w, h, p, y, x);
        ASSERT_EQ(p, before);
        ASSERT_EQ(fpalgo::EndingDirection(w, h, img, y, x), wantEnding) << "seed " << seed << At(x, y);
        ASSERT_EQ(fpalgo::BifurcationDirection(w, h, img, y, x), wantFork) << "seed " << seed << At(x, y);
        ASSERT_EQ(Flatten(w, h, img), before) << "seed " << seed << At(x, y);
        endings += wantEnding >= 0;
        forks += wantFork >= 0;
      }
  }
  EXPECT_GT(endings, 20);
  EXPECT_GT(forks, 20);
}

TEST(PlainPointRules, BranchBisectorOverEveryTriple) {
  for (int a0 = 0; a0 < 240; a0 += 7)
    for (int a1 = 0; a1 < 240; a1 += 5)
      for (int a2 = 0; a2 < 240; a2 += 3)
        ASSERT_EQ(fpalgo::BranchBisector(a0, a1, a2), plain::BranchBisector(a0, a1, a2)) << a0 << " " << a1 << " " << a2;
}

TEST(PlainPointRules, MinutiaReliabilityOnSeededMaps) {
  for (const auto& [w, h] : {std::pair<int, int>{1, 1}, {9, 4}, {31, 26}}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const Pixels m = RandomMap(w, h, seed, seed == 3 ? 2 : 8, 5);
      const ImageRows rows = Rows(w, h, m);
      for (int radius : {0, 1, 10, 40})
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            ASSERT_EQ(fpalgo::MinutiaReliability(w, h, rows, y, x, radius), plain::MinutiaReliability(w, h, m, y, x, radius))
                << w << " x " << h << " radius " << radius << At(x, y);
    }
  }
}

// Lists with gaps: runs of kept and marked minutiae, every field distinct, counts of 0, below 0
// and the template's full 1024.
TEST(PlainPointRules, CompactMinutiaeOnListsWithGaps) {
  std::mt19937 gen(130);
  for (int round = 0; round < 40; ++round) {
    auto tpl = std::make_unique<MinutiaeTemplate>();
    auto* words = reinterpret_cast<int32_t*>(tpl.get());
    for (size_t i = 0; i < sizeof(MinutiaeTemplate) / sizeof(int32_t); ++i) words[i] = static_cast<int32_t>(gen() % 100000);
    tpl->count = round == 0 ? 0 : round == 1 ? -3 : round == 2 ? fpalgo::kMaxMinutiae : static_cast<int>(gen() % 300);
    const int marked = static_cast<int>(gen() % 4);  // 0: none marked ... 3: most
    for (int i = 0; i < fpalgo::kMaxMinutiae; ++i)
      if (static_cast<int>(gen() % 4) < marked) tpl->direction[i] = -static_cast<int32_t>(1 + gen() % 700);
    auto want = std::make_unique<MinutiaeTemplate>(*tpl);
    plain::CompactMinutiae(*want);
    fpalgo::CompactMinutiae(*tpl);
    EXPECT_EQ(std::memcmp(tpl.get(), want.get(), sizeof(MinutiaeTemplate)), 0) << round;
  }
}

// The repair at every branching point of seeded skeletons, each from the skeleton as it was.
TEST(PlainPointRules, RepairSkeletonAtOnSeededSkeletons) {
  int changed = 0, points = 0;
  for (auto& [img, seed] : SeededSkeletons()) {
    const int w = img.width(), h = img.height();
    const Pixels before = Flatten(w, h, img);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (before[static_cast<size_t>(y) * w + x] != 0) continue;
        Pixels want = before;
        plain::RepairSkeletonAt(w, h, want, x, y);
        ImageRows got = Rows(w, h, before);
        fpalgo::RepairSkeletonAt(w, h, got, x, y);
        ASSERT_EQ(Flatten(w, h, got), want) << "seed " << seed << At(x, y);
        changed += want != before;
        ++points;
      }
  }
  EXPECT_GT(points, 1000);
  EXPECT_GT(changed, 20);
}

}  // namespace
