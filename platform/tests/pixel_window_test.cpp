#include <gtest/gtest.h>

#include <vector>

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

TEST(PixelWindow, ADragIsMappedToTheFramePixelsUnderIt) {
  // A 200 x 100 frame in a 400 x 400 window shows at twice its size from (0, 100).
  const struct {
    int cw, ch, fw, fh, x0, y0, x1, y1;
    bool hit;
    platform::FrameRect expected;
  } cases[] = {
      {400, 400, 200, 100, 20, 120, 220, 180, true, {10, 10, 100, 30}},
      {400, 400, 200, 100, 220, 180, 20, 120, true, {10, 10, 100, 30}},   // corners the other way
      {400, 400, 200, 100, -50, 50, 60, 140, true, {0, 0, 30, 20}},      // cut to the frame
      {400, 400, 200, 100, 10, 10, 390, 90, false, {}},                  // above the picture
      {400, 400, 200, 100, 40, 150, 40, 250, false, {}},                 // no width
      {100, 400, 50, 100, 10, 0, 60, 400, true, {5, 0, 25, 100}},        // by its width: 100 x 200 from (0, 100)
      {0, 400, 200, 100, 0, 0, 10, 10, false, {}},
  };
  for (const auto& c : cases) {
    platform::FrameRect r;
    EXPECT_EQ(platform::FrameRectOfDrag(c.cw, c.ch, c.fw, c.fh, c.x0, c.y0, c.x1, c.y1, r), c.hit) << c.x0 << "," << c.y0;
    if (c.hit) {
      EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
                (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
          << c.x0 << "," << c.y0;
    }
  }
}

}  // namespace
