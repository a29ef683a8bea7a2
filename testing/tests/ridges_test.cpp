// The synthetic ridges: each planted site is checked from the pixels alone.
#include "testing/ridges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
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
    SCOPED_TRACE(::testing::Message() << "site (" << m.siteX << ", " << m.siteY << ") type " << m.type);
    const double ux = std::cos(m.direction * kStep), uy = std::sin(m.direction * kStep);
    const bool darkAhead = Grey(img, m.siteX + 3 * ux, m.siteY + 3 * uy) < 128;
    const bool darkBehind = Grey(img, m.siteX - 3 * ux, m.siteY - 3 * uy) < 128;
    EXPECT_EQ(darkAhead, m.type == 0);
    EXPECT_EQ(darkBehind, m.type == 1);
  }
}

// Distance from (x, y) to the nearest light point (cos φ ≥ 0) in each of 72 directions, 0.05 px
// steps, up to 12 px.
std::vector<double> LightDistances(const RidgeImage& img, double x, double y) {
  std::vector<double> r(72, 12);
  for (int a = 0; a < 72; ++a)
    for (double t = 0; t < 12; t += 0.05)
      if (std::cos(img.phase(x + t * std::cos(a * kPi / 36), y + t * std::sin(a * kPi / 36))) >= 0) {
        r[a] = t;
        break;
      }
  return r;
}

// The minutia's point is where the skeleton of the drawn ridge ends or forks: on the ridge's
// centre line, well inside the dark (the site itself lies on the cap, where every level of φ
// meets), with the cap - behind an ending, where its ridge stops; ahead of a fork, where the
// valley between its branches stops - about half a ridge width (a quarter period) away.
void ExpectPointsAtTheSkeleton(const RidgeImage& img) {
  for (const auto& m : img.minutiae) {
    SCOPED_TRACE(::testing::Message() << "minutia (" << m.x << ", " << m.y << ") type " << m.type);
    EXPECT_LT(std::cos(img.phase(m.x, m.y)), -0.99);
    const std::vector<double> r = LightDistances(img, m.x, m.y);
    EXPECT_GT(*std::min_element(r.begin(), r.end()), img.period / 8);
    const int cap = static_cast<int>(std::lround(m.direction * 72 / 240.0)) + (m.type == 0 ? 36 : 0);
    double toCap = 1e9;  // the nearest light point within 30° of the cap's way
    for (int a = cap - 6; a <= cap + 6; ++a) toCap = std::min(toCap, r[static_cast<size_t>(((a % 72) + 72) % 72)]);
    EXPECT_GT(toCap, img.period / 6);
    EXPECT_LT(toCap, img.period / 3);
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
      ExpectPointsAtTheSkeleton(img);
    }
  }
}

// Sites planted in straight stripes settle by at most half a period, keep their type and sign,
// run along the stripes and show in the pixels as a finger's do.
TEST(StripeGenerator, EveryPlantedSiteShowsInThePixels) {
  const std::vector<testing_support::PlantedMinutia> sites = {
      {60, 70, 0, 0, 1, 0, 0}, {190, 80, 0, 1, -1, 0, 0}, {70, 200, 0, 1, 1, 0, 0}, {180, 280, 0, 0, -1, 0, 0}};
  for (double orientation : {0.0, 33.0, 90.0}) {
    SCOPED_TRACE(orientation);
    const RidgeImage img = testing_support::PlantedStripes(orientation, sites);
    ASSERT_EQ(img.minutiae.size(), sites.size());
    for (size_t i = 0; i < sites.size(); ++i) {
      const auto& m = img.minutiae[i];
      EXPECT_LE(std::hypot(m.siteX - sites[i].x, m.siteY - sites[i].y), img.period / 2 + 0.5);
      EXPECT_EQ(m.type, sites[i].type);
      EXPECT_EQ(m.sign, sites[i].sign);
      const double along = std::fmod(std::fabs(m.direction - orientation), 120.0);
      EXPECT_LE(std::min(along, 120 - along), 3.0) << m.direction;
    }
    ExpectSitesShow(img);
    ExpectPointsAtTheSkeleton(img);
  }
}

