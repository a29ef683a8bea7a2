// The watermark lines of a video: typefaces the library can draw, each line's own copy of what it
// was given, and the lines switched off.
#include <string>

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
