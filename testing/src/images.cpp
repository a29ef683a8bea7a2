#include "testing/images.h"

#include <cmath>
#include <random>

namespace testing_support {

std::vector<uint8_t> RandomImage(int w, int h, uint32_t seed, int lo, int hi) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> img(static_cast<size_t>(w) * static_cast<size_t>(h));
  // The distribution object is avoided: its output differs between standard libraries.
  const uint32_t span = static_cast<uint32_t>(hi - lo + 1);
  for (auto& p : img) p = static_cast<uint8_t>(lo + static_cast<int>(gen() % span));
  return img;
}

std::vector<uint8_t> FingerprintLikeImage(int w, int h, uint32_t seed) {
  std::mt19937 gen(seed);
  const double kPi = 3.14159265358979323846;
  auto unit = [&gen]() { return static_cast<double>(gen()) / 4294967296.0; };
  // Core position, ridge period and orientation vary with the seed.
  const double cx = w * (0.4 + 0.2 * unit()), cy = h * (0.35 + 0.2 * unit());
  const double period = 8.0 + 3.0 * unit();
  const double twist = 0.6 + 0.8 * unit();
  const double phase = 2 * kPi * unit();
  const double rx = w * 0.42, ry = h * 0.44;
  std::vector<uint8_t> img(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = x - cx, dy = y - cy;
      const double r = std::sqrt(dx * dx + dy * dy);
      // Ridges: circles round the core bent by the angle, so they curve like a loop.
      const double angle = std::atan2(dy, dx);
      const double ridge = std::cos(2 * kPi * (r + twist * period * std::sin(angle)) / period + phase);
      const double ex = (x - w / 2.0) / rx, ey = (y - h / 2.0) / ry;
      const double inside = ex * ex + ey * ey;
      const double fade = inside < 0.8 ? 1.0 : inside > 1.0 ? 0.0 : (1.0 - inside) / 0.2;
      const double noise = (unit() - 0.5) * 24.0;
      const double v = 215.0 - fade * (70.0 + 65.0 * ridge) + noise;
      img[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  return img;
}

}  // namespace testing_support
