// One capture: the frame of the open video becomes a file in the capture folder and an entry of the
// thumbnail strip, single or merged from two shots; and the switches that arm timed and
// motion-triggered capture.
#include <algorithm>
#include <utility>

#include "platform/local_time.h"
#include "ui/app.h"
#include "ui/ui_thread.h"
#include "vistrel/capture_math.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace vistrel {

platform::LocalTime (*g_pfnCaptureTime)() = platform::LocalTimeNow;

namespace {

constexpr wchar_t kSecondShotPrompt[] = L"<合成拍照中，请换第二张>";
constexpr wchar_t kScaleTooLarge[] = L"图片放大尺寸过大，图片保存尺寸不变！";
constexpr wchar_t kScaleCaption[] = L"提示";
constexpr wchar_t kNoBarcode[] = L"识别条码失败";
constexpr int kColourChannels = 3;
constexpr int kGreyChannels = 1;

// The SDK may report motion from a thread of its own; the capture runs on the UI thread.
void PLATFORM_STDCALL MoveDetectedThunk(int, int, void* user) {
  auto* dlg = static_cast<CquivoDllDemoDlg*>(user);
  ui::CallOnUiThread([dlg] {
    if (CquivoDllDemoDlg::IsLive(dlg)) dlg->OnBnClickedCapture();
  });
}

Size ImageSize(QuivoImage image) { return Size{QuivoImage_GetWidth(image), QuivoImage_GetHeight(image)}; }

// True when the SDK resampled the image to that size.
bool ResizeTo(QuivoImage image, Size size) {
  return IsPictureSize(size) &&
         QuivoImage_Resize(image, static_cast<int>(size.width), static_cast<int>(size.height), 0) != 0;
}

// Without a capture folder a capture has no place to go: it runs on as a failed save does.
bool SaveCapture(QuivoImage image, const std::wstring& name) {
  return !name.empty() && QuivoImage_Save(image, name.c_str(), 0) != 0;
}

// Copies the whole of src into dst at (x, y), with the rectangles the blend takes.
void BlendAt(QuivoImage dst, int x, int y, QuivoImage src, Size srcSize) {
  const int w = static_cast<int>(srcSize.width);
  const int h = static_cast<int>(srcSize.height);
  QuivoRect to = QuivoGlobal_CreateRect(x, y, w, h);
  QuivoRect from = QuivoGlobal_CreateRect(0, 0, w, h);
  QuivoImage_Blend(dst, to, src, from, 0, 0);
  QuivoRect_Release(to);
  QuivoRect_Release(from);
}

}  // namespace

void CquivoDllDemoDlg::OnBnClickedCapture() {
  UpdateData(true);  // a refused value shows its message but does not stop the capture
  BeginWaitCursor();
  // Box select and deskew can make the still smaller than the video: the watermark is fitted into
  // it for this capture and put back afterwards.  Kept here, so a capture nested in a message box
  // below restores what it found and the outermost one the position before them all.
  const int keptX = m_nWaterX, keptY = m_nWaterY;
  bool restoreWatermark = false;
  if (IsItemChecked(IDC_WATERMARK) && (IsItemChecked(IDC_BOX_SELECT) || IsItemChecked(IDC_DESKEW))) {
    PlaceWatermark(0);
    if (m_nWaterX != keptX || m_nWaterY != keptY) {
      OnBnClickedWatermark();
      restoreWatermark = true;
    }
  }
  QuivoImage image = QuivoVideo_CreateImage(m_hVideo, 0, m_hView);
  if (image) {
    // No folder, no name: nothing is written, above all not at the root of the drive.
    const std::wstring name =
        m_strCaptureFolder.empty()
            ? std::wstring()
            : CaptureFileName(m_strCaptureFolder, g_pfnCaptureTime(),
                              m_cmbImageFormat.GetLBText(m_cmbImageFormat.GetCurSel()));
    if (m_chkMerge.GetCheck())
      CaptureMerged(image, name);
    else
      CaptureSingle(image, name);
  }
  if (restoreWatermark) {
    m_nWaterX = keptX;
    m_nWaterY = keptY;
    OnBnClickedWatermark();
  }
  EndWaitCursor();
}

void CquivoDllDemoDlg::CaptureMerged(QuivoImage image, const std::wstring& name) {
  if (!m_hFirstShot) {
    m_hFirstShot = image;  // held as taken, without DPI, scale or shrink
    MessageBox(kSecondShotPrompt, ui::AppName());
    return;
  }
  // Taken out of the member before anything else runs, so a capture nested in a message box
  // below can never release it a second time.
  const QuivoImage first = std::exchange(m_hFirstShot, 0);
  const Size a = ImageSize(first);
  const Size b = ImageSize(image);
  // Without either radio checked (a stored merge type outside 0 and 1) the shots go one above the other.
  const bool sideBySide = !IsItemChecked(IDC_MERGE_VERTICAL) && IsItemChecked(IDC_MERGE_HORIZONTAL);
  const Size merged = sideBySide ? Size{a.width + b.width, std::max(a.height, b.height)}
                                 : Size{std::max(a.width, b.width), a.height + b.height};
  const int channels = m_cmbColorFormat.GetCurSel() == 0 ? kColourChannels : kGreyChannels;
  QuivoImage picture = IsPictureSize(merged) ? QuivoGlobal_CreateImage(static_cast<int>(merged.width),
                                                                      static_cast<int>(merged.height), channels)
                                             : 0;
  if (picture) {
    BlendAt(picture, 0, 0, first, a);
    BlendAt(picture, sideBySide ? static_cast<int>(a.width) : 0, sideBySide ? 0 : static_cast<int>(a.height), image, b);
    ApplyDpi(picture);
    ApplyScale(picture);
    if (SaveCapture(picture, name)) QuivoThumbnail_Add(m_hThumbnail, name.c_str());
  }
  QuivoImage_Release(picture);
  QuivoImage_Release(first);
  QuivoImage_Release(image);
}

