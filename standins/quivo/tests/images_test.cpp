// Images as the capture meets them: stills of the video, blank images, rectangles and blends
// (the two-shot merge), resolution and resampling, saving, the thumbnail strip, the capture
// effect and barcode recognition.
#include <filesystem>
#include <fstream>

#include "frames.h"
#include "image.h"
#include "platform/paths.h"
#include "quivo_fixture.h"
#include "testing/temp_folder.h"

namespace {

// Also what a white pixel of a one-channel image reads as, since the grey comes back in all three
// channels.
constexpr int kWhite = 0xFFFFFF;

// Packs a drawing colour the way QuivoSim_ImagePixel and QuivoSim_ViewPixel return theirs, red in
// the high byte, so the two can be compared.
int Rgb(quivo::Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; }

QuivoSimImageInfo Info(const QuivoApi& q, QuivoImage image) {
  // Zeroed first, so if the call fails the checks that follow compare zeros and not leftover
  // memory.
  QuivoSimImageInfo info{};
  EXPECT_EQ(q.QuivoSim_ImageInfo(image, &info), 1);
  return info;
}

// The main camera's videos: MJPG resolutions 0 (1600 x 1200), 1 (2592 x 1944), 3 (640 x 480).
class Images : public QuivoTest {
 protected:
  // The base fixture goes first here and last in TearDown, because the device is made and released
  // through q().
  void SetUp() override {
    QuivoTest::SetUp();
    device_ = q().QuivoGlobal_CreateDevice(1, 0);
    ASSERT_NE(device_, 0u);
  }
  // Releases whatever the helpers collected and then checks that no handle of any family is left,
  // so each test using this fixture is a leak test too. What a test makes without the helpers,
  // such as views, strips and rectangles, it has to release itself before it ends.
  void TearDown() override {
    for (QuivoImage i : images_) q().QuivoImage_Release(i);
    for (QuivoVideo v : videos_) q().QuivoVideo_Release(v);
    q().QuivoDevice_Release(device_);
    // A failed ASSERT leaves the test body before its own releases run; counting handles then
    // would only add a second failure that says nothing new.
    if (!HasFatalFailure()) {
      EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    }
    QuivoTest::TearDown();
  }
  // The resolution is an index into the camera's list, not a size. TearDown releases the video, so
  // the caller need not.
  QuivoVideo Video(int resolution) {
    const QuivoVideo v = q().QuivoDevice_CreateVideo(device_, resolution, 2, 0, 0, 0, 0, 0, 2);
    EXPECT_NE(v, 0u);
    videos_.push_back(v);
    return v;
  }
  QuivoImage Keep(QuivoImage image) {
    // A 0 passes through without being stored, so tests of refusals can call Still and Blank
    // directly and compare the result with 0.
    if (image) images_.push_back(image);
    return image;
  }
  QuivoImage Still(QuivoVideo video) { return Keep(q().QuivoVideo_CreateImage(video, 0, 0)); }
  QuivoImage Blank(int w, int h, int channels = 3) { return Keep(q().QuivoGlobal_CreateImage(w, h, channels)); }
  // Blends with rectangles made and released around the call, as the capture does.
  int Blend(QuivoImage dst, std::array<int, 4> d, QuivoImage src, std::array<int, 4> s) {
    // The numbers are x, y, width and height, not two corners: {1600, 0, 2592, 1944} ends at
    // column 4191.
    const QuivoRect dr = q().QuivoGlobal_CreateRect(d[0], d[1], d[2], d[3]);
    const QuivoRect sr = q().QuivoGlobal_CreateRect(s[0], s[1], s[2], s[3]);
    const int r = q().QuivoImage_Blend(dst, dr, src, sr, 0, 0);
    q().QuivoRect_Release(dr);
    q().QuivoRect_Release(sr);
    return r;
  }

