#include <gtest/gtest.h>

#include "fpalgo/alloc.h"
#include "fpalgo/image.h"

namespace {

using fpalgo::ImageRows;

TEST(ImageRows, AllocatesZeroedRowsAndCopiesFromABuffer) {
  ImageRows rows = fpalgo::Alloc2D(3, 2);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.width(), 3);
  EXPECT_EQ(rows.height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(rows[y][x], 0);

  const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
  ImageRows copy = fpalgo::RowsFromBuffer(3, 2, pixels);
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(copy[1][0], 4);  // row 1 starts at byte w
  fpalgo::CopyImage(3, 2, copy, rows);
  EXPECT_EQ(rows[0][2], 3);
  EXPECT_EQ(rows[1][2], 6);
  fpalgo::Free2D(rows);
  EXPECT_TRUE(rows.empty());
}

TEST(ImageRows, FailedAllocationLeavesNothingBehind) {
  // Every point of failure: the row array, the first row, a middle row, the last row.
  for (int successes : {0, 1, 5, 10}) {
    fpalgo::FailAllocationsAfter(successes);
    ImageRows rows = fpalgo::Alloc2D(8, 10);  // 1 + 10 allocations
    fpalgo::FailAllocationsAfter(-1);
    EXPECT_TRUE(rows.empty()) << successes;
    EXPECT_EQ(rows.height(), 0);
  }
  fpalgo::FailAllocationsAfter(11);
  ImageRows rows = fpalgo::Alloc2D(8, 10);
  fpalgo::FailAllocationsAfter(-1);
  EXPECT_FALSE(rows.empty());
}

}  // namespace
