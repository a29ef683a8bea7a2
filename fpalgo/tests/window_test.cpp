#include "fpalgo/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "testing/images.h"

namespace {

// Several sets of column sums side by side over one ring, each with its own radius, the way a
// filter with more than one window runs them: only the largest window copies rows into the ring.
TEST(WindowSums, ChannelsOfDifferentRadiiShareOneRing) {
  const int w = 23, h = 17;
  const int radii[] = {1, 4, 9};  // the last is wider than half the image, and the largest
  const std::vector<uint8_t> pixels = testing_support::RandomImage(w, h, 9);

  fpalgo::RowRing<> ring;
  fpalgo::ColumnSums sums;
  ASSERT_TRUE(ring.Allocate(2 * radii[2] + 2, h, w));
  ASSERT_TRUE(sums.Allocate(w, 3));
  for (int y = 0; y < h; ++y) {
    fpalgo::SlideWindow(
        y, radii[2], h,
        [&](int r) {
          std::memcpy(ring[r], &pixels[r * w], w);
          sums.AddRow(2, ring[r]);
        },
        [&](int r) { sums.SubtractRow(2, ring[r]); });
    for (int c = 0; c < 2; ++c)
      fpalgo::SlideWindow(
          y, radii[c], h, [&](int r) { sums.AddRow(c, ring[r]); }, [&](int r) { sums.SubtractRow(c, ring[r]); });

    fpalgo::RowWindowSum rowSums[] = {{sums[0], w, radii[0]}, {sums[1], w, radii[1]}, {sums[2], w, radii[2]}};
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        int32_t expected = 0;
        for (int yy = std::max(0, y - radii[c]); yy <= std::min(h - 1, y + radii[c]); ++yy)
          for (int xx = std::max(0, x - radii[c]); xx <= std::min(w - 1, x + radii[c]); ++xx)
            expected += pixels[yy * w + xx];
        ASSERT_EQ(rowSums[c].Next(), expected) << "channel " << c << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(WindowSums, SizesThatWouldOverflowInt32AreRefused) {
  struct Case {
    int w, h, a;
    int32_t maxTerm;
    bool fits;
  };
  const Case cases[] = {
      {256, 360, 128, 255, true},
      {256, 360, 16, 2 * 255 * 255, true},         // squared differences over a 33 × 33 window
      {256, 360, 128, 2 * 255 * 255, false},       // ... over 256 × 257
      {8421, 1000, 100000, 255, true},             // 8,421,000 × 255 just below 2^31
      {8422, 1000, 100000, 255, false},
      {100000, 100000, 1, 255, true},              // only the window counts, not the image
  };
  for (const Case& c : cases)
    EXPECT_EQ(fpalgo::WindowSumFits(c.w, c.h, c.a, c.maxTerm), c.fits) << c.w << "x" << c.h << " radius " << c.a;
}

}  // namespace
