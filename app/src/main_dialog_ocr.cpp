// OCR through the camera SDK: of the current frame into D:\ocr.pdf, and of the two files D:\1.jpg
// and D:\2.jpg, recognised in the background, into D:\ocrList.pdf.
#include <string>

#include "ui/app.h"
#include "ui/ui_thread.h"
#include "vistrel/main_dialog.h"

namespace vistrel {
namespace {

constexpr wchar_t kOcrDrive[] = L"D:";
constexpr wchar_t kOcrSucceeded[] = L"ocr识别成功！";
constexpr wchar_t kOcrFailed[] = L"ocr识别失败！";
constexpr wchar_t kVideoNotOpen[] = L"视频未打开！";
constexpr wchar_t kInputsMissing[] = L"没有找到1.jpg或2.jpg";
constexpr int kOcrType = 1;

// name on the OCR drive, as "%s\name" filled with the drive.
std::wstring OnOcrDrive(const wchar_t* name) { return std::wstring(kOcrDrive) + L"\\" + name; }

// The SDK reports from its own thread while the handler's stop may be waiting for that thread, so
// the report is queued for the UI thread without waiting; there it reaches only a dialog that still
// exists.
void PLATFORM_STDCALL OcrListDoneThunk(int type, int status, void* user) {
  auto* dlg = static_cast<CquivoDllDemoDlg*>(user);
  ui::PostToUiThread([=] {
    if (CquivoDllDemoDlg::IsLive(dlg)) dlg->OnOcrListDone(type, status);
  });
}

}  // namespace

void CquivoDllDemoDlg::OnBnClickedOcr() {
  if (!m_hVideo) {
    MessageBox(kVideoNotOpen, ui::AppName());
    return;
  }
  UpdateData(true);
  const QuivoImage image = QuivoVideo_CreateImage(m_hVideo, 0, m_hView);
  if (!image) return;
  const std::wstring path = OnOcrDrive(L"ocr.pdf");
  // Success is told only when the recognition ran and its file was written.
  const bool done = QuivoGlobal_DiscernOcr(kOcrType, image, 0, 0) != 0 && QuivoGlobal_WaitOcrDiscern() != 0 &&
                    QuivoGlobal_SaveOcr(path.c_str(), 0) != 0;
  QuivoImage_Release(image);
  MessageBox(done ? kOcrSucceeded : kOcrFailed, ui::AppName());
}

void CquivoDllDemoDlg::OnBnClickedOcrList() {
  // One request at a time: the running one owns the list until its last report.
  if (m_bOcrListBusy) return;
  // A list left by a request whose files were missing goes before a new one is made.
  if (m_hOcrList) {
    QuivoImageList_Release(m_hOcrList);
    m_hOcrList = 0;
  }
  m_hOcrList = QuivoGlobal_CreateImageList();
  if (!m_hOcrList) return;
  UpdateData(true);
  const QuivoImage a = QuivoGlobal_CreateImageFromFile(OnOcrDrive(L"1.jpg").c_str(), 0);
  const QuivoImage b = QuivoGlobal_CreateImageFromFile(OnOcrDrive(L"2.jpg").c_str(), 0);
  if (!a || !b) {
    QuivoImage_Release(a);
    QuivoImage_Release(b);
    MessageBox(kInputsMissing, ui::AppName());
    return;  // the empty list stays held until the next request or the close
  }
  // An image the list did not take is still ours to release.
  const bool addedA = QuivoImageList_Add(m_hOcrList, a) != 0;
  if (!addedA) QuivoImage_Release(a);
  const bool addedB = addedA && QuivoImageList_Add(m_hOcrList, b) != 0;
  if (!addedB) QuivoImage_Release(b);
  m_bOcrListBusy = 1;
  if (!addedB || !QuivoGlobal_DiscernOcrList(kOcrType, m_hOcrList, OcrListDoneThunk, this)) {
    // Not started: no report will come to end the request.
    m_bOcrListBusy = 0;
    QuivoImageList_Release(m_hOcrList);
    m_hOcrList = 0;
    MessageBox(kOcrFailed, ui::AppName());
  }
}

void CquivoDllDemoDlg::OnOcrListDone(int type, int status) {
  // A report after the close or the stop, when no request waits any more, is dropped.
  if (!m_bOcrListBusy || type != kOcrType) return;
  if (status == 0) {
    QuivoImageList_Release(m_hOcrList);
    m_hOcrList = 0;
    const std::wstring path = OnOcrDrive(L"ocrList.pdf");
    const bool saved = QuivoGlobal_SaveOcr(path.c_str(), 0) != 0;
    MessageBox(saved ? kOcrSucceeded : kOcrFailed, ui::AppName());
    m_bOcrListBusy = 0;
  } else if (status == -1) {
    QuivoImageList_Release(m_hOcrList);
    m_hOcrList = 0;
    MessageBox(kOcrFailed, ui::AppName());
    m_bOcrListBusy = 0;
  }
  // Any other status is progress: the list stays with the running request.
}

}  // namespace vistrel
