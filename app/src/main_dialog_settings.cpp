// The two settings files: QuivoCfg.ini, section "App", read into the controls and members at start
// and written back whole when the video closes; and quivoconfig.ini, section "SETTING", whose
// camera keys the start-up reads.  The DPI switch is here too, as the loading sets it.
#include <cwchar>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/profile.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace vistrel {
namespace {

constexpr wchar_t kAppSection[] = L"App";
constexpr wchar_t kCameraSection[] = L"SETTING";
// Texts are read as into a buffer of this many characters.
constexpr std::size_t kValueBuffer = 260;
// The face name of a font description holds 31 characters and its terminator.
constexpr std::size_t kFaceNameChars = sizeof(LogFont::lfFaceName) / sizeof(wchar_t) - 1;

// Without a stored resolution none of the camera's entries matches this (a full-width asterisk and
// no spaces), so the camera's first resolution is taken.
constexpr wchar_t kDefaultResolution[] = L"2592\uFF0A1944";

// A two-state check box or radio button takes any other state than 0 as checked, as the system's
// buttons do, so a stored value other than 0 or 1 saves back as 1.
int CheckState(int value) { return value != 0 ? 1 : 0; }

// The integer at the start of a text (blanks, sign, digits), as far as a check needs it: whether
// it is 0.  A number too large for an int still counts as not 0.
bool TextIsNonZero(const std::wstring& text) { return std::wcstoll(text.c_str(), nullptr, 10) != 0; }

std::wstring Number(int value) { return std::to_wstring(value); }

// The reads of section "App" of one file.
struct AppSettings {
  const wchar_t* file;
  int Int(const wchar_t* key, int defaultValue) const {
    return platform::GetIniInt(kAppSection, key, defaultValue, file);
  }
  std::wstring Text(const wchar_t* key, const wchar_t* defaultValue) const {
    return platform::GetIniString(kAppSection, key, defaultValue, kValueBuffer, file);
  }
};

}  // namespace

void CquivoDllDemoDlg::LoadScaleSetting() {
  SetItemInt(IDC_SCALE, AppSettings{m_szCfgFile}.Int(L"Scale", 100), true);
}

void CquivoDllDemoDlg::LoadAppSettings() {
  // Values are taken as stored: the capture checks the DPI and scale it reads from the edits.
  const AppSettings app{m_szCfgFile};
  const int colorFormat = app.Int(L"clrfmt", 0);
  if (m_cmbColorFormat.SetCurSel(colorFormat) < 0) m_cmbColorFormat.SetCurSel(0);
  CheckItem(IDC_ENABLE_DPI, CheckState(app.Int(L"enableDPI", 0)));
  OnBnClickedEnableDpi();
  SetItemInt(IDC_X_DPI, app.Int(L"xDPI", 200), true);
  SetItemInt(IDC_Y_DPI, app.Int(L"yDPI", 200), true);
  CheckItem(IDC_BOX_SELECT, CheckState(app.Int(L"enableDESKEW2", 0)));
  m_chkDeskew.SetCheck(CheckState(app.Int(L"enableDESKEW", 1)));
  m_chkDelBkColor.SetCheck(CheckState(app.Int(L"enableDELBKCOLOR", 0)));
  CheckItem(IDC_WATERMARK, CheckState(app.Int(L"enableWatermark", 0)));
  m_strWaterText = app.Text(L"waterText", L"Merov");
  m_bWaterText = app.Int(L"enableWatertext", 1);
  m_bWaterTime = app.Int(L"enableWatertime", 1);
  m_clrWater = static_cast<uint32_t>(app.Int(L"waterclr", 255));
  m_nWaterX = app.Int(L"waterHorivalue", 20);
  m_nWaterY = app.Int(L"waterVertvalue", 20);
  m_nWaterPos = app.Int(L"waterpos", 0);

  m_lfWater = LogFont{};
  m_lfWater.lfHeight = app.Int(L"waterfontHeight", -56);
  m_lfWater.lfItalic = static_cast<uint8_t>(app.Int(L"waterfontItalic", 0));
  m_lfWater.lfUnderline = static_cast<uint8_t>(app.Int(L"waterfontUnderline", 0));
  m_lfWater.lfStrikeOut = static_cast<uint8_t>(app.Int(L"waterfontStrikeOut", 0));
  const std::wstring face = app.Text(L"waterfontname", L"宋体");
  face.copy(m_lfWater.lfFaceName, kFaceNameChars);  // the rest stays 0: a terminator follows

  CheckItem(IDC_DENOISE, CheckState(app.Int(L"enableDryness", 0)));
  const int autoExposure = app.Int(L"autoExposure", 0);
  CheckItem(IDC_EXPOSURE_AUTO, CheckState(autoExposure));
  CheckItem(IDC_EXPOSURE_MANUAL, autoExposure == 0 ? 1 : 0);
  const int mergeType = app.Int(L"imgMergeType", 0);
  CheckItem(IDC_MERGE_VERTICAL, mergeType == 0 ? 1 : 0);
  CheckItem(IDC_MERGE_HORIZONTAL, CheckState(mergeType));
}

