// Smooth 256 × 360 images, without noise, of the kind a blank, evenly lit sensor gives: the bit-rate
// rule finds few subbands with any spread in them, and so asks for very fine bins.
#pragma once

#include <cstdint>
#include <vector>

namespace wsq_test {

struct SmoothImage {
  const char* name;
  std::vector<uint8_t> pixels;
};

inline std::vector<SmoothImage> SmoothImages() {
  std::vector<SmoothImage> images = {{"vertical ramp", {}}, {"two flat halves", {}}, {"vignette", {}}};
  for (SmoothImage& image : images) image.pixels.resize(256 * 360);
  for (int y = 0; y < 360; ++y) {
    for (int x = 0; x < 256; ++x) {
      const size_t i = static_cast<size_t>(y) * 256 + static_cast<size_t>(x);
      images[0].pixels[i] = static_cast<uint8_t>(y * 255 / 359);
      images[1].pixels[i] = y < 180 ? 40 : 200;
      const double r2 = (x - 128.0) * (x - 128.0) + (y - 180.0) * (y - 180.0);
      images[2].pixels[i] = static_cast<uint8_t>(230.0 - 0.0009 * r2);
    }
  }
  return images;
}

}  // namespace wsq_test
