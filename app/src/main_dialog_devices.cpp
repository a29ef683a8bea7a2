// The camera list: cameras as the SDK reports them, their formats and resolutions.
#include <cstdio>

#include "platform/bstr.h"
#include "platform/profile.h"
#include "ui/ui_thread.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace vistrel {
namespace {

struct SubtypeName {
  int bit;
  const wchar_t* name;
};
const SubtypeName kSubtypes[] = {{QUIVO_SUBTYPE_YUY2, L"YUY2"}, {QUIVO_SUBTYPE_MJPG, L"MJPG"}, {QUIVO_SUBTYPE_UYVY, L"UYVY"}};

// The label of the switch button names the other kind of camera, by language.
const wchar_t* const kSwitchToSecondary[] = {L"切换副头", L"Switch Assistant", L"切換副頭"};
const wchar_t* const kSwitchToMain[] = {L"切换主头", L"Switch Main", L"切換主頭"};

constexpr uint32_t kWaitTextColor = 16777215;  // white
constexpr unsigned kSettleMs = 2000;

void PLATFORM_STDCALL ViewEventThunk(int a, int b, int c, int d, void* user) {
  auto* dlg = static_cast<CquivoDllDemoDlg*>(user);
  ui::CallOnUiThread([=] {
    if (CquivoDllDemoDlg::IsLive(dlg)) dlg->OnViewEvent(a, b, c, d);
  });
}

std::wstring ResolutionText(int width, int height) {
  wchar_t text[64];
  std::swprintf(text, sizeof text / sizeof text[0], L"%d * %d", width, height);
  return text;
}

}  // namespace

void CquivoDllDemoDlg::OnDeviceEvent(int kind, int index, int event) {
  if (!m_bEnumerating || kind != QUIVO_KIND_CAMERA) return;
  if (event == QUIVO_EVENT_ARRIVAL) {
    QuivoDevice device = QuivoGlobal_CreateDevice(QUIVO_KIND_CAMERA, index);
    m_vecDevices.push_back(device);
    wchar_t* name = QuivoDevice_GetFriendlyName(device);
    m_cmbDevice.AddString(name ? name : L"");
    QuivoGlobal_DestroyString(name);
    if (m_cmbDevice.GetCurSel() < 0 && QuivoDevice_GetQuivoType(device) == QUIVO_TYPE_MAIN) {
      m_cmbDevice.SetCurSel(index);
      FillModeList(device);
      FillResolutionList(device, GetSelectedSubtype());
    }
    return;
  }
  if (event == QUIVO_EVENT_REMOVAL) {
    if (index < 0 || index >= static_cast<int>(m_vecDevices.size())) return;
    QuivoDevice d = m_vecDevices[index];
    QuivoDevice v = QuivoVideo_GetDevice(m_hVideo);
    if (v == d) OnBnClickedCloseVideo();
    QuivoDevice_Release(v);
    QuivoDevice_Release(d);
    m_vecDevices.erase(m_vecDevices.begin() + index);
    m_cmbDevice.DeleteString(index);
    if (m_cmbDevice.GetCurSel() < 0) {
      if (m_cmbDevice.GetCount() > 0) m_cmbDevice.SetCurSel(0);
      OnCbnSelchangeDevice();
      m_cmbDevice.Invalidate();
    }
  }
}

void CquivoDllDemoDlg::LabelSwitchButton(QuivoDevice device) {
  const bool main = QuivoDevice_GetQuivoType(device) == QUIVO_TYPE_MAIN;
  SetItemText(IDC_SWITCH_CAMERA, main ? kSwitchToSecondary[LanguageIndex()] : kSwitchToMain[LanguageIndex()]);
}

QuivoDevice CquivoDllDemoDlg::SelectedDevice() const {
  const int sel = m_cmbDevice.GetCurSel();
  return sel >= 0 && sel < static_cast<int>(m_vecDevices.size()) ? m_vecDevices[sel] : 0;
}

void CquivoDllDemoDlg::OnCbnSelchangeDevice() {
  m_cmbResolution.ResetContent();
  m_cmbMode.ResetContent();
  const QuivoDevice device = SelectedDevice();
  if (!device) return;
  LabelSwitchButton(device);
  FillModeList(device);
  const int subtype = GetSelectedSubtype();
  const int n = QuivoDevice_GetResolutionCountEx(device, subtype);
  for (int i = 0; i < n; ++i) {
    const int width = QuivoDevice_GetResolutionWidthEx(device, subtype, i);
    const int height = QuivoDevice_GetResolutionHeightEx(device, subtype, i);
    m_cmbResolution.AddString(ResolutionText(width, height));
  }
  m_cmbResolution.SetCurSel(0);
  OnBnClickedOpenVideo();
}

