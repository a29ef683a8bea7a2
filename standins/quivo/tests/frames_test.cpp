#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frames.h"

namespace {

using quivo::Rgb;


// Colours as 0xRRGGBB, so a failure prints them.
int P(Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; }

int At(const platform::RgbFrame& f, int x, int y) {
  const uint8_t* p = &f.rgb[(static_cast<size_t>(y) * f.width + x) * 3];
  return P({p[0], p[1], p[2]});
}

TEST(Frames, APortraitPageOfTextLinesAndBlocksOnTheDesk) {
  const int sizes[][2] = {{640, 480}, {1600, 1200}, {352, 288}, {2592, 1944}, {1280, 720}, {480, 640}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const platform::RgbFrame f = quivo::RenderPage(w, h, 0);
    ASSERT_TRUE(f.Valid());
    const quivo::PageLayout l = quivo::LayoutPage(w, h);
    ASSERT_FALSE(l.page.Empty());
    EXPECT_GT(l.page.y1 - l.page.y0, l.page.x1 - l.page.x0);  // portrait
    EXPECT_GE(l.page.x0, 0);
    EXPECT_LE(l.page.x1, w);
    EXPECT_GT(l.lineCount, 10);
    EXPECT_EQ(At(f, 0, 0), P(quivo::kDeskColor));
    EXPECT_EQ(At(f, w - 1, h - 1), P(quivo::kDeskColor));
    EXPECT_EQ(At(f, l.page.x0, l.page.y0), P(quivo::kPaperColor));
    EXPECT_EQ(At(f, l.page.x1 - 1, l.page.y1 - 1), P(quivo::kPaperColor));
    EXPECT_EQ(At(f, l.page.x0 - 1, l.page.y0), P(quivo::kDeskColor));
    EXPECT_EQ(At(f, l.firstLine.x0, l.firstLine.y0), P(quivo::kInkColor));
    // Lines are bars with paper between them, and none runs into the blocks.
    const int lineH = l.firstLine.y1 - l.firstLine.y0;
    EXPECT_EQ(At(f, l.firstLine.x0, l.firstLine.y1), P(quivo::kPaperColor));
    const int lastY = l.firstLine.y0 + 2 * lineH * (l.lineCount - 1);
    EXPECT_LT(lastY + lineH, l.firstBlock.y0);
    EXPECT_EQ(At(f, l.firstBlock.x0, l.firstBlock.y0), P(quivo::kLitBlockColor));
    const int bw = l.firstBlock.x1 - l.firstBlock.x0;
    EXPECT_EQ(At(f, l.firstBlock.x0 + 2 * bw, l.firstBlock.y0), P(quivo::kBlockColor));
    EXPECT_EQ(At(f, l.firstBlock.x0 + bw, l.firstBlock.y0), P(quivo::kPaperColor));  // the gap
  }
}

TEST(Frames, TheLitBlockMovesOnOnceASecondAndNothingElseChanges) {
  EXPECT_EQ(quivo::LitBlock(0), 0);
  EXPECT_EQ(quivo::LitBlock(999), 0);
  EXPECT_EQ(quivo::LitBlock(1000), 1);
  EXPECT_EQ(quivo::LitBlock(7999), 7);
  EXPECT_EQ(quivo::LitBlock(8000), 0);
  const platform::RgbFrame a = quivo::RenderPage(640, 480, 2500);
  const platform::RgbFrame b = quivo::RenderPage(640, 480, 3100);
  const quivo::PageLayout l = quivo::LayoutPage(640, 480);
  const int bw = l.firstBlock.x1 - l.firstBlock.x0;
  size_t changed = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) changed += a.rgb[i] != b.rgb[i];
  // Blocks 2 and 3 swap their colours, nothing else.
  EXPECT_EQ(changed, 2u * bw * (l.firstBlock.y1 - l.firstBlock.y0));
  EXPECT_EQ(At(a, l.firstBlock.x0 + 4 * bw, l.firstBlock.y0), P(quivo::kLitBlockColor));
  EXPECT_EQ(At(b, l.firstBlock.x0 + 6 * bw, l.firstBlock.y0), P(quivo::kLitBlockColor));
}

TEST(Frames, SizesWithoutRoomForAPageGiveDeskOrNothing) {
  const platform::RgbFrame tiny = quivo::RenderPage(8, 6, 0);
  ASSERT_TRUE(tiny.Valid());
  EXPECT_TRUE(quivo::LayoutPage(8, 6).page.Empty());
  for (size_t i = 0; i < tiny.rgb.size(); i += 3) ASSERT_EQ(At(tiny, int(i / 3) % 8, int(i / 3) / 8), P(quivo::kDeskColor));
  EXPECT_FALSE(quivo::RenderPage(0, 480, 0).Valid());
  EXPECT_FALSE(quivo::RenderPage(640, -1, 0).Valid());
  const platform::RgbFrame strip = quivo::RenderEmptyStrip();
  ASSERT_TRUE(strip.Valid());
  EXPECT_EQ(At(strip, 0, 0), P(quivo::kStripColor));
}