  QuivoDevice device_ = 0;
  // In order of creation, so videos_[0] lets a test take another still of its first video.
  std::vector<QuivoVideo> videos_;
  std::vector<QuivoImage> images_;
};

TEST_F(Images, AStillIsTheCurrentFrameAtTheVideoSizeAndTheCameraDpi) {
  const QuivoImage still = Still(Video(3));
  ASSERT_NE(still, 0u);
  EXPECT_EQ(q().QuivoImage_GetWidth(still), 640);
  EXPECT_EQ(q().QuivoImage_GetHeight(still), 480);
  EXPECT_EQ(q().QuivoImage_GetXDPI(still), 200);
  EXPECT_EQ(q().QuivoImage_GetYDPI(still), 200);
  const QuivoSimImageInfo info = Info(q(), still);
  EXPECT_EQ(info.channels, 3);
  // The test asks the same layout function for the page's positions instead of fixing coordinates,
  // so its sample points follow the frame size.
  const quivo::PageLayout l = quivo::LayoutPage(640, 480);
  EXPECT_EQ(q().QuivoSim_ImagePixel(still, 0, 0), Rgb(quivo::kDeskColor));
  EXPECT_EQ(q().QuivoSim_ImagePixel(still, l.page.x0, l.page.y0), Rgb(quivo::kPaperColor));
  EXPECT_EQ(q().QuivoSim_ImagePixel(still, l.firstLine.x0, l.firstLine.y0), Rgb(quivo::kInkColor));
  EXPECT_EQ(q().QuivoSim_ImagePixel(still, l.firstBlock.x0, l.firstBlock.y0), Rgb(quivo::kLitBlockColor));

  // The lit block has moved on a second later; the still taken before keeps its picture.
  q().QuivoSim_AdvanceClock(1000);
  const QuivoImage later = Still(videos_[0]);
  // Two block widths to the right of the first block's corner lies another block, plain at first
  // and lit one second later, so this one point tells the two stills apart.
  const int bw = l.firstBlock.x1 - l.firstBlock.x0;
  EXPECT_EQ(q().QuivoSim_ImagePixel(later, l.firstBlock.x0 + 2 * bw, l.firstBlock.y0), Rgb(quivo::kLitBlockColor));
  EXPECT_EQ(q().QuivoSim_ImagePixel(still, l.firstBlock.x0 + 2 * bw, l.firstBlock.y0), Rgb(quivo::kBlockColor));

  // The new resolution counts for stills made from now on; the video need not be created again.
  ASSERT_EQ(q().QuivoSim_SetCameraDpi(q().QuivoSim_CameraAt(0), 300, 150), 1);
  const QuivoImage scripted = Still(videos_[0]);
  EXPECT_EQ(q().QuivoImage_GetXDPI(scripted), 300);
  EXPECT_EQ(q().QuivoImage_GetYDPI(scripted), 150);
  EXPECT_EQ(q().QuivoImage_GetXDPI(still), 200);  // stills keep the resolution they were made with
  // Both values must lie within 1 to 65535, and one bad value refuses the pair; the last call
  // names a camera that does not exist.
  EXPECT_EQ(q().QuivoSim_SetCameraDpi(q().QuivoSim_CameraAt(0), 0, 150), 0);
  EXPECT_EQ(q().QuivoSim_SetCameraDpi(q().QuivoSim_CameraAt(0), 300, 65536), 0);
  EXPECT_EQ(q().QuivoSim_SetCameraDpi(99, 300, 300), 0);
}

TEST_F(Images, NoStillWithoutARunningVideoOrWhenTheCallFails) {
  const QuivoVideo video = Video(3);
  EXPECT_EQ(Still(0), 0u);
  EXPECT_EQ(Still(device_), 0u);  // a handle of another family
  // Arms exactly one failure of the named call: the next still is refused and the one after it
  // succeeds on the same video.
  ASSERT_EQ(q().QuivoSim_FailNext("QuivoVideo_CreateImage", 1), 1);
  EXPECT_EQ(Still(video), 0u);
  EXPECT_NE(Still(video), 0u);
  ASSERT_EQ(q().QuivoSim_RemoveCamera(q().QuivoSim_CameraAt(0), QUIVOSIM_ON_CALLER), 1);
  EXPECT_EQ(Still(video), 0u);  // the camera is gone
  // The one still that succeeded. It outlives its camera, and none of the refused calls left an
  // image behind.
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 1);
}

