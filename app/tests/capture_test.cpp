// The capture pipeline: file names, the order of a single shot, the two-shot merge, DPI, scale and
// the Save32 shrink, barcodes, and the switches of timed and motion-triggered capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "QuivoDll.h"
#include "dialog_fixture.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "quivo_sim.h"
#include "sdk_calls.h"
#include "ui/app.h"
#include "ui/headless.h"
#include "vistrel/capture_math.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;
using vistrel_test::CallLines;
using vistrel_test::CallNames;

// The name is month, day, hour, minute and second in two digits each, then the millisecond padded
// to four: 23 February 10:46:58 and 7 ms gives 02 23 10 46 58 0007. With the year left out, the
// same moment in two years gives one name.
TEST(CaptureMath, FileNamesCarryTheLocalTimeWithoutTheYear) {
  const struct {
    platform::LocalTime t;
    const wchar_t* ext;
    const wchar_t* name;
  } cases[] = {
      {{2019, 2, 23, 10, 46, 58, 7}, L"jpg", L"F\\02231046580007.jpg"},
      {{2026, 12, 31, 23, 59, 59, 999}, L"ras", L"F\\12312359590999.ras"},
      {{2026, 1, 1, 0, 0, 0, 0}, L"png", L"F\\01010000000000.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptureFileName(L"F", c.t, c.ext), c.name);
}

// Each axis is scaled by its own ratio of new to old DPI, the arguments being old x, old y, new x,
// new y. The second case shows it: 2592 * 100 / 200 = 1296 across, but 1944 * 300 / 100 = 5832
// down.
TEST(CaptureMath, ResampledAndScaledSizes) {
  EXPECT_EQ(*DpiResampledSize({2592, 1944}, 200, 200, 300, 300), (Size{3888, 2916}));
  EXPECT_EQ(*DpiResampledSize({2592, 1944}, 200, 100, 100, 300), (Size{1296, 5832}));
  // One unusable value on one axis is enough to give no size at all; an old DPI of zero could not
  // even be divided by.
  for (auto [ox, oy, nx, ny] : {std::tuple{0, 200, 300, 300}, {200, 200, 0, 300}, {200, 200, 300, -5}})
    EXPECT_FALSE(DpiResampledSize({2592, 1944}, ox, oy, nx, ny).has_value());
  // 1 * 100 / 300 truncates to 0. The result is a size of zero and not an empty optional, so a
  // caller has to tell the two apart.
  EXPECT_EQ(*DpiResampledSize({1, 1}, 300, 300, 100, 100), (Size{0, 0}));  // below one pixel
  // 60,000 * 60,000 / 1 is above 2,147,483,647, the largest signed 32-bit value, so neither the
  // arithmetic nor the fields of Size may be that narrow.
  EXPECT_EQ(*DpiResampledSize({60000, 60000}, 1, 1, 60000, 60000), (Size{3600000000, 3600000000}));  // past 32 bits

  EXPECT_EQ(*ScaledSize({4608, 3456}, 200), (Size{9216, 6912}));
  // Fractions are cut off, not rounded: 2592 * 33 / 100 is 855.36 and 1944 * 33 / 100 is 641.52,
  // which becomes 641.
  EXPECT_EQ(*ScaledSize({2592, 1944}, 33), (Size{855, 641}));
  EXPECT_FALSE(ScaledSize({2592, 1944}, 0).has_value());
  EXPECT_FALSE(ScaledSize({2592, 1944}, -20).has_value());
}

// The limit is on the area and includes the limit itself; the length of a side does not matter, as
// 55,000,000 x 1 shows. The 3,600,000,000 square has about 1.3e19 pixels, more than a signed
// 64-bit product can hold, so a plain multiplication could wrap and let it through. An empty size
// passes, so this check does not reject one.
TEST(CaptureMath, EnlargementsStopAt55MillionPixels) {
  const struct {
    Size size;
    bool within;
  } cases[] = {
      {{11000, 5000}, true},   // 55,000,000 exactly
      {{11000, 5001}, false},  // 55,011,000
      {{7416, 7416}, true},    // 54,997,056
      {{7417, 7416}, false},   // 55,004,472
      {{9216, 6912}, false},   // 63,700,992: 4608 x 3456 at 200 %
      {{55000000, 1}, true},
      {{55000001, 1}, false},
      {{3600000000, 3600000000}, false},  // a product past 64 bits
      {{0, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(WithinPixelLimit(c.size), c.within) << c.size.width << " x " << c.size.height;
}

// The result is the largest whole percentage that brings the area below 355,000 pixels. For 1600 x
// 1200, 43 % gives 688 x 516 = 355,008, just too many, so 42 % is taken. 593 x 598 is 354,614 and
// stays at 100, while 594 x 598 is 355,212 and drops to 99. The last case shows the floor: at 20 %
// it still has 1,600,000,000 pixels, yet the percentage goes no lower.
TEST(CaptureMath, Save32ShrinksBelow355000Pixels) {
  const struct {
    Size size;
    int percent;
  } cases[] = {{{2592, 1944}, 26}, {{1600, 1200}, 42}, {{640, 480}, 100}, {{593, 598}, 100},
               {{594, 598}, 99}, {{200000, 200000}, 20}};
  for (const auto& c : cases) EXPECT_EQ(Save32Percent(c.size), c.percent) << c.size.width;
}

// One millisecond later at each call, so that every capture of a test has a name of its own.
platform::LocalTime DistinctTimes() {
  // The counter runs on through all tests of the process and is not reset, so names repeat only
  // after 1000 calls. The modulo keeps the value a valid millisecond, 0 to 999.
  static int ms = 0;
  ms = (ms + 1) % 1000;
  return platform::LocalTime{2026, 12, 31, 23, 59, 58, ms};
}

// Always the same moment: two captures in one millisecond.
platform::LocalTime OneMoment() { return platform::LocalTime{2026, 2, 23, 10, 46, 58, 7}; }

// Each test gets a freshly opened dialog on the simulated SDK, drives it through its controls and
// then reads back what the simulator recorded: calls, strip entries, saved files. TearDown closes
// the dialog and checks that no handle or string is left, so every test here is a leak test too.
class CaptureTest : public vistrel_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // This is a global hook, so whatever a test puts here outlives the fixture unless TearDown
    // puts the real clock back.
    g_pfnCaptureTime = DistinctTimes;
    // Deskew is on by default and cuts the page out; these tests look at whole frames.
    platform::WriteIniString(L"App", L"enableDESKEW", L"0", settings_.CfgFile());
    // The dialog is opened only after the setting is written, so that it starts with deskew off.
    hl::Open(dlg_);
    // A fatal failure in SetUp skips the test body but still runs TearDown, which is why that one
    // asks whether the dialog is open.
    ASSERT_NE(dlg_.m_hVideo, 0u);
  }
  void TearDown() override {
    // Every handle a capture made is given back, on every road.
    if (dlg_.IsOpen()) hl::CloseBox(dlg_);
    // Counted after the dialog is closed, because an open dialog holds handles of its own, such as
    // its video and its strip.
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    EXPECT_EQ(QuivoSim_LiveStrings(), 0);
    g_pfnCaptureTime = platform::LocalTimeNow;
    DialogTest::TearDown();
  }

  // Opens the main camera's video at one of its MJPG resolutions (1600 x 1200, 2592 x 1944, ...).
  void UseResolution(int index) { ASSERT_TRUE(hl::Select(dlg_, IDC_RESOLUTION_LIST, index)); }

  // Lists the strip in its own order with duplicates kept, so back() is the newest capture. It is
  // read afresh at each call; a list taken before a click does not grow.
  std::vector<std::wstring> Thumbnails() {
    std::vector<std::wstring> files;
    for (int i = 0; i < QuivoSim_ThumbnailCount(dlg_.m_hThumbnail); ++i) {
      wchar_t path[600] = {};
      QuivoSim_ThumbnailFile(dlg_.m_hThumbnail, i, path, 600);
      files.push_back(path);
    }
    return files;
  }

  // Reads the simulator's record of a saved file, not the file itself. The check is an EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value; a missing
  // record fails the test, and the caller goes on with what is in file.
  QuivoSimImageInfo Saved(const std::wstring& path) {
    QuivoSimSavedFile file{};
    EXPECT_TRUE(QuivoSim_SavedFile(path.c_str(), &file)) << std::string(path.begin(), path.end());
    return file.image;
  }

  // The SDK calls of the capture itself, without size and DPI reads.
  std::vector<std::string> StepsOfCapture() {
    // The reads are dropped because how often a size or DPI is asked for is no part of the order
    // under test. The list reaches back to the last QuivoSim_ClearCalls, so a test has to clear
    // just before its click.
    std::vector<std::string> steps;
    for (const std::string& name : CallNames())
      if (name != "QuivoImage_GetWidth" && name != "QuivoImage_GetHeight" && name != "QuivoImage_GetXDPI" &&
          name != "QuivoImage_GetYDPI")
        steps.push_back(name);
    return steps;
  }

  // A timer with this id but another period gives false, as a missing one does. A false result
  // therefore does not prove that the timer is stopped.
  bool TimerRuns(int id, unsigned period) {
    for (const auto& t : hl::Timers(dlg_))
      if (t.id == id) return t.periodMs == period;
    return false;
  }

  CquivoDllDemoDlg dlg_;
};

TEST_F(CaptureTest, ASingleShotIsStampedScaledShrunkSavedShownAndRead) {
  UseResolution(1);  // 2592 x 1944
  dlg_.CheckItem(IDC_ENABLE_DPI, 1);
  dlg_.SetItemText(IDC_X_DPI, L"300");
  dlg_.SetItemText(IDC_Y_DPI, L"300");
  dlg_.SetItemText(IDC_SCALE, L"50");
  dlg_.CheckItem(IDC_SAVE32, 1);
  dlg_.CheckItem(IDC_BARCODE, 1);
  QuivoSim_ScriptBarcode(L"A-1");
  // The null entry is a barcode without text. It is still counted and fetched, has its own
  // DestroyString call, and leaves an empty line between A-1 and C-3 in the message.
  QuivoSim_ScriptBarcode(nullptr);
  QuivoSim_ScriptBarcode(L"C-3");
  // Opening the dialog and changing the resolution made SDK calls too; they would stand in front
  // of the expected steps.
  QuivoSim_ClearCalls();
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));

  // The three Resize calls are the DPI resample, the scale and the Save32 shrink, in that order:
  // each works on the size the one before it left, so another order would give another final size.
  // The effect and the strip entry follow the save, and the image is released only after the
  // barcodes are read.
  EXPECT_EQ(StepsOfCapture(),
            (std::vector<std::string>{"QuivoVideo_CreateImage", "QuivoImage_SetXDPI", "QuivoImage_SetYDPI",
                                      "QuivoImage_Resize", "QuivoImage_Resize", "QuivoImage_Resize", "QuivoImage_Save",
                                      "QuivoView_PlayCaptureEffect", "QuivoThumbnail_Add", "QuivoGlobal_DiscernBarcode",
                                      "QuivoGlobal_GetBarcodeCount", "QuivoGlobal_GetBarcodeData", "QuivoGlobal_DestroyString",
                                      "QuivoGlobal_GetBarcodeData", "QuivoGlobal_DestroyString", "QuivoGlobal_GetBarcodeData",
                                      "QuivoGlobal_DestroyString", "QuivoImage_Release"}));
  const std::vector<std::wstring> files = Thumbnails();
  ASSERT_EQ(files.size(), 1u);
  // The name: the capture folder, fourteen digits of the time, the chosen extension.
  const std::wstring& f = files[0];
  ASSERT_EQ(f.size(), dlg_.m_strCaptureFolder.size() + 1 + 14 + 4);
  EXPECT_EQ(f.substr(0, dlg_.m_strCaptureFolder.size() + 1), dlg_.m_strCaptureFolder + L"\\");
  for (size_t i = dlg_.m_strCaptureFolder.size() + 1; i < f.size() - 4; ++i) EXPECT_TRUE(std::iswdigit(f[i]));
  EXPECT_EQ(f.substr(f.size() - 4), L".jpg");
  // 2592 x 1944 at 300 DPI is 3888 x 2916, at 50 % 1944 x 1458, and Save32 takes 35 % of that
  // (at 36 % it would be 366,891 pixels by the rule's arithmetic).
  const QuivoSimImageInfo info = Saved(f);
  // 1944 * 35 / 100 = 680.4 and 1458 * 35 / 100 = 510.3, both cut to whole pixels; 680 x 510 is
  // 346,800, below 355,000.
  EXPECT_EQ(info.width, 680);
  EXPECT_EQ(info.height, 510);
  // The scale and the Save32 shrink change the pixels but leave the stamped DPI alone.
  EXPECT_EQ(info.xdpi, 300);
  EXPECT_EQ(QuivoSim_CaptureEffects(dlg_.m_hView), 1);
  ASSERT_EQ(hl::MessageBoxes().size(), 1u);
  EXPECT_EQ(hl::MessageBoxes()[0].text, L"A-1\r\n\r\nC-3\r\n");
  EXPECT_EQ(hl::MessageBoxes()[0].caption, L"quivoDllDemo");
}

// Without a capture folder (no application-data folder) a capture goes as a failed save does: no
// file anywhere, no strip entry, no capture effect, every image given back; a single shot still
// reads its barcodes.
TEST_F(CaptureTest, ACaptureThatCannotBeSavedWritesNothingAndGivesEveryImageBack) {
  const struct {
    const char* what;
    bool noFolder;
    bool merge;
  } cases[] = {
      {"single shot without a folder", true, false},
      {"single shot whose save fails", false, false},
      {"merge without a folder", true, true},
      {"merge whose save fails", false, true},
  };
  // Kept aside because the loop blanks the dialog's own copy, and the cases with a folder need it
  // back.
  const std::wstring folder = dlg_.m_strCaptureFolder;
  dlg_.CheckItem(IDC_BARCODE, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hl::MessageBoxes().clear();
    dlg_.m_strCaptureFolder = c.noFolder ? std::wstring() : folder;
    // A click toggles the switch, so it is clicked only where the state has to change: once before
    // the third case, after which merge stays on for the fourth.
    if (dlg_.IsItemChecked(IDC_MERGE) != (c.merge ? 1 : 0)) {
      ASSERT_TRUE(hl::Click(dlg_, IDC_MERGE));
    }
    if (c.merge) {
      ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));  // the first shot is held as always
      ASSERT_NE(dlg_.m_hFirstShot, 0u);
    }
    // Armed after the first shot of a merge, so that it is the save of the finished picture that
    // fails.
    if (!c.noFolder) QuivoSim_FailNext("QuivoImage_Save", 1);
    // Leaves only the calls of the last click to be counted below.
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));

    const std::vector<std::string> names = CallNames();
    // Without a folder the save is not even tried; a save that fails is tried once and not
    // repeated.
    EXPECT_EQ(std::count(names.begin(), names.end(), "QuivoImage_Save"), c.noFolder ? 0 : 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "QuivoThumbnail_Add"), 0);
    EXPECT_TRUE(Thumbnails().empty());
    EXPECT_EQ(QuivoSim_CaptureEffects(dlg_.m_hView), 0);
    EXPECT_EQ(dlg_.m_hFirstShot, 0u);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_RECT), 0);
    // The barcode step follows a single shot only.
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    // In a merge the single box is the one the first shot raised, so the finished merge added none
    // although the barcode switch is on. In a single shot no barcode was scripted, and the box
    // reports that none was read.
    EXPECT_EQ(hl::MessageBoxes().back().text, c.merge ? L"<合成拍照中，请换第二张>" : L"识别条码失败");
    // The real folder is looked at in the cases without a folder as well: the picture must not end
    // up there by another way.
    EXPECT_TRUE(std::filesystem::is_empty(platform::ToNativePath(folder)));
  }
}

