// The fingerprint requests: capturing a template and a feature through the SDK's fingerprint
// module, comparing them, and comparing the ID card's fingerprint with the feature.
#include <string>

#include "QuivoDll.h"
#include "ui/app.h"
#include "ui/ui_thread.h"
#include "vistrel/main_dialog.h"

namespace vistrel {

namespace {

// What differs between the template's flow and the feature's.
struct FingerFlow {
  int event;
  QuivoMemory CquivoDllDemoDlg::*held;
  bool CquivoDllDemoDlg::*waiting;
  int(PLATFORM_STDCALL* stop)();
  QuivoMemory(PLATFORM_STDCALL* data)();
  const wchar_t* noData;
  const wchar_t* got;
  const wchar_t* file;
  const wchar_t* notSaved;
};

const FingerFlow kTemplateFlow = {4,
                                  &CquivoDllDemoDlg::m_hTemplate,
                                  &CquivoDllDemoDlg::m_bWaitTemplate,
                                  QuivoGlobal_StopGetRidgelTemplate,
                                  QuivoGlobal_GetRidgelTemplateData,
                                  L"获取指纹模板失败",
                                  L"获取指纹模板成功",
                                  L"D:\\template.jpg",
                                  L"保存指纹图片到D:\\template.jpg失败！"};
const FingerFlow kFeatureFlow = {8,
                                 &CquivoDllDemoDlg::m_hFeature,
                                 &CquivoDllDemoDlg::m_bWaitFeature,
                                 QuivoGlobal_StopGetRidgelFeature,
                                 QuivoGlobal_GetRidgelFeatureData,
                                 L"获取指纹特征失败",
                                 L"获取指纹特征成功",
                                 L"D:\\feature.jpg",
                                 L"保存指纹图片到D:\\feature.jpg失败！"};

// The SDK reports from its own thread and its stop waits for that thread, which the handler calls:
// the report is queued for the UI thread and this returns at once.
void PLATFORM_STDCALL FingerprintEventThunk(int event, void* user) {
  auto* dlg = static_cast<CquivoDllDemoDlg*>(user);
  ui::PostToUiThread([dlg, event] {
    if (CquivoDllDemoDlg::IsLive(dlg)) dlg->OnFingerprintEvent(event);
  });
}

}  // namespace

void CquivoDllDemoDlg::OnBnClickedGetTemplate() {
  if (QuivoGlobal_GetRidgelTemplate(FingerprintEventThunk, this)) {
    m_bWaitTemplate = true;  // before the box, whose loop may already run the report
    MessageBox(L"请按压手指！", ui::AppName());
  } else {
    MessageBox(L"获取指纹模板失败！", ui::AppName());
  }
}

void CquivoDllDemoDlg::OnBnClickedGetFeature() {
  if (QuivoGlobal_GetRidgelFeature(FingerprintEventThunk, this)) {
    m_bWaitFeature = true;
    MessageBox(L"请按压手指！", ui::AppName());
  } else {
    MessageBox(L"获取指纹特征失败！", ui::AppName());
  }
}

void CquivoDllDemoDlg::OnFingerprintEvent(int event) {
  const FingerFlow* flow = event == kTemplateFlow.event ? &kTemplateFlow
                           : event == kFeatureFlow.event ? &kFeatureFlow
                                                         : nullptr;
  // A report of a capture this dialog no longer waits for (one more queued before its stop took
  // effect), or one that comes after the dialog closed, is dropped.
  if (!flow || !(this->*flow->waiting) || !IsOpen()) return;
  this->*flow->waiting = false;
  QuivoMemory& held = this->*flow->held;
  QuivoMemory_Release(held);  // 1
  held = 0;
  flow->stop();                // 2
  held = flow->data();         // 3
  if (!held) {
    MessageBox(flow->noData, ui::AppName());
    return;
  }
  MessageBox(flow->got, ui::AppName());  // 4: the image follows once the user has closed it
  const QuivoImage image = QuivoGlobal_GetRidgelImage();  // 5
  if (!image || !QuivoImage_Save(image, flow->file, 0)) MessageBox(flow->notSaved, ui::AppName());
  QuivoImage_Release(image);
}

// The score of a verification as the user reads it.
void CquivoDllDemoDlg::ShowVerifyResult(int score) {
  if (score == -1)
    MessageBox(L"比对失败！", ui::AppName());
  else if (score >= 50)
    MessageBox(L"匹配成功:" + std::to_wstring(score), ui::AppName());
  else
    MessageBox(L"匹配失败:" + std::to_wstring(score), ui::AppName());
}

void CquivoDllDemoDlg::OnBnClickedCompare() {
  if (!m_hTemplate) {
    MessageBox(L"先获取模板！", ui::AppName());
    return;
  }
  if (!m_hFeature) {
    MessageBox(L"先获取特征！", ui::AppName());
    return;
  }
  ShowVerifyResult(QuivoGlobal_RidgelVerify(m_hTemplate, m_hFeature));
}

void CquivoDllDemoDlg::OnBnClickedIdCardFingerCompare() {
  // The card's record is ours, as every handle the SDK hands out: it goes back on every road.
  const QuivoMemory card = QuivoGlobal_GetIdCardFingerprint();
  if (!card) {
    ui::ShowMessageBox(nullptr, L"没有采集到身份证内置指纹数据", L"Msg");
    return;
  }
  if (!m_hFeature) {
    QuivoMemory_Release(card);
    ui::ShowMessageBox(nullptr, L"没有采集到指纹特征数据", L"Msg");
    return;
  }
  const int score = QuivoGlobal_RidgelVerify(card, m_hFeature);
  QuivoMemory_Release(card);
  ShowVerifyResult(score);
}

}  // namespace vistrel
