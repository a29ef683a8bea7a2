// The main dialog's spine: construction, data exchange, start-up, the window messages and the two
// shut-down roads.
#include "vistrel/main_dialog.h"

#include <algorithm>
#include <set>

#include "platform/folders.h"
#include "ui/ui_thread.h"
#include "vistrel/app_paths.h"
#include "vistrel/dialog_templates.h"
#include "vistrel/folder_utils.h"
#include "vistrel/resource.h"

namespace vistrel {

std::wstring g_strConfigFile;
std::wstring g_strSettingsModulePath;

namespace {

constexpr wchar_t kWindowTitle[] = L"Larqen Vistrel V2.0";
constexpr unsigned kScAbout = IDM_ABOUTBOX;

// The SDK may call from threads of its own; the dialog is touched on the UI thread only.
void PLATFORM_STDCALL DeviceEventThunk(int kind, int index, int event, void* user) {
  auto* dlg = static_cast<CquivoDllDemoDlg*>(user);
  ui::CallOnUiThread([=] {
    if (CquivoDllDemoDlg::IsLive(dlg)) dlg->OnDeviceEvent(kind, index, event);
  });
}

const ui::MapEntry<CquivoDllDemoDlg> kMessageMap[] = {
    ui::OnSysCommandMessage(&CquivoDllDemoDlg::OnSysCommand),
    ui::OnMessageKind(ui::MessageKind::kPaint, &CquivoDllDemoDlg::OnPaint),
    ui::OnQueryMessage(ui::MessageKind::kQueryDragIcon, &CquivoDllDemoDlg::OnQueryDragIcon),
    ui::OnMessageKind(ui::MessageKind::kClose, &CquivoDllDemoDlg::OnClose),
    ui::OnTimerMessage(&CquivoDllDemoDlg::OnTimer),
    ui::OnHScrollMessage(&CquivoDllDemoDlg::OnHScroll),
    ui::OnToolTipMessage(&CquivoDllDemoDlg::OnToolTipNeedText),
    ui::OnCommand(IDC_DEVICE_LIST, ui::kCbnSelChange, &CquivoDllDemoDlg::OnCbnSelchangeDevice),
    ui::OnCommand(IDC_MODE_LIST, ui::kCbnSelChange, &CquivoDllDemoDlg::OnCbnSelchangeMode),
    ui::OnCommand(IDC_RESOLUTION_LIST, ui::kCbnSelChange, &CquivoDllDemoDlg::OnCbnSelchangeResolution),
    ui::OnCommand(IDC_COLOR_FORMAT_LIST, ui::kCbnSelChange, &CquivoDllDemoDlg::OnCbnSelchangeColorFormat),
    ui::OnCommand(IDC_SCALE, ui::kEnKillFocus, &CquivoDllDemoDlg::OnEnKillfocusScale),
    ui::OnClicked(IDC_OPEN_VIDEO, &CquivoDllDemoDlg::OnBnClickedOpenVideo),
    ui::OnClicked(IDC_CLOSE_VIDEO, &CquivoDllDemoDlg::OnBnClickedCloseVideo),
    ui::OnClicked(IDC_ROTATE_LEFT, &CquivoDllDemoDlg::OnBnClickedRotateLeft),
    ui::OnClicked(IDC_ROTATE_RIGHT, &CquivoDllDemoDlg::OnBnClickedRotateRight),
    ui::OnClicked(IDC_PROPERTY, &CquivoDllDemoDlg::OnBnClickedProperty),
    ui::OnClicked(IDC_DESKEW, &CquivoDllDemoDlg::OnBnClickedDeskew),
    ui::OnClicked(IDC_BOX_SELECT, &CquivoDllDemoDlg::OnBnClickedBoxSelect),
    ui::OnClicked(IDC_DEL_BKCOLOR, &CquivoDllDemoDlg::OnBnClickedDelBkColor),
    ui::OnClicked(IDC_CAPTURE, &CquivoDllDemoDlg::OnBnClickedCapture),
    ui::OnClicked(IDC_MOVE_DETECT, &CquivoDllDemoDlg::OnBnClickedMoveDetect),
    ui::OnClicked(IDC_MIRROR, &CquivoDllDemoDlg::OnBnClickedMirror),
    ui::OnClicked(IDC_FLIP, &CquivoDllDemoDlg::OnBnClickedFlip),
    ui::OnClicked(IDC_TIMED_CAPTURE, &CquivoDllDemoDlg::OnBnClickedTimedCapture),
    ui::OnClicked(IDC_MERGE, &CquivoDllDemoDlg::OnBnClickedMerge),
    ui::OnClicked(IDC_START_RECORD, &CquivoDllDemoDlg::OnBnClickedStartRecord),
    ui::OnClicked(IDC_STOP_RECORD, &CquivoDllDemoDlg::OnBnClickedStopRecord),
    ui::OnClicked(IDC_OCR, &CquivoDllDemoDlg::OnBnClickedOcr),
    ui::OnClicked(IDC_OCR_LIST, &CquivoDllDemoDlg::OnBnClickedOcrList),
    ui::OnClicked(IDC_GET_FEATURE, &CquivoDllDemoDlg::OnBnClickedGetFeature),
    ui::OnClicked(IDC_GET_TEMPLATE, &CquivoDllDemoDlg::OnBnClickedGetTemplate),
    ui::OnClicked(IDC_COMPARE, &CquivoDllDemoDlg::OnBnClickedCompare),
    ui::OnClicked(IDC_FOCUS, &CquivoDllDemoDlg::OnBnClickedFocus),
    ui::OnClicked(IDC_READ_ID_CARD, &CquivoDllDemoDlg::OnBnClickedReadIdCard),
    ui::OnClicked(IDC_ID_FINGER_COMPARE, &CquivoDllDemoDlg::OnBnClickedIdCardFingerCompare),
    ui::OnClicked(IDC_PERSON_COMPARE, &CquivoDllDemoDlg::OnBnClickedNoOp),
    ui::OnClicked(IDC_SAVE32, &CquivoDllDemoDlg::OnBnClickedNoOp),
    ui::OnClicked(IDC_LANGUAGE, &CquivoDllDemoDlg::OnBnClickedLanguage),
    ui::OnClicked(IDC_ENABLE_DPI, &CquivoDllDemoDlg::OnBnClickedEnableDpi),
    ui::OnClicked(IDC_SUBMIT, &CquivoDllDemoDlg::OnBnClickedSubmit),
    ui::OnClicked(IDC_WATERMARK, &CquivoDllDemoDlg::OnBnClickedWatermark),
    ui::OnClicked(IDC_SET_WATERMARK, &CquivoDllDemoDlg::OnBnClickedSetWatermark),
    ui::OnClicked(IDC_DENOISE, &CquivoDllDemoDlg::OnBnClickedDenoise),
    ui::OnClicked(IDC_EXPOSURE_AUTO, &CquivoDllDemoDlg::OnBnClickedExposure),
    ui::OnClicked(IDC_EXPOSURE_MANUAL, &CquivoDllDemoDlg::OnBnClickedExposure),
    ui::OnClicked(IDC_SCAN_DOC, &CquivoDllDemoDlg::OnBnClickedScanDoc),
    ui::OnClicked(IDC_SCAN_ID, &CquivoDllDemoDlg::OnBnClickedScanId),
    ui::OnClicked(IDC_SWITCH_CAMERA, &CquivoDllDemoDlg::OnBnClickedSwitchCamera),
    ui::OnClicked(IDC_AUTO_BRIGHTNESS, &CquivoDllDemoDlg::OnBnClickedAutoBrightness),
    ui::OnClicked(IDC_AUTO_FOCUS, &CquivoDllDemoDlg::OnBnClickedAutoFocus),
};

}  // namespace

namespace {
// The dialogs that exist, touched on the UI thread only.
std::set<const CquivoDllDemoDlg*>& LiveDialogs() {
  static std::set<const CquivoDllDemoDlg*> live;
  return live;
}
}  // namespace

bool CquivoDllDemoDlg::IsLive(const CquivoDllDemoDlg* dlg) { return LiveDialogs().count(dlg) != 0; }

CquivoDllDemoDlg::CquivoDllDemoDlg(ui::Dialog* parent) : ui::Dialog(kMainDialogTemplate, parent) {
  LiveDialogs().insert(this);
  // Without a readable application-data folder there is no capture folder at all, so nothing
  // outside it is ever emptied or written.
  m_strCaptureFolder = CaptureFolderPath(platform::AppDataFolder());
  if (!m_strCaptureFolder.empty() && !FolderExists(m_strCaptureFolder)) CreateFolderTree(m_strCaptureFolder);
}

CquivoDllDemoDlg::~CquivoDllDemoDlg() { LiveDialogs().erase(this); }

bool CquivoDllDemoDlg::OnMessage(ui::Message& m) {
  return ui::DispatchMap(this, kMessageMap, m) || ui::Dialog::OnMessage(m);
}

void CquivoDllDemoDlg::DoDataExchange(ui::DataExchange& dx) {
  ui::Dialog::DoDataExchange(dx);
  ui::DDX_Control(dx, IDC_DEVICE_LIST, m_cmbDevice);
  ui::DDX_Control(dx, IDC_RESOLUTION_LIST, m_cmbResolution);
  ui::DDX_Control(dx, IDC_MODE_LIST, m_cmbMode);
  ui::DDX_Control(dx, IDC_DESKEW, m_chkDeskew);
  ui::DDX_Control(dx, IDC_DEL_BKCOLOR, m_chkDelBkColor);
  ui::DDX_Control(dx, IDC_MOVE_DETECT, m_chkMoveDetect);
  ui::DDX_Text(dx, IDC_INTERVAL, m_nInterval);
  ui::DDV_MinMaxUInt(dx, m_nInterval, 1, 20);
  ui::DDX_Control(dx, IDC_TIMED_CAPTURE, m_chkTimedCapture);
  ui::DDX_Control(dx, IDC_MERGE, m_chkMerge);
  ui::DDX_Control(dx, IDC_BARCODE, m_chkBarcode);
  ui::DDX_Control(dx, IDC_OCR, m_btnOcr);
  ui::DDX_Control(dx, IDC_OCR_LIST, m_btnOcrList);
  ui::DDX_Control(dx, IDC_GET_FEATURE, m_btnGetFeature);
  ui::DDX_Control(dx, IDC_GET_TEMPLATE, m_btnGetTemplate);
  ui::DDX_Control(dx, IDC_COMPARE, m_btnCompare);
  ui::DDX_Control(dx, IDC_VIDEO_FORMAT_LIST, m_cmbVideoFormat);
  ui::DDX_Control(dx, IDC_IMAGE_FORMAT_LIST, m_cmbImageFormat);
  ui::DDX_Text(dx, IDC_ID_NAME, m_strIdName);
  ui::DDX_Text(dx, IDC_ID_SEX, m_strIdSex);
  ui::DDX_Text(dx, IDC_ID_NATION, m_strIdNation);
  ui::DDX_Text(dx, IDC_ID_BIRTH, m_strIdBirth);
  ui::DDX_Text(dx, IDC_ID_ADDRESS, m_strIdAddress);
  ui::DDX_Text(dx, IDC_ID_NUMBER, m_strIdNumber);
  ui::DDX_Text(dx, IDC_ID_AUTHORITY, m_strIdAuthority);
  ui::DDX_Text(dx, IDC_ID_VALIDITY, m_strIdValidity);
  ui::DDX_Control(dx, IDC_READ_ID_CARD, m_btnReadIdCard);
  ui::DDX_Control(dx, IDC_ID_FINGER_COMPARE, m_btnIdFingerCompare);
  ui::DDX_Control(dx, IDC_PERSON_COMPARE, m_btnPersonCompare);
  ui::DDX_Control(dx, IDC_COLOR_FORMAT_LIST, m_cmbColorFormat);
  ui::DDX_Control(dx, IDC_BRIGHTNESS2, m_sldBrightness2);
  ui::DDX_Control(dx, IDC_EXPOSURE, m_sldExposure);
  ui::DDX_Control(dx, IDC_ROTATE_LEFT, m_btnRotateLeft);
  ui::DDX_Control(dx, IDC_ROTATE_RIGHT, m_btnRotateRight);
  ui::DDX_Control(dx, IDC_FLIP, m_btnFlip);
  ui::DDX_Control(dx, IDC_MIRROR, m_btnMirror);
  ui::DDX_Control(dx, IDC_BRIGHTNESS, m_sldBrightness);
  ui::DDX_Control(dx, IDC_FOCUS_SLIDER, m_sldFocus);
}

bool CquivoDllDemoDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();                      // 1
  SetIcon(m_hIcon, true);                          // 2
  SetIcon(m_hIcon, false);
  EmptyFolder(m_strCaptureFolder, false);  // 3

