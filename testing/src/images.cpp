#include "testing/images.h"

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

}  // namespace testing_support
