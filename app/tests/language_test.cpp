// The interface texts of the three languages: the labels, the wait text, the colour-format entries,
// the tooltips of the picture buttons, the strip's language and the language button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/profile.h"
#include "quivo_sim.h"
#include "ui/headless.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;

struct Texts {
  int id;
  const wchar_t* text[3];  // Simplified Chinese, English, Traditional Chinese
};

// The texts each language shows, as the system has them (misspellings included).
const Texts kExpected[] = {
    {1093, {L"设备", L"Device", L"設備"}},
    {1052, {L"列表:", L"List:", L"清單:"}},
    {1053, {L"模式:", L"Mode:", L"模式:"}},
    {1054, {L"分辨率:", L"Resolution:", L"分辯率:"}},
    {1092, {L"切换副头", L"Switch Assistant", L"切換副頭"}},
    {1094, {L"图像设置", L"Image Setting", L"影像設定"}},
    {1095, {L"颜色格式", L"Color fmt:", L"顏色格式"}},
    {1009, {L"图像设置", L"Property", L"影像設定"}},
    {1096, {L"图像处理", L"Image Process:", L"圖像處理"}},
    {1010, {L"纠偏", L"Deskew", L"糾偏"}},
    {1011, {L"手动框选", L"Box select", L"框選"}},
    {1012, {L"去底色", L"Del Bk Clr", L"去底色"}},
    {1079, {L"自动去燥", L"Denoising", L"自動去燥"}},
    {1020, {L"智能合并", L"Merge", L"智慧合併"}},
    {1086, {L"垂直合并", L"Vertical", L"垂直合併"}},
    {1087, {L"水平合并", L"Horizontal", L"水平合併"}},
    {1088, {L"文档拍照", L"Scan Doc", L"檔案拍照"}},
    {1089, {L"证件拍照", L"Scan ID", L"證件拍照"}},
    {1066, {L"打水印", L"Watermark", L"打水印"}},
    {1067, {L"设置水印", L"Set Watermark", L"設定水印"}},
    {1057, {L"缩放:", L"Scale:", L"縮放:"}},
    {1060, {L"DPI设置:", L"DPI", L"DPI設定:"}},
    {1005, {L"打开视频", L"Open Video", L"打開視頻"}},
    {1006, {L"关闭视频", L"Close Video", L"關閉視頻"}},
    {1097, {L"连拍", L"Continuous capture", L"連拍"}},
    {1014, {L"自动检测拍摄", L"Move Detec", L"自動檢測拍攝"}},
    {1019, {L"定时拍摄", L"Timer", L"定時拍攝"}},
    {1098, {L"秒", L"s", L"秒"}},
    {1013, {L"拍照", L"Capture", L"拍照"}},
    {1064, {L"提交", L"Submit", L"提交"}},
    {1055, {L"图片格式:", L"Image Format:", L"圖片格式:"}},
    {1104, {L"亮度和焦点:", L"Brightness and Focus:", L"亮度和焦點:"}},
    {1105, {L"亮度:", L"Brightness:", L"亮度:"}},
    {1107, {L"自动调亮", L"Auto Brightness:", L"自動調亮:"}},
    {1109, {L"焦点:", L"Focus:", L"焦點:"}},
    {1111, {L"自动调焦", L"Auto Focus:", L"自動調焦:"}},
};

const Texts kExpectedTips[] = {
    {1007, {L"左转", L"Rotate Left", L"左轉"}},
    {1008, {L"右转", L"Rotate Right", L"右轉"}},
    {1015, {L"左右", L"Mirror", L"左右"}},
    {1016, {L"上下", L"Flip", L"上下"}},
};

class LanguageTest : public vistrel_test::DialogTest {
 protected:
  void TearDown() override {
    if (dlg_.IsOpen()) hl::CloseBox(dlg_);
    DialogTest::TearDown();
  }
  void Switch(int language) {
    dlg_.m_nLanguage = language;
    dlg_.ApplyLanguage();
  }
  std::wstring StoredLang() {
    return platform::GetIniString(L"App", L"Lang", L"<missing>", 260, settings_.CfgFile());
  }
  CquivoDllDemoDlg dlg_;
};