  m_hView = QuivoGlobal_CreateView(ItemHandle(IDC_VIEW_HOST), 0, 0);  // 4
  m_hThumbnail = QuivoGlobal_CreateThumbnail(ItemHandle(IDC_THUMBNAIL_HOST), 0, 0);
  QuivoThumbnail_SetMenuItem(m_hThumbnail, 1, 1);
  QuivoThumbnail_SetMenuItem(m_hThumbnail, 4, 13);

  m_btnRotateLeft.LoadBitmaps(IDB_ROTATE_LEFT, IDB_ROTATE_LEFT_DOWN);  // 5
  m_btnRotateRight.LoadBitmaps(IDB_ROTATE_RIGHT, IDB_ROTATE_RIGHT_DOWN);
  m_btnFlip.LoadBitmaps(IDB_FLIP, IDB_FLIP_DOWN);
  m_btnMirror.LoadBitmaps(IDB_MIRROR, IDB_MIRROR_DOWN);

  m_strWaitText = L"打开视频中，请等待...";  // 6

  const std::wstring module =  // 7
      g_strSettingsModulePath.empty() ? platform::ExecutablePath() : g_strSettingsModulePath;
  const std::wstring cfg = CfgFilePath(module);
  std::copy(cfg.begin(), cfg.end(), m_szCfgFile);
  m_szCfgFile[cfg.size()] = L'\0';