TEST_F(Images, BlankImagesAreWhiteWithoutResolutionUpToAHundredMegapixels) {
  const QuivoImage colour = Blank(3, 2);
  ASSERT_NE(colour, 0u);
  QuivoSimImageInfo info = Info(q(), colour);
  // Three checks in one number: 3 x 100 + 2 x 10 + 3 channels = 323.
  EXPECT_EQ(info.width * 100 + info.height * 10 + info.channels, 323);
  // Zero stands for no resolution: a blank image has none until one is set, while a still gets its
  // camera's.
  EXPECT_EQ(info.xdpi, 0);
  EXPECT_EQ(info.ydpi, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(q().QuivoSim_ImagePixel(colour, x, y), kWhite);
  EXPECT_EQ(q().QuivoSim_ImagePixel(colour, 3, 0), -1);
  const QuivoImage grey = Blank(2, 5, 1);
  ASSERT_NE(grey, 0u);
  EXPECT_EQ(Info(q(), grey).channels, 1);
  EXPECT_EQ(q().QuivoSim_ImagePixel(grey, 1, 4), kWhite);

  // The sizes a merge of two shots asks for.
  for (const auto& [w, h] : {std::pair{4192, 1944}, std::pair{2592, 3888}}) {
    const QuivoImage big = Blank(w, h, 3);
    ASSERT_NE(big, 0u) << w << " x " << h;
    EXPECT_EQ(q().QuivoImage_GetWidth(big), w);
    EXPECT_EQ(q().QuivoSim_ImagePixel(big, w - 1, h - 1), kWhite);
    // Released at once so that the two pictures, about 24 MB and 30 MB, are not held together.
    // TearDown releases the same handles again, so releasing a stale handle has to do no harm.
    q().QuivoImage_Release(big);
  }
  // One side at zero or below, a channel count other than 1 or 3, or more than 100,000,000 pixels:
  // 10001 x 10000 is 10,000 too many, and 65536 x 65536 would wrap to 0 in 32 bits.
  const int refused[][3] = {{0, 10, 3}, {10, 0, 3}, {-5, 10, 1}, {10, 10, 2}, {10, 10, 4},
                            {10, 10, 0}, {10001, 10000, 1}, {100000001, 1, 1}, {65536, 65536, 3}};
  for (const auto& r : refused) EXPECT_EQ(Blank(r[0], r[1], r[2]), 0u) << r[0] << " x " << r[1] << " x " << r[2];
  ASSERT_EQ(q().QuivoSim_FailNext("QuivoGlobal_CreateImage", 1), 1);
  EXPECT_EQ(Blank(3, 2), 0u);
  EXPECT_NE(Blank(3, 2), 0u);
}

TEST_F(Images, TheResolutionIsStoredWithinRangeAndKeptByAResize) {
  const QuivoImage i = Blank(20, 10);
  EXPECT_EQ(q().QuivoImage_SetXDPI(i, 300), 1);
  EXPECT_EQ(q().QuivoImage_SetYDPI(i, 150), 1);
  EXPECT_EQ(q().QuivoImage_GetXDPI(i), 300);
  EXPECT_EQ(q().QuivoImage_GetYDPI(i), 150);
  // Just outside the range at both ends, and a negative. A refused value must leave the stored one
  // alone.
  for (const int bad : {0, -300, 65536}) {
    EXPECT_EQ(q().QuivoImage_SetXDPI(i, bad), 0) << bad;
    EXPECT_EQ(q().QuivoImage_SetYDPI(i, bad), 0) << bad;
  }
  EXPECT_EQ(q().QuivoImage_SetXDPI(i, 65535), 1);
  EXPECT_EQ(q().QuivoImage_GetXDPI(i), 65535);
  // Still 150: neither the refused values nor the new horizontal resolution reached the vertical
  // one.
  EXPECT_EQ(q().QuivoImage_GetYDPI(i), 150);
  // A handle of 0 or of another family is refused by the setter and reads as 0 from the getters.
  EXPECT_EQ(q().QuivoImage_SetXDPI(0, 300), 0);
  EXPECT_EQ(q().QuivoImage_GetXDPI(0), 0);
  EXPECT_EQ(q().QuivoImage_GetWidth(device_), 0);

  ASSERT_EQ(q().QuivoImage_Resize(i, 30, 5, 0), 1);
  const QuivoSimImageInfo info = Info(q(), i);
  EXPECT_EQ(info.width, 30);
  EXPECT_EQ(info.height, 5);
  // A resize changes the pixel counts only. The resolution is not scaled along with them, so a
  // caller who wants the printed size kept has to set it as well.
  EXPECT_EQ(info.xdpi, 65535);
  EXPECT_EQ(info.ydpi, 150);
  EXPECT_EQ(q().QuivoSim_ImagePixel(i, 29, 4), kWhite);
}

TEST_F(Images, AResizeResamplesInPlaceOrRefusesLeavingTheImageAsItWas) {
  // The capture's own cases: DPI 200 -> 300 on 2592 x 1944 is 3888 x 2916; Save32 gives 673 x 505.
  const QuivoImage still = Still(Video(3));
  const quivo::PageLayout l = quivo::LayoutPage(640, 480);
  // The same factor of 1.5 as from 200 to 300 DPI, on a smaller picture. Positions from the 640 x
  // 480 layout are therefore multiplied by 3 / 2 below.
  ASSERT_EQ(q().QuivoImage_Resize(still, 960, 720, 0), 1);
  EXPECT_EQ(q().QuivoImage_GetWidth(still), 960);
  EXPECT_EQ(q().QuivoImage_GetHeight(still), 720);
  EXPECT_EQ(q().QuivoSim_ImagePixel(still, 0, 0), Rgb(quivo::kDeskColor));
  // Paper between the blocks and the page's lower edge, far from both.
  const int cx = (l.page.x0 + l.page.x1) / 2 * 3 / 2, cy = (l.firstBlock.y1 + l.page.y1) / 2 * 3 / 2;
  EXPECT_EQ(q().QuivoSim_ImagePixel(still, cx, cy), Rgb(quivo::kPaperColor));
  ASSERT_EQ(q().QuivoImage_Resize(still, 160, 120, 0), 1);
  EXPECT_EQ(q().QuivoImage_GetWidth(still), 160);

  // The last pair multiplies to 4294967294, which turns negative in a signed 32-bit int and could
  // slip under a limit tested that way.
  const int refused[][2] = {{0, 120}, {160, 0}, {-1, 120}, {100000, 100000}, {2147483647, 2}};
  for (const auto& r : refused) EXPECT_EQ(q().QuivoImage_Resize(still, r[0], r[1], 0), 0) << r[0] << " x " << r[1];
  // The size from the last accepted resize, 160 x 120: a refusal must come before anything in the
  // image is changed.
  EXPECT_EQ(q().QuivoImage_GetWidth(still), 160);
  EXPECT_EQ(q().QuivoImage_GetHeight(still), 120);
  EXPECT_EQ(q().QuivoImage_Resize(0, 10, 10, 0), 0);
}

// The two-shot merge as the capture runs it: a blank of the combined size, the first shot at
// (0, 0), the second below it or beside it.
TEST_F(Images, AMergeOfTwoShotsPutsEachWhereItsRectangleSays) {
  const QuivoImage first = Still(Video(0));   // 1600 x 1200
  const QuivoImage second = Still(Video(1));  // 2592 x 1944
  ASSERT_TRUE(first && second);
  // Marks in the corners of the shots, so any shift, flip or clip shows.
  ASSERT_EQ(q().QuivoSim_SetImagePixel(first, 1599, 1199, 0x010203), 1);
  ASSERT_EQ(q().QuivoSim_SetImagePixel(second, 0, 0, 0x040506), 1);
  ASSERT_EQ(q().QuivoSim_SetImagePixel(second, 2591, 1943, 0x070809), 1);

  // Side by side the widths add up, 1600 + 2592 = 4192, and the taller shot sets the height.
  const QuivoImage side = Blank(1600 + 2592, 1944);
  ASSERT_NE(side, 0u);
  EXPECT_EQ(Blend(side, {0, 0, 1600, 1200}, first, {0, 0, 1600, 1200}), 1);
  EXPECT_EQ(Blend(side, {1600, 0, 2592, 1944}, second, {0, 0, 2592, 1944}), 1);
  EXPECT_EQ(q().QuivoSim_ImagePixel(side, 0, 0), Rgb(quivo::kDeskColor));
  // The first shot's last pixel stays where it was; the second shot's corners move right by 1600,
  // from column 0 to 1600 and from 2591 to 4191. Columns 1599 and 1600 next to each other show
  // that the shots meet without gap or overlap.
  EXPECT_EQ(q().QuivoSim_ImagePixel(side, 1599, 1199), 0x010203);
  EXPECT_EQ(q().QuivoSim_ImagePixel(side, 1600, 0), 0x040506);
  EXPECT_EQ(q().QuivoSim_ImagePixel(side, 4191, 1943), 0x070809);
  // Row 1200 is the first one below the first shot, which is 744 rows shorter than the second.
  EXPECT_EQ(q().QuivoSim_ImagePixel(side, 0, 1200), kWhite);  // under the first shot: blank
  EXPECT_EQ(q().QuivoSim_ImagePixel(side, 1599, 1943), kWhite);

  // One above the other the heights add up to 3144 and the wider shot sets the width. The blank
  // has one channel, so this merge also turns both colour shots grey.
  const QuivoImage below = Blank(2592, 1200 + 1944, 1);
  ASSERT_NE(below, 0u);
  EXPECT_EQ(Blend(below, {0, 0, 1600, 1200}, first, {0, 0, 1600, 1200}), 1);
  EXPECT_EQ(Blend(below, {0, 1200, 2592, 1944}, second, {0, 0, 2592, 1944}), 1);
  // The marks come out as their lumas, about 1.8, 4.8 and 7.8 before rounding, so they stay apart
  // from each other in grey too. The second shot's last row is 1200 + 1943 = 3143.
  EXPECT_EQ(q().QuivoSim_ImagePixel(below, 1599, 1199), 0x010101 * quivo::Luma(1, 2, 3));
  EXPECT_EQ(q().QuivoSim_ImagePixel(below, 0, 1200), 0x010101 * quivo::Luma(4, 5, 6));
  EXPECT_EQ(q().QuivoSim_ImagePixel(below, 2591, 3143), 0x010101 * quivo::Luma(7, 8, 9));
  EXPECT_EQ(q().QuivoSim_ImagePixel(below, 1600, 0), kWhite);  // right of the first shot: blank
}

TEST_F(Images, BlendsNeedLiveImagesAndRectangles) {
  const QuivoImage a = Blank(4, 3), b = Blank(4, 3);
  const QuivoRect r = q().QuivoGlobal_CreateRect(0, 0, 4, 3);
  ASSERT_NE(r, 0u);
  EXPECT_EQ(q().QuivoImage_Blend(a, r, b, r, 0, 0), 1);
  EXPECT_EQ(q().QuivoImage_Blend(a, r, a, r, 0, 0), 1);  // into itself
  EXPECT_EQ(q().QuivoImage_Blend(0, r, b, r, 0, 0), 0);
  EXPECT_EQ(q().QuivoImage_Blend(a, 0, b, r, 0, 0), 0);
  // The handle is live, but of the wrong family; being live is not enough to pass for a rectangle.
  EXPECT_EQ(q().QuivoImage_Blend(a, r, b, a, 0, 0), 0);  // an image is no rectangle
  EXPECT_EQ(q().QuivoImage_Blend(a, r, r, r, 0, 0), 0);
  EXPECT_EQ(q().QuivoGlobal_CreateRect(0, 0, 0, 3), 0u);
  EXPECT_EQ(q().QuivoGlobal_CreateRect(0, 0, 4, -3), 0u);
  const QuivoRect anywhere = q().QuivoGlobal_CreateRect(-7, -9, 1, 1);  // as long as it has an area
  EXPECT_NE(anywhere, 0u);
  ASSERT_EQ(q().QuivoSim_FailNext("QuivoGlobal_CreateRect", 1), 1);
  EXPECT_EQ(q().QuivoGlobal_CreateRect(0, 0, 4, 3), 0u);
  // Only r and anywhere: the two refused rectangles and the scripted failure must not leave a
  // handle behind.
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_RECT), 2);
  q().QuivoRect_Release(r);
  q().QuivoRect_Release(anywhere);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_RECT), 0);
}

