// The camera controls: brightness and focus on their sliders with automatic modes, the hidden
// exposure and second brightness controls, the focus button, and the dialog's timers, which
// settle the focus after each video start.  Brightness and focus go to quivoconfig.ini at once.
#include <climits>
#include <cwchar>
#include <string>

#include "platform/profile.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace vistrel {
namespace {

constexpr wchar_t kCameraSection[] = L"SETTING";
constexpr wchar_t kBrightnessKey[] = L"亮度";
constexpr wchar_t kFocusKey[] = L"焦点";
constexpr std::size_t kValueBuffer = 260;

// Property numbers and queries of the SDK.
constexpr int kBrightness = 1;  // video amplifier
constexpr int kExposure = 1;    // camera control
constexpr int kFocus = 7;       // camera control
constexpr int kQueryMin = 1;
constexpr int kQueryMax = 2;
constexpr int kQueryCurrent = 5;
constexpr int kByHand = 0;
constexpr int kAutomatic = 1;
// The focus every video start sets first, before the stored one.
constexpr int kStartFocus = 423;
constexpr unsigned kSettleMs = 2000;

// The integer at the start of a text (blanks, a sign, digits); 0 when there is none, and the
// nearest int for one too large.
int LeadingInt(const std::wstring& text) {
  const long long v = std::wcstoll(text.c_str(), nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

std::wstring Decimal(int v) { return std::to_wstring(v); }

std::wstring ReadCameraKey(const wchar_t* key) {
  return platform::GetIniString(kCameraSection, key, L"0", kValueBuffer, g_strConfigFile);
}

void WriteCameraKey(const wchar_t* key, const std::wstring& value) {
  platform::WriteIniString(kCameraSection, key, value, g_strConfigFile);
}

}  // namespace

void CquivoDllDemoDlg::LoadCameraControls(QuivoDevice device) {
  if (!device) return;
  const int minB = QuivoDevice_GetVideoProcAmp(device, kBrightness, kQueryMin);
  const int maxB = QuivoDevice_GetVideoProcAmp(device, kBrightness, kQueryMax);
  const std::wstring brightness = ReadCameraKey(kBrightnessKey);
  QuivoDevice_SetVideoProcAmp(device, kBrightness, LeadingInt(brightness), kByHand);
  m_sldBrightness.SetRange(minB, maxB);
  m_sldBrightness.SetPos(LeadingInt(brightness));
  m_sldBrightness.SetTicFreq(1);
  SetItemText(IDC_BRIGHTNESS_VALUE, brightness);  // as stored, a number or not

  QuivoDevice_SetCameraControl(device, kFocus, kStartFocus, kByHand);
  const int minF = QuivoDevice_GetCameraControl(device, kFocus, kQueryMin);
  const int maxF = QuivoDevice_GetCameraControl(device, kFocus, kQueryMax);
  const std::wstring focus = ReadCameraKey(kFocusKey);
  QuivoDevice_SetCameraControl(device, kFocus, LeadingInt(focus), kByHand);
  // A fixed-focus camera has nothing to adjust; the next camera may have.
  const bool adjustable = minF != maxF;
  m_sldFocus.Enable(adjustable);
  EnableItem(IDC_AUTO_FOCUS, adjustable);
  m_sldFocus.SetRange(minF, maxF);
  m_sldFocus.SetPos(LeadingInt(focus));
  m_sldFocus.SetTicFreq(1);
  SetItemText(IDC_FOCUS_VALUE, focus);
}

void CquivoDllDemoDlg::OnTimer(uintptr_t id) {
  const QuivoDevice device = SelectedDevice();
  switch (id) {
    case TIMER_CAPTURE:
      OnBnClickedCapture();  // it keeps running
      break;
    case TIMER_FOCUS_AUTO:
      KillTimer(TIMER_FOCUS_AUTO);
      if (device) QuivoDevice_SetCameraControl(device, kFocus, 1, kAutomatic);
      if (IsItemChecked(IDC_AUTO_FOCUS)) m_sldFocus.Enable(false);
      SetTimer(TIMER_FOCUS_LOCK, kSettleMs);
      break;
    case TIMER_FOCUS_LOCK: {
      KillTimer(TIMER_FOCUS_LOCK);
      // The focus the camera found is fixed by hand, shown and stored.
      int reached = m_sldFocus.GetPos();
      if (device) {
        const int v = QuivoDevice_GetCameraControl(device, kFocus, kQueryCurrent);
        QuivoDevice_SetCameraControl(device, kFocus, v, kByHand);
        reached = QuivoDevice_GetCameraControl(device, kFocus, kQueryCurrent);
      }
      m_sldFocus.SetPos(reached);
      SetItemText(IDC_FOCUS_VALUE, Decimal(reached));
      WriteCameraKey(kFocusKey, Decimal(reached));
      break;
    }
    case TIMER_EXPOSURE_AUTO:
      KillTimer(TIMER_EXPOSURE_AUTO);
      if (device) QuivoDevice_SetCameraControl(device, kExposure, 1, kAutomatic);
      m_sldBrightness.Enable(false);
      break;
    default:
      break;
  }
  DefaultTimer(static_cast<int>(id));
}

void CquivoDllDemoDlg::OnHScroll(unsigned, unsigned, int sliderId) {
  // The position comes from the slider itself, so every kind of notification counts.
  const QuivoDevice device = SelectedDevice();
  switch (sliderId) {
    case IDC_BRIGHTNESS2: {
      const int p = m_sldBrightness2.GetPos();
      if (device) QuivoDevice_SetVideoProcAmp(device, kBrightness, p, kByHand);
      SetItemText(IDC_BRIGHTNESS2_VALUE, Decimal(p));
      break;
    }
    case IDC_EXPOSURE: {
      const int p = m_sldExposure.GetPos();
      if (p == m_nLastExposure) break;
      m_nLastExposure = p;
      if (device) QuivoDevice_SetCameraControl(device, kExposure, p, kByHand);
      SetItemText(IDC_EXPOSURE_VALUE, Decimal(p));
      break;
    }
    case IDC_BRIGHTNESS: {
      const int p = m_sldBrightness.GetPos();
      if (device) QuivoDevice_SetVideoProcAmp(device, kBrightness, p, kByHand);
      SetItemText(IDC_BRIGHTNESS_VALUE, Decimal(p));
      WriteCameraKey(kBrightnessKey, Decimal(p));
      break;
    }
    case IDC_FOCUS_SLIDER: {
      const int p = m_sldFocus.GetPos();
      if (device) QuivoDevice_SetCameraControl(device, kFocus, p, kByHand);
      SetItemText(IDC_FOCUS_VALUE, Decimal(p));
      WriteCameraKey(kFocusKey, Decimal(p));
      break;
    }
    default:
      break;
  }
}

void CquivoDllDemoDlg::OnBnClickedAutoBrightness() {
  ApplyAutomatic(IDC_AUTO_BRIGHTNESS, QuivoDevice_GetVideoProcAmp, QuivoDevice_SetVideoProcAmp, kBrightness,
                 m_sldBrightness, IDC_BRIGHTNESS_VALUE, kBrightnessKey, L"自动调亮");
}

void CquivoDllDemoDlg::OnBnClickedAutoFocus() {
  ApplyAutomatic(IDC_AUTO_FOCUS, QuivoDevice_GetCameraControl, QuivoDevice_SetCameraControl, kFocus, m_sldFocus,
                 IDC_FOCUS_VALUE, kFocusKey, L"自动调焦");
}

void CquivoDllDemoDlg::ApplyAutomatic(int check, PropertyGet get, PropertySet set, int property,
                                      ui::SliderCtrl& slider, int valueEdit, const wchar_t* valueKey,
                                      const wchar_t* checkKey) {
  const QuivoDevice device = SelectedDevice();
  const int before = device ? get(device, property, kQueryCurrent) : 0;
  const bool automatic = IsItemChecked(check) != 0;
  if (automatic && device) {
    set(device, property, 0, kAutomatic);
    slider.Enable(false);
  } else {
    if (device) set(device, property, before, kByHand);
    slider.Enable(true);
  }
  // Without a device the slider shows what there is to store.
  const int now = device ? get(device, property, kQueryCurrent) : slider.GetPos();
  slider.SetPos(now);
  SetItemText(valueEdit, Decimal(now));
  WriteCameraKey(valueKey, Decimal(now));
  WriteCameraKey(checkKey, Decimal(automatic ? 1 : 0));
}

void CquivoDllDemoDlg::OnBnClickedExposure() {
  const QuivoDevice device = SelectedDevice();
  if (IsItemChecked(IDC_EXPOSURE_AUTO)) {
    m_sldExposure.Enable(false);
    if (!device) return;
    const int v = QuivoDevice_GetCameraControl(device, kExposure, kQueryCurrent);
    QuivoDevice_SetCameraControl(device, kExposure, v, kAutomatic);
    SetItemText(IDC_EXPOSURE_VALUE, Decimal(v));
  } else if (IsItemChecked(IDC_EXPOSURE_MANUAL)) {
    m_sldExposure.Enable(true);
    if (!device) return;
    const int p = m_sldExposure.GetPos();
    m_nLastExposure = p;
    QuivoDevice_SetCameraControl(device, kExposure, p, kByHand);
    SetItemText(IDC_EXPOSURE_VALUE, Decimal(p));
  }
}

void CquivoDllDemoDlg::OnBnClickedFocus() {
  if (const QuivoDevice device = SelectedDevice()) QuivoDevice_SetCameraControl(device, kFocus, 0, kAutomatic);
}

}  // namespace vistrel