  LoadScaleSetting();  // 8
  m_nLanguage = 0;     // every run starts in Simplified Chinese
  ApplyLanguage();     // 9

  m_bEnumerating = true;  // 10
  QuivoGlobal_InitDevs(DeviceEventThunk, this);

  for (int list : {IDC_SAVE_PATH_LIST, IDC_CAPTURE_PATH_LIST}) {  // 11
    ComboAdd(list, L"C:\\");
    ComboAdd(list, L"D:\\");
    ComboSetSel(list, 0);
  }
  for (const wchar_t* ext : {L"jpg", L"bmp", L"png", L"tif", L"tga", L"pcx", L"ras"}) m_cmbImageFormat.AddString(ext);
  m_cmbImageFormat.SetCurSel(0);
  for (const wchar_t* fmt : {L"avi", L"wmv", L"flv", L"mp4"}) m_cmbVideoFormat.AddString(fmt);
  m_cmbVideoFormat.SetCurSel(m_cmbVideoFormat.FindString(-1, L"avi"));

  UpdateColorFormatList();  // 12
  LoadAppSettings();        // 13

  const bool merge = m_chkMerge.GetCheck() != 0;  // 14
  EnableItem(IDC_MERGE_VERTICAL, merge);
  EnableItem(IDC_MERGE_HORIZONTAL, merge);