bool InsidePrint(const RidgeImage& img, double x, double y, double inset) {
  const double c = std::cos(img.printAngle * kStep), s = std::sin(img.printAngle * kStep);
  const double vx = x - img.printCx, vy = y - img.printCy;
  const double ex = (c * vx + s * vy) / (img.printRx - inset), ey = (-s * vx + c * vy) / (img.printRy - inset);
  return ex * ex + ey * ey <= 1 && x >= 1 && y >= 1 && x < img.width - 1 && y < img.height - 1;
}

double NearestSite(const RidgeImage& img, double x, double y) {
  double d = 1e9;
  for (const auto& m : img.minutiae) d = std::min(d, std::hypot(x - m.siteX, y - m.siteY));
  return d;
}

// Clean fingers, some of them turned and shifted.
const FingerOptions kCleanFingers[] = {
    {256, 360, 1, 0, 0, 0, 70, 0, 0}, {256, 360, 2, 0, 0, 0, 70, 0, 0}, {256, 360, 3, 0, 0, 0, 70, 0, 0},
    {256, 360, 4, 0, 0, 0, 70, 0, 0}, {256, 360, 6, 0, 0, 0, 70, 0, 0}, {256, 360, 8, 0, 0, 0, 70, 0, 0},
    {256, 360, 11, 20, 9, -7, 70, 0, 0}, {256, 360, 12, 230, -12, 5, 70, 0, 0}};

// Ridge centre lines (φ ≡ π) crossed between (x0, y0) and (x1, y1), in steps of 0.1 px.
int CentreLinesCrossed(const RidgeImage& img, double x0, double y0, double x1, double y1) {
  const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 10);
  int crossed = 0;
  double c = std::cos(img.phase(x0, y0)), s = std::sin(img.phase(x0, y0));
  for (int i = 1; i <= steps; ++i) {
    const double phi = img.phase(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    const double c1 = std::cos(phi), s1 = std::sin(phi);
    crossed += c < 0 && c1 < 0 && (s < 0) != (s1 < 0);
    c = c1;
    s = s1;
  }
  return crossed;
}

// A ridge centre line that runs through a square crosses its edges twice; one that ends inside,
// once.  Around a dislocation every level line of φ starts once, so a square's count is odd
// exactly when it holds an odd number of sites: any other ending or fork (the core included,
// which a loop has none of) shows as a square of the wrong parity.  Two lattices of squares, the
// second shifted by half a square, leave no site-free spot unwalked.
TEST(FingerGenerator, NoRidgeEndsOrForksButAtTheSites) {
  const double side = 16;
  for (const FingerOptions& o : kCleanFingers) {
    const RidgeImage img = testing_support::Finger(o);
    SCOPED_TRACE(::testing::Message() << "seed " << o.seed << ", rotation " << o.rotation);
    int squares = 0;
    for (double shift : {0.0, side / 2}) {
      const int nx = static_cast<int>((img.width - shift) / side), ny = static_cast<int>((img.height - shift) / side);
      const auto corner = [&](int i, int j, double& x, double& y) {
        x = shift + i * side;
        y = shift + j * side;
      };
      // Crossings along every lattice edge, each walked once.
      std::vector<int> across(static_cast<size_t>(nx + 1) * (ny + 1)), down(across.size());
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
          double x, y;
          corner(i, j, x, y);
          if (!InsidePrint(img, x, y, 2)) continue;
          if (i < nx && InsidePrint(img, x + side, y, 2)) across[j * (nx + 1) + i] = CentreLinesCrossed(img, x, y, x + side, y);
          if (j < ny && InsidePrint(img, x, y + side, 2)) down[j * (nx + 1) + i] = CentreLinesCrossed(img, x, y, x, y + side);
        }
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          double x0, y0;
          corner(i, j, x0, y0);
          if (!InsidePrint(img, x0, y0, 2) || !InsidePrint(img, x0 + side, y0, 2) ||
              !InsidePrint(img, x0, y0 + side, 2) || !InsidePrint(img, x0 + side, y0 + side, 2))
            continue;
          // A site or the core within 2 px of the walk is left to the other lattice.
          int sites = 0;
          bool nearWalk = false;
          const auto place = [&](double px, double py) {
            const double dx = std::max({x0 - px, px - x0 - side, 0.0}), dy = std::max({y0 - py, py - y0 - side, 0.0});
            const double edge = std::min({std::fabs(px - x0), std::fabs(px - x0 - side), std::fabs(py - y0),
                                          std::fabs(py - y0 - side)});
            const bool in = dx == 0 && dy == 0;
            nearWalk = nearWalk || (in ? edge < 2 : std::hypot(dx, dy) < 2);
            return in;
          };
          for (const auto& m : img.minutiae) sites += place(m.siteX, m.siteY);
          place(img.singularX, img.singularY);
          if (nearWalk) continue;
          ++squares;
          const int crossed = across[j * (nx + 1) + i] + across[(j + 1) * (nx + 1) + i] + down[j * (nx + 1) + i] +
                              down[j * (nx + 1) + i + 1];
          EXPECT_EQ(crossed % 2, sites % 2) << "square at (" << x0 << ", " << y0 << ")";
        }
    }
    EXPECT_GT(squares, 200);
    // The walks cannot see a ridge along the loop's centre line, which the phase only touches:
    // the core ends the innermost valley, so the pattern there is light, or a ridge would end
    // at the core.
    EXPECT_GT(std::cos(img.phase(img.singularX, img.singularY)), 0.9);
  }
}

