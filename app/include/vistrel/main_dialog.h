// The main capture dialog: camera lists, live view, captures and every request flow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuivoDll.h"
#include "platform/local_time.h"
#include "ui/dialog.h"
#include "ui/gdi.h"

namespace vistrel {

// The watermark font, in the platform's LOGFONTW layout.
using LogFont = ui::LogFont;

struct WaterRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Full path of the second settings file, quivoconfig.ini; set once by OnInitDialog.
extern std::wstring g_strConfigFile;

// The program path whose folder holds both settings files.  Empty, as it stays in the program,
// means the running executable; tests give a path in a folder of their own.
extern std::wstring g_strSettingsModulePath;

// The local time a capture file is named by: the system's; a test fixes it to give two captures
// the same name.
extern platform::LocalTime (*g_pfnCaptureTime)();

// Timers of the main dialog.
constexpr int TIMER_CAPTURE = 100;
constexpr int TIMER_FOCUS_AUTO = 200;
constexpr int TIMER_FOCUS_LOCK = 201;
constexpr int TIMER_EXPOSURE_AUTO = 300;

class CquivoDllDemoDlg : public ui::Dialog {
 public:
  explicit CquivoDllDemoDlg(ui::Dialog* parent = nullptr);
  ~CquivoDllDemoDlg() override;

  // Whether a dialog still exists: a callback the SDK delivers late never reaches one that is gone.
  // Asked on the UI thread only.
  static bool IsLive(const CquivoDllDemoDlg* dlg);

  bool OnMessage(ui::Message& m) override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnInitDialog() override;
  // Enter does not end the dialog; Esc takes the path of the close box.
  void OnOK() override;
  void OnCancel() override;

  // Window messages.
  void OnSysCommand(unsigned command, intptr_t param);
  void OnPaint();
  intptr_t OnQueryDragIcon();
  void OnClose();
  void OnTimer(uintptr_t id);
  void OnHScroll(unsigned code, unsigned pos, int sliderId);
  bool OnToolTipNeedText(ui::ToolTipRequest& request);

  // Camera list and live video.
  void OnCbnSelchangeDevice();
  void OnCbnSelchangeMode();
  void OnCbnSelchangeResolution();
  void OnBnClickedOpenVideo();
  void OnBnClickedCloseVideo();
  void OnBnClickedProperty();
  void OnBnClickedSwitchCamera();
  // Image processing.
  void OnCbnSelchangeColorFormat();
  void OnBnClickedRotateLeft();
  void OnBnClickedRotateRight();
  void OnBnClickedMirror();
  void OnBnClickedFlip();
  void OnBnClickedDeskew();
  void OnBnClickedBoxSelect();
  void OnBnClickedDelBkColor();
  void OnBnClickedDenoise();
  void OnBnClickedScanDoc();
  void OnBnClickedScanId();
  // Capture.
  void OnBnClickedCapture();
  void OnBnClickedMoveDetect();
  void OnBnClickedTimedCapture();
  void OnBnClickedMerge();
  void OnBnClickedEnableDpi();
  void OnEnKillfocusScale();
  void OnBnClickedNoOp();
  void ApplyDpi(QuivoImage image);
  void ApplyScale(QuivoImage image);
  void ShrinkForSave32(QuivoImage image);
  // Watermark.  OnBnClickedWatermark is also the one entry that applies the watermark's state to
  // the video.
  void OnBnClickedWatermark();
  void OnBnClickedSetWatermark();
  // The size of the next capture: the video's, or a trial still's when box select or deskew can
  // make it smaller.
  void GetCaptureSize(int& width, int& height);
  void MeasureWatermark();
  // flag 1 snaps the block to m_nWaterPos; 0 clamps it inside the capture.
  void PlaceWatermark(int flag);
  void SetWaterText(const std::wstring& text) { m_strWaterText = text; }
  std::wstring GetWaterText() const { return m_strWaterText; }
  // Camera controls.
  void OnBnClickedExposure();
  void OnBnClickedFocus();
  void OnBnClickedAutoBrightness();
  void OnBnClickedAutoFocus();
  // Recording and OCR.
  void OnBnClickedStartRecord();
  void OnBnClickedStopRecord();
  void OnBnClickedOcr();
  void OnBnClickedOcrList();
  // Fingerprint and ID card.
  void OnBnClickedGetFeature();
  void OnBnClickedGetTemplate();
  void OnBnClickedCompare();
  void OnBnClickedReadIdCard();
  void OnBnClickedIdCardFingerCompare();
  // Interface language.
  void OnBnClickedLanguage();
  // Submit: shut down keeping the captures.
  void OnBnClickedSubmit();

  // Callbacks of the camera SDK, run on the UI thread.
  void OnDeviceEvent(int kind, int index, int event);
  void OnViewEvent(int a, int b, int c, int d);
  // A report of the OCR-list request (type 1; status 0 done, -1 failed, others progress).
  void OnOcrListDone(int type, int status);