// Saving: every refusal writes nothing; a save is recorded with what it wrote.
class Saving : public Images {
 protected:
  std::wstring PathOf(const std::wstring& name) const { return folder_.AppPath(name); }
  bool Exists(const std::wstring& name) const { return std::filesystem::exists(folder_.Path() / name); }
  // GoogleTest builds a new fixture object for each test, so each has a folder of its own and may
  // check its whole contents. It is a member, so it is destroyed only after TearDown has released
  // the images.
  testing_support::TempFolder folder_;
};

TEST_F(Saving, TheExtensionPicksTheFormatAndTheRecordTellsWhatWasWritten) {
  const QuivoImage i = Blank(37, 23);
  q().QuivoImage_SetXDPI(i, 300);
  q().QuivoImage_SetYDPI(i, 150);
  const struct {
    const wchar_t* name;
    int format;
  } cases[] = {{L"a.jpg", QUIVOSIM_FORMAT_JPG}, {L"b.BMP", QUIVOSIM_FORMAT_BMP}, {L"c.Png", QUIVOSIM_FORMAT_PNG},
               {L"d.tif", QUIVOSIM_FORMAT_TIF}, {L"e.tga", QUIVOSIM_FORMAT_TGA}, {L"f.pcx", QUIVOSIM_FORMAT_PCX},
               {L"g.ras", QUIVOSIM_FORMAT_RAS}};
  // The image stays the same through all seven formats, so only the format and the byte count of
  // the records may differ.
  for (const auto& c : cases) {
    const std::wstring path = PathOf(c.name);
    // Success is any value but 0 here, not necessarily 1.
    ASSERT_NE(q().QuivoImage_Save(i, path.c_str(), 0), 0);
    QuivoSimSavedFile saved{};
    ASSERT_EQ(q().QuivoSim_SavedFile(path.c_str(), &saved), 1);
    EXPECT_EQ(saved.format, c.format);
    // Width and height in one number: 37 x 100 + 23 = 3723.
    EXPECT_EQ(saved.image.width * 100 + saved.image.height, 3723);
    EXPECT_EQ(saved.image.channels, 3);
    EXPECT_EQ(saved.image.xdpi, 300);
    EXPECT_EQ(saved.image.ydpi, 150);
    // Compared with the file on disk, so the record has to tell the size of the complete file.
    EXPECT_EQ(saved.bytes, std::filesystem::file_size(folder_.Path() / c.name));
  }
  // Saving again replaces the file and its record.
  ASSERT_EQ(q().QuivoImage_Resize(i, 8, 8, 0), 1);
  const std::wstring again = PathOf(L"a.jpg");
  ASSERT_NE(q().QuivoImage_Save(i, again.c_str(), 0), 0);
  QuivoSimSavedFile saved{};
  ASSERT_EQ(q().QuivoSim_SavedFile(again.c_str(), &saved), 1);
  // Records are kept by path, and the later save wins: 8 is the width after the resize, not the 37
  // of the first save.
  EXPECT_EQ(saved.image.width, 8);
  EXPECT_EQ(saved.bytes, std::filesystem::file_size(folder_.Path() / "a.jpg"));
  // A path never saved and a null path both answer 0.
  EXPECT_EQ(q().QuivoSim_SavedFile(PathOf(L"never.jpg").c_str(), &saved), 0);
  EXPECT_EQ(q().QuivoSim_SavedFile(nullptr, &saved), 0);

  const std::vector<std::string> calls = Calls();
  // The start of a log line up to the opening quote of the path. The handle is part of it, so a
  // save of another image would not match.
  const std::string line = "QuivoImage_Save(" + std::to_string(i) + ", \"";
  // rfind with position 0 looks at the start of the string only, which makes it a prefix test.
  EXPECT_NE(std::find_if(calls.begin(), calls.end(), [&](const std::string& s) { return s.rfind(line, 0) == 0; }),
            calls.end());
}

