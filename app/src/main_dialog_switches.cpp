// The image-processing switches: each reads its control and hands the SDK the matching operation on
// the open video or on the live view.  The check boxes and the colour-format list are the only
// record of these settings, so the view-ready event runs the handlers again for each new video.
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace vistrel {
namespace {

constexpr int kColour = 0;
constexpr int kGrey = 1;
constexpr int kBlackAndWhite = 2;
constexpr int kViewPlain = 1;
constexpr int kViewMarking = 2;

// A check box's SDK switch of the open video: on with the argument 0, or off; nothing without one.
void SwitchVideo(QuivoVideo video, bool on, decltype(&QuivoVideo_EnableDeskew) enable,
                 decltype(&QuivoVideo_DisableDeskew) disable) {
  if (!video) return;
  if (on)
    enable(video, 0);
  else
    disable(video);
}

}  // namespace

// Without a video every video call is skipped; the controls keep their state for the next one.
void CquivoDllDemoDlg::OnBnClickedRotateLeft() {
  if (m_hVideo) QuivoVideo_RotateLeft(m_hVideo);
}
void CquivoDllDemoDlg::OnBnClickedRotateRight() {
  if (m_hVideo) QuivoVideo_RotateRight(m_hVideo);
}
void CquivoDllDemoDlg::OnBnClickedMirror() {
  if (m_hVideo) QuivoVideo_Mirror(m_hVideo);
}
void CquivoDllDemoDlg::OnBnClickedFlip() {
  if (m_hVideo) QuivoVideo_Flip(m_hVideo);
}

void CquivoDllDemoDlg::OnBnClickedDeskew() {
  SwitchVideo(m_hVideo, m_chkDeskew.GetCheck() != 0, QuivoVideo_EnableDeskew, QuivoVideo_DisableDeskew);
}

void CquivoDllDemoDlg::OnBnClickedDelBkColor() {
  SwitchVideo(m_hVideo, m_chkDelBkColor.GetCheck() != 0, QuivoVideo_EnableDelBkColor, QuivoVideo_DisableDelBkColor);
}

void CquivoDllDemoDlg::OnBnClickedBoxSelect() {
  if (IsItemChecked(IDC_BOX_SELECT) && m_hView) {
    QuivoView_SetState(m_hView, kViewMarking);
    return;
  }
  // The frame goes before the view leaves the marking state.
  QuivoView_SetSelectedRect(m_hView, 0);
  QuivoView_SetState(m_hView, kViewPlain);
}

void CquivoDllDemoDlg::OnCbnSelchangeColorFormat() {
  // The radios follow the list with or without a video; the SDK is called only with one.
  const int format = m_cmbColorFormat.GetCurSel();
  if (format == kColour) {
    CheckItem(IDC_SCAN_DOC, 0);
    CheckItem(IDC_SCAN_ID, 1);
    if (m_hVideo) {
      QuivoVideo_DisableGray(m_hVideo);
      QuivoVideo_DisableAdaptiveThreshold(m_hVideo);
    }
  } else if (format == kGrey) {
    if (m_hVideo) {
      QuivoVideo_EnableGray(m_hVideo);
      QuivoVideo_DisableAdaptiveThreshold(m_hVideo);
    }
  } else if (format == kBlackAndWhite) {
    CheckItem(IDC_SCAN_DOC, 1);
    CheckItem(IDC_SCAN_ID, 0);
    if (m_hVideo) {
      QuivoVideo_EnableAdaptiveThreshold(m_hVideo, 0);
      QuivoVideo_DisableGray(m_hVideo);
    }
  }
  // Grey has no shortcut radio.
  const bool shortcuts = format != kGrey;
  ShowItem(IDC_SCAN_DOC, shortcuts);
  ShowItem(IDC_SCAN_ID, shortcuts);
}

void CquivoDllDemoDlg::OnBnClickedScanDoc() {
  m_cmbColorFormat.SetCurSel(kBlackAndWhite);
  OnCbnSelchangeColorFormat();
}

void CquivoDllDemoDlg::OnBnClickedScanId() {
  m_cmbColorFormat.SetCurSel(kColour);
  OnCbnSelchangeColorFormat();
}

void CquivoDllDemoDlg::OnBnClickedDenoise() {
  SwitchVideo(m_hVideo, IsItemChecked(IDC_DENOISE) != 0, QuivoVideo_EnableSmooth, QuivoVideo_DisableSmooth);
}

}  // namespace vistrel