TEST_F(CaptureTest, AtScale100WithoutDpiOrSave32NothingIsResampled) {
  QuivoSim_ClearCalls();
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  for (const std::string& name : CallNames()) EXPECT_NE(name, "QuivoImage_Resize");
  ASSERT_EQ(Thumbnails().size(), 1u);
  EXPECT_EQ(Saved(Thumbnails()[0]).width, 1600);
}

TEST_F(CaptureTest, AScaleAboveTheLimitKeepsTheSizeWithItsMessage) {
  // A larger camera is needed to pass the limit: 2592 x 1944 at 200 % is only 20,155,392 pixels,
  // while 4608 x 3456 becomes 9216 x 6912 = 63,700,992.
  const int big = QuivoSim_DefineCamera(1, L"Big", QUIVO_SUBTYPE_MJPG);
  QuivoSim_AddResolution(big, QUIVO_SUBTYPE_MJPG, 4608, 3456);
  for (int camera : {1, 2}) QuivoSim_RemoveCamera(camera, QUIVOSIM_ON_CALLER);
  QuivoSim_AttachCamera(big, QUIVOSIM_ON_CALLER);  // listed and selected; its video opens on a mode change
  ASSERT_TRUE(hl::Select(dlg_, IDC_MODE_LIST, 0));
  ASSERT_EQ(QuivoVideo_GetWidth(dlg_.m_hVideo), 4608);
  dlg_.SetItemText(IDC_SCALE, L"200");
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  ASSERT_EQ(hl::MessageBoxes().size(), 1u);
  EXPECT_EQ(hl::MessageBoxes()[0].text, L"图片放大尺寸过大，图片保存尺寸不变！");
  EXPECT_EQ(hl::MessageBoxes()[0].caption, L"提示");
  ASSERT_EQ(Thumbnails().size(), 1u);
  // The refusal drops only the enlargement; the capture is still saved, at the size of the frame.
  EXPECT_EQ(Saved(Thumbnails()[0]).width, 4608);
  EXPECT_EQ(Saved(Thumbnails()[0]).height, 3456);
}

