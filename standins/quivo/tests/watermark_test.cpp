// The watermark lines of a video: typefaces the library can draw, each line's own copy of what it
// was given, and the lines switched off.
#include <algorithm>
#include <string>
#include <vector>

#include "quivo_fixture.h"

namespace {

class Watermark : public QuivoTest {
 protected:
  void SetUp() override {
    QuivoTest::SetUp();
    device_ = q().QuivoGlobal_CreateDevice(1, 0);
    video_ = q().QuivoDevice_CreateVideo(device_, 3, 2, 0, 0, 0, 0, 0, 2);
    ASSERT_TRUE(device_ && video_);
  }
  void TearDown() override {
    q().QuivoVideo_Release(video_);
    q().QuivoDevice_Release(device_);
    EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    QuivoTest::TearDown();
  }
  QuivoFont Face(int height, const wchar_t* name = L"宋体") {
    return q().QuivoGlobal_CreateTypeface(height, 0, 0, 0, 1, 1, 0, 1, name);
  }
  QuivoDevice device_ = 0;
  QuivoVideo video_ = 0;
};

TEST_F(Watermark, TypefacesOfAHeightNoPictureShowsAreRefused) {
  const struct {
    int height;
    bool made;
  } cases[] = {{0, false}, {-56, true}, {56, true}, {-4096, true}, {4097, false}, {-4097, false},
               {-2147483647 - 1, false}};
  for (const auto& c : cases) {
    const QuivoFont f = Face(c.height);
    EXPECT_EQ(f != 0, c.made) << c.height;
    q().QuivoFont_Release(f);
  }
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_TYPEFACE), 0);
}

TEST_F(Watermark, LinesKeepTheirOwnCopyOfTheTypefaceAfterItsRelease) {
  const std::wstring longFace(40, L'F');
  const QuivoFont f = q().QuivoGlobal_CreateTypeface(-40, 3, 4, 5, 1, 1, 1, 0, longFace.c_str());
  ASSERT_NE(f, 0u);
  EXPECT_EQ(q().QuivoVideo_EnableAddText(video_, f, 25, 35, L"高拍仪", 0x0000FF00u, 0), 1);
  EXPECT_EQ(q().QuivoVideo_EnableDate(video_, f, 25, 75, 0x000000FFu, 0), 1);
  q().QuivoFont_Release(f);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_TYPEFACE), 0);

  QuivoSimOverlay text{}, date{};
  ASSERT_EQ(q().QuivoSim_VideoOverlay(video_, 0, &text), 1);
  ASSERT_EQ(q().QuivoSim_VideoOverlay(video_, 1, &date), 1);
  EXPECT_EQ(text.x, 25);
  EXPECT_EQ(text.y, 35);
  EXPECT_EQ(text.color, 0x0000FF00u);
  EXPECT_EQ(std::wstring(text.text), L"高拍仪");
  EXPECT_EQ(text.height, -40);
  EXPECT_EQ(text.width, 3);
  EXPECT_EQ(text.escapement, 4);
  EXPECT_EQ(text.orientation, 5);
  EXPECT_EQ(text.weight, 1);
  EXPECT_EQ(text.italic, 1);
  EXPECT_EQ(text.underline, 1);
  EXPECT_EQ(text.strikeOut, 0);
  EXPECT_EQ(std::wstring(text.face), std::wstring(31, L'F'));
  EXPECT_EQ(date.y, 75);
  EXPECT_EQ(date.color, 0x000000FFu);
  EXPECT_EQ(std::wstring(date.text), L"");
}

TEST_F(Watermark, ANullTypefaceOrADisableCallTakesTheLineAway) {
  const QuivoFont f = Face(-20);
  ASSERT_EQ(q().QuivoVideo_EnableAddText(video_, f, 1, 2, L"a", 0, 0), 1);
  ASSERT_EQ(q().QuivoVideo_EnableDate(video_, f, 1, 22, 0, 0), 1);
  q().QuivoFont_Release(f);
  QuivoSimOverlay o{};
  EXPECT_EQ(q().QuivoVideo_EnableAddText(video_, 0, 1, 2, L"a", 0, 0), 0);
  EXPECT_EQ(q().QuivoSim_VideoOverlay(video_, 0, &o), 0);
  EXPECT_EQ(q().QuivoVideo_EnableDate(video_, f, 1, 22, 0, 0), 0);  // released: no typeface any more
  EXPECT_EQ(q().QuivoSim_VideoOverlay(video_, 1, &o), 0);

  const QuivoFont g = Face(-20);
  ASSERT_EQ(q().QuivoVideo_EnableDate(video_, g, 1, 22, 0, 0), 1);
  EXPECT_EQ(q().QuivoVideo_DisableDate(video_), 1);
  EXPECT_EQ(q().QuivoSim_VideoOverlay(video_, 1, &o), 0);
  EXPECT_EQ(q().QuivoVideo_DisableAddText(0), 0);
  EXPECT_EQ(q().QuivoVideo_EnableAddText(0, g, 1, 2, L"a", 0, 0), 0);
  q().QuivoFont_Release(g);
}

}  // namespace

