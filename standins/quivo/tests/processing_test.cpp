// What the video's processing and the camera's properties do to its stills and to the frames its
// view shows: turns, mirror and flip, deskew, background removal, smoothing, grey and black and
// white, the marked frame, brightness, exposure and focus.
#include <array>
#include <cstdlib>
#include <vector>

#include "frames.h"
#include "quivo_fixture.h"

namespace {

int Rgb(quivo::Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; }
int Red(int rgb) { return (rgb >> 16) & 0xFF; }

constexpr int kW = 640, kH = 480;  // the main camera's MJPG resolution 3

// One 640 x 480 video of the main camera, shown in a view without host window.
class Processing : public ShownVideoTest {
 protected:
  void TearDown() override {
    for (QuivoImage i : images_) q().QuivoImage_Release(i);
    ShownVideoTest::TearDown();
  }
  QuivoImage Still() {
    const QuivoImage i = q().QuivoVideo_CreateImage(video_, 0, view_);
    EXPECT_NE(i, 0u);
    if (i) images_.push_back(i);
    return i;
  }
  std::array<int, 3> Size(QuivoImage i) {
    QuivoSimImageInfo info{};
    EXPECT_EQ(q().QuivoSim_ImageInfo(i, &info), 1);
    return {info.width, info.height, info.channels};
  }
  int Px(QuivoImage i, int x, int y) { return q().QuivoSim_ImagePixel(i, x, y); }
  // The next frame the view paints.
  std::array<int, 2> FrameSize() {
    q().QuivoSim_AdvanceClock(100);
    EXPECT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
    int w = 0, h = 0;
    EXPECT_EQ(q().QuivoSim_ViewFrameSize(view_, &w, &h), 1);
    return {w, h};
  }

