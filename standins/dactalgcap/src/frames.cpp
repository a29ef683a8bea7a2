// The finger images of the device.  For now every impression is drawn from the seeded
// fingerprint-like image of the test support, turned, shifted and noised afresh for each capture.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dactalgcap.h"
#include "device.h"
#include "testing/images.h"

namespace dactalgcap {

void FingerImpression(uint32_t fingerSeed, uint32_t capture, unsigned char* out) {
  const int w = DACTALGCAP_WIDTH, h = DACTALGCAP_HEIGHT;
  const std::vector<uint8_t> finger = testing_support::FingerprintLikeImage(w, h, fingerSeed);
  std::mt19937 gen(fingerSeed * 2654435761u + capture * 40503u + 1u);
  auto unit = [&gen] { return static_cast<double>(gen()) / 4294967296.0; };
  const double kPi = 3.14159265358979323846;
  const double angle = (unit() - 0.5) * 12.0 * kPi / 180.0;  // within 6 degrees either way
  const double shiftX = (unit() - 0.5) * 16.0, shiftY = (unit() - 0.5) * 16.0;
  const double c = std::cos(angle), s = std::sin(angle);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The pixel of the finger that lands here: the press turned and shifted back.
      const double dx = x - cx - shiftX, dy = y - cy - shiftY;
      const long sx = std::lround(cx + c * dx + s * dy), sy = std::lround(cy - s * dx + c * dy);
      int v = (sx >= 0 && sx < w && sy >= 0 && sy < h) ? finger[static_cast<size_t>(sy) * w + static_cast<size_t>(sx)]
                                                      : 215;
      v += static_cast<int>(gen() % 13u) - 6;
      out[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

}  // namespace dactalgcap