namespace {

// Stills of one 640 x 480 video with a fixed clock, so that two stills of it differ only by what
// is drawn into them.
class WatermarkDrawing : public ShownVideoTest {
 protected:
  void SetUp() override {
    ShownVideoTest::SetUp();
    w_ = q().QuivoVideo_GetWidth(video_);
    h_ = q().QuivoVideo_GetHeight(video_);
  }
  std::vector<int> Still() {
    const QuivoImage i = q().QuivoVideo_CreateImage(video_, 0, view_);
    std::vector<int> px;
    if (!i) return px;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) px.push_back(q().QuivoSim_ImagePixel(i, x, y));
    q().QuivoImage_Release(i);
    return px;
  }
  struct Box {
    int x0, y0, x1, y1;
    bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  };
  Box BoxOf(int line) {
    QuivoSimOverlay o{};
    EXPECT_EQ(q().QuivoSim_VideoOverlay(video_, line, &o), 1);
    return {o.x, o.y, o.x + o.drawnWidth, o.y + o.drawnHeight};
  }
  int w_ = 0, h_ = 0;
};

// 0x00BBGGRR of a magenta the scene never shows; ImagePixel gives 0xRRGGBB.
constexpr uint32_t kMagenta = 0x00FF00FF;
constexpr int kMagentaPixel = 0xFF00FF;

TEST_F(WatermarkDrawing, TheLinesAreDrawnInsideTheirBoxesInTheirColourAndNowhereElse) {
  const std::vector<int> plain = Still();
  ASSERT_EQ(plain.size(), static_cast<size_t>(w_) * h_);
  ASSERT_EQ(std::count(plain.begin(), plain.end(), kMagentaPixel), 0);
  const QuivoFont f = q().QuivoGlobal_CreateTypeface(-24, 0, 0, 0, 1, 0, 0, 0, L"宋体");
  ASSERT_NE(f, 0u);
  ASSERT_EQ(q().QuivoVideo_EnableAddText(video_, f, 40, 50, L"高拍仪 Merov", kMagenta, 0), 1);
  ASSERT_EQ(q().QuivoVideo_EnableDate(video_, f, 40, 74, kMagenta, 0), 1);
  q().QuivoFont_Release(f);
  const Box text = BoxOf(0), date = BoxOf(1);
  ASSERT_GT(text.x1, text.x0);
  ASSERT_GT(date.x1 - date.x0, 19 * 24 / 3);  // a line of 19 characters
  // Never wider than the application's headless metric of one em per character.
  EXPECT_LE(date.x1 - date.x0, 19 * 24 + 24 / 4 + 1);

  const std::vector<int> marked = Still();
  int inText = 0, inDate = 0, outside = 0;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const size_t i = static_cast<size_t>(y) * w_ + x;
      if (text.Holds(x, y)) inText += marked[i] == kMagentaPixel;
      else if (date.Holds(x, y)) inDate += marked[i] == kMagentaPixel;
      else outside += marked[i] != plain[i];
    }
  EXPECT_GT(inText, 20);
  EXPECT_GT(inDate, 20);
  EXPECT_EQ(outside, 0);

  // With the text line off only the date line is left.
  ASSERT_EQ(q().QuivoVideo_DisableAddText(video_), 1);
  const std::vector<int> dateOnly = Still();
  int changed = 0;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const size_t i = static_cast<size_t>(y) * w_ + x;
      if (!date.Holds(x, y)) changed += dateOnly[i] != plain[i];
    }
  EXPECT_EQ(changed, 0);
}

TEST_F(WatermarkDrawing, ABlockPastThePictureIsClippedAtItsEdges) {
  const QuivoFont f = q().QuivoGlobal_CreateTypeface(-40, 0, 0, 0, 1, 0, 0, 0, L"宋体");
  ASSERT_NE(f, 0u);
  ASSERT_EQ(q().QuivoVideo_EnableAddText(video_, f, w_ - 30, h_ - 20, L"MMMM", kMagenta, 0), 1);
  ASSERT_EQ(q().QuivoVideo_EnableDate(video_, f, -60, -15, kMagenta, 0), 1);
  q().QuivoFont_Release(f);
  const std::vector<int> marked = Still();
  int nearEdge = 0, nearCorner = 0;
  for (int y = h_ - 20; y < h_; ++y)
    for (int x = w_ - 30; x < w_; ++x) nearEdge += marked[static_cast<size_t>(y) * w_ + x] == kMagentaPixel;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 300; ++x) nearCorner += marked[static_cast<size_t>(y) * w_ + x] == kMagentaPixel;
  EXPECT_GT(nearEdge, 0);
  EXPECT_GT(nearCorner, 0);
}

}  // namespace
