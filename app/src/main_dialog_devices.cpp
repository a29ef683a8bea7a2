// The camera list: cameras as the SDK reports them, their formats and resolutions.
#include <cstdio>

#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace vistrel {
namespace {

struct SubtypeName {
  int bit;
  const wchar_t* name;
};
const SubtypeName kSubtypes[] = {{QUIVO_SUBTYPE_YUY2, L"YUY2"}, {QUIVO_SUBTYPE_MJPG, L"MJPG"}, {QUIVO_SUBTYPE_UYVY, L"UYVY"}};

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