void CquivoDllDemoDlg::CaptureSingle(QuivoImage image, const std::wstring& name) {
  ApplyDpi(image);
  ApplyScale(image);
  ShrinkForSave32(image);
  if (SaveCapture(image, name)) {
    QuivoView_PlayCaptureEffect(m_hView);
    QuivoThumbnail_Add(m_hThumbnail, name.c_str());
  }
  if (m_chkBarcode.GetCheck()) ShowBarcodes(image);
  QuivoImage_Release(image);
}

void CquivoDllDemoDlg::ShowBarcodes(QuivoImage image) {
  QuivoGlobal_DiscernBarcode(image);
  const int n = QuivoGlobal_GetBarcodeCount();
  if (n < 1) {
    MessageBox(kNoBarcode, ui::AppName());
    return;
  }
  std::wstring text;
  for (int i = 0; i < n; ++i) {
    wchar_t* code = QuivoGlobal_GetBarcodeData(i);
    if (code) text += code;
    text += L"\r\n";
    QuivoGlobal_DestroyString(code);
  }
  MessageBox(text, ui::AppName());
}

void CquivoDllDemoDlg::ApplyDpi(QuivoImage image) {
  if (!IsItemChecked(IDC_ENABLE_DPI) || !image) return;
  const int oldX = QuivoImage_GetXDPI(image);
  const int oldY = QuivoImage_GetYDPI(image);
  const int newX = GetItemInt(IDC_X_DPI);
  const int newY = GetItemInt(IDC_Y_DPI);
  // A DPI of 0, a negative one or none at all stamps nothing.
  if (newX <= 0 || newY <= 0) return;
  // A picture whose old DPI is unknown is stamped and keeps its pixels.
  const auto size = DpiResampledSize(ImageSize(image), oldX, oldY, newX, newY);
  if (size && !WithinPixelLimit(*size)) {
    MessageBox(kScaleTooLarge, kScaleCaption);
    return;
  }
  if (size && !IsPictureSize(*size)) return;  // shrunk below a pixel: it keeps its own DPI
  QuivoImage_SetXDPI(image, newX);
  QuivoImage_SetYDPI(image, newY);
  // The stamp must tell the picture's real size: a resample that does not happen takes it back.
  if (size && !ResizeTo(image, *size)) {
    QuivoImage_SetXDPI(image, oldX);
    QuivoImage_SetYDPI(image, oldY);
  }
}

void CquivoDllDemoDlg::ApplyScale(QuivoImage image) {
  const int percent = GetItemInt(IDC_SCALE);
  const auto size = ScaledSize(ImageSize(image), percent);
  if (!size) return;  // a scale below 1 scales nothing
  if (!WithinPixelLimit(*size)) {
    MessageBox(kScaleTooLarge, kScaleCaption);
    return;
  }
  if (percent != 100) ResizeTo(image, *size);
}

void CquivoDllDemoDlg::ShrinkForSave32(QuivoImage image) {
  if (!IsItemChecked(IDC_SAVE32)) return;
  const Size size = ImageSize(image);
  const int n = Save32Percent(size);
  ResizeTo(image, Size{n * size.width / 100, n * size.height / 100});
}

void CquivoDllDemoDlg::OnEnKillfocusScale() {
  const int v = GetItemInt(IDC_SCALE);
  if (v < 1)
    SetItemText(IDC_SCALE, L"1");
  else if (v > 200)
    SetItemText(IDC_SCALE, L"200");
}

void CquivoDllDemoDlg::OnBnClickedTimedCapture() {
  if (m_chkTimedCapture.GetCheck()) {
    if (!UpdateData(true)) {
      m_chkTimedCapture.SetCheck(0);
      return;
    }
    SetTimer(TIMER_CAPTURE, m_nInterval * 1000);
    EnableItem(IDC_INTERVAL, false);
    m_chkMoveDetect.SetCheck(0);
    OnBnClickedMoveDetect();
  } else {
    KillTimer(TIMER_CAPTURE);
    EnableItem(IDC_INTERVAL, true);
  }
}

void CquivoDllDemoDlg::OnBnClickedMoveDetect() {
  if (m_chkMoveDetect.GetCheck()) {
    m_chkTimedCapture.SetCheck(0);
    OnBnClickedTimedCapture();
    QuivoVideo_EnableMoveDetec(m_hVideo, 0, MoveDetectedThunk, this);
  } else {
    QuivoVideo_DisableMoveDetec(m_hVideo);
  }
}

void CquivoDllDemoDlg::OnBnClickedMerge() {
  QuivoImage_Release(std::exchange(m_hFirstShot, 0));
  const bool on = m_chkMerge.GetCheck() != 0;
  EnableItem(IDC_MERGE_VERTICAL, on);
  EnableItem(IDC_MERGE_HORIZONTAL, on);
}

void CquivoDllDemoDlg::OnBnClickedNoOp() {}

}  // namespace vistrel
