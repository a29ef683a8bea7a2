// The synthetic ridges: each planted site is checked from the pixels alone.
#include "testing/ridges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testing_support::FingerOptions;
using testing_support::RidgeImage;

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = kPi / 120;

double Grey(const RidgeImage& img, double x, double y) {
  const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
  return img.at(ix, iy);
}

FingerOptions Clean(uint32_t seed) {
  FingerOptions o;
  o.seed = seed;
  o.noise = 0;
  return o;
}

// Right at a site the ending's ridge lies ahead (the side of its direction) and a valley behind;
// a bifurcation's new valley lies ahead, between its branches, and its stem behind.
void ExpectSitesShow(const RidgeImage& img) {
  for (const auto& m : img.minutiae) {
    SCOPED_TRACE(::testing::Message() << "site (" << m.x << ", " << m.y << ") type " << m.type);
    const double ux = std::cos(m.direction * kStep), uy = std::sin(m.direction * kStep);
    const bool darkAhead = Grey(img, m.x + 3 * ux, m.y + 3 * uy) < 128;
    const bool darkBehind = Grey(img, m.x - 3 * ux, m.y - 3 * uy) < 128;
    EXPECT_EQ(darkAhead, m.type == 0);
    EXPECT_EQ(darkBehind, m.type == 1);
  }
}

TEST(FingerGenerator, EveryPlantedSiteShowsInThePixels) {
  for (uint32_t seed : {1u, 2u, 3u, 7u, 19u}) {
    for (double rotation : {0.0, 50.0}) {
      FingerOptions o = Clean(seed);
      o.rotation = rotation;
      o.dx = rotation > 0 ? 5 : 0;
      const RidgeImage img = testing_support::Finger(o);
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", rotation " << rotation);
      ASSERT_GE(img.minutiae.size(), rotation > 0 ? 6u : 10u);
      ExpectSitesShow(img);
    }
  }
}

// Sites planted in straight stripes settle by at most half a period, keep their type and sign,
// run along the stripes and show in the pixels as a finger's do.
TEST(StripeGenerator, EveryPlantedSiteShowsInThePixels) {
  const std::vector<testing_support::PlantedMinutia> sites = {
      {60, 70, 0, 0, 1}, {190, 80, 0, 1, -1}, {70, 200, 0, 1, 1}, {180, 280, 0, 0, -1}};
  for (double orientation : {0.0, 33.0, 90.0}) {
    SCOPED_TRACE(orientation);
    const RidgeImage img = testing_support::PlantedStripes(orientation, sites);
    ASSERT_EQ(img.minutiae.size(), sites.size());
    for (size_t i = 0; i < sites.size(); ++i) {
      const auto& m = img.minutiae[i];
      EXPECT_LE(std::hypot(m.x - sites[i].x, m.y - sites[i].y), img.period / 2 + 0.5);
      EXPECT_EQ(m.type, sites[i].type);
      EXPECT_EQ(m.sign, sites[i].sign);
      const double along = std::fmod(std::fabs(m.direction - orientation), 120.0);
      EXPECT_LE(std::min(along, 120 - along), 3.0) << m.direction;
    }
    ExpectSitesShow(img);
  }
}

// Sites keep 40 px from each other and from the core and 20 px inside the print.
TEST(FingerGenerator, SitesKeepTheirDistances) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const RidgeImage img = testing_support::Finger(seed);
    SCOPED_TRACE(seed);
    EXPECT_GE(img.minutiae.size(), 10u);
    const double c = std::cos(img.printAngle * kStep), s = std::sin(img.printAngle * kStep);
    for (size_t i = 0; i < img.minutiae.size(); ++i) {
      const auto& m = img.minutiae[i];
      EXPECT_GE(std::hypot(m.x - img.singularX, m.y - img.singularY), 40);
      for (size_t j = 0; j < i; ++j) EXPECT_GE(std::hypot(m.x - img.minutiae[j].x, m.y - img.minutiae[j].y), 40);
      const double vx = m.x - img.printCx, vy = m.y - img.printCy;
      const double ex = (c * vx + s * vy) / (img.printRx - 20), ey = (-s * vx + c * vy) / (img.printRy - 20);
      EXPECT_LE(ex * ex + ey * ey, 1.0);
    }
  }
}

// A quarter turn maps the pixel grid onto itself, so the turned finger is the same pixels read
// at the turned places, and its truth is the old truth turned.
TEST(FingerGenerator, TurningMovesPixelsAndTruthTogether) {
  FingerOptions o = Clean(5);
  o.width = o.height = 300;  // square, so a quarter turn about the centre keeps the grid
  const RidgeImage a = testing_support::Finger(o);
  o.rotation = 60;
  o.dx = 3;
  const RidgeImage b = testing_support::Finger(o);
  int mismatches = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      // b at p shows a at R⁻¹(p − c − shift) + c, R a quarter turn towards +y.
      const int vx = x - 150 - 3, vy = y - 150;
      const int qx = 150 + vy, qy = 150 - vx;
      if (qx < 0 || qy < 0 || qx >= 300 || qy >= 300) continue;
      if (std::abs(b.at(x, y) - a.at(qx, qy)) > 1) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_NEAR(b.singularX, 150 - (a.singularY - 150) + 3, 1e-9);
  EXPECT_NEAR(b.singularY, 150 + (a.singularX - 150), 1e-9);
  EXPECT_NEAR(b.singularDirection, std::fmod(a.singularDirection + 60, 240), 1e-9);
  ASSERT_EQ(a.minutiae.size(), b.minutiae.size());
  for (size_t i = 0; i < a.minutiae.size(); ++i) {
    EXPECT_NEAR(b.minutiae[i].x, 150 - (a.minutiae[i].y - 150) + 3, 1e-9);
    EXPECT_NEAR(b.minutiae[i].direction, std::fmod(a.minutiae[i].direction + 60, 240), 1e-9);
  }
}

TEST(FingerGenerator, SeedsDifferInCorePeriodAndSites) {
  const RidgeImage a = testing_support::Finger(1), b = testing_support::Finger(2);
  EXPECT_NE(a.singularX, b.singularX);
  EXPECT_NE(a.period, b.period);
  EXPECT_NE(a.minutiae.front().x, b.minutiae.front().x);
  EXPECT_NE(a.pixels, b.pixels);
  EXPECT_EQ(a.pixels, testing_support::Finger(1).pixels);
  EXPECT_EQ(a.width, 256);
  EXPECT_EQ(a.height, 360);
}

// Stripes: constant along their orientation, repeating after one period across it.
TEST(StripeGenerator, RunsAlongItsOrientationWithItsPeriod) {
  for (double orientation : {0.0, 21.0, 60.0, 99.0}) {
    testing_support::RidgeOptions o;
    o.period = 10;
    const RidgeImage img = testing_support::Stripes(orientation, o);
    const double ux = std::cos(orientation * kStep), uy = std::sin(orientation * kStep);
    for (int y = 16; y < 344; y += 7)
      for (int x = 16; x < 240; x += 5) {
        // The phase grows along the normal (−uy, ux); a cosine does not care for its sign.
        const double exact = 128 + 80 * std::cos(2 * kPi / 10 * (-uy * x + ux * y));
        SCOPED_TRACE(::testing::Message() << "orientation " << orientation << " at " << x << ", " << y);
        ASSERT_NEAR(img.at(x, y), exact, 0.5 + 1e-9);
      }
    EXPECT_EQ(img.at(3, 3), 224);  // the margin
    EXPECT_NEAR(testing_support::TrueOrientation(img, 120.5, 77.25), orientation, 1e-6);
  }
}

}  // namespace
