#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>

#include "fpalgo/geometry.h"

namespace {

using fpalgo::IntAtan2;
using fpalgo::IntHypot2;
using fpalgo::IntHypot3;
using fpalgo::kHypotOutOfRange;

constexpr double kPi = 3.14159265358979323846;

int32_t Mod240(int64_t v) { return static_cast<int32_t>(((v % 240) + 240) % 240); }

int32_t Dir(int32_t dx, int32_t dy) { return IntAtan2(0, 0, dx, dy); }

// floor(x + 0.5), refusing an x so close to a half that the last bits of the platform's
// trigonometry could decide it: the tables must not depend on them.
int32_t RoundClearOfHalves(double x) {
  const double shifted = x + 0.5;
  const double frac = shifted - std::floor(shifted);
  EXPECT_GT(frac, 1e-6) << x;
  EXPECT_LT(frac, 1 - 1e-6) << x;
  return static_cast<int32_t>(std::floor(shifted));
}

int64_t Isqrt(int64_t s) {
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(s)));
  while (r * r > s) --r;
  while ((r + 1) * (r + 1) <= s) ++r;
  return r;
}

// What the table search gives: the integer square root made odd by rounding up.
int32_t OddLength(int64_t s) {
  const int64_t r = Isqrt(s);
  return static_cast<int32_t>(r % 2 == 1 ? r : r + 1);
}

// ---------------------------------------------------------------------------------------------
// Tables

TEST(GeometryTables, AtanTableFollowsTheRoundingRule) {
  EXPECT_EQ(fpalgo::AtanTable[0][0], 60);
  for (int dy = 0; dy < fpalgo::kAtanTableSize; ++dy)
    for (int dx = 0; dx < fpalgo::kAtanTableSize; ++dx) {
      if (dx == 0 && dy == 0) continue;
      const double units = std::atan2(dy, dx) * 240.0 / (2 * kPi);
      EXPECT_EQ(fpalgo::AtanTable[dy][dx], RoundClearOfHalves(units)) << dy << " " << dx;
    }
}

TEST(GeometryTables, AtanTableIsSymmetricAboutTheDiagonal) {
  // atan(u/v) = 60 units - atan(v/u), and no entry lies on a half, so the rounded entries agree.
  for (int dy = 0; dy < fpalgo::kAtanTableSize; ++dy)
    for (int dx = 0; dx < fpalgo::kAtanTableSize; ++dx)
      if (dx || dy) {
        EXPECT_EQ(fpalgo::AtanTable[dy][dx], 60 - fpalgo::AtanTable[dx][dy]) << dy << " " << dx;
      }
}

TEST(GeometryTables, SquareTableHoldsTheSquares) {
  for (int i = 0; i < fpalgo::kSquareTableSize; ++i) ASSERT_EQ(fpalgo::SquareTable[i], i * i) << i;
  EXPECT_EQ(fpalgo::SquareTable[8192], 67108864);
}

TEST(GeometryTables, SinAndCosFollowTheRoundingRule) {
  for (int i = 0; i < fpalgo::kDirections; ++i) {
    const double radians = 1.5 * i * kPi / 180;
    EXPECT_EQ(fpalgo::SinTable[i], RoundClearOfHalves(10000 * std::sin(radians))) << i;
    EXPECT_EQ(fpalgo::CosTable[i], RoundClearOfHalves(10000 * std::cos(radians))) << i;
  }
}

TEST(GeometryTables, SinAndCosAgreeWithEachOther) {
  for (int i = 0; i < fpalgo::kDirections; ++i) {
    const int32_t s = fpalgo::SinTable[i];
    const int32_t c = fpalgo::CosTable[i];
    EXPECT_EQ(s, fpalgo::CosTable[(i + 180) % 240]) << i;      // sin θ = cos(θ - 90°)
    EXPECT_EQ(c, fpalgo::SinTable[(i + 60) % 240]) << i;       // cos θ = sin(θ + 90°)
    EXPECT_EQ(s, -fpalgo::SinTable[(i + 120) % 240]) << i;     // half a turn
    EXPECT_EQ(c, -fpalgo::CosTable[(i + 120) % 240]) << i;
    EXPECT_EQ(s, -fpalgo::SinTable[(240 - i) % 240]) << i;     // mirrored
    EXPECT_EQ(c, fpalgo::CosTable[(240 - i) % 240]) << i;
    // Each factor is off by at most 1/2, so the sum of squares is off by at most |s| + |c| + 1/2.
    const int64_t norm = int64_t{s} * s + int64_t{c} * c;
    EXPECT_LE(std::llabs(norm - 100000000), std::abs(s) + std::abs(c) + 1) << i;
  }
}

