// Seeded synthetic images, so every run of a test sees the same input.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

// w × h bytes, row by row, uniformly random in [lo, hi], from a fixed-seed generator.
std::vector<uint8_t> RandomImage(int w, int h, uint32_t seed, int lo = 0, int hi = 255);

}  // namespace testing_support

namespace testing_support {

// A fingerprint-like w × h image: a light background margin around an elliptic print of dark
// curved ridges (period about 9 pixels, bending around a core) with seeded noise.
std::vector<uint8_t> FingerprintLikeImage(int w, int h, uint32_t seed);

}  // namespace testing_support
