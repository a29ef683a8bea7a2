// The files of the OCR and ID-card flows, copied out of D: for check_ocr_files.py, which reads
// them back with poppler's tools and Python's PIL: the frame's one-page PDF, the list's two-page
// PDF and the card's photo.  The folder is the application path in VISTREL_OCR_DIR; without it, a
// temporary folder.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "drive_fixture.h"
#include "platform/profile.h"
#include "testing/temp_folder.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;

class OcrFilesTest : public vistrel_test::DriveDTest {
 protected:
  void SetUp() override {
    DriveDTest::SetUp();
    ASSERT_TRUE(folder_->Ready());
    for (const wchar_t* name : {L"ocr.pdf", L"ocrList.pdf", L"1.jpg", L"2.jpg", L"IdCardPhoto.bmp"}) RemoveOnD(name);
    QuivoSim_UseVirtualClock(1);  // every still shows the same moment
    // The whole frame, desk and all, as the camera sees it.
    platform::WriteIniString(L"App", L"enableDESKEW", L"0", settings_.CfgFile());
    hl::Open(dlg_);
    ASSERT_TRUE(hl::Select(dlg_, IDC_RESOLUTION_LIST, 3));  // 640 x 480
    // In focus, as the automatic focus after the video's start leaves it.
    ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_FOCUS_AUTO));
    ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_FOCUS_LOCK));
  }
  void CopyOut(const wchar_t* name, const wchar_t* as) { EXPECT_TRUE(CopyFromD(name, folder_->AppPath(), as)) << as; }

  static void SetUpTestSuite() { folder_.emplace(L"VISTREL_OCR_DIR"); }
  static void TearDownTestSuite() { folder_.reset(); }
  static std::optional<testing_support::OutputFolder> folder_;
};

std::optional<testing_support::OutputFolder> OcrFilesTest::folder_;

TEST_F(OcrFilesTest, TheFrame) {
  dlg_.SendCommand(IDC_OCR, ui::kBnClicked);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, L"ocr识别成功！");
  CopyOut(L"ocr.pdf", L"frame.pdf");
}

TEST_F(OcrFilesTest, TheList) {
  // The inputs: a still of the camera and a blank picture, each a file of no still any more, so
  // each reads as the text scripted for it.
  const QuivoImage still = QuivoVideo_CreateImage(dlg_.m_hVideo, 0, 0);
  ASSERT_NE(QuivoImage_Save(still, L"D:\\1.jpg", 0), 0);
  QuivoImage_Release(still);
  const QuivoImage blank = QuivoGlobal_CreateImage(240, 320, 3);
  ASSERT_NE(QuivoImage_Save(blank, L"D:\\2.jpg", 0), 0);
  QuivoImage_Release(blank);
  QuivoSim_ScriptOcrText(L"Invoice 2026-0417\nTotal due: 1,250.00");
  QuivoSim_ScriptOcrText(L"Page (two) of two\nback\\slash");
  dlg_.SendCommand(IDC_OCR_LIST, ui::kBnClicked);
  ASSERT_EQ(QuivoSim_WaitOcrIdle(), 1);
  hl::PumpUiCalls();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, L"ocr识别成功！");
  CopyOut(L"ocrList.pdf", L"list.pdf");
}

TEST_F(OcrFilesTest, TheCardPhoto) {
  // Four quadrants of their own colours, so a turn or a flip of the rows shows.
  constexpr int kW = 102, kH = 126;
  std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool right = x >= kW / 2, bottom = y >= kH / 2;
      const uint8_t c[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      const uint8_t* p = c[(bottom ? 2 : 0) + (right ? 1 : 0)];
      std::copy(p, p + 3, rgb.begin() + (static_cast<size_t>(y) * kW + x) * 3);
    }
  ASSERT_EQ(QuivoSim_SetIdCardPhoto(rgb.data(), kW, kH), 1);
  dlg_.SendCommand(IDC_READ_ID_CARD, ui::kBnClicked);
  CopyOut(L"IdCardPhoto.bmp", L"idphoto.bmp");
}

}  // namespace
