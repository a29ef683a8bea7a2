// The finger images of the device: each impression is the seeded synthetic finger of the test
// support, turned, shifted and noised afresh for each capture.
#include <cstdint>
#include <cstring>
#include <random>

#include "dactalgcap.h"
#include "device.h"
#include "testing/ridges.h"

namespace dactalgcap {

void FingerImpression(uint32_t fingerSeed, uint32_t capture, unsigned char* out) {
  std::mt19937 gen(fingerSeed * 2654435761u + capture * 40503u + 1u);
  auto unit = [&gen] { return static_cast<double>(gen()) / 4294967296.0; };
  testing_support::FingerOptions options;
  options.width = DACTALGCAP_WIDTH;
  options.height = DACTALGCAP_HEIGHT;
  options.seed = fingerSeed;
  options.rotation = (unit() - 0.5) * 8.0;  // within 4 steps (6 degrees) either way
  options.dx = (unit() - 0.5) * 16.0;
  options.dy = (unit() - 0.5) * 16.0;
  options.noiseSeed = gen() | 1u;  // never 0, which would take the noise from the finger's seed
  const testing_support::RidgeImage finger = testing_support::Finger(options);
  std::memcpy(out, finger.pixels.data(), finger.pixels.size());
}

}  // namespace dactalgcap