TEST_F(CaptureTest, DpiAndScaleValuesThatAreNoSizeChangeNothing) {
  const struct {
    const wchar_t* x;
    const wchar_t* y;
    const wchar_t* scale;
  } cases[] = {{L"0", L"300", L"100"}, {L"-5", L"300", L"100"}, {L"", L"300", L"100"}, {L"300", L"300", L"0"},
               {L"300", L"300", L"-10"}};
  dlg_.CheckItem(IDC_ENABLE_DPI, 1);
  for (const auto& c : cases) {
    dlg_.SetItemText(IDC_X_DPI, c.x);
    dlg_.SetItemText(IDC_Y_DPI, c.y);
    // The text is set directly, without leaving the edit, so 0 and -10 reach the capture instead
    // of being clamped to 1 first.
    dlg_.SetItemText(IDC_SCALE, c.scale);
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
    // The first three cases have a bad x value, and that alone stops the stamp and the resample
    // although y is a good 300. In the last two the DPI is good and only the scale is not.
    const bool stamped = std::wstring(c.x) == L"300";
    int resizes = 0, stamps = 0;
    for (const std::string& name : CallNames()) {
      resizes += name == "QuivoImage_Resize";
      stamps += name == "QuivoImage_SetXDPI";
    }
    EXPECT_EQ(stamps, stamped ? 1 : 0) << c.x;
    EXPECT_EQ(resizes, stamped ? 1 : 0) << c.x;  // only the DPI resample, never the scale
  }
}

