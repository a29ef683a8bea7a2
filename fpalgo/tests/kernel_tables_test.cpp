#include "fpalgo/kernel_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using fpalgo::KernelCentreWeight;
using fpalgo::KernelTapCount;
using fpalgo::KernelTapDx;
using fpalgo::KernelTapDy;
using fpalgo::KernelTapWeight;

using Tap = std::tuple<int, int, int>;  // dy, dx, weight

std::vector<Tap> Kernel(int c) {
  std::vector<Tap> taps;
  for (int k = 0; k < KernelTapCount[c]; ++k) taps.emplace_back(KernelTapDy[c][k], KernelTapDx[c][k], KernelTapWeight[c][k]);
  return taps;
}

// The full point-symmetric kernel as (dy, dx) → weight, centre included.
std::map<std::pair<int, int>, int> FullKernel(int c) {
  std::map<std::pair<int, int>, int> full{{{0, 0}, KernelCentreWeight[c]}};
  for (const auto& [dy, dx, w] : Kernel(c)) {
    full[{dy, dx}] = w;
    full[{-dy, -dx}] = w;
  }
  return full;
}

// Centre weights and tap counts of directions 0..30 as listed for the kernels.
constexpr int kCentre[31] = {10201, 10139, 10073, 10017, 9957, 9909, 9863, 9811, 9771, 9727, 9685,
                             9653,  9613,  9581,  9553,  9523, 9501, 9471, 9449, 9433, 9413, 9399,
                             9381,  9367,  9357,  9349,  9339, 9331, 9329, 9323, 9343};
constexpr int kTaps[31] = {5,  12, 12, 12, 12, 12, 12, 11, 12, 12, 12, 12, 12, 12, 12, 13,
                           14, 13, 13, 13, 14, 13, 14, 15, 14, 14, 14, 14, 13, 12, 12};

TEST(KernelTables, CentresAndTapCountsAreTheListedOnes) {
  for (int c = 0; c <= 30; ++c)
    for (int d : {c, 60 - c, c + 60, (120 - c) % 120}) {
      EXPECT_EQ(KernelCentreWeight[d], kCentre[c]) << d;
      EXPECT_EQ(KernelTapCount[d], kTaps[c]) << d;
    }
}

TEST(KernelTables, ListedKernelsAreExact) {
  const std::vector<std::pair<int, std::vector<Tap>>> listed = {
      {0, {{0, -5, 10201}, {0, -4, 10201}, {0, -3, 10201}, {0, -2, 10201}, {0, -1, 10201}}},
      {1,
       {{-1, -5, 1317}, {-1, -4, 1071}, {-1, -3, 803}, {-1, -2, 533}, {-1, -1, 270}, {-1, 0, 32}, {0, -6, 24},
        {0, -5, 8848}, {0, -4, 9133}, {0, -3, 9400}, {0, -2, 9671}, {0, -1, 9934}}},
      {15,
       {{-3, -5, 64}, {-2, -5, 5968}, {-2, -4, 7120}, {-2, -3, 2896}, {-2, -2, 72}, {-1, -5, 386}, {-1, -4, 3923},
        {-1, -3, 8144}, {-1, -2, 8800}, {-1, -1, 4645}, {-1, 0, 759}, {0, -2, 2171}, {0, -1, 6396}}},
      {30,
       {{-4, -4, 3106}, {-4, -3, 2550}, {-3, -4, 2550}, {-3, -3, 9242}, {-3, -2, 2550}, {-2, -3, 2550},
        {-2, -2, 9343}, {-2, -1, 2550}, {-1, -2, 2550}, {-1, -1, 9343}, {-1, 0, 2550}, {0, -1, 2550}}},
  };
  for (const auto& [c, taps] : listed) EXPECT_EQ(Kernel(c), taps) << c;
}

// At 30° a side of the rectangle passes exactly through the centre of the pixel at dx = −1,
// dy = 0, so half of it is covered: 5100.5 rounds up, and no remainder unit lands on so small a
// tap.
TEST(KernelTables, AnExactHalfRoundsUp) {
  const std::vector<Tap> taps = Kernel(20);
  EXPECT_NE(std::find(taps.begin(), taps.end(), Tap{0, -1, 5101}), taps.end());
}