TEST_F(LanguageTest, EachLanguageShowsItsTextsAndKeepsTheOthers) {
  QuivoSim_ClearCameras();  // no camera selected: 1092 shows the table's text
  hl::Open(dlg_);
  // Controls outside the table, as the template has them.
  const std::pair<int, const wchar_t*> untouched[] = {
      {IDC_X_DPI_LABEL, L"X_dpi"}, {IDC_SCALE_UNIT, L"%"}, {IDC_LANGUAGE, L"English"}, {IDC_FOCUS, L"对焦"}};
  const wchar_t* const waits[] = {L"打开视频中，请等待...", L"Please wait while opening the video...",
                                  L"打開視頻中，請等待\u2026"};
  const std::vector<std::wstring> entries[] = {
      {L"彩色", L"灰度", L"黑白"}, {L"Colour", L"Gray", L"Binaryzation"}, {L"彩色", L"灰度", L"黑白"}};
  const int stripCodes[] = {1, 3, 3};
  // The start shows Simplified Chinese; then every language, and back to the first.
  for (int language : {-1, 1, 2, 0}) {
    if (language >= 0) Switch(language);
    const int column = language < 0 ? 0 : language;
    for (const Texts& t : kExpected) EXPECT_EQ(dlg_.GetItemText(t.id), t.text[column]) << t.id << " in " << column;
    for (auto [id, text] : untouched) EXPECT_EQ(dlg_.GetItemText(id), text) << id;
    EXPECT_EQ(dlg_.m_strWaitText, waits[column]);
    EXPECT_EQ(hl::State(dlg_, IDC_COLOR_FORMAT_LIST).items, entries[column]);
    EXPECT_EQ(hl::State(dlg_, IDC_COLOR_FORMAT_LIST).selection, language < 0 ? 0 : 2) << column;
    EXPECT_EQ(QuivoSim_ThumbnailLanguage(dlg_.m_hThumbnail), stripCodes[column]);
    if (language < 0) dlg_.m_cmbColorFormat.SetCurSel(2);
  }
}

TEST_F(LanguageTest, TheSwitchButtonNamesTheOtherCameraInEveryLanguage) {
  hl::Open(dlg_);  // the default cameras: the main one is selected
  ASSERT_TRUE(hl::Click(dlg_, IDC_SWITCH_CAMERA));
  const wchar_t* const toMain[] = {L"切换主头", L"Switch Main", L"切換主頭"};
  for (int language : {1, 2, 0}) {
    Switch(language);
    EXPECT_EQ(dlg_.GetItemText(IDC_SWITCH_CAMERA), toMain[language]);
  }
}

TEST_F(LanguageTest, TooltipsNameThePictureButtonsOnly) {
  hl::Open(dlg_);
  for (int language : {0, 1, 2}) {
    Switch(language);
    for (const Texts& t : kExpectedTips) {
      EXPECT_EQ(hl::Hover(dlg_, t.id), t.text[language]) << t.id;
      EXPECT_EQ(hl::Hover(dlg_, t.id, false), t.text[language]) << t.id;  // the tool by its id
    }
    for (int other : {IDC_CAPTURE, IDC_DESKEW, IDC_VIEW_HOST}) EXPECT_EQ(hl::Hover(dlg_, other), L"") << other;
  }
  // A request the dialog cannot place gets nothing: no control of this dialog, no tip.
  ui::ToolTipRequest request;
  request.toolIsWindow = true;
  request.tool = reinterpret_cast<uintptr_t>(&request);
  EXPECT_FALSE(dlg_.OnToolTipNeedText(request));
  EXPECT_EQ(request.text[0], L'\0');
}

TEST_F(LanguageTest, TheLanguageButtonTogglesAndStoresTheLanguage) {
  hl::Open(dlg_);
  EXPECT_EQ(StoredLang(), L"<missing>");
  dlg_.SendCommand(IDC_LANGUAGE, ui::kBnClicked);  // hidden: a host program sends its command
  EXPECT_EQ(dlg_.m_nLanguage, 1);
  EXPECT_EQ(StoredLang(), L"1");
  EXPECT_EQ(dlg_.GetItemText(IDC_LANGUAGE), L"中文");
  EXPECT_EQ(dlg_.GetItemText(IDC_CAPTURE), L"Capture");
  dlg_.SendCommand(IDC_LANGUAGE, ui::kBnClicked);
  EXPECT_EQ(dlg_.m_nLanguage, 0);
  EXPECT_EQ(StoredLang(), L"0");
  EXPECT_EQ(dlg_.GetItemText(IDC_LANGUAGE), L"English");
  EXPECT_EQ(dlg_.GetItemText(IDC_CAPTURE), L"拍照");

  dlg_.m_nLanguage = 2;
  dlg_.SendCommand(IDC_LANGUAGE, ui::kBnClicked);
  EXPECT_EQ(dlg_.m_nLanguage, 2);
  EXPECT_EQ(StoredLang(), L"2");
  EXPECT_EQ(dlg_.GetItemText(IDC_LANGUAGE), L"English");
  EXPECT_EQ(dlg_.GetItemText(IDC_CAPTURE), L"拍照");
  EXPECT_EQ(dlg_.GetItemText(IDC_DESKEW), L"糾偏");
  EXPECT_EQ(hl::State(dlg_, IDC_COLOR_FORMAT_LIST).items, (std::vector<std::wstring>{L"彩色", L"灰度", L"黑白"}));
}

}  // namespace