// A 1600 x 1200 frame of 200 DPI: the file carries the DPI it was stamped with only when it was
// resampled to match; an enlargement past 55,000,000 pixels is refused as the scale's is.
TEST_F(CaptureTest, TheDpiStampTellsTheSizeOfTheSavedPicture) {
  // The frame is 1600 x 1200 at 200 DPI, so 100 x 300 gives 1600 * 100 / 200 = 800 by 1200 * 300 /
  // 200 = 1800. The last case makes 57,600,000 pixels, just over the limit. The third number in
  // saved is not compared.
  const struct {
    const char* what;
    const wchar_t *x, *y;
    bool resizeFails;
    QuivoSimImageInfo saved;
    bool tooLarge;
  } cases[] = {
      {"300 x 300", L"300", L"300", false, {2400, 1800, 3, 300, 300}, false},
      {"100 x 300", L"100", L"300", false, {800, 1800, 3, 100, 300}, false},
      {"resize refused", L"300", L"300", true, {1600, 1200, 3, 200, 200}, false},
      {"2000 x 2000: 16,000 x 12,000 pixels", L"2000", L"2000", false, {1600, 1200, 3, 200, 200}, true},
      // Within what the SDK would make, but past the limit.
      {"1000 x 1200: 8,000 x 7,200 pixels", L"1000", L"1200", false, {1600, 1200, 3, 200, 200}, true},
  };
  ASSERT_TRUE(hl::Click(dlg_, IDC_ENABLE_DPI));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hl::MessageBoxes().clear();
    dlg_.SetItemText(IDC_X_DPI, c.x);
    dlg_.SetItemText(IDC_Y_DPI, c.y);
    // The DPI resample is the first Resize of a capture, so it is the one that fails. The picture
    // is then saved as it was, without a message.
    if (c.resizeFails) QuivoSim_FailNext("QuivoImage_Resize", 1);
    const size_t before = Thumbnails().size();
    ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
    ASSERT_EQ(Thumbnails().size(), before + 1);
    const QuivoSimImageInfo info = Saved(Thumbnails().back());
    EXPECT_EQ(info.width, c.saved.width);
    EXPECT_EQ(info.height, c.saved.height);
    // The stamp is set before the resize, so when the resize fails or is refused the old 200 has
    // to be back in the image by the time it is saved.
    EXPECT_EQ(info.xdpi, c.saved.xdpi);
    EXPECT_EQ(info.ydpi, c.saved.ydpi);
    if (c.tooLarge) {
      ASSERT_EQ(hl::MessageBoxes().size(), 1u);
      EXPECT_EQ(hl::MessageBoxes()[0].text, L"图片放大尺寸过大，图片保存尺寸不变！");
      EXPECT_EQ(hl::MessageBoxes()[0].caption, L"提示");
    } else {
      EXPECT_TRUE(hl::MessageBoxes().empty());
    }
  }
}

