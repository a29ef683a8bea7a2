// The qv stand-in as the adapters and their host use it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_sim.h"

namespace {

std::string LineText(int index, int* level) {
  char text[64];
  const int n = qvSim_Line(index, level, text, sizeof text);
  return n < 0 ? std::string("<none>") : std::string(text);
}

class QvTest : public ::testing::Test {
 protected:
  void SetUp() override { qvSim_Reset(); }
  void TearDown() override { qvSim_Reset(); }
};

TEST_F(QvTest, KeepsEachLineWithItsLevelAndFormattedBytes) {
  qvWriteInfo(1, "(%s) %s", "Label", "message");
  qvWriteInfo(4, "(%s)(%s) similarity=%d\r\n", "A", "B", -1);
  ASSERT_EQ(qvSim_LineCount(), 2);
  int level = 0;
  EXPECT_EQ(LineText(0, &level), "(Label) message");
  EXPECT_EQ(level, 1);
  EXPECT_EQ(LineText(1, &level), "(A)(B) similarity=-1\r\n");
  EXPECT_EQ(level, 4);
  EXPECT_EQ(LineText(2, &level), "<none>");
  // A short buffer gets the start of the line and a zero byte; the answer is the whole length.
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(qvSim_Line(0, nullptr, small, sizeof small), 15);
  EXPECT_STREQ(small, "(Lab");
  qvSim_Reset();
  EXPECT_EQ(qvSim_LineCount(), 0);
}

TEST_F(QvTest, CopiesTheImageRowByRowAtItsStride) {
  // 3 x 2 pixels in rows 4 bytes apart; the fourth byte of each row is padding.
  std::vector<unsigned char> pixels = {1, 2, 3, 99, 4, 5, 6, 98};
  const int size[2] = {3, 2};
  const int live = qvSim_LiveImages();
  qvImage image = qvCreateImage(size, 1, pixels.data(), 4, 1);
  ASSERT_NE(image, nullptr);
  pixels.assign(pixels.size(), 0);  // the copy does not depend on the caller's buffer
  int w = 0, h = 0;
  const unsigned char* p = nullptr;
  ASSERT_EQ(qvReadImage(image, &w, &h, &p), 1);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(std::vector<unsigned char>(p, p + 6), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(qvSim_LiveImages(), live + 1);
  qvReleaseImage(image);
  EXPECT_EQ(qvSim_LiveImages(), live);
  EXPECT_EQ(qvReadImage(nullptr, &w, &h, &p), 0);
}

TEST_F(QvTest, RefusesBadImages) {
  const unsigned char pixels[8] = {};
  struct Case {
    int w, h, kind, stride, copy;
    bool withPixels;
  } const cases[] = {
      {0, 2, 1, 4, 1, true},     {2, 0, 1, 4, 1, true},  {-1, 2, 1, 4, 1, true}, {65536, 1, 1, 65536, 1, true},
      {3, 2, 1, 2, 1, true},     {3, 2, 2, 4, 1, true},  {3, 2, 1, 4, 0, true},  {3, 2, 1, 4, 1, false},
  };
  const int live = qvSim_LiveImages();
  for (const Case& c : cases) {
    const int size[2] = {c.w, c.h};
    EXPECT_EQ(qvCreateImage(size, c.kind, c.withPixels ? pixels : nullptr, c.stride, c.copy), nullptr)
        << c.w << "x" << c.h << " kind " << c.kind << " stride " << c.stride;
  }
  EXPECT_EQ(qvCreateImage(nullptr, 1, pixels, 4, 1), nullptr);
  qvSim_FailCreate(1);
  const int size[2] = {2, 2};
  EXPECT_EQ(qvCreateImage(size, 1, pixels, 2, 1), nullptr);
  qvSim_FailCreate(0);
  qvImage ok = qvCreateImage(size, 1, pixels, 2, 1);
  EXPECT_NE(ok, nullptr);
  qvReleaseImage(ok);
  EXPECT_EQ(qvSim_LiveImages(), live);
}

}  // namespace