  SetWindowText(kWindowTitle);  // 15
  ShowItem(IDC_DEVICE_LABEL, false);  // 16
  ShowItem(IDC_DEVICE_LIST, false);
  LoadSave32Setting();  // 17

  // 18: the mode and resolution rows take the place of the hidden camera row.
  for (auto [id, up] : {std::pair{IDC_MODE_LABEL, 30}, std::pair{IDC_MODE_LIST, 30}, std::pair{IDC_RESOLUTION_LABEL, 20},
                        std::pair{IDC_RESOLUTION_LIST, 20}, std::pair{IDC_SWITCH_CAMERA, 10}}) {
    ui::Rect r = GetItemRect(id);
    r.top -= up;
    r.bottom -= up;
    MoveItem(id, r, true);
  }

  EnableToolTips(true);  // 19

  g_strConfigFile = ConfigFilePath(module);  // 20

  LoadCameraSettings();    // 21
  OnBnClickedOpenVideo();  // 22
  return true;             // 23
}

void CquivoDllDemoDlg::OnOK() {}

void CquivoDllDemoDlg::OnCancel() { OnClose(); }

void CquivoDllDemoDlg::OnSysCommand(unsigned command, intptr_t param) {
  if ((command & 0xFFF0) == kScAbout) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  DefaultSysCommand(command, param);
}