  void LoadCameraControls(QuivoDevice device);
  // The entry of m_vecDevices selected in list 1002, or 0.
  QuivoDevice SelectedDevice() const;
  // m_nLanguage as an index of the text tables; 0 for a value outside them.
  int LanguageIndex() const;
  // The label of 1092 names the other kind of camera than the device's.
  void LabelSwitchButton(QuivoDevice device);
  void FillModeList(QuivoDevice device);
  int GetSelectedSubtype();
  void FillResolutionList(QuivoDevice device, int subtype);

  // Steps of the start-up that the settings, texts and camera code fill.
  void LoadScaleSetting();
  void ApplyLanguage();
  void UpdateColorFormatList();
  void LoadAppSettings();
  void LoadSave32Setting();
  void LoadCameraSettings();
  // Writes every "App" setting from the controls and members; run each time the video closes.
  void SaveSettings();

  // ---- members, in declaration order ----
  ui::BitmapButton m_btnRotateLeft;   // 1007
  ui::BitmapButton m_btnRotateRight;  // 1008
  ui::BitmapButton m_btnFlip;         // 1016
  ui::BitmapButton m_btnMirror;       // 1015
  QuivoView m_hView = 0;
  QuivoThumbnail m_hThumbnail = 0;
  std::vector<QuivoDevice> m_vecDevices;
  QuivoVideo m_hVideo = 0;
  QuivoImage m_hFirstShot = 0;
  QuivoImageList m_hOcrList = 0;
  uint8_t m_bOcrListBusy = 0;
  void* m_hIcon = nullptr;
  std::wstring m_strCaptureFolder;
  std::wstring m_strWaitText;
  wchar_t m_szCfgFile[260] = {};
  ui::ComboBox m_cmbDevice;      // 1002
  ui::ComboBox m_cmbResolution;  // 1003
  ui::ComboBox m_cmbMode;        // 1004
  ui::Button m_chkDeskew;        // 1010
  ui::Button m_chkDelBkColor;    // 1012
  ui::Button m_chkMoveDetect;    // 1014
  unsigned m_nInterval = 5;
  ui::Button m_chkTimedCapture;  // 1019
  ui::Button m_chkMerge;         // 1020
  ui::Button m_chkBarcode;       // 1024
  ui::Button m_btnOcr;           // 1031
  ui::Button m_btnOcrList;       // 1032
  QuivoRecorder m_hRecorder = 0;
  ui::Button m_btnGetFeature;    // 1034
  ui::Button m_btnGetTemplate;   // 1035
  ui::Button m_btnCompare;       // 1036
  QuivoMemory m_hTemplate = 0;
  QuivoMemory m_hFeature = 0;
  int m_nLanguage = 0;
  std::wstring m_strWaterText = L"高拍仪";
  int m_bWaterText = 1;
  int m_bWaterTime = 0;
  uint32_t m_clrWater = 255;
  int m_nWaterX = 20;
  int m_nWaterY = 20;
  int m_nWaterPos = 0;
  WaterRect m_rcWaterExtent;
  LogFont m_lfWater;
  ui::ComboBox m_cmbVideoFormat;  // 1037
  ui::ComboBox m_cmbImageFormat;  // 1038
  ui::ComboBox m_cmbColorFormat;  // 1076
  std::wstring m_strIdName, m_strIdSex, m_strIdNation, m_strIdBirth, m_strIdAddress, m_strIdNumber,
      m_strIdAuthority, m_strIdValidity;
  ui::Button m_btnReadIdCard;         // 1048
  ui::Button m_btnIdFingerCompare;    // 1049
  ui::Button m_btnPersonCompare;      // 1050
  ui::SliderCtrl m_sldBrightness2;    // 1080
  ui::SliderCtrl m_sldExposure;       // 1084
  int m_nLastExposure = 0;
  ui::SliderCtrl m_sldBrightness;     // 1108
  ui::SliderCtrl m_sldFocus;          // 1112

 private:
  // Device events are taken only while the enumeration runs, so none slips in after its end.
  bool m_bEnumerating = false;
  // The common release steps of closing and submitting.
  void ReleaseForShutdown();
  // The two roads of a capture, each releasing every image it was given or made.
  void CaptureMerged(QuivoImage image, const std::wstring& name);
  void CaptureSingle(QuivoImage image, const std::wstring& name);
  void ShowBarcodes(QuivoImage image);
  // The automatic brightness or focus check box: the property under the camera's control or back
  // by hand at its value, the slider, its value and the two keys.
  using PropertyGet = decltype(&QuivoDevice_GetVideoProcAmp);
  using PropertySet = decltype(&QuivoDevice_SetVideoProcAmp);
  void ApplyAutomatic(int check, PropertyGet get, PropertySet set, int property, ui::SliderCtrl& slider,
                      int valueEdit, const wchar_t* valueKey, const wchar_t* checkKey);
};

class CAboutDlg : public ui::Dialog {
 public:
  CAboutDlg();
};

}  // namespace vistrel
