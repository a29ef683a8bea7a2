// The watermark settings: a modal dialog that writes every change into the main dialog and has it
// applied to the video at once, so closing it keeps them all.
#pragma once

#include <memory>

#include "ui/dialog.h"
#include "ui/gdi.h"

namespace vistrel {

class CquivoDllDemoDlg;

class CWatermarkDlg : public ui::Dialog {
 public:
  explicit CWatermarkDlg(CquivoDllDemoDlg* parent);
  ~CWatermarkDlg() override;

  bool OnMessage(ui::Message& m) override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnInitDialog() override;

  void OnBnClickedTextMark();
  void OnEnChangeMarkText();
  void OnBnClickedTimeMark();
  void OnBnClickedFont();
  void OnBnClickedColor();
  void OnBnClickedCorner();
  intptr_t OnCtlColor(int controlId);
  void OnHScroll(unsigned code, unsigned pos, int sliderId);
  void OnBnClickedOk();
  void OnBnClickedCancel();

  CquivoDllDemoDlg* m_pParent;
  ui::SliderCtrl m_sliderX;  // 1090
  ui::SliderCtrl m_sliderY;  // 1091

 private:
  // Asks the main dialog to apply the watermark again, as a click on its check box 1066.
  void SendReapply();
  // The swatch's brush, made once per colour and freed with the dialog.
  std::unique_ptr<ui::SolidBrush> m_brSwatch;
};

}  // namespace vistrel