void CquivoDllDemoDlg::OnPaint() {
  // The icon is never loaded, so a minimised dialog draws no picture either.
}

intptr_t CquivoDllDemoDlg::OnQueryDragIcon() { return reinterpret_cast<intptr_t>(m_hIcon); }

void CquivoDllDemoDlg::ReleaseForShutdown() {
  OnBnClickedCloseVideo();  // 2
  for (QuivoDevice device : m_vecDevices) QuivoDevice_Release(device);  // 3
  m_vecDevices.clear();
  if (m_hOcrList) {  // 4
    QuivoGlobal_StopOcrDiscern();
    QuivoImageList_Release(m_hOcrList);
    m_hOcrList = 0;
  }
  m_bOcrListBusy = 0;  // a report still on its way finds no request waiting
  if (m_hFeature) {  // 5
    QuivoMemory_Release(m_hFeature);
    m_hFeature = 0;
  }
  if (m_hTemplate) {
    QuivoMemory_Release(m_hTemplate);
    m_hTemplate = 0;
  }
  m_bEnumerating = false;  // 6
  QuivoGlobal_DeinitDevs();
  QuivoThumbnail_Release(m_hThumbnail);  // 7
  m_hThumbnail = 0;
  QuivoView_Release(m_hView);
  m_hView = 0;
}

void CquivoDllDemoDlg::OnClose() {
  if (!IsOpen()) return;
  EmptyFolder(m_strCaptureFolder, false);  // 1
  ReleaseForShutdown();
  EndDialog(ui::kIdCancel);  // 8: the default handling of closing ends with Cancel
}

void CquivoDllDemoDlg::OnBnClickedSubmit() {
  // The exchange runs first: when the interval is refused the dialog stays open with every SDK
  // object intact.
  if (!UpdateData(true)) return;
  ReleaseForShutdown();
  EndDialog(ui::kIdOk);
}


void CquivoDllDemoDlg::OnBnClickedCloseVideo() {
  // The settings go first, while deskew still shows the user's choice.
  SaveSettings();
  QuivoView_SetText(m_hView, nullptr, 0);
  QuivoVideo_Release(m_hVideo);
  m_hVideo = 0;
  m_chkDeskew.SetCheck(0);
  QuivoImage_Release(m_hFirstShot);
  m_hFirstShot = 0;
  KillTimer(TIMER_CAPTURE);
  if (m_hRecorder) {
    QuivoGlobal_VideoCapStop(m_hRecorder);
    QuivoGlobal_DestroyVideoCap(m_hRecorder);
    m_hRecorder = 0;
  }
}

CAboutDlg::CAboutDlg() : ui::Dialog(kAboutDialogTemplate) {}

}  // namespace vistrel