TEST_F(Saving, RefusalsWriteNothing) {
  const QuivoImage i = Blank(5, 4);
  // The missing folder is not created by a save.
  const std::wstring missing = folder_.AppPath(L"no such folder\\a.jpg");
  EXPECT_EQ(q().QuivoImage_Save(i, missing.c_str(), 0), 0);
  // Paths without a known extension are refused; in a.png.tmp the last one counts, not the png
  // before it.
  for (const wchar_t* name : {L"a.jpeg", L"a.pdf", L"a", L"a.png.tmp"})
    EXPECT_EQ(q().QuivoImage_Save(i, PathOf(name).c_str(), 0), 0) << std::filesystem::path(name).string();
  EXPECT_EQ(q().QuivoImage_Save(i, nullptr, 0), 0);
  EXPECT_EQ(q().QuivoImage_Save(0, PathOf(L"z.png").c_str(), 0), 0);
  ASSERT_EQ(q().QuivoSim_FailNext("QuivoImage_Save", 1), 1);
  EXPECT_EQ(q().QuivoImage_Save(i, PathOf(L"z.png").c_str(), 0), 0);
  // A folder of the file's name cannot be replaced by the file.
  std::filesystem::create_directory(folder_.Path() / "taken.bmp");
  EXPECT_EQ(q().QuivoImage_Save(i, PathOf(L"taken.bmp").c_str(), 0), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "taken.bmp"));
  // Too wide for a 16-bit side.
  ASSERT_EQ(q().QuivoImage_Resize(i, 70000, 1, 0), 1);
  // TGA has 16 bits for a side and PNG has 32, so the same 70000-pixel line is refused by one and
  // saved by the other.
  EXPECT_EQ(q().QuivoImage_Save(i, PathOf(L"wide.tga").c_str(), 0), 0);
  EXPECT_NE(q().QuivoImage_Save(i, PathOf(L"wide.png").c_str(), 0), 0);

  // Lists the whole folder rather than looking for the refused names, so a half-written or
  // temporary file would show as well. Sorted, because a directory iterator promises no order.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder_.Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"taken.bmp", "wide.png"}));
  // The scripted failure left no record either, so records tell of completed saves only.
  EXPECT_EQ(q().QuivoSim_SavedFile(PathOf(L"z.png").c_str(), nullptr), 0);
}