// Along the merge direction the sizes add up, across it the larger one counts: 1944 + 1944 = 3888
// high for the vertical case, 1600 + 2592 = 4192 wide and 1944 high for the horizontal one. The
// second picture starts where the first ends, at y = 1944 or x = 1600.
TEST_F(CaptureTest, TwoShotsMergeOneAboveTheOtherOrSideBySide) {
  const struct {
    int radio;
    int firstResolution, secondResolution;  // 0: 1600 x 1200, 1: 2592 x 1944
    QuivoSimImageInfo merged;
    const char* secondAt;
  } cases[] = {
      {IDC_MERGE_VERTICAL, 1, 1, {2592, 3888, 3, 200, 200}, "QuivoGlobal_CreateRect(0, 1944, 2592, 1944)"},
      {IDC_MERGE_HORIZONTAL, 0, 1, {4192, 1944, 3, 200, 200}, "QuivoGlobal_CreateRect(1600, 0, 2592, 1944)"},
  };
  for (const auto& c : cases) {
    hl::MessageBoxes().clear();
    // The click is made only if the switch is still off; a second click would turn merging off
    // again.
    ASSERT_TRUE(dlg_.IsItemChecked(IDC_MERGE) || hl::Click(dlg_, IDC_MERGE));
    ASSERT_TRUE(hl::Click(dlg_, c.radio));
    const size_t before = Thumbnails().size();
    UseResolution(c.firstResolution);
    ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
    EXPECT_EQ(Thumbnails().size(), before);  // the first shot writes nothing
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_EQ(hl::MessageBoxes()[0].text, L"<合成拍照中，请换第二张>");
    EXPECT_NE(dlg_.m_hFirstShot, 0u);

    // The resolution changes while the first shot is held, so the held image must survive the
    // change and keep its own size.
    UseResolution(c.secondResolution);
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
    EXPECT_EQ(dlg_.m_hFirstShot, 0u);
    ASSERT_EQ(Thumbnails().size(), before + 1);
    const QuivoSimImageInfo info = Saved(Thumbnails().back());
    EXPECT_EQ(info.width, c.merged.width);
    EXPECT_EQ(info.height, c.merged.height);
    bool placed = false;
    // rfind with position 0 matches only at the start of the line, so whatever follows the
    // arguments in the log does not matter.
    for (const std::string& line : CallLines()) placed |= line.rfind(c.secondAt, 0) == 0;
    EXPECT_TRUE(placed) << c.secondAt;
    EXPECT_EQ(QuivoSim_CaptureEffects(dlg_.m_hView), 0);  // merged pictures play no effect
  }
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_RECT), 0);
}

