// The fast forms of the ridge-flow stages against their plain rules, bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "../src/ridge_flow.h"

namespace {

// Rows of sums of every kind the 32-bit row may meet: ties of small sums, four equal sums, zeros
// and sums up to the largest it accepts (INT32_MAX / 255); flat limits below, at and above them.
TEST(FourSumRow, EqualsTheRuleInSixtyFourBits) {
  constexpr int kW = 256;
  const int32_t largest = std::numeric_limits<int32_t>::max() / 255;
  std::mt19937 gen(2109);
  std::vector<int32_t> s[4];
  for (auto& v : s) v.resize(kW);
  std::vector<uint8_t> orientation(kW), confidence(kW), orientationOnly(kW);
  for (int round = 0; round < 600; ++round) {
    const int kind = round % 4;
    const uint32_t span = kind == 0 ? 8 : kind == 1 ? 1000 : static_cast<uint32_t>(largest) + 1;
    for (int x = 0; x < kW; ++x) {
      for (auto& v : s) v[x] = static_cast<int32_t>(gen() % span);
      if (kind == 3 && x % 3 == 0) s[1][x] = s[2][x] = s[3][x] = s[0][x];  // four equal
    }
    const int64_t flat = round % 5 == 0 ? -1 : static_cast<int64_t>(gen() % span);
    fpalgo::FourSumRow<true>(s[0].data(), s[1].data(), s[2].data(), s[3].data(), kW, static_cast<int32_t>(flat),
                             orientation.data(), confidence.data());
    fpalgo::FourSumRow<false>(s[0].data(), s[1].data(), s[2].data(), s[3].data(), kW, -1, orientationOnly.data(),
                              confidence.data() /* not written */);
    for (int x = 0; x < kW; ++x) {
      const fpalgo::FourSum r = fpalgo::FourSumOrientation(s[0][x], static_cast<int32_t>(int64_t{s[1][x]} * 71 / 100),
                                                           s[2][x], static_cast<int32_t>(int64_t{s[3][x]} * 71 / 100),
                                                           flat);
      ASSERT_EQ(orientation[x], r.orientation) << round << " " << x;
      ASSERT_EQ(orientationOnly[x], r.orientation) << round << " " << x;
      ASSERT_EQ(confidence[x], r.confidence) << round << " " << x;
    }
  }
}

// The quotient by 112211 of every sum a kernel can give, 0 .. 255 × 112211, four in each lane.
TEST(KernelQuotients, EqualTheDivisionForEverySum) {
  constexpr int32_t kLargest = 255 * fpalgo::kKernelTotal;
  for (int32_t n = 0; n <= kLargest; n += 4) {
    alignas(16) int32_t q[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(q), fpalgo::KernelQuotients(_mm_setr_epi32(n, n + 1, n + 2, n + 3)));
    for (int i = 0; i < 4; ++i)
      if (q[i] != (n + i) / fpalgo::kKernelTotal) FAIL() << n + i << " gives " << q[i];
  }
}

}  // namespace