TEST(Frames, ANewPageHasOtherLinesAndTheSameLayout) {
  const platform::RgbFrame first = quivo::RenderPage(640, 480, 0, 0);
  EXPECT_EQ(quivo::RenderPage(640, 480, 0).rgb, first.rgb);
  const platform::RgbFrame second = quivo::RenderPage(640, 480, 0, 1);
  EXPECT_NE(second.rgb, first.rgb);
  const quivo::PageLayout l = quivo::LayoutPage(640, 480);
  int differing = 0;
  for (int i = 0; i < l.lineCount; ++i) differing += quivo::LinePercent(0, i) != quivo::LinePercent(1, i);
  EXPECT_GT(differing, l.lineCount / 2);
  EXPECT_EQ(At(second, l.firstBlock.x0, l.firstBlock.y0), P(quivo::kLitBlockColor));  // blocks stay
  EXPECT_EQ(quivo::LinePercent(1, 0), quivo::LinePercent(0, 5));
  EXPECT_EQ(quivo::LinePercent(-1, 5), quivo::LinePercent(0, 0));
}

TEST(Frames, TheStripIsAColumnOfItsLastFivePicturesNewestOnTop) {
  auto solid = [](int w, int h, Rgb c) {
    auto f = std::make_shared<platform::RgbFrame>(platform::RgbFrame::Blank(w, h));
    for (size_t i = 0; i < f->rgb.size(); i += 3) {
      f->rgb[i] = c.r;
      f->rgb[i + 1] = c.g;
      f->rgb[i + 2] = c.b;
    }
    return std::shared_ptr<const platform::RgbFrame>(f);
  };
  const Rgb red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200};
  // Oldest first: two that scroll out, the red one, one without a picture, two green, the blue newest.
  std::vector<std::shared_ptr<const platform::RgbFrame>> pictures = {solid(100, 64, green), solid(100, 64, green)};
  pictures.push_back(solid(40, 10, red));
  pictures.push_back(nullptr);
  pictures.push_back(solid(100, 64, green));
  pictures.push_back(solid(100, 64, green));
  pictures.push_back(solid(100, 64, blue));
  const platform::RgbFrame strip = quivo::RenderStrip(pictures);
  ASSERT_TRUE(strip.Valid());
  EXPECT_EQ(strip.width, 120);  // taller than wide, like the strip's host
  EXPECT_EQ(strip.height, 400);

  // Five slots one under the other, the whole width of the column but for a margin.
  for (int i = 0; i + 1 < quivo::kStripSlots; ++i) {
    const quivo::Box a = quivo::StripSlotInside(i), b = quivo::StripSlotInside(i + 1);
    EXPECT_EQ(a.x0, b.x0);
    EXPECT_LT(a.y1, b.y0);
  }
  const quivo::Box top = quivo::StripSlotInside(0);
  EXPECT_EQ(At(strip, top.x0, top.y0), P(blue));  // the newest
  EXPECT_EQ(At(strip, top.x1 - 1, top.y1 - 1), P(blue));
  EXPECT_EQ(At(strip, top.x1, top.y1), P(quivo::kSlotColor));
  const quivo::Box third = quivo::StripSlotInside(3);
  EXPECT_EQ(At(strip, third.x0, third.y0), P(quivo::kCardColor));  // no picture known
  const quivo::Box last = quivo::StripSlotInside(quivo::kStripSlots - 1);
  const int cx = (last.x0 + last.x1) / 2, cy = (last.y0 + last.y1) / 2;
  EXPECT_EQ(At(strip, cx, cy), P(red));  // the oldest shown; entries 0 and 1 scrolled out
  EXPECT_EQ(At(strip, cx - 20, cy - 5), P(red));
  EXPECT_EQ(At(strip, cx + 19, cy + 4), P(red));
  EXPECT_EQ(At(strip, cx - 21, cy), P(quivo::kStripColor));
  EXPECT_EQ(At(strip, cx, cy - 6), P(quivo::kStripColor));
  EXPECT_EQ(quivo::RenderStrip({}).rgb, quivo::RenderEmptyStrip().rgb);
}

TEST(Frames, TheLiveViewShowsLargeVideosSmall) {
  const struct {
    int w, h, previewW, previewH;
  } cases[] = {{640, 480, 640, 480}, {320, 240, 320, 240}, {1600, 1200, 640, 480}, {2592, 1944, 640, 480},
               {1280, 720, 640, 360}, {1000, 2000, 240, 480}, {5000, 1, 640, 1}};
  for (const auto& c : cases) {
    const platform::RgbFrame f = quivo::RenderPreview(c.w, c.h, 0);
    ASSERT_TRUE(f.Valid()) << c.w;
    EXPECT_EQ(f.width, c.previewW) << c.w;
    EXPECT_EQ(f.height, c.previewH) << c.w;
  }
  // The same picture as the video's, only smaller.
  EXPECT_EQ(quivo::RenderPreview(1600, 1200, 2500, 1).rgb, quivo::RenderPage(640, 480, 2500, 1).rgb);
}

}  // namespace
