// The interface texts in the dialog's three languages (0 Simplified Chinese, 1 English, 2
// Traditional Chinese): the labels, the wait text, the colour-format entries, the tooltips of the
// picture buttons, the thumbnail strip's language and the language button.
#include <algorithm>
#include <cwchar>

#include "platform/profile.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace vistrel {
namespace {

constexpr int kLanguages = 3;

struct ControlTexts {
  int id;
  const wchar_t* text[kLanguages];
};

// In the order they are set; the strip's language goes between 1064 and 1055.
const ControlTexts kControlTexts[] = {
    {IDC_DEVICE_GROUP, {L"设备", L"Device", L"設備"}},
    {IDC_DEVICE_LABEL, {L"列表:", L"List:", L"清單:"}},
    {IDC_MODE_LABEL, {L"模式:", L"Mode:", L"模式:"}},
    {IDC_RESOLUTION_LABEL, {L"分辨率:", L"Resolution:", L"分辯率:"}},
    {IDC_SWITCH_CAMERA, {L"切换副头", L"Switch Assistant", L"切換副頭"}},
    {IDC_IMAGE_SETTING_GROUP, {L"图像设置", L"Image Setting", L"影像設定"}},
    {IDC_COLOR_FORMAT_LABEL, {L"颜色格式", L"Color fmt:", L"顏色格式"}},
    {IDC_PROPERTY, {L"图像设置", L"Property", L"影像設定"}},
    {IDC_PROCESS_GROUP, {L"图像处理", L"Image Process:", L"圖像處理"}},
    {IDC_DESKEW, {L"纠偏", L"Deskew", L"糾偏"}},
    {IDC_BOX_SELECT, {L"手动框选", L"Box select", L"框選"}},
    {IDC_DEL_BKCOLOR, {L"去底色", L"Del Bk Clr", L"去底色"}},
    {IDC_DENOISE, {L"自动去燥", L"Denoising", L"自動去燥"}},
    {IDC_MERGE, {L"智能合并", L"Merge", L"智慧合併"}},
    {IDC_MERGE_VERTICAL, {L"垂直合并", L"Vertical", L"垂直合併"}},
    {IDC_MERGE_HORIZONTAL, {L"水平合并", L"Horizontal", L"水平合併"}},
    {IDC_SCAN_DOC, {L"文档拍照", L"Scan Doc", L"檔案拍照"}},
    {IDC_SCAN_ID, {L"证件拍照", L"Scan ID", L"證件拍照"}},
    {IDC_WATERMARK, {L"打水印", L"Watermark", L"打水印"}},
    {IDC_SET_WATERMARK, {L"设置水印", L"Set Watermark", L"設定水印"}},
    {IDC_SCALE_LABEL, {L"缩放:", L"Scale:", L"縮放:"}},
    {IDC_ENABLE_DPI, {L"DPI设置:", L"DPI", L"DPI設定:"}},
    {IDC_OPEN_VIDEO, {L"打开视频", L"Open Video", L"打開視頻"}},
    {IDC_CLOSE_VIDEO, {L"关闭视频", L"Close Video", L"關閉視頻"}},
    {IDC_CONTINUOUS_GROUP, {L"连拍", L"Continuous capture", L"連拍"}},
    {IDC_MOVE_DETECT, {L"自动检测拍摄", L"Move Detec", L"自動檢測拍攝"}},
    {IDC_TIMED_CAPTURE, {L"定时拍摄", L"Timer", L"定時拍攝"}},
    {IDC_SECONDS_LABEL, {L"秒", L"s", L"秒"}},
    {IDC_CAPTURE, {L"拍照", L"Capture", L"拍照"}},
    {IDC_SUBMIT, {L"提交", L"Submit", L"提交"}},
    {IDC_IMAGE_FORMAT_LABEL, {L"图片格式:", L"Image Format:", L"圖片格式:"}},
    {IDC_BRIGHTNESS_FOCUS_GROUP, {L"亮度和焦点:", L"Brightness and Focus:", L"亮度和焦點:"}},
    {IDC_BRIGHTNESS_LABEL, {L"亮度:", L"Brightness:", L"亮度:"}},
    {IDC_AUTO_BRIGHTNESS, {L"自动调亮", L"Auto Brightness:", L"自動調亮:"}},
    {IDC_FOCUS_LABEL, {L"焦点:", L"Focus:", L"焦點:"}},
    {IDC_AUTO_FOCUS, {L"自动调焦", L"Auto Focus:", L"自動調焦:"}},
};

const wchar_t* const kWaitTexts[kLanguages] = {L"打开视频中，请等待...", L"Please wait while opening the video...",
                                               L"打開視頻中，請等待\u2026"};

// Traditional Chinese keeps the Simplified entries.
const wchar_t* const kColorFormats[kLanguages][3] = {
    {L"彩色", L"灰度", L"黑白"},
    {L"Colour", L"Gray", L"Binaryzation"},
    {L"彩色", L"灰度", L"黑白"},
};

const ControlTexts kToolTips[] = {
    {IDC_ROTATE_LEFT, {L"左转", L"Rotate Left", L"左轉"}},
    {IDC_ROTATE_RIGHT, {L"右转", L"Rotate Right", L"右轉"}},
    {IDC_MIRROR, {L"左右", L"Mirror", L"左右"}},
    {IDC_FLIP, {L"上下", L"Flip", L"上下"}},
};

// The strip knows two languages of its own: 1 Chinese, 3 English.
constexpr int kStripChinese = 1;
constexpr int kStripEnglish = 3;

}  // namespace

