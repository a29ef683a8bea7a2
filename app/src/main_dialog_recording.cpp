// Recording the open video into a file on drive C:, through the SDK's recorder.
#include <cstdint>

#include "vistrel/main_dialog.h"

namespace vistrel {
namespace {

// Above this many pixels the recorder is asked for 1600 x 1200 instead, if the user agrees.
constexpr int64_t kBestRecordingPixels = 1920000;
constexpr int kAdvisedWidth = 1600;
constexpr int kAdvisedHeight = 1200;
constexpr int kFramesPerSecond = 15;

constexpr wchar_t kResolutionAdvice[] =
    L"视频分辨率小于200万时，录制效果最佳，建议您切换到1600X1200或相近分辨率后继续录制视频\r\n是否继续录制？";
constexpr wchar_t kAdviceCaption[] = L"录像";
constexpr wchar_t kCreateFailed[] = L"创建录像对象失败";
constexpr wchar_t kPrepareFailed[] = L"录像预处理失败";
constexpr wchar_t kAddSourceFailed[] = L"添加视频源失败";
constexpr wchar_t kStarted[] = L"开始录像";
constexpr wchar_t kStartFailed[] = L"开始录像失败";
constexpr wchar_t kStopped[] = L"录像已停止";

}  // namespace

void CquivoDllDemoDlg::OnBnClickedStartRecord() {
  if (!m_hVideo) return;
  int width = QuivoVideo_GetWidth(m_hVideo);
  int height = QuivoVideo_GetHeight(m_hVideo);
  if (static_cast<int64_t>(width) * height > kBestRecordingPixels) {
    if (MessageBox(kResolutionAdvice, kAdviceCaption, ui::kMbYesNo) != ui::kIdYes) return;
    width = kAdvisedWidth;  // the video itself keeps its resolution
    height = kAdvisedHeight;
  }
  const std::wstring path = L"C:\\quivoDLLDemo." + m_cmbVideoFormat.GetLBText(m_cmbVideoFormat.GetCurSel());
  if (m_hRecorder) {
    QuivoGlobal_VideoCapStop(m_hRecorder);
    QuivoGlobal_DestroyVideoCap(m_hRecorder);
    m_hRecorder = 0;
  }
  m_hRecorder = QuivoGlobal_CreatVideoCap();
  if (!m_hRecorder) {
    MessageBox(kCreateFailed, L"");
    return;
  }
  const int audio = QuivoGlobal_VideoCapGetAudioDevNum() > 0 ? 0 : -1;
  // A recorder that fails from here on stays held until the next start, the stop or the video's close.
  if (!QuivoGlobal_VideoCapPreCap(m_hRecorder, path.c_str(), audio, kFramesPerSecond, 1, width, height, 1)) {
    MessageBox(kPrepareFailed, L"");
    return;
  }
  if (!QuivoGlobal_VideoCapAddVideoSrc(m_hRecorder, m_hVideo)) {
    MessageBox(kAddSourceFailed, L"");
    return;
  }
  MessageBox(QuivoGlobal_VideoCapStart(m_hRecorder) ? kStarted : kStartFailed, L"");
}

void CquivoDllDemoDlg::OnBnClickedStopRecord() {
  if (!m_hVideo || !m_hRecorder) return;
  QuivoGlobal_VideoCapStop(m_hRecorder);
  QuivoGlobal_DestroyVideoCap(m_hRecorder);
  m_hRecorder = 0;
  MessageBox(kStopped, L"");
}

}  // namespace vistrel