TEST_F(Saving, TheStripListsFilesAndShowsThoseSavedHere) {
  const QuivoThumbnail strip = q().QuivoGlobal_CreateThumbnail(nullptr, 0, 0);
  ASSERT_NE(strip, 0u);
  // White despite its name until the blend below: a single red pixel in a 1 x 1 image is scaled
  // over the full 64 x 48.
  const QuivoImage red = Blank(64, 48);
  const QuivoRect all = q().QuivoGlobal_CreateRect(0, 0, 64, 48);
  const QuivoImage source = Blank(1, 1);
  ASSERT_EQ(q().QuivoSim_SetImagePixel(source, 0, 0, 0xC00000), 1);
  const QuivoRect one = q().QuivoGlobal_CreateRect(0, 0, 1, 1);
  ASSERT_EQ(q().QuivoImage_Blend(red, all, source, one, 0, 0), 1);  // scaled to fill it
  q().QuivoRect_Release(all);
  q().QuivoRect_Release(one);
  // The corner farthest from the origin, to show that the scaled pixel filled the image to its
  // end.
  EXPECT_EQ(q().QuivoSim_ImagePixel(red, 63, 47), 0xC00000);

  const std::wstring saved = PathOf(L"0223104658007.png");
  ASSERT_NE(q().QuivoImage_Save(red, saved.c_str(), 0), 0);
  ASSERT_TRUE(folder_.WriteFile("other.jpg", "not made here"));
  const std::wstring other = PathOf(L"other.jpg");
  EXPECT_EQ(q().QuivoThumbnail_Add(strip, saved.c_str()), 1);
  // Accepted although its content is plain text: the file has to exist, not to be a picture. The
  // refusals below are for a missing path, a folder, a null path and no strip.
  EXPECT_EQ(q().QuivoThumbnail_Add(strip, other.c_str()), 1);
  EXPECT_EQ(q().QuivoThumbnail_Add(strip, PathOf(L"gone.jpg").c_str()), 0);
  EXPECT_EQ(q().QuivoThumbnail_Add(strip, folder_.AppPath().c_str()), 0);  // a folder
  EXPECT_EQ(q().QuivoThumbnail_Add(strip, nullptr), 0);
  EXPECT_EQ(q().QuivoThumbnail_Add(0, saved.c_str()), 0);

  // The refused adds left no entry behind.
  ASSERT_EQ(q().QuivoSim_ThumbnailCount(strip), 2);
  wchar_t buffer[300] = {};
  // The result is the length without the terminator, or -1 for an index outside the list. Index 0
  // is the file added first.
  ASSERT_EQ(q().QuivoSim_ThumbnailFile(strip, 0, buffer, 300), static_cast<int>(saved.size()));
  EXPECT_EQ(std::wstring(buffer), saved);
  ASSERT_EQ(q().QuivoSim_ThumbnailFile(strip, 1, buffer, 300), static_cast<int>(other.size()));
  EXPECT_EQ(std::wstring(buffer), other);
  EXPECT_EQ(q().QuivoSim_ThumbnailFile(strip, 2, buffer, 300), -1);
  EXPECT_EQ(q().QuivoSim_ThumbnailFile(strip, -1, buffer, 300), -1);
  EXPECT_EQ(q().QuivoSim_ThumbnailCount(0), -1);

  // Newest on top: the first slot shows a plain card for the file made elsewhere, the second the red picture.
  const quivo::Box first = quivo::StripSlotInside(0), second = quivo::StripSlotInside(1);
  // Slots run the other way from the file indexes: slot 0 shows file 1, the last one added.
  EXPECT_EQ(q().QuivoSim_ViewPixel(strip, first.x0 + 1, first.y0 + 1), Rgb(quivo::kCardColor));
  // Read at the centre of the slot, since a 4:3 picture may leave margins at its edges.
  EXPECT_EQ(q().QuivoSim_ViewPixel(strip, (second.x0 + second.x1) / 2, (second.y0 + second.y1) / 2), 0xC00000);
  EXPECT_EQ(q().QuivoSim_ViewFrames(strip), 3);  // the empty strip, then one picture per file
  q().QuivoThumbnail_Release(strip);
}

