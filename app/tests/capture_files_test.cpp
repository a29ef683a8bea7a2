// The switches as the saved captures show them: one PNG capture of a 640 x 480 video per switch,
// copied out of the capture folder (which the dialog empties) for check_captures.py, which reads
// them back with an independent decoder and compares each with the capture without switches.
// The folder is the application path in VISTREL_CAPTURES_DIR; without it, a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "dialog_fixture.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "quivo_sim.h"
#include "testing/temp_folder.h"
#include "ui/headless.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;

class CaptureFilesTest : public vistrel_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(folder_->Ready()) << std::string(folder_->AppPath().begin(), folder_->AppPath().end());
    // Time stands still, so every capture shows the same moment of the video.
    QuivoSim_UseVirtualClock(1);
  }
  void TearDown() override {
    if (dlg_.IsOpen()) hl::CloseBox(dlg_);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    EXPECT_EQ(QuivoSim_LiveStrings(), 0);
    DialogTest::TearDown();
  }
  // Takes a capture with the switch set by on() and copies it out as name.png; off() undoes it.
  void Capture(const char* name, const std::function<void()>& on = {}, const std::function<void()>& off = {}) {
    if (on) on();
    const int before = QuivoSim_ThumbnailCount(dlg_.m_hThumbnail);
    ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
    ASSERT_EQ(QuivoSim_ThumbnailCount(dlg_.m_hThumbnail), before + 1) << name;
    wchar_t path[600] = {};
    QuivoSim_ThumbnailFile(dlg_.m_hThumbnail, before, path, 600);
    std::error_code ec;
    std::filesystem::copy_file(platform::ToNativePath(path),
                               platform::ToNativePath(folder_->AppPath() + L"\\" + std::wstring(name, name + strlen(name)) + L".png"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << name << ": " << ec.message();
    if (off) off();
  }
  std::function<void()> Click(int id) {
    return [this, id] { ASSERT_TRUE(hl::Click(dlg_, id)); };
  }
  std::function<void()> Choose(int format) {
    return [this, format] { ASSERT_TRUE(hl::Select(dlg_, IDC_COLOR_FORMAT_LIST, format)); };
  }
  std::function<void()> Drag(int id, int pos) {
    return [this, id, pos] { ASSERT_TRUE(hl::Drag(dlg_, id, pos)); };
  }

  // One folder for the whole suite: it is emptied when it is made, and the checker reads every
  // test's files.
  static void SetUpTestSuite() { folder_.emplace(L"VISTREL_CAPTURES_DIR"); }
  static void TearDownTestSuite() { folder_.reset(); }
  static std::optional<testing_support::OutputFolder> folder_;
  CquivoDllDemoDlg dlg_;
};

std::optional<testing_support::OutputFolder> CaptureFilesTest::folder_;

TEST_F(CaptureFilesTest, EachSwitchShowsInItsCapture) {
  platform::WriteIniString(L"App", L"enableDESKEW", L"0", settings_.CfgFile());
  hl::Open(dlg_);
  ASSERT_TRUE(hl::Select(dlg_, IDC_RESOLUTION_LIST, 3));  // 640 x 480
  dlg_.m_cmbImageFormat.SetCurSel(2);                      // png: every pixel as it was
  // The focus settled at its sharp position, as four seconds after the start.
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_FOCUS_AUTO));
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_FOCUS_LOCK));

  Capture("plain");
  Capture("right", Click(IDC_ROTATE_RIGHT), Click(IDC_ROTATE_LEFT));
  Capture("mirror", Click(IDC_MIRROR), Click(IDC_MIRROR));
  Capture("flip", Click(IDC_FLIP), Click(IDC_FLIP));
  Capture("grey", Choose(1), Choose(0));
  Capture("bw", Click(IDC_SCAN_DOC), Click(IDC_SCAN_ID));
  Capture("deskew", Click(IDC_DESKEW), Click(IDC_DESKEW));
  Capture("mark",
          [&] {
            ASSERT_TRUE(hl::Click(dlg_, IDC_BOX_SELECT));
            ASSERT_EQ(QuivoSim_MarkView(dlg_.m_hView, 20, 30, 100, 50), 1);
          },
          Click(IDC_BOX_SELECT));
  Capture("delbk", Click(IDC_DEL_BKCOLOR), Click(IDC_DEL_BKCOLOR));
  Capture("smooth", Click(IDC_DENOISE), Click(IDC_DENOISE));
  Capture("bright", Drag(IDC_BRIGHTNESS, 30), Drag(IDC_BRIGHTNESS, 0));
  Capture("defocus", Drag(IDC_FOCUS_SLIDER, 0), Drag(IDC_FOCUS_SLIDER, 612));
  Capture("again");  // everything undone: the plain picture once more
}

// The watermark in saved captures: a magenta the scene never shows, the block where the dialog put
// it, then the date line alone, then a block reaching past the right edge.  Each line's drawn box
// goes to water_boxes.txt, one "capture line x0 y0 x1 y1" per line, for check_captures.py.
TEST_F(CaptureFilesTest, TheWatermarkShowsInsideItsBoxesInItsCapture) {
  platform::WriteIniString(L"App", L"enableDESKEW", L"0", settings_.CfgFile());
  platform::WriteIniString(L"App", L"waterclr", L"16711935", settings_.CfgFile());  // 0x00FF00FF
  platform::WriteIniString(L"App", L"waterfontHeight", L"-24", settings_.CfgFile());
  platform::WriteIniString(L"App", L"waterHorivalue", L"40", settings_.CfgFile());
  platform::WriteIniString(L"App", L"waterVertvalue", L"50", settings_.CfgFile());
  hl::Open(dlg_);
  ASSERT_TRUE(hl::Select(dlg_, IDC_RESOLUTION_LIST, 3));  // 640 x 480
  dlg_.m_cmbImageFormat.SetCurSel(2);                      // png
  ASSERT_EQ(dlg_.m_cmbColorFormat.GetCurSel(), 0);         // colour
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_FOCUS_AUTO));
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_FOCUS_LOCK));
  Capture("water_plain");
  ASSERT_TRUE(hl::Click(dlg_, IDC_WATERMARK));

  std::ofstream boxes(platform::ToNativePath(folder_->AppPath() + L"\\water_boxes.txt"));
  const auto take = [&](const char* name) {
    for (int line : {0, 1}) {
      QuivoSimOverlay o{};
      if (!QuivoSim_VideoOverlay(dlg_.m_hVideo, line, &o)) continue;
      // The measured extent holds what is drawn across.
      EXPECT_LE(o.drawnWidth, dlg_.m_rcWaterExtent.right - dlg_.m_rcWaterExtent.left) << name;
      boxes << name << ' ' << line << ' ' << o.x << ' ' << o.y << ' ' << o.x + o.drawnWidth << ' '
            << o.y + o.drawnHeight << '\n';
    }
    Capture(name);
  };
  take("water");
  EXPECT_EQ(QuivoSim_VideoOverlay(dlg_.m_hVideo, 1, nullptr), 0);
  dlg_.m_bWaterText = 0;
  dlg_.OnBnClickedWatermark();
  take("water_date");
  dlg_.m_bWaterText = 1;
  dlg_.m_nWaterX = 600;
  dlg_.OnBnClickedWatermark();
  take("water_clip");
}

}  // namespace
