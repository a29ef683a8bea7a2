// Seeded synthetic images, so every run of a test sees the same input.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

// w × h bytes, row by row, uniformly random in [lo, hi], from a fixed-seed generator.
std::vector<uint8_t> RandomImage(int w, int h, uint32_t seed, int lo = 0, int hi = 255);

}  // namespace testing_support