TEST_F(Images, TheCaptureEffectFlashesTheViewUntilTheNextFrame) {
  q().QuivoSim_SetViewEventThread(QUIVOSIM_ON_CALLER);
  const QuivoView view = q().QuivoGlobal_CreateView(nullptr, 0, 0);
  // The request succeeds without a picture and counts as an effect, which is why the count further
  // down is 2 and not 1.
  EXPECT_EQ(q().QuivoView_PlayCaptureEffect(view), 1);  // nothing shows yet: counted, no flash
  EXPECT_EQ(q().QuivoSim_ViewFrames(view), 0);
  ASSERT_EQ(q().QuivoView_SelectVideo(view, Video(3), nullptr, nullptr), 1);
  const int desk = Rgb(quivo::kDeskColor);
  // The first frame is expected as soon as SelectVideo returns, with no step of the clock and no
  // wait.
  EXPECT_EQ(q().QuivoSim_ViewPixel(view, 0, 0), desk);
  EXPECT_EQ(q().QuivoView_PlayCaptureEffect(view), 1);
  EXPECT_EQ(q().QuivoSim_CaptureEffects(view), 2);
  // Moves one channel halfway to white and puts it back in its place, so the three results can be
  // joined with |. A channel of 100 becomes (100 + 255) / 2 = 177.
  const auto lighter = [](int c, int shift) { return ((c >> shift & 255) + 255) / 2 << shift; };
  EXPECT_EQ(q().QuivoSim_ViewPixel(view, 0, 0), lighter(desk, 16) | lighter(desk, 8) | lighter(desk, 0));
  // The clock is simulated, so the next frame falls due only when a test moves it on. The wait is
  // needed as well: without it the pixel could be read before the worker has drawn that frame over
  // the flash.
  q().QuivoSim_AdvanceClock(100);
  ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
  EXPECT_EQ(q().QuivoSim_ViewPixel(view, 0, 0), desk);
  EXPECT_EQ(q().QuivoView_PlayCaptureEffect(0), 0);
  EXPECT_EQ(q().QuivoSim_CaptureEffects(0), 0);
  // Views are not collected by the fixture, so this one has to go before TearDown counts the
  // handles.
  q().QuivoView_Release(view);
}