TEST(GeometryTables, TellingValues) {
  const int32_t sinStart[] = {0, 262, 523, 785};
  const int32_t cosStart[] = {10000, 9997, 9986, 9969};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fpalgo::SinTable[i], sinStart[i]);
    EXPECT_EQ(fpalgo::CosTable[i], cosStart[i]);
  }
  EXPECT_EQ(fpalgo::SinTable[20], 5000);
  EXPECT_EQ(fpalgo::SinTable[30], 7071);
  EXPECT_EQ(fpalgo::SinTable[60], 10000);
  EXPECT_EQ(fpalgo::CosTable[80], -5000);
  EXPECT_EQ(fpalgo::CosTable[120], -10000);
  EXPECT_EQ(fpalgo::AtanTable[0][25], 0);
}

// ---------------------------------------------------------------------------------------------
// IntAtan2

TEST(IntAtan2, TellingValues) {
  struct Case {
    int32_t x1, y1, x2, y2, direction;
  };
  const Case cases[] = {
      {0, 0, 10, 0, 0},    {0, 0, 0, 10, 60},   {0, 0, -10, 0, 120}, {0, 0, 0, -10, 180},
      {5, 5, 5, 5, 180},   {0, 0, 10, 10, 30},  {0, 0, 10, -10, 210}, {0, 0, 100, 1, 0},
      {0, 0, 100, -1, 0},  {3, 7, 13, 17, 30},  {-4, 2, -14, 2, 120}, {0, 0, -10, -10, 150},
      {0, 0, -10, 10, 90},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IntAtan2(c.x1, c.y1, c.x2, c.y2), c.direction) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST(IntAtan2, ShortVectorsGiveTheNearestDirection) {
  // Below 50 nothing is halved, and each quadrant's table lookup is the rounded true direction.
  for (int dy = -49; dy <= 49; ++dy)
    for (int dx = -49; dx <= 49; ++dx) {
      if (dx == 0 && dy == 0) continue;
      const double units = std::atan2(dy, dx) * 240.0 / (2 * kPi);
      ASSERT_EQ(Dir(dx, dy), Mod240(RoundClearOfHalves(units))) << dx << "," << dy;
    }
}

// The symmetries hold for every vector but the zero vector where marked; checked over all short
// vectors and a seeded sample of long ones (whose halving is symmetric in sign and in swapping).
void CheckSymmetries(int32_t dx, int32_t dy) {
  const int32_t d = Dir(dx, dy);
  ASSERT_GE(d, 0);
  ASSERT_LT(d, 240);
  EXPECT_EQ(Dir(-dx, dy), Mod240(120 - d)) << dx << "," << dy;  // mirror in the y axis, zero included
  if (dx == 0 && dy == 0) return;
  EXPECT_EQ(Dir(dx, -dy), Mod240(240 - d)) << dx << "," << dy;  // mirror in the x axis
  EXPECT_EQ(Dir(-dx, -dy), Mod240(d + 120)) << dx << "," << dy;  // half a turn
  EXPECT_EQ(Dir(dy, dx), Mod240(60 - d)) << dx << "," << dy;    // mirror in the diagonal
  EXPECT_EQ(Dir(-dy, dx), Mod240(d + 60)) << dx << "," << dy;   // a quarter turn towards +y
}

TEST(IntAtan2, SymmetriesOfShortVectors) {
  for (int dy = -49; dy <= 49; ++dy)
    for (int dx = -49; dx <= 49; ++dx) CheckSymmetries(dx, dy);
  EXPECT_EQ(Dir(0, 0), 180);
}

TEST(IntAtan2, SymmetriesOfLongVectors) {
  std::mt19937 rng(2104);
  std::uniform_int_distribution<int32_t> component(-1000000, 1000000);
  for (int i = 0; i < 20000; ++i) CheckSymmetries(component(rng), component(rng));
  // Along the axes and near them, where one component halves to zero.
  for (int32_t n : {50, 51, 99, 100, 101, 4097, 1 << 30})
    for (int32_t m : {0, 1, -1, 2})
      for (auto [dx, dy] : {std::pair{n, m}, std::pair{m, n}}) CheckSymmetries(dx, dy);
}

TEST(IntAtan2, LongVectorsResolveOnTheirHalvedComponents) {
  // A vector with a component of 50 or more gives the direction of its magnitude-halved self,
  // the signs kept: the quadrant rules agree where a halved component reaches 0.
  auto halve = [](int32_t v) { return v < 0 ? -(-v / 2) : v / 2; };
  std::mt19937 rng(50);
  std::uniform_int_distribution<int32_t> component(-5000, 5000);
  for (int i = 0; i < 20000; ++i) {
    const int32_t dx = component(rng);
    const int32_t dy = i % 4 == 0 ? component(rng) % 3 : component(rng);  // some nearly flat ones
    if (std::abs(dx) < 50 && std::abs(dy) < 50) continue;
    ASSERT_EQ(Dir(dx, dy), Dir(halve(dx), halve(dy))) << dx << "," << dy;
    ASSERT_EQ(Dir(dy, dx), Dir(halve(dy), halve(dx))) << dy << "," << dx;
  }
  // 101 halves to 50 and then to 25: the odd bits are dropped, not rounded.
  EXPECT_EQ(Dir(101, 49), fpalgo::AtanTable[12][25]);
}

TEST(IntAtan2, DependsOnlyOnTheDifference) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> offset(-300, 300);
  for (int i = 0; i < 2000; ++i) {
    const int32_t x1 = any(rng) / 2, y1 = any(rng) / 2;  // x1 + offset cannot overflow
    const int32_t dx = offset(rng), dy = offset(rng);
    ASSERT_EQ(IntAtan2(x1, y1, x1 + dx, y1 + dy), Dir(dx, dy)) << x1 << "," << y1 << " " << dx << "," << dy;
  }
}

