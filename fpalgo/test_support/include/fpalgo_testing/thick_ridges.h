// Binary ridge images drawn from shapes, for tests that need a known truth: round-ended bars,
// arcs and forks of a chosen width at any angle.  0 is ridge, 255 valley, as in the extraction.
#pragma once

#include <cstdint>
#include <vector>

#include "fpalgo/image.h"

namespace fpalgo_testing {

// Angles are in degrees, 0 along +x and growing towards +y (clockwise as displayed), as the
// extraction's directions are.
class RidgeCanvas {
 public:
  RidgeCanvas(int w, int h);  // all valley

  // Every pixel whose centre lies within width / 2 of the segment becomes ridge: a bar with round
  // ends.
  void Bar(double x0, double y0, double x1, double y1, double width);
  // A bar from (x0, y0) of the given length in the direction angle.
  void Ray(double x0, double y0, double angleDeg, double length, double width);
  // Every pixel within width / 2 of the circular arc around (cx, cy) of the radius, from angle a0
  // to a1 (a1 > a0), round at both ends.
  void Arc(double cx, double cy, double radius, double a0Deg, double a1Deg, double width);
  // A fork with its branch point at (x, y): a stem in direction stemDeg and two tines in the
  // directions tine1Deg and tine2Deg, each a ray of the given length.
  void Fork(double x, double y, double stemDeg, double tine1Deg, double tine2Deg, double length, double width);

  int width() const { return w_; }
  int height() const { return h_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  fpalgo::ImageRows Rows() const;

 private:
  void Disc(double x, double y, double radius);
  int w_;
  int h_;
  std::vector<uint8_t> pixels_;
};

}  // namespace fpalgo_testing