TEST_F(CaptureTest, AHeldFirstShotIsReleasedOnceWhateverNestsInTheMessageBox) {
  ASSERT_TRUE(hl::Click(dlg_, IDC_MERGE));
  // While the box asking for the second shot is open, a timer tick takes the second shot.
  int nested = 0;
  // The nested capture runs inside the first one, which is still waiting in its message box. It
  // can only merge if the first shot was stored before the box opened, and the outer call must not
  // use or release that handle once the box returns. The counter keeps the nesting to one level.
  hl::SetMessageBoxHandler([&](const hl::MessageBoxRecord& box) {
    if (box.text == L"<合成拍照中，请换第二张>" && nested++ == 0) dlg_.OnBnClickedCapture();
    return 0;
  });
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  EXPECT_EQ(Thumbnails().size(), 1u);
  EXPECT_EQ(dlg_.m_hFirstShot, 0u);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);

  // The merge switch gives back a held shot.
  hl::SetMessageBoxHandler(nullptr);
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  // The one live image is the held first shot; switching merge off has to release it, since no
  // second shot will.
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 1);
  ASSERT_TRUE(hl::Click(dlg_, IDC_MERGE));
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);
  EXPECT_FALSE(hl::State(dlg_, IDC_MERGE_VERTICAL).enabled);
}

