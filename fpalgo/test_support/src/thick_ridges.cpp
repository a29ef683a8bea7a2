/*
 * Draws ridges into a buffer that starts as all valley, by testing the distance of pixel centres
 * from a shape. Bar does the work for straight shapes: Ray and Disc are bars, and Fork is three
 * rays from one point. Shapes only ever add ridge, so they may overlap and be drawn in any order.
 */
#include "fpalgo_testing/thick_ridges.h"

#include <algorithm>
#include <cmath>

namespace fpalgo_testing {
namespace {
constexpr double kPi = 3.14159265358979323846;
double Radians(double deg) { return deg * kPi / 180.0; }
}  // namespace

RidgeCanvas::RidgeCanvas(int w, int h)
    : w_(w), h_(h), pixels_(static_cast<size_t>(w) * static_cast<size_t>(h), fpalgo::kValley) {}

void RidgeCanvas::Bar(double x0, double y0, double x1, double y1, double width) {
  const double r = width / 2.0;
  const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  // The box around the bar, clipped to the canvas: parts outside are dropped, and a bar wholly
  // outside leaves an empty loop.
  const int xa = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - r)));
  const int xb = std::min(w_ - 1, static_cast<int>(std::ceil(std::max(x0, x1) + r)));
  const int ya = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - r)));
  const int yb = std::min(h_ - 1, static_cast<int>(std::ceil(std::max(y0, y1) + r)));
  for (int y = ya; y <= yb; ++y)
    for (int x = xa; x <= xb; ++x) {
      // The nearest point of the segment as a fraction of its length, clamped so that the ends
      // come out round. A Disc has length 0 and takes t = 0, which avoids the division.
      double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
      if (ex * ex + ey * ey <= r * r) pixels_[static_cast<size_t>(y) * w_ + x] = fpalgo::kRidge;
    }
}

void RidgeCanvas::Ray(double x0, double y0, double angleDeg, double length, double width) {
  const double a = Radians(angleDeg);
  Bar(x0, y0, x0 + length * std::cos(a), y0 + length * std::sin(a), width);
}

void RidgeCanvas::Disc(double x, double y, double radius) { Bar(x, y, x, y, 2 * radius); }

void RidgeCanvas::Arc(double cx, double cy, double radius, double a0Deg, double a1Deg, double width) {
  const double r = width / 2.0;
  const double a0 = Radians(a0Deg), a1 = Radians(a1Deg);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const double dx = x - cx, dy = y - cy;
      // atan2 gives −π .. π, so whole turns are added until the angle reaches a0: for an arc from
      // 350° to 370°, a pixel at 5° counts as 365°.
      double a = std::atan2(dy, dx);
      while (a < a0) a += 2 * kPi;
      if (a <= a1 && std::fabs(std::hypot(dx, dy) - radius) <= r)
        pixels_[static_cast<size_t>(y) * w_ + x] = fpalgo::kRidge;
    }
  // The angle test cuts the arc off straight; the discs round its ends.
  Disc(cx + radius * std::cos(a0), cy + radius * std::sin(a0), r);
  Disc(cx + radius * std::cos(a1), cy + radius * std::sin(a1), r);
}

void RidgeCanvas::Fork(double x, double y, double stemDeg, double tine1Deg, double tine2Deg, double length,
                       double width) {
  Ray(x, y, stemDeg, length, width);
  Ray(x, y, tine1Deg, length, width);
  Ray(x, y, tine2Deg, length, width);
}

fpalgo::ImageRows RidgeCanvas::Rows() const { return fpalgo::RowsFromBuffer(w_, h_, pixels_.data()); }

}  // namespace fpalgo_testing