TEST(IntAtan2, ExtremeCoordinatesDoNotOverflow) {
  // Differences of 2^32 - 1 are taken in 64 bits; the directions are those of the true vectors.
  EXPECT_EQ(IntAtan2(INT32_MIN, 0, INT32_MAX, 0), 0);
  EXPECT_EQ(IntAtan2(INT32_MAX, 0, INT32_MIN, 0), 120);
  EXPECT_EQ(IntAtan2(0, INT32_MIN, 0, INT32_MAX), 60);
  EXPECT_EQ(IntAtan2(0, INT32_MAX, 0, INT32_MIN), 180);
  EXPECT_EQ(IntAtan2(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 30);
  EXPECT_EQ(IntAtan2(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX), 90);
  EXPECT_EQ(IntAtan2(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN), 180);
  EXPECT_EQ(IntAtan2(0, 0, INT32_MIN, 0), 120);
  EXPECT_EQ(IntAtan2(0, 0, 0, INT32_MIN), 180);
}

// ---------------------------------------------------------------------------------------------
// IntHypot2, IntHypot3

TEST(IntHypot, TellingValues) {
  struct Case {
    int32_t a, b, length;
  };
  const Case cases[] = {{0, 0, 1},   {1, 0, 1},   {2, 0, 3},    {3, 4, 5},       {6, 8, 11},
                        {10, 0, 11}, {12, 0, 13}, {13, 5, 13},  {14, 0, 15},     {15, 0, 15},
                        {8191, 0, 8191}, {8191, 127, 8191}, {5792, 5792, 8191}};
  for (const Case& c : cases) {
    EXPECT_EQ(IntHypot2(c.a, c.b), c.length) << c.a << "," << c.b;
    EXPECT_EQ(IntHypot2(c.b, c.a), c.length) << c.b << "," << c.a;
  }
  EXPECT_EQ(IntHypot3(0, 0, 0), 1);
  EXPECT_EQ(IntHypot3(2, 3, 6), 7);
  EXPECT_EQ(IntHypot3(1, 4, 8), 9);
}

TEST(IntHypot, BelowFifteenMeansSumOfSquaresBelow196) {
  for (int32_t a = 0; a <= 20; ++a)
    for (int32_t b = 0; b <= 20; ++b) EXPECT_EQ(IntHypot2(a, b) < 15, a * a + b * b < 196) << a << "," << b;
}

TEST(IntHypot, OutOfRange) {
  // A component past the table, a sum of squares of 2^26 or more (the search would leave the
  // table), or a negative component.
  struct Case {
    int32_t a, b, c;
  };
  const Case cases[] = {
      {8193, 0, 0},  {0, 8193, 0},      {0, 0, 8193},     {INT32_MAX, 0, 0}, {8192, 0, 0},
      {0, 0, 8192},  {8191, 128, 0},    {5793, 5793, 0},  {4800, 4800, 4800}, {-1, 0, 0},
      {0, -1, 0},    {0, 0, -1},        {INT32_MIN, 0, 0}, {-3, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntHypot3(c.a, c.b, c.c), kHypotOutOfRange) << c.a << "," << c.b << "," << c.c;
    if (c.c == 0) {
      EXPECT_EQ(IntHypot2(c.a, c.b), kHypotOutOfRange) << c.a << "," << c.b;
    }
  }
}

TEST(IntHypot, TwoComponentsGiveTheOddIntegerRoot) {
  for (int32_t a = 0; a <= 300; ++a)
    for (int32_t b = 0; b <= 300; ++b) ASSERT_EQ(IntHypot2(a, b), OddLength(a * a + b * b)) << a << "," << b;

  std::mt19937 rng(26);
  std::uniform_int_distribution<int32_t> component(0, 8192);
  for (int i = 0; i < 100000; ++i) {
    const int32_t a = component(rng), b = component(rng);
    const int64_t s = int64_t{a} * a + int64_t{b} * b;
    const int32_t expected = s < (int64_t{1} << 26) ? OddLength(s) : kHypotOutOfRange;
    ASSERT_EQ(IntHypot2(a, b), expected) << a << "," << b;
  }
}

TEST(IntHypot, ThreeComponentsGiveTheOddIntegerRoot) {
  for (int32_t a = 0; a <= 40; ++a)
    for (int32_t b = 0; b <= 40; ++b)
      for (int32_t c = 0; c <= 40; ++c)
        ASSERT_EQ(IntHypot3(a, b, c), OddLength(a * a + b * b + c * c)) << a << "," << b << "," << c;

  std::mt19937 rng(27);
  std::uniform_int_distribution<int32_t> component(0, 5000);
  for (int i = 0; i < 100000; ++i) {
    const int32_t a = component(rng), b = component(rng), c = component(rng);
    const int64_t s = int64_t{a} * a + int64_t{b} * b + int64_t{c} * c;
    const int32_t expected = s < (int64_t{1} << 26) ? OddLength(s) : kHypotOutOfRange;
    ASSERT_EQ(IntHypot3(a, b, c), expected) << a << "," << b << "," << c;
  }
}

// ---------------------------------------------------------------------------------------------
// Rounding of rotated offsets

TEST(DivRound10000, RoundsHalvesAwayFromZero) {
  struct Case {
    int64_t v, q;
  };
  const Case cases[] = {{0, 0},           {1, 0},           {4999, 0},          {5000, 1},
                        {9999, 1},        {10000, 1},       {14999, 1},         {15000, 2},
                        {-1, 0},          {-4999, 0},       {-5000, -1},        {-14999, -1},
                        {-15000, -2},     {-10000, -1},     {INT32_MAX, 214748}, {INT32_MIN, -214748},
                        {int64_t{1} << 40, 109951163}, {-(int64_t{1} << 40), -109951163}};
  for (const Case& c : cases) EXPECT_EQ(fpalgo::DivRound10000(c.v), c.q) << c.v;
  for (int64_t v = 1; v <= 40000; ++v) ASSERT_EQ(fpalgo::DivRound10000(-v), -fpalgo::DivRound10000(v)) << v;
}

TEST(DivRound10000, RotatingByTheTablesKeepsLengths) {
  // A point 200 pixels out, turned to every direction, stays 200 away to within a pixel.
  for (int r = 0; r < fpalgo::kDirections; ++r) {
    const int64_t x = fpalgo::DivRound10000(int64_t{200} * fpalgo::CosTable[r]);
    const int64_t y = fpalgo::DivRound10000(int64_t{200} * fpalgo::SinTable[r]);
    const double length = std::sqrt(static_cast<double>(x * x + y * y));
    EXPECT_NEAR(length, 200.0, 1.0) << r;
  }
}

}  // namespace