  std::vector<QuivoImage> images_;
  const quivo::PageLayout l_ = quivo::LayoutPage(kW, kH);
};

TEST_F(Processing, TurnsMirrorAndFlipMoveTheMarksOfThePage) {
  // The first text line starts at the page's top left, the lit block lies at its bottom left.
  const int lx = l_.firstLine.x0, ly = l_.firstLine.y0;
  const int bx = l_.firstBlock.x0, by = l_.firstBlock.y0;
  ASSERT_EQ(Px(Still(), lx, ly), Rgb(quivo::kInkColor));

  EXPECT_EQ(q().QuivoVideo_RotateRight(video_), 1);
  EXPECT_EQ(q().QuivoVideo_GetWidth(video_), kH);
  EXPECT_EQ(q().QuivoVideo_GetHeight(video_), kW);
  QuivoImage s = Still();
  EXPECT_EQ(Size(s), (std::array<int, 3>{kH, kW, 3}));
  // Turned right: the point (x, y) goes to (h - 1 - y, x).
  EXPECT_EQ(Px(s, kH - 1 - ly, lx), Rgb(quivo::kInkColor));
  EXPECT_EQ(Px(s, kH - 1 - by, bx), Rgb(quivo::kLitBlockColor));
  EXPECT_EQ(FrameSize(), (std::array<int, 2>{kH, kW}));  // the view shows it turned too

  EXPECT_EQ(q().QuivoVideo_RotateLeft(video_), 1);
  EXPECT_EQ(q().QuivoVideo_RotateLeft(video_), 1);
  s = Still();
  // Turned left: (x, y) goes to (y, w - 1 - x).
  EXPECT_EQ(Px(s, by, kW - 1 - bx), Rgb(quivo::kLitBlockColor));
  EXPECT_EQ(q().QuivoVideo_RotateRight(video_), 1);

  EXPECT_EQ(q().QuivoVideo_Mirror(video_), 1);
  s = Still();
  EXPECT_EQ(Size(s), (std::array<int, 3>{kW, kH, 3}));
  EXPECT_EQ(Px(s, kW - 1 - bx, by), Rgb(quivo::kLitBlockColor));
  EXPECT_EQ(Px(s, bx, by), Rgb(quivo::kPaperColor));  // the right end of the row of blocks had paper there
  EXPECT_EQ(q().QuivoVideo_Mirror(video_), 1);
  EXPECT_EQ(q().QuivoVideo_Flip(video_), 1);
  s = Still();
  EXPECT_EQ(Px(s, bx, kH - 1 - by), Rgb(quivo::kLitBlockColor));
  EXPECT_EQ(Px(s, lx, kH - 1 - ly), Rgb(quivo::kInkColor));
}

TEST_F(Processing, DeskewCutsThePageAndComesBeforeTheTurn) {
  const int pw = l_.page.x1 - l_.page.x0, ph = l_.page.y1 - l_.page.y0;
  ASSERT_EQ(q().QuivoVideo_EnableDeskew(video_, 0), 1);
  QuivoImage s = Still();
  EXPECT_EQ(Size(s), (std::array<int, 3>{pw, ph, 3}));
  EXPECT_EQ(Px(s, 0, 0), Rgb(quivo::kPaperColor));
  EXPECT_EQ(Px(s, l_.firstLine.x0 - l_.page.x0, l_.firstLine.y0 - l_.page.y0), Rgb(quivo::kInkColor));
  EXPECT_EQ(q().QuivoVideo_GetWidth(video_), pw);
  ASSERT_EQ(q().QuivoVideo_RotateRight(video_), 1);
  EXPECT_EQ(Size(Still()), (std::array<int, 3>{ph, pw, 3}));
  ASSERT_EQ(q().QuivoVideo_DisableDeskew(video_), 1);
  EXPECT_EQ(Size(Still()), (std::array<int, 3>{kH, kW, 3}));
}

TEST_F(Processing, BackgroundRemovalWhitensThePaperAndSmoothingSoftensEdges) {
  ASSERT_EQ(q().QuivoVideo_EnableDelBkColor(video_, 0), 1);
  QuivoImage s = Still();
  EXPECT_EQ(Px(s, l_.page.x0, l_.page.y0), 0xFFFFFF);
  EXPECT_EQ(Px(s, 0, 0), Rgb(quivo::kDeskColor));
  EXPECT_EQ(Px(s, l_.firstLine.x0, l_.firstLine.y0), Rgb(quivo::kInkColor));
  ASSERT_EQ(q().QuivoVideo_DisableDelBkColor(video_), 1);

  // Just left of the page's left edge: desk, but with smoothing it takes some of the paper.
  const int x = l_.page.x0 - 1, y = (l_.page.y0 + l_.page.y1) / 2;
  EXPECT_EQ(Px(Still(), x, y), Rgb(quivo::kDeskColor));
  ASSERT_EQ(q().QuivoVideo_EnableSmooth(video_, 0), 1);
  s = Still();
  EXPECT_GT(Red(Px(s, x, y)), quivo::kDeskColor.r);
  EXPECT_LT(Red(Px(s, x, y)), quivo::kPaperColor.r);
  EXPECT_EQ(Px(s, 0, 0), Rgb(quivo::kDeskColor));  // away from edges nothing changes
}

TEST_F(Processing, GreyAndBlackAndWhiteStillsHaveOneChannel) {
  ASSERT_EQ(q().QuivoVideo_EnableGray(video_), 1);
  QuivoImage s = Still();
  EXPECT_EQ(Size(s)[2], 1);
  const int paper = Px(s, l_.page.x0, l_.page.y0);
  EXPECT_EQ(paper & 0xFF, (paper >> 8) & 0xFF);
  EXPECT_EQ(paper & 0xFF, Red(paper));

  ASSERT_EQ(q().QuivoVideo_EnableAdaptiveThreshold(video_, 0), 1);  // it wins over grey
  s = Still();
  EXPECT_EQ(Size(s)[2], 1);
  std::vector<int> seen(2, 0);
  for (int y = 0; y < kH; y += 3)
    for (int x = 0; x < kW; x += 3) {
      const int v = Px(s, x, y) & 0xFF;
      ASSERT_TRUE(v == 0 || v == 255) << x << "," << y << ": " << v;
      ++seen[v == 255];
    }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_EQ(Px(s, l_.firstLine.x0 + 2, l_.firstLine.y0), 0);  // ink is black
  EXPECT_EQ(Px(s, l_.page.x0 + 2, l_.page.y0 + 2), 0xFFFFFF);  // paper white
  ASSERT_EQ(q().QuivoVideo_DisableAdaptiveThreshold(video_), 1);
  ASSERT_EQ(q().QuivoVideo_DisableGray(video_), 1);
  EXPECT_EQ(Size(Still())[2], 3);
}

TEST_F(Processing, StillsAreCutToTheFrameMarkedOnTheViewWhichKeepsTheWholeFrame) {
  int mark[4] = {};
  EXPECT_EQ(q().QuivoSim_MarkView(view_, 10, 20, 100, 50), 0);  // state 1: nothing can be marked
  ASSERT_EQ(q().QuivoView_SetState(view_, 2), 1);
  EXPECT_EQ(q().QuivoView_SetState(view_, 3), 0);
  ASSERT_EQ(q().QuivoSim_MarkView(view_, 10, 20, 100, 50), 1);
  QuivoImage s = Still();
  EXPECT_EQ(Size(s), (std::array<int, 3>{100, 50, 3}));
  EXPECT_EQ(FrameSize(), (std::array<int, 2>{kW, kH}));
  EXPECT_EQ(q().QuivoSim_ViewPixel(view_, 10, 20), Rgb(quivo::kLitBlockColor));  // the outline
  EXPECT_EQ(q().QuivoSim_ViewPixel(view_, 109, 69), Rgb(quivo::kLitBlockColor));
  EXPECT_EQ(q().QuivoSim_ViewPixel(view_, 50, 40), Rgb(quivo::kDeskColor));

  // Partly outside: cut to the frame.  Without area: no mark.
  ASSERT_EQ(q().QuivoSim_MarkView(view_, 600, -10, 100, 40), 1);
  ASSERT_EQ(q().QuivoSim_ViewMark(view_, mark), 1);
  EXPECT_EQ((std::vector<int>(mark, mark + 4)), (std::vector<int>{600, 0, 40, 30}));
  EXPECT_EQ(Size(Still()), (std::array<int, 3>{40, 30, 3}));
  EXPECT_EQ(q().QuivoSim_MarkView(view_, 700, 10, 20, 20), 0);
  EXPECT_EQ(q().QuivoSim_MarkView(view_, 10, 10, 0, 20), 0);
  EXPECT_EQ(q().QuivoSim_ViewMark(view_, mark), 0);
  EXPECT_EQ(Size(Still()), (std::array<int, 3>{kW, kH, 3}));

  // A mark given by a rectangle, and dropped by a null one; state 1 keeps the mark until then.
  const QuivoRect r = q().QuivoGlobal_CreateRect(5, 6, 7, 8);
  ASSERT_EQ(q().QuivoView_SetSelectedRect(view_, r), 1);
  q().QuivoRect_Release(r);
  ASSERT_EQ(q().QuivoView_SetState(view_, 1), 1);
  EXPECT_EQ(Size(Still()), (std::array<int, 3>{7, 8, 3}));
  ASSERT_EQ(q().QuivoView_SetSelectedRect(view_, 0), 1);
  EXPECT_EQ(Size(Still()), (std::array<int, 3>{kW, kH, 3}));
}

TEST_F(Processing, AMarkOnALargeVideoIsCutAtTheStillsScale) {
  // 1600 x 1200 shows at 640 x 480: a view pixel is 2.5 still pixels.
  const QuivoVideo big = q().QuivoDevice_CreateVideo(device_, 0, 2, 0, 0, 0, 0, 0, 2);
  ASSERT_EQ(q().QuivoView_SelectVideo(view_, big, nullptr, nullptr), 1);
  ASSERT_EQ(q().QuivoView_SetState(view_, 2), 1);
  ASSERT_EQ(q().QuivoSim_MarkView(view_, 64, 48, 320, 240), 1);
  const QuivoImage s = q().QuivoVideo_CreateImage(big, 0, view_);
  EXPECT_EQ(Size(s), (std::array<int, 3>{800, 600, 3}));
  EXPECT_EQ(Size(Still()), (std::array<int, 3>{kW, kH, 3}));  // a video the view does not show
  q().QuivoImage_Release(s);
  q().QuivoView_SelectVideo(view_, 0, nullptr, nullptr);
  q().QuivoVideo_Release(big);
}

TEST_F(Processing, CallsOnAReleasedVideoChangeNothing) {
  const QuivoVideo gone = q().QuivoDevice_CreateVideo(device_, 3, 2, 0, 0, 0, 0, 0, 2);
  q().QuivoVideo_Release(gone);
  EXPECT_EQ(q().QuivoVideo_RotateRight(gone), 0);
  EXPECT_EQ(q().QuivoVideo_EnableGray(gone), 0);
  EXPECT_EQ(q().QuivoVideo_EnableDeskew(gone, 0), 0);
  QuivoSimProcessing p{};
  EXPECT_EQ(q().QuivoSim_VideoProcessing(gone, &p), 0);
  EXPECT_EQ(q().QuivoView_SetState(0, 2), 0);
  EXPECT_EQ(q().QuivoView_SetSelectedRect(view_, 12345u), 0);
}

TEST_F(Processing, BrightnessExposureAndFocusShowInThePicture) {
  const int paperX = l_.page.x0 + 2, paperY = l_.page.y0 + 2;
  const int desk = Px(Still(), 0, 0);
  ASSERT_EQ(desk, Rgb(quivo::kDeskColor));  // the camera at its defaults: today's picture
  ASSERT_EQ(q().QuivoDevice_SetVideoProcAmp(device_, 1, 20, 0), 1);
  EXPECT_EQ(Red(Px(Still(), 0, 0)), quivo::kDeskColor.r + 20);
  ASSERT_EQ(q().QuivoDevice_SetVideoProcAmp(device_, 1, -20, 0), 1);
  EXPECT_EQ(Red(Px(Still(), 0, 0)), quivo::kDeskColor.r - 20);
  ASSERT_EQ(q().QuivoDevice_SetVideoProcAmp(device_, 1, 0, 0), 1);
  ASSERT_EQ(q().QuivoDevice_SetCameraControl(device_, 1, -5, 0), 1);  // one step more than -6
  EXPECT_EQ(Red(Px(Still(), 0, 0)), quivo::kDeskColor.r + 16);
  ASSERT_EQ(q().QuivoDevice_SetCameraControl(device_, 1, -6, 0), 1);
  EXPECT_EQ(Px(Still(), paperX, paperY), Rgb(quivo::kPaperColor));

  // Focus far from the sharp position (612) blurs the page's edge; automatic focus settles there.
  const int x = l_.page.x0 - 1, y = (l_.page.y0 + l_.page.y1) / 2;
  ASSERT_EQ(q().QuivoDevice_SetCameraControl(device_, 7, 0, 0), 1);
  EXPECT_GT(Red(Px(Still(), x, y)), quivo::kDeskColor.r);
  ASSERT_EQ(q().QuivoDevice_SetCameraControl(device_, 7, 0, 1), 1);
  EXPECT_EQ(Px(Still(), x, y), Rgb(quivo::kDeskColor));
  ASSERT_EQ(q().QuivoDevice_SetCameraControl(device_, 7, 700, 0), 1);  // within the depth of field
  EXPECT_EQ(Px(Still(), x, y), Rgb(quivo::kDeskColor));
}

}  // namespace
