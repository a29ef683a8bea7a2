// The watermark of the main dialog: measured, placed inside the capture and handed to the SDK.
#include "ui/app.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"
#include "vistrel/watermark_dialog.h"
#include "vistrel/watermark_math.h"

namespace vistrel {
namespace {

// Stands for the width of the date and time line the SDK draws.
constexpr wchar_t kDateSample[] = L"2019/02/23 10:46:58";
constexpr wchar_t kOpenVideoFirst[] = L"请打开视频再添加水印!";

}  // namespace

// Starts from the video's own width and height and replaces both only when a trial still reports
// two positive sides, so a failed still leaves the video's size in place.
void CquivoDllDemoDlg::GetCaptureSize(int& width, int& height) {
  width = QuivoVideo_GetWidth(m_hVideo);
  height = QuivoVideo_GetHeight(m_hVideo);
  if (!IsItemChecked(IDC_BOX_SELECT) && !IsItemChecked(IDC_DESKEW)) return;
  // The cut of box select or deskew shows only in a still.
  const QuivoImage trial = QuivoVideo_CreateImage(m_hVideo, 0, m_hView);
  if (!trial) return;
  const int w = QuivoImage_GetWidth(trial);
  const int h = QuivoImage_GetHeight(trial);
  QuivoImage_Release(trial);
  if (w > 0 && h > 0) {
    width = w;
    height = h;
  }
}

// One extent serves the text and the date line: the wider of the two, the text winning a tie. A
// text 120 wide against a sample of 180 stores the sample's rectangle, height included.
void CquivoDllDemoDlg::MeasureWatermark() {
  const ui::Rect text = ui::MeasureText(*this, m_lfWater, m_strWaterText);
  const ui::Rect sample = ui::MeasureText(*this, m_lfWater, kDateSample);
  const ui::Rect& wider = text.Width() < sample.Width() ? sample : text;
  m_rcWaterExtent = WaterRect{wider.left, wider.top, wider.right, wider.bottom};
}

// Flag 1 moves the block to the stored corner; other values keep the current offset and pull it
// back inside the capture. Only the fields change, so the caller must run the watermark handler
// for the SDK to see them.
void CquivoDllDemoDlg::PlaceWatermark(int flag) {
  int w = 0, h = 0;
  GetCaptureSize(w, h);
  const int64_t tw = int64_t{m_rcWaterExtent.right} - m_rcWaterExtent.left;
  const int64_t th = int64_t{m_rcWaterExtent.bottom} - m_rcWaterExtent.top;
  const WaterPosition p = flag == 1 ? SnapWatermark(m_nWaterPos, w, h, tw, th)
                                    : ClampWatermark({m_nWaterX, m_nWaterY}, w, h, tw, th);
  m_nWaterX = p.x;
  m_nWaterY = p.y;
}

// Reads the whole watermark state afresh on each call, so the settings dialog can change fields
// and then send this command to apply them.
void CquivoDllDemoDlg::OnBnClickedWatermark() {
  const bool on = IsItemChecked(IDC_WATERMARK) != 0;
  EnableItem(IDC_SET_WATERMARK, on);
  if (!on) {
    if (m_hVideo) {
      QuivoVideo_DisableAddText(m_hVideo);
      QuivoVideo_DisableDate(m_hVideo);
    }
    return;
  }
  if (!m_hVideo) return;
  // An extent of zero height counts as not yet measured.
  if (m_rcWaterExtent.bottom == m_rcWaterExtent.top) MeasureWatermark();
  const LogFont& f = m_lfWater;
  // The fifth value is the SDK's constant 1, not the stored weight.
  const QuivoFont face = QuivoGlobal_CreateTypeface(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, 1,
                                                    f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfFaceName);
  if (m_bWaterText)
    QuivoVideo_EnableAddText(m_hVideo, face, m_nWaterX, m_nWaterY, m_strWaterText.c_str(), m_clrWater, 0);
  else
    QuivoVideo_DisableAddText(m_hVideo);
  // The date line sits one extent height below the text's y, even with the text off: y 20 and
  // height 30 give 50. The sum is made in 64 bits and cut to the int range in the call.
  const int64_t dateY = int64_t{m_nWaterY} + (int64_t{m_rcWaterExtent.bottom} - m_rcWaterExtent.top);
  if (m_bWaterTime)
    QuivoVideo_EnableDate(m_hVideo, face, m_nWaterX,
                          static_cast<int>(dateY > INT32_MAX ? INT32_MAX : (dateY < INT32_MIN ? INT32_MIN : dateY)),
                          m_clrWater, 0);
  else
    QuivoVideo_DisableDate(m_hVideo);
  // Both lines share this face, so its release waits until both calls are done.
  QuivoFont_Release(face);
}

void CquivoDllDemoDlg::OnBnClickedSetWatermark() {
  if (!m_hVideo) {
    MessageBox(kOpenVideoFirst, ui::AppName());
    return;
  }
  CWatermarkDlg dlg(this);
  dlg.DoModal();
}

}  // namespace vistrel
