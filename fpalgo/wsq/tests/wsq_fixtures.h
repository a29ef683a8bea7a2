// Values shared by the codec's tests: the analysis filter pair the encoder stores, and a roomy
// output buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "wsq/bit_io.h"

namespace wsq_test {

struct Writer {
  std::vector<uint8_t> block = std::vector<uint8_t>(1 << 18);
  fpalgo::wsq::OutputBuffer out{block.data(), static_cast<int>(block.size()), 0};
  std::vector<uint8_t> bytes() const { return {block.begin(), block.begin() + out.length}; }
};

constexpr float kLowpass[9] = {0.037828457f, -0.023849465f, -0.1106244f, 0.37740284f, 0.8526987f,
                               0.37740284f, -0.1106244f, -0.023849465f, 0.037828457f};
constexpr float kHighpass[7] = {0.06453888f, -0.040689416f, -0.41809228f, 0.7884856f,
                                -0.41809228f, -0.040689416f, 0.06453888f};

}  // namespace wsq_test
