// The fast forms of the ridge-flow stages against their plain rules, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "../src/ridge_flow.h"
#include "flow_reference.h"
#include "simd_paths.h"

namespace {

using fpalgo_test::OnBothPaths;

// Rows of sums of every kind the 32-bit row may meet: ties of small sums, four equal sums, zeros
// and sums up to the largest it accepts (INT32_MAX / 255); flat limits below, at and above them;
// rows of every length modulo eight, so the pixels past the last eight- and four-pixel steps are
// checked too.
TEST(FourSumRow, EqualsTheRuleInSixtyFourBits) { OnBothPaths([] {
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
    const int w = kW - round % 9;
    fpalgo::FourSumRow<true>(s[0].data(), s[1].data(), s[2].data(), s[3].data(), w, static_cast<int32_t>(flat),
                             orientation.data(), confidence.data());
    fpalgo::FourSumRow<false>(s[0].data(), s[1].data(), s[2].data(), s[3].data(), w, -1, orientationOnly.data(),
                              confidence.data() /* not written */);
    for (int x = 0; x < w; ++x) {
      const fpalgo::FourSum r = fpalgo::FourSumOrientation(s[0][x], static_cast<int32_t>(int64_t{s[1][x]} * 71 / 100),
                                                           s[2][x], static_cast<int32_t>(int64_t{s[3][x]} * 71 / 100),
                                                           flat);
      ASSERT_EQ(orientation[x], r.orientation) << round << " " << x;
      ASSERT_EQ(orientationOnly[x], r.orientation) << round << " " << x;
      ASSERT_EQ(confidence[x], r.confidence) << round << " " << x;
    }
  }
}); }

// The largest terms, 510 along a row and down a column of a checkerboard, at the widest radius
// whose sums along a row fit 16 bits (63 × 510 = 32130) and one beyond it; random binary pixels in
// part of the image make every term's sums differ.
TEST(DirectionSums, LargestTermsAtTheWidestRadiiEqualTheFullWindowSums) {
  constexpr int kW = 66, kH = 24;
  std::mt19937 gen(2112);
  fpalgo_test::Pixels src(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      src[y * kW + x] = static_cast<uint8_t>(x > 40 && y > 12 ? (gen() % 2) * 255 : (x + y) % 2 * 255);
  for (const int radius : {31, 32}) {
    SCOPED_TRACE(radius);
    const int64_t flat = 2 * int64_t{2 * radius + 1} * (2 * radius + 1);
    std::vector<fpalgo::FourSum> expected;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) expected.push_back(fpalgo_test::ReferencePixel(src, kW, kH, x, y, radius, false, flat));
    OnBothPaths([&] {
      fpalgo::ImageRows img = fpalgo_test::Rows(kW, kH, src), map = fpalgo::Alloc2D(kW, kH);
      ASSERT_TRUE(fpalgo::PixelOrientationSingleScale(kW, kH, img, map, radius, 1));
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          ASSERT_EQ(map[y][x], expected[y * kW + x].orientation) << x << " " << y;
          ASSERT_EQ(img[y][x], expected[y * kW + x].confidence) << x << " " << y;
        }
    });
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

// A w × h map for round `round`: NoDirection often, else orientations (even rounds) or any byte
// (odd rounds); from round 4 on, zeros with a few peaks of 60.
fpalgo::ImageRows RandomMap(int w, int h, int round, std::mt19937& gen) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (auto& p : pixels) {
    const uint32_t r = gen();
    p = static_cast<uint8_t>(r % 4 == 0 ? fpalgo::kNoDirection : round % 2 ? (r >> 8) % 256 : (r >> 8) % 120);
    if (round >= 4) p = static_cast<uint8_t>(r % 37 == 0 ? 60 : 0);
  }
  return fpalgo::RowsFromBuffer(w, h, pixels.data());
}

// Eight deviations at a time against the one-pixel rule, on maps of every byte, NoDirection often.
TEST(OrientationDeviationRow8, EqualsTheOnePixelRule) {
  constexpr int kW = 40, kH = 12;
  std::mt19937 gen(2110);
  for (int round = 0; round < 20; ++round) {
    const fpalgo::ImageRows map = RandomMap(kW, kH, round % 4, gen);
    for (int y = 2; y < kH - 2; ++y)
      for (int x = 2; x + 9 < kW; ++x) {
        int16_t dev[8];
        fpalgo::OrientationDeviationRow8(map, y, x, dev);
        for (int i = 0; i < 8; ++i)
          ASSERT_EQ(dev[i], fpalgo::OrientationDeviation5x5(kW, kH, map, y, x + i)) << round << " " << y << " " << x + i;
      }
  }
}

// The scan for the first largest deviation against the one-pixel rule, over every column range
// (clipped or not) of every row on maps of every byte and on maps of a few peaks.
TEST(ScanForDeviation, FindsWhatThePlainScanFinds) {
  constexpr int kW = 37, kH = 9;
  std::mt19937 gen(2111);
  for (int round = 0; round < 6; ++round) {
    const fpalgo::ImageRows map = RandomMap(kW, kH, round, gen);
    for (int y = -1; y <= kH; ++y)
      for (int x0 = -3; x0 <= kW + 1; ++x0)
        for (int x1 = x0 - 1; x1 <= kW + 2; ++x1) {
          int best = 5, bx = -7, by = -7;
          fpalgo::ScanForDeviation(kW, kH, map, x0, y, x1, y + 1, best, bx, by);
          int plain = 5, px = -7, py = -7;
          for (int yy = std::max(0, y); yy <= std::min(kH - 1, y + 1); ++yy)
            for (int x = std::max(0, x0); x <= std::min(kW - 1, x1); ++x) {
              const int dev = fpalgo::OrientationDeviation5x5(kW, kH, map, yy, x);
              if (dev > plain) plain = dev, px = x, py = yy;
            }
          ASSERT_EQ(best, plain) << round << " " << y << " " << x0 << " " << x1;
          ASSERT_EQ(bx, px) << round << " " << y << " " << x0 << " " << x1;
          ASSERT_EQ(by, py) << round << " " << y << " " << x0 << " " << x1;
        }
  }
}

}  // namespace