TEST_F(CaptureTest, AFailedMergedPictureReleasesBothShots) {
  ASSERT_TRUE(hl::Click(dlg_, IDC_MERGE));
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  // The two shots come from QuivoVideo_CreateImage; this call makes the picture they are drawn
  // into. Its failure comes while both shots are alive, so both have to be released on that path.
  QuivoSim_FailNext("QuivoGlobal_CreateImage", 1);
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  EXPECT_TRUE(Thumbnails().empty());
  // With the handle cleared, the next capture starts a new pair instead of merging with a released
  // image.
  EXPECT_EQ(dlg_.m_hFirstShot, 0u);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);
}

TEST_F(CaptureTest, NoStillImageMeansNoFileAndNoMessage) {
  QuivoSim_FailNext("QuivoVideo_CreateImage", 1);
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  EXPECT_TRUE(Thumbnails().empty());
  EXPECT_TRUE(hl::MessageBoxes().empty());
  // The early return has to undo the wait cursor as well, or it would stay on after a failed
  // capture.
  EXPECT_EQ(hl::WaitCursorDepth(dlg_), 0);
}

TEST_F(CaptureTest, TimedAndMotionCaptureExcludeEachOther) {
  dlg_.SetItemText(IDC_INTERVAL, L"3");
  ASSERT_TRUE(hl::Click(dlg_, IDC_TIMED_CAPTURE));
  // The edit holds seconds and the timer takes milliseconds: 3 becomes 3000.
  EXPECT_TRUE(TimerRuns(TIMER_CAPTURE, 3000));
  EXPECT_FALSE(hl::State(dlg_, IDC_INTERVAL).enabled);
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_CAPTURE));
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_CAPTURE));
  EXPECT_EQ(Thumbnails().size(), 2u);

  // Switching one mode on does all that switching the other off would: the box is cleared, the
  // timer stopped and the interval edit enabled again. The second half of the test checks the
  // opposite direction.
  ASSERT_TRUE(hl::Click(dlg_, IDC_MOVE_DETECT));
  EXPECT_EQ(dlg_.IsItemChecked(IDC_TIMED_CAPTURE), 0);
  EXPECT_FALSE(TimerRuns(TIMER_CAPTURE, 3000));
  EXPECT_TRUE(hl::State(dlg_, IDC_INTERVAL).enabled);
  EXPECT_TRUE(QuivoSim_MotionEnabled(dlg_.m_hVideo));

  // Motion reported from the SDK's own thread captures on the UI thread.
  ASSERT_TRUE(QuivoSim_RaiseMotion(dlg_.m_hVideo, QUIVOSIM_ON_WORKER));
  // The worker thread only hands the capture over; nothing is saved until the UI thread runs the
  // call, so the test has to wait for it before it counts files.
  ASSERT_TRUE(hl::WaitForUiCall(30000));
  EXPECT_GE(Thumbnails().size(), 3u);

  ASSERT_TRUE(hl::Click(dlg_, IDC_TIMED_CAPTURE));
  EXPECT_EQ(dlg_.IsItemChecked(IDC_MOVE_DETECT), 0);
  EXPECT_FALSE(QuivoSim_MotionEnabled(dlg_.m_hVideo));
  EXPECT_TRUE(TimerRuns(TIMER_CAPTURE, 3000));
}