TEST(KernelTables, EveryKernelTotals112211AndIsStoredInOrder) {
  for (int c = 0; c < 120; ++c) {
    SCOPED_TRACE(c);
    int total = KernelCentreWeight[c];
    const std::vector<Tap> taps = Kernel(c);
    for (const auto& [dy, dx, w] : taps) {
      total += 2 * w;
      EXPECT_GT(w, 0);
      EXPECT_TRUE(dy < 0 || (dy == 0 && dx < 0));
      EXPECT_LE(std::max(std::abs(dx), std::abs(dy)), 6);
    }
    EXPECT_EQ(total, 112211);
    EXPECT_TRUE(std::is_sorted(taps.begin(), taps.end()));
    EXPECT_GE(KernelTapCount[c], 5);
    EXPECT_LE(KernelTapCount[c], 15);
    for (int k = KernelTapCount[c]; k < fpalgo::kMaxKernelTaps; ++k)
      EXPECT_EQ(std::make_tuple(KernelTapDy[c][k], KernelTapDx[c][k], KernelTapWeight[c][k]), std::make_tuple(0, 0, 0));
  }
}

TEST(KernelTables, HoldTheThreeSymmetries) {
  for (int c = 0; c < 120; ++c) {
    SCOPED_TRACE(c);
    const auto kernel = FullKernel(c);
    std::map<std::pair<int, int>, int> turned, mirrored, diagonal;
    for (const auto& [at, w] : kernel) {
      const auto [dy, dx] = at;
      turned[{dx, -dy}] = w;
      mirrored[{dy, -dx}] = w;
      diagonal[{dx, dy}] = w;
    }
    EXPECT_EQ(FullKernel((c + 60) % 120), turned);
    EXPECT_EQ(FullKernel((120 - c) % 120), mirrored);
    EXPECT_EQ(FullKernel((180 - c) % 120), diagonal);  // 60 − c, as an orientation
  }
}

// Area of the unit pixel square centred on (px, py) inside the 11 × 1 rectangle centred on the
// origin along the angle a: the square clipped by the rectangle's four sides.
double CoveredArea(double a, int px, int py) {
  std::vector<std::pair<double, double>> poly = {
      {px - 0.5, py - 0.5}, {px + 0.5, py - 0.5}, {px + 0.5, py + 0.5}, {px - 0.5, py + 0.5}};
  const double c = std::cos(a), s = std::sin(a);
  const double sides[4][3] = {{c, s, 5.5}, {-c, -s, 5.5}, {-s, c, 0.5}, {s, -c, 0.5}};
  for (const auto& side : sides) {
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const auto p = poly[i], q = poly[(i + 1) % poly.size()];
      const double fp = side[0] * p.first + side[1] * p.second - side[2];
      const double fq = side[0] * q.first + side[1] * q.second - side[2];
      if (fp <= 0) out.push_back(p);
      if ((fp < 0 && fq > 0) || (fq < 0 && fp > 0)) {
        const double t = fp / (fp - fq);
        out.emplace_back(p.first + t * (q.first - p.first), p.second + t * (q.second - p.second));
      }
    }
    poly = out;
  }
  double area = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const auto p = poly[i], q = poly[(i + 1) % poly.size()];
    area += p.first * q.second - q.first * p.second;
  }
  return std::fabs(area) / 2;
}

// Each weight (0 where no tap lies) within 6 of 10201 × the covered area of its pixel; direction
// 30 and its turn 90 are kept as listed, not by this rule.
TEST(KernelTables, WeightsFollowTheCoveredArea) {
  const double kPi = 3.14159265358979323846;
  for (int c = 0; c < 120; ++c) {
    if (c == 30 || c == 90) continue;
    const auto kernel = FullKernel(c);
    for (int dy = -7; dy <= 7; ++dy)
      for (int dx = -7; dx <= 7; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const auto it = kernel.find({dy, dx});
        const int weight = it == kernel.end() ? 0 : it->second;
        EXPECT_NEAR(weight, 10201 * CoveredArea(c * kPi / 120, dx, dy), 6) << c << ": (" << dy << ", " << dx << ")";
      }
  }
}

}  // namespace