int CquivoDllDemoDlg::LanguageIndex() const { return m_nLanguage >= 0 && m_nLanguage < kLanguages ? m_nLanguage : 0; }

void CquivoDllDemoDlg::ApplyLanguage() {
  const int language = LanguageIndex();
  m_strWaitText = kWaitTexts[language];
  for (const ControlTexts& c : kControlTexts) {
    if (c.id == IDC_SWITCH_CAMERA && SelectedDevice()) {
      // With a camera selected the button names the other kind of camera.
      LabelSwitchButton(SelectedDevice());
    } else {
      SetItemText(c.id, c.text[language]);
    }
    if (c.id == IDC_SUBMIT) QuivoThumbnail_SetLanguage(m_hThumbnail, language == 0 ? kStripChinese : kStripEnglish);
  }
  UpdateColorFormatList();
}

void CquivoDllDemoDlg::UpdateColorFormatList() {
  const int selected = m_cmbColorFormat.GetCurSel();
  m_cmbColorFormat.ResetContent();
  for (const wchar_t* entry : kColorFormats[LanguageIndex()]) m_cmbColorFormat.AddString(entry);
  if (m_cmbColorFormat.SetCurSel(selected) < 0) m_cmbColorFormat.SetCurSel(0);
}

void CquivoDllDemoDlg::OnBnClickedLanguage() {
  if (m_nLanguage == 2) {
    platform::WriteIniString(L"App", L"Lang", L"2", m_szCfgFile);
    SetItemText(IDC_LANGUAGE, L"English");
  } else {
    m_nLanguage = m_nLanguage == 0 ? 1 : 0;
    platform::WriteIniString(L"App", L"Lang", m_nLanguage == 1 ? L"1" : L"0", m_szCfgFile);
    SetItemText(IDC_LANGUAGE, m_nLanguage == 1 ? L"中文" : L"English");
  }
  ApplyLanguage();
}

bool CquivoDllDemoDlg::OnToolTipNeedText(ui::ToolTipRequest& request) {
  const int id = ToolTipControlId(request);
  const auto* tip = std::find_if(std::begin(kToolTips), std::end(kToolTips), [&](const ControlTexts& t) { return t.id == id; });
  if (tip == std::end(kToolTips)) return false;
  constexpr size_t kField = sizeof request.text / sizeof request.text[0];
  std::wcsncpy(request.text, tip->text[LanguageIndex()], kField - 1);
  request.text[kField - 1] = L'\0';
  return true;
}

}  // namespace vistrel