void CquivoDllDemoDlg::OnCbnSelchangeMode() {
  const QuivoDevice device = SelectedDevice();
  if (!device) return;
  FillResolutionList(device, GetSelectedSubtype());
  OnBnClickedOpenVideo();
}

void CquivoDllDemoDlg::OnCbnSelchangeResolution() {
  const int sel = m_cmbResolution.GetCurSel();
  if (sel < 0) return;
  platform::WriteIniString(L"SETTING", L"分辨率", m_cmbResolution.GetLBText(sel), g_strConfigFile);
  OnBnClickedOpenVideo();
}

void CquivoDllDemoDlg::OnBnClickedOpenVideo() {
  const QuivoDevice device = SelectedDevice();
  const int resolution = m_cmbResolution.GetCurSel();
  const int subtype = GetSelectedSubtype();
  if (!device) return;
  QuivoVideo_Release(m_hVideo);
  m_hVideo = QuivoDevice_CreateVideo(device, resolution, subtype, 0, 0, 0, 0, 0, 2);
  if (!m_hVideo) return;
  QuivoView_SelectVideo(m_hView, m_hVideo, ViewEventThunk, this);
  QuivoView_SetText(m_hView, platform::AllocBstr(m_strWaitText.c_str()), kWaitTextColor);
  LoadCameraControls(device);
  SetTimer(TIMER_FOCUS_AUTO, kSettleMs);
  if (IsItemChecked(IDC_AUTO_BRIGHTNESS)) SetTimer(TIMER_EXPOSURE_AUTO, kSettleMs);
}

void CquivoDllDemoDlg::OnViewEvent(int, int b, int, int d) {
  // Only the report that the video now shows re-applies the image processing to it.
  if (b != 0 || d != 0) return;
  OnCbnSelchangeColorFormat();
  OnBnClickedDeskew();
  OnBnClickedBoxSelect();
  OnBnClickedDelBkColor();
  OnBnClickedWatermark();
  OnBnClickedDenoise();
}

void CquivoDllDemoDlg::OnBnClickedProperty() {
  const QuivoDevice device = QuivoVideo_GetDevice(m_hVideo);
  QuivoDevice_ShowProperty(device, WindowHandle());
  QuivoDevice_Release(device);
}

void CquivoDllDemoDlg::OnBnClickedSwitchCamera() {
  if (m_cmbDevice.GetCurSel() < 0) {
    if (m_cmbDevice.GetCount() == 0) return;
    m_cmbDevice.SetCurSel(0);
  } else {
    // From the main camera to the first secondary one, from a secondary one to the first main one.
    const bool wantMain = QuivoDevice_GetQuivoType(SelectedDevice()) != QUIVO_TYPE_MAIN;
    int found = -1;
    for (size_t i = 0; i < m_vecDevices.size() && found < 0; ++i)
      if ((QuivoDevice_GetQuivoType(m_vecDevices[i]) == QUIVO_TYPE_MAIN) == wantMain) found = static_cast<int>(i);
    if (found < 0) return;
    m_cmbDevice.SetCurSel(found);
  }
  OnCbnSelchangeDevice();
}

void CquivoDllDemoDlg::FillModeList(QuivoDevice device) {
  if (!device) return;
  m_cmbMode.ResetContent();
  const int offered = QuivoDevice_GetSubtype(device);
  int mjpg = -1;
  for (const SubtypeName& s : kSubtypes) {
    if (!(offered & s.bit)) continue;
    const int at = m_cmbMode.AddString(s.name);
    if (s.bit == QUIVO_SUBTYPE_MJPG) mjpg = at;
  }
  m_cmbMode.SetCurSel(mjpg >= 0 ? mjpg : 0);
}

int CquivoDllDemoDlg::GetSelectedSubtype() {
  const int sel = m_cmbMode.GetCurSel();
  if (sel < 0) return 0;
  const std::wstring text = m_cmbMode.GetLBText(sel);
  for (const SubtypeName& s : kSubtypes)
    if (text == s.name) return s.bit;
  return 0;
}

void CquivoDllDemoDlg::FillResolutionList(QuivoDevice device, int subtype) {
  const int n = QuivoDevice_GetResolutionCountEx(device, subtype);
  if (n < 1) return;
  m_cmbResolution.ResetContent();
  for (int i = 0; i < n; ++i) {
    const int width = QuivoDevice_GetResolutionWidthEx(device, subtype, i);
    const int height = QuivoDevice_GetResolutionHeightEx(device, subtype, i);
    m_cmbResolution.AddString(ResolutionText(width, height));
  }
  m_cmbResolution.SetCurSel(0);
}

}  // namespace vistrel
