// Seeded synthetic ridge images, each returned with the truth it was drawn from.
//
// Grey values are I = 128 + A·cos φ inside the print (ridges dark, where cos φ = −1) plus seeded
// uniform noise, and a flat light background outside it.  Angles follow the extraction's
// convention: 0 along +x, growing towards +y (rows grow downwards); orientations are given in
// steps of 1.5° over a half turn (0..120), directions over a full turn (0..240).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace testing_support {

struct RidgeOptions {
  int width = 256;
  int height = 360;
  double period = 9.0;     // pixels from ridge to ridge
  double amplitude = 80.0;  // A
  double noise = 0.0;      // uniform noise in [−noise, +noise] added to every pixel
  uint32_t seed = 1;       // seeds the noise only
  int margin = 16;         // background pixels along every edge (stripes and singular images)
  int background = 224;    // grey value outside the print
};

// A planted minutia: φ gets + sign·atan2 around the site, which lies on a ridge (type 0, ending)
// or valley (type 1, bifurcation) centre line as the sign requires.  direction points from the
// site towards the side that holds the extra ridge: along the ending's ridge, or between the
// bifurcation's branches.
//
// All level lines of φ meet at the site, so the drawn ridge's end (or the valley's end between
// a fork's branches) is a cap through the site, and the ridge's centre line (φ ≡ π) ends (or
// forks) half a ridge width inside, where a disc as wide as the ridge touches the cap: a
// quarter period from the site along that centre line, ahead of an ending, behind a fork (into
// its stem).  (x, y) is that point; (siteX, siteY) the site.
struct PlantedMinutia {
  double x, y;
  double direction;  // 0..240 steps
  int type;          // 0 ridge ending, 1 bifurcation
  int sign;          // +1 or −1
  double siteX, siteY;
};

enum class Singularity { kLoop, kDelta, kWhorl };

struct RidgeImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row
  // Singular point (none for stripes): position, Poincaré type (1 loop, −1 delta, 2 whorl) and
  // direction in steps (the loop's opening: the way its inner ridges run from the point).
  bool hasSingularPoint = false;
  double singularX = 0, singularY = 0, singularDirection = 0;
  int singularType = 0;
  std::vector<PlantedMinutia> minutiae;
  double period = 0;
  // Print region: the ellipse of radii rx, ry about (cx, cy), its x axis turned by printAngle, or
  // the image less its margin (rx = 0).
  double printCx = 0, printCy = 0, printRx = 0, printRy = 0, printAngle = 0;  // angle in steps

  // φ at a point of the image (the ridges' phase, minutiae included).
  std::function<double(double, double)> phase;

  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Straight ridges of the given orientation (0..120 steps) and period over the whole print.
RidgeImage Stripes(double orientation, const RidgeOptions& options = {});

// Straight stripes as above with minutiae planted at the sites (x, y, type and sign are read):
// each site is moved by up to half a period onto the centre line its type needs and given its
// direction, as in Finger; the truth holds the sites where they settled and the minutiae's
// points beside them.
RidgeImage PlantedStripes(double orientation, const std::vector<PlantedMinutia>& sites, const RidgeOptions& options = {});

// One singular point at (x, y): a loop (φ from the distance to the half-line leaving the point in
// `direction`), a delta (distance to three rays, the first in `direction`, 80 steps apart) or a
// whorl (distance to the point).
RidgeImage SingularRidges(Singularity kind, double x, double y, double direction, const RidgeOptions& options = {});

// Orientation of the ridges of Stripes(orientation) or SingularRidges(...) at (x, y), 0..120
// steps, computed from the phase φ of that image (its gradient turned by a quarter turn).
double TrueOrientation(const RidgeImage& image, double x, double y);

// A finger: a loop flow with a core, about a dozen planted minutiae and an elliptic print.  The
// seed chooses the core, the period, the sites and the noise.  The whole finger is turned by
// `rotation` steps (0..240, from +x towards +y) about the image centre and then shifted by
// (dx, dy); the truth is moved the same way.  noiseSeed 0 takes the noise from `seed`.
struct FingerOptions {
  int width = 256;
  int height = 360;
  uint32_t seed = 1;
  double rotation = 0;
  double dx = 0, dy = 0;
  double amplitude = 70.0;
  double noise = 20.0;
  uint32_t noiseSeed = 0;
};
RidgeImage Finger(const FingerOptions& options);
// Default size, no movement.
RidgeImage Finger(uint32_t seed);

}  // namespace testing_support