void CquivoDllDemoDlg::LoadSave32Setting() {
  CheckItem(IDC_SAVE32, CheckState(AppSettings{m_szCfgFile}.Int(L"enableSave32", 0)));
}

void CquivoDllDemoDlg::LoadCameraSettings() {
  const std::wstring resolution =
      platform::GetIniString(kCameraSection, L"分辨率", kDefaultResolution, kValueBuffer, g_strConfigFile);
  const int found = m_cmbResolution.FindString(0, resolution);
  m_cmbResolution.SetCurSel(found >= 0 ? found : 0);
  for (auto [key, check] : {std::pair{L"自动调亮", IDC_AUTO_BRIGHTNESS}, std::pair{L"自动调焦", IDC_AUTO_FOCUS}}) {
    const std::wstring text = platform::GetIniString(kCameraSection, key, L"0", kValueBuffer, g_strConfigFile);
    CheckItem(check, TextIsNonZero(text) ? 1 : 0);
  }
}

void CquivoDllDemoDlg::SaveSettings() {
  // The controls as they are now: no data exchange runs first, and the edits go out as typed.
  const std::pair<const wchar_t*, std::wstring> values[] = {
      {L"Scale", GetItemText(IDC_SCALE)},
      {L"xDPI", GetItemText(IDC_X_DPI)},
      {L"yDPI", GetItemText(IDC_Y_DPI)},
      {L"enableDPI", Number(CheckState(IsItemChecked(IDC_ENABLE_DPI)))},
      {L"enableDESKEW2", Number(CheckState(IsItemChecked(IDC_BOX_SELECT)))},
      {L"enableDESKEW", Number(CheckState(m_chkDeskew.GetCheck()))},
      {L"enableDELBKCOLOR", Number(CheckState(m_chkDelBkColor.GetCheck()))},
      {L"enableWatermark", Number(CheckState(IsItemChecked(IDC_WATERMARK)))},
      {L"waterText", m_strWaterText},
      {L"enableWatertext", Number(m_bWaterText)},
      {L"enableWatertime", Number(m_bWaterTime)},
      {L"waterfontHeight", Number(m_lfWater.lfHeight)},
      {L"waterfontname", m_lfWater.lfFaceName},
      {L"waterfontItalic", Number(m_lfWater.lfItalic)},
      {L"waterfontUnderline", Number(m_lfWater.lfUnderline)},
      {L"waterfontStrikeOut", Number(m_lfWater.lfStrikeOut)},
      {L"waterclr", Number(static_cast<int>(m_clrWater))},
      {L"waterHorivalue", Number(m_nWaterX)},
      {L"waterVertvalue", Number(m_nWaterY)},
      {L"waterpos", Number(m_nWaterPos)},
      {L"clrfmt", Number(m_cmbColorFormat.GetCurSel())},
      {L"enableDryness", Number(CheckState(IsItemChecked(IDC_DENOISE)))},
      {L"autoExposure", Number(CheckState(IsItemChecked(IDC_EXPOSURE_AUTO)))},
      {L"imgMergeType", Number(IsItemChecked(IDC_MERGE_VERTICAL) ? 0 : 1)},
      {L"enableSave32", Number(CheckState(IsItemChecked(IDC_SAVE32)))},
  };
  // A file that cannot be written loses the settings of this run; nobody is told.
  for (const auto& [key, value] : values) platform::WriteIniString(kAppSection, key, value, m_szCfgFile);
}

void CquivoDllDemoDlg::OnBnClickedEnableDpi() {
  const bool on = IsItemChecked(IDC_ENABLE_DPI) != 0;
  for (int id : {IDC_X_DPI, IDC_Y_DPI, IDC_X_DPI_LABEL, IDC_Y_DPI_LABEL}) EnableItem(id, on);
}

}  // namespace vistrel