// The name carries no year and nothing finer than the millisecond: two ticks in one millisecond
// write one file twice, and the strip lists it twice.
TEST_F(CaptureTest, TwoCapturesInOneMillisecondShareTheirFile) {
  // Replaces the clock that SetUp installed; TearDown restores the real one.
  g_pfnCaptureTime = OneMoment;
  dlg_.SetItemText(IDC_INTERVAL, L"1");
  ASSERT_TRUE(hl::Click(dlg_, IDC_TIMED_CAPTURE));
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_CAPTURE));
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_CAPTURE));
  const std::wstring name = dlg_.m_strCaptureFolder + L"\\02231046580007.jpg";
  EXPECT_EQ(Thumbnails(), (std::vector<std::wstring>{name, name}));
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(platform::ToNativePath(dlg_.m_strCaptureFolder)))
    files.push_back(e.path().filename());
  EXPECT_EQ(files, (std::vector<std::filesystem::path>{"02231046580007.jpg"}));
  // Writing over the existing file counts as a success: both captures play their effect, just as
  // both are listed.
  EXPECT_EQ(QuivoSim_CaptureEffects(dlg_.m_hView), 2);
}

TEST_F(CaptureTest, AnIntervalOutsideItsRangeRefusesTimedCapture) {
  dlg_.SetItemText(IDC_INTERVAL, L"25");
  // The click is refused after the fact: the box ends unchecked and no capture timer is started.
  ASSERT_TRUE(hl::Click(dlg_, IDC_TIMED_CAPTURE));
  EXPECT_EQ(dlg_.IsItemChecked(IDC_TIMED_CAPTURE), 0);
  // Only the one-shot focus timer of the video's start runs.
  const std::vector<hl::TimerState> timers = hl::Timers(dlg_);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].id, 200);
  EXPECT_EQ(timers[0].periodMs, 2000u);
  ASSERT_EQ(hl::MessageBoxes().size(), 1u);
  EXPECT_EQ(hl::MessageBoxes()[0].text, L"请输入一个 1 至 20 之间的整数。");
}

// The scale is held to 1 to 200 when the edit loses the focus. An empty edit counts as too small
// and becomes 1, and a value inside the range, such as 150, is left as typed.
TEST_F(CaptureTest, LeavingTheScaleEditClampsIt) {
  const struct {
    const wchar_t* typed;
    const wchar_t* after;
  } cases[] = {{L"0", L"1"}, {L"", L"1"}, {L"250", L"200"}, {L"150", L"150"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(hl::Type(dlg_, IDC_SCALE, c.typed));
    ASSERT_TRUE(hl::LeaveEdit(dlg_, IDC_SCALE));
    EXPECT_EQ(dlg_.GetItemText(IDC_SCALE), c.after) << c.typed;
  }
}

}  // namespace