TEST_F(Images, BarcodesAreFoundAsScriptedByTheNextRecognition) {
  const QuivoImage still = Still(Video(3));
  EXPECT_EQ(q().QuivoGlobal_GetBarcodeCount(), 0);
  ASSERT_EQ(q().QuivoSim_ScriptBarcode(L"6901234567892"), 1);
  // A null scripts a code that is found but has no text.
  ASSERT_EQ(q().QuivoSim_ScriptBarcode(nullptr), 1);
  ASSERT_EQ(q().QuivoSim_ScriptBarcode(L"\x8bc1\x4ef6 ID"), 1);
  EXPECT_EQ(q().QuivoGlobal_DiscernBarcode(0), 0);  // no image: no recognition, the script waits
  EXPECT_EQ(q().QuivoGlobal_GetBarcodeCount(), 0);
  // One recognition takes the whole script; the refused call before it must not have used up any
  // of it.
  EXPECT_EQ(q().QuivoGlobal_DiscernBarcode(still), 1);
  ASSERT_EQ(q().QuivoGlobal_GetBarcodeCount(), 3);
  const wchar_t* expected[] = {L"6901234567892", nullptr, L"\x8bc1\x4ef6 ID"};
  for (int i = 0; i < 3; ++i) {
    wchar_t* text = q().QuivoGlobal_GetBarcodeData(i);
    // The code without text still holds its index and is part of the count, so a caller has to
    // check each text for null before using it.
    if (!expected[i]) {
      EXPECT_EQ(text, nullptr);
      continue;
    }
    ASSERT_NE(text, nullptr) << i;
    EXPECT_EQ(std::wstring(text), expected[i]);
    // Each text handed out counts as a live string until it is given back, which the count of 0
    // after the loop checks.
    q().QuivoGlobal_DestroyString(text);
  }
  EXPECT_EQ(q().QuivoGlobal_GetBarcodeData(3), nullptr);
  EXPECT_EQ(q().QuivoGlobal_GetBarcodeData(-1), nullptr);
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 0);
  // Asked again, the results stay; recognised again, the used-up script finds nothing.
  wchar_t* kept = q().QuivoGlobal_GetBarcodeData(0);
  // The text can be fetched a second time, so giving back the first copy did not remove the
  // result.
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 1);
  q().QuivoGlobal_DestroyString(kept);
  // The result says that the recognition ran, not that it found something; the count is what
  // tells, and it drops from 3 to 0 because each run replaces the results of the last.
  EXPECT_EQ(q().QuivoGlobal_DiscernBarcode(still), 1);
  EXPECT_EQ(q().QuivoGlobal_GetBarcodeCount(), 0);
}

}  // namespace