// The drawn pattern has no crease: where the phase folds (the loop's centre line) and cos φ is
// not ±1 there, the ridges turn over and merge or end.  A smooth pattern's second difference of
// cos φ over h is at most (h·|∇φ|)² + h²·|∇²φ|, about 0.02 at h = 0.1 px for the periods of a
// finger (down to some 5 px beside a site); a crease gives up to 2h·|∇φ|·|sin φ|, about 0.1.
TEST(FingerGenerator, ThePatternIsSmoothAwayFromTheSitesAndTheCore) {
  const double h = 0.1;
  for (const FingerOptions& o : kCleanFingers) {
    const RidgeImage img = testing_support::Finger(o);
    SCOPED_TRACE(::testing::Message() << "seed " << o.seed << ", rotation " << o.rotation);
    const auto c = [&img](double x, double y) { return std::cos(img.phase(x, y)); };
    double worst = 0;
    for (double y = 2.5; y < img.height - 2; y += 1.25)
      for (double x = 2.5; x < img.width - 2; x += 1.25) {
        if (!InsidePrint(img, x, y, 2) || NearestSite(img, x, y) < 8 ||
            std::hypot(x - img.singularX, y - img.singularY) < 4)
          continue;
        const double here = 2 * c(x, y);
        for (const auto& d : {std::pair<double, double>{h, 0}, {0, h}, {h, h}, {h, -h}})
          worst = std::max(worst, std::fabs(c(x + d.first, y + d.second) + c(x - d.first, y - d.second) - here));
      }
    EXPECT_LT(worst, 0.04);
  }
}

// The innermost ridge turns about the core wide enough for a 33-px flow window to follow it:
// walking out from the core every way that leaves the loop's opening behind (its half turn), the
// first ridge centre line (φ ≡ π) lies 10 to 16 px off.
TEST(FingerGenerator, TheInnermostRidgeTurnsWideAboutTheCore) {
  for (const FingerOptions& o : kCleanFingers) {
    const RidgeImage img = testing_support::Finger(o);
    SCOPED_TRACE(::testing::Message() << "seed " << o.seed << ", rotation " << o.rotation);
    double nearest = 1e9, farthest = 0;
    for (int a = 0; a < 72; ++a) {
      const double off = std::remainder(a * kPi / 36 - img.singularDirection * kStep, 2 * kPi);
      if (std::fabs(off) < kPi / 2) continue;
      double t = 0;
      while (t < 40 && std::cos(img.phase(img.singularX + t * std::cos(a * kPi / 36),
                                          img.singularY + t * std::sin(a * kPi / 36))) > -0.99)
        t += 0.05;
      nearest = std::min(nearest, t);
      farthest = std::max(farthest, t);
    }
    EXPECT_GE(nearest, 10.0);
    EXPECT_LE(farthest, 16.0);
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
      EXPECT_GE(std::hypot(m.siteX - img.singularX, m.siteY - img.singularY), 40);
      for (size_t j = 0; j < i; ++j)
        EXPECT_GE(std::hypot(m.siteX - img.minutiae[j].siteX, m.siteY - img.minutiae[j].siteY), 40);
      const double vx = m.siteX - img.printCx, vy = m.siteY - img.printCy;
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
    EXPECT_NEAR(b.minutiae[i].y, 150 + (a.minutiae[i].x - 150), 1e-9);
    EXPECT_NEAR(b.minutiae[i].siteX, 150 - (a.minutiae[i].siteY - 150) + 3, 1e-9);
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
