#include <gtest/gtest.h>

#include "platform/pixel_window.h"
#include "platform/thread.h"

namespace {

using platform::PixelWindow;
using platform::RgbFrame;

RgbFrame Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  RgbFrame f = RgbFrame::Blank(w, h);
  for (size_t i = 0; i < f.rgb.size(); i += 3) {
    f.rgb[i] = r;
    f.rgb[i + 1] = g;
    f.rgb[i + 2] = b;
  }
  return f;
}

TEST(RgbFrame, BlankAndValidCheckTheSizeAgainstTheBuffer) {
  RgbFrame f = RgbFrame::Blank(3, 2);
  EXPECT_TRUE(f.Valid());
  EXPECT_EQ(f.rgb.size(), 18u);
  f.rgb.pop_back();
  EXPECT_FALSE(f.Valid());
  EXPECT_FALSE(RgbFrame::Blank(0, 5).Valid());
  EXPECT_FALSE(RgbFrame::Blank(-1, 5).Valid());
  EXPECT_FALSE(RgbFrame::Blank(65536, 65536).Valid());  // beyond an int of bytes
  EXPECT_TRUE(RgbFrame::Blank(65536, 65536).rgb.empty());
}

TEST(PixelWindow, WithoutAParentKeepsTheLastFrameAndOverlayFromAnyThread) {
  PixelWindow w;
  EXPECT_FALSE(w.Open(nullptr));
  EXPECT_FALSE(w.HasNativeWindow());
  EXPECT_EQ(w.LastFrame(), nullptr);
  EXPECT_EQ(w.PresentCount(), 0u);

  platform::Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    EXPECT_TRUE(w.Present(Solid(4, 2, 10, 20, 30)));
    EXPECT_TRUE(w.Present(Solid(2, 3, 1, 2, 3)));
    w.SetOverlay(L"wait", 0xFF00FFFFu);
  }));
  worker.Join();

  auto last = w.LastFrame();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->width, 2);
  EXPECT_EQ(last->height, 3);
  EXPECT_EQ(last->rgb[0], 1);
  EXPECT_EQ(w.PresentCount(), 2u);
  EXPECT_EQ(w.OverlayText(), L"wait");
  EXPECT_EQ(w.OverlayColor(), 0x0000FFFFu);  // only the colour bytes count

  RgbFrame bad = Solid(2, 2, 9, 9, 9);
  bad.width = 3;
  EXPECT_FALSE(w.Present(bad));
  EXPECT_EQ(w.PresentCount(), 2u);
  EXPECT_EQ(w.LastFrame(), last);
  w.Close();  // harmless without a window
}

#if !defined(_WIN32)
TEST(PixelWindow, PaintsIntoANativeWindow) {
  GTEST_SKIP() << "native windows and their painting exist only on Windows";
}
#endif

}  // namespace
