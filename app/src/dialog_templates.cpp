#include "vistrel/dialog_templates.h"

#include "ui/dialog.h"
#include "vistrel/resource.h"

namespace vistrel {
namespace {

using ui::ControlKind;
using ui::ControlTemplate;
constexpr int N = ui::kNoId;
constexpr uint32_t H = ui::kHidden;
constexpr uint32_t D = ui::kDisabled;
constexpr uint32_t G = ui::kGroup;
constexpr uint32_t S = ui::kSorted;
constexpr uint32_t DIGITS = ui::kDigitsOnly;

constexpr ControlKind Push = ControlKind::kPushButton;
constexpr ControlKind Owner = ControlKind::kOwnerDrawButton;
constexpr ControlKind Check = ControlKind::kCheckBox;
constexpr ControlKind Radio = ControlKind::kRadioButton;
constexpr ControlKind Group = ControlKind::kGroupBox;
constexpr ControlKind Label = ControlKind::kLabel;
constexpr ControlKind Host = ControlKind::kHostFrame;
constexpr ControlKind Etched = ControlKind::kEtchedFrame;
constexpr ControlKind Edit = ControlKind::kEdit;
constexpr ControlKind List = ControlKind::kDropList;
constexpr ControlKind Slider = ControlKind::kSlider;

// Template order is tab order.  The left panel (x 7..129) holds the camera, colour, processing,
// brightness/focus, merge, scan, watermark, scale and DPI groups from top to bottom; the hidden
// controls lie in the area of the live view; the bottom row (y 347..371) holds the picture buttons,
// the continuous-capture group, "拍照" and "提交".  The resolution and mode rows and button 1092 lie
// lower than they show: the start-up moves them up by 20, 30 and 10 pixels, which brings 1092 level
// with 1009 at the dialog fonts of both Chinese Windows and wine.
const ControlTemplate kMainControls[] = {
    // id                    kind    text                      x    y    cx   cy  flags
    {IDC_CAPTURE,            Push,   L"拍照",                  452, 349, 60,  20, 0},
    {N,                      Group,  nullptr,                  12,  210, 112, 32, 0},
    {IDC_MERGE,              Check,  L"智能合并",              17,  217, 60,  10, 0},
    {IDC_MERGE_VERTICAL,     Radio,  L"垂直合并",              17,  229, 50,  10, G},
    {IDC_MERGE_HORIZONTAL,   Radio,  L"水平合并",              70,  229, 50,  10, 0},
    {IDC_VIEW_HOST,          Host,   nullptr,                  128, 7,   365, 325, 0},
    {IDC_THUMBNAIL_HOST,     Host,   nullptr,                  499, 7,   97,  325, 0},
    {IDC_DEVICE_LABEL,       Label,  L"列表:",                 17,  22,  30,  8,  0},
    {IDC_DEVICE_LIST,        List,   nullptr,                  55,  20,  65,  80, 0},
    {IDC_RESOLUTION_LABEL,   Label,  L"分辨率:",               17,  35,  37,  8,  0},
    {IDC_RESOLUTION_LIST,    List,   nullptr,                  55,  33,  65,  80, 0},
    {IDC_MODE_LABEL,         Label,  L"模式:",                 17,  57,  37,  8,  0},
    {IDC_MODE_LIST,          List,   nullptr,                  55,  55,  65,  80, 0},
    {IDC_OPEN_VIDEO,         Push,   L"打开",                  140, 250, 50,  14, H | D},
    {IDC_CLOSE_VIDEO,        Push,   L"关闭",                  195, 250, 50,  14, H | D},
    {IDC_ROTATE_LEFT,        Owner,  L"左转",                  135, 352, 14,  14, 0},
    {IDC_ROTATE_RIGHT,       Owner,  L"右转",                  155, 352, 14,  14, 0},
    {IDC_PROPERTY,           Push,   L"图像设置",              17,  53,  45,  13, 0},
    {IDC_DESKEW,             Check,  L"自动纠偏",              17,  113, 52,  10, 0},
    {IDC_DEL_BKCOLOR,        Check,  L"去底色",                70,  113, 50,  10, 0},
    {N,                      Label,  L"拍照路径：",            140, 52,  40,  8,  H},
    {IDC_MOVE_DETECT,        Check,  L"自动检测拍照",          345, 357, 75,  10, 0},
    {IDC_MIRROR,             Owner,  L"左右",                  195, 352, 14,  14, 0},
    {IDC_FLIP,               Owner,  L"上下",                  175, 352, 14,  14, 0},
    {IDC_INTERVAL,           Edit,   nullptr,                  283, 356, 26,  12, 0},
    {IDC_SECONDS_LABEL,      Label,  L"秒",                    312, 358, 12,  8,  0},
    {IDC_TIMED_CAPTURE,      Check,  L"定时连拍",              228, 357, 52,  10, 0},
    {IDC_DEVICE_GROUP,       Group,  L"设备",                  12,  10,  112, 60, 0},
    {N,                      Group,  nullptr,                  135, 15,  80,  28, H},
    {IDC_BARCODE,            Check,  L"条码识别",              141, 26,  60,  10, H | D},
    {IDC_START_RECORD,       Push,   L"开始录像",              230, 26,  50,  14, H},
    {IDC_STOP_RECORD,        Push,   L"停止录像",              285, 26,  50,  14, H},
    {IDC_SAVE_PATH_LIST,     List,   nullptr,                  230, 46,  50,  60, H | S},
    {N,                      Label,  L"保存路径",              285, 48,  40,  8,  H},
    {N,                      Group,  L"录像",                  225, 15,  140, 50, H},
    {IDC_CAPTURE_PATH_LIST,  List,   nullptr,                  182, 50,  40,  60, H | S},
    {N,                      Group,  L"Ocr",                   135, 70,  230, 30, H},
    {IDC_OCR,                Push,   L"Ocr保存到文件",         141, 80,  70,  14, H | D},
    {IDC_OCR_LIST,           Push,   L"Ocr列表保存到文件",     215, 80,  90,  14, H | D},
    {IDC_OCR_DRIVE_LIST,     List,   nullptr,                  310, 80,  50,  60, H | D | S},
    {N,                      Group,  L"指纹识别",              135, 105, 230, 30, H},
    {IDC_GET_FEATURE,        Push,   L"获取指纹特征",          141, 115, 70,  14, H | D},
    {IDC_GET_TEMPLATE,       Push,   L"获取指纹模板",          215, 115, 70,  14, H | D},
    {IDC_COMPARE,            Push,   L"对比",                  290, 115, 50,  14, H | D},
    {N,                      Label,  L"保存格式：",            370, 20,  40,  8,  H},
    {IDC_VIDEO_FORMAT_LIST,  List,   nullptr,                  412, 18,  50,  60, H | S},
    {IDC_IMAGE_FORMAT_LABEL, Label,  L"图片格式：",            370, 36,  48,  8,  H},
    {IDC_IMAGE_FORMAT_LIST,  List,   nullptr,                  420, 34,  50,  60, H},
    {IDC_BOX_SELECT,         Check,  L"手动框选",              17,  125, 52,  10, 0},
    {IDC_FOCUS,              Push,   L"对焦",                  370, 52,  50,  14, H},
    {N,                      Group,  L"身份证信息",            135, 140, 230, 105,H},
    {N,                      Label,  L"姓名",                  141, 152, 40,  8,  H},
    {IDC_ID_NAME,            Edit,   nullptr,                  185, 150, 60,  12, H},
    {N,                      Label,  L"性别",                  250, 152, 40,  8,  H},
    {IDC_ID_SEX,             Edit,   nullptr,                  295, 150, 60,  12, H},
    {N,                      Label,  L"民族",                  141, 166, 40,  8,  H},
    {IDC_ID_NATION,          Edit,   nullptr,                  185, 164, 60,  12, H},
    {N,                      Label,  L"出生日期",              250, 166, 40,  8,  H},
    {IDC_ID_BIRTH,           Edit,   nullptr,                  295, 164, 60,  12, H},
    {N,                      Label,  L"住址",                  141, 180, 40,  8,  H},
    {IDC_ID_ADDRESS,         Edit,   nullptr,                  185, 178, 170, 12, H},
    {N,                      Label,  L"身份证号",              141, 194, 40,  8,  H},
    {IDC_ID_NUMBER,          Edit,   nullptr,                  185, 192, 170, 12, H},
    {N,                      Label,  L"签发机关",              141, 208, 40,  8,  H},
    {IDC_ID_AUTHORITY,       Edit,   nullptr,                  185, 206, 170, 12, H},
    {N,                      Label,  L"有效期限",              141, 222, 40,  8,  H},
    {IDC_ID_VALIDITY,        Edit,   nullptr,                  185, 220, 170, 12, H},
    {IDC_READ_ID_CARD,       Push,   L"读卡",                  370, 150, 50,  14, H | D},
    {IDC_ID_FINGER_COMPARE,  Push,   L"指纹比对",              370, 168, 50,  14, H | D},
    {IDC_PERSON_COMPARE,     Push,   L"人证比对",              370, 186, 50,  14, H | D},
    {IDC_LANGUAGE,           Push,   L"English",               370, 204, 50,  14, H},
    {IDC_SCALE_LABEL,        Label,  L"图片比例:",             17,  303, 40,  8,  0},
    {IDC_SCALE,              Edit,   nullptr,                  60,  301, 36,  12, DIGITS},
    {IDC_SCALE_UNIT,         Label,  L"%",                     100, 303, 10,  8,  0},
    {IDC_X_DPI_LABEL,        Label,  L"X_dpi",                 17,  341, 24,  8,  0},
    {IDC_Y_DPI_LABEL,        Label,  L"Y_dpi",                 17,  356, 24,  8,  0},
    {IDC_X_DPI,              Edit,   nullptr,                  44,  339, 40,  12, DIGITS},
    {IDC_Y_DPI,              Edit,   nullptr,                  44,  354, 40,  12, 0},
    {IDC_DPI_GROUP,          Group,  nullptr,                  12,  318, 112, 52, 0},
    {IDC_ENABLE_DPI,         Check,  L"DPI设置",               17,  326, 60,  10, 0},
    {IDC_SUBMIT,             Push,   L"提交",                  522, 349, 60,  20, 0},
    {IDC_WATERMARK,          Check,  L"打水印",                17,  277, 50,  10, 0},
    {IDC_SET_WATERMARK,      Push,   L"设置水印",              70,  275, 50,  14, 0},
    {IDC_COLOR_FORMAT_LABEL, Label,  L"颜色格式:",             17,  85,  37,  8,  0},
    {IDC_COLOR_FORMAT_LIST,  List,   nullptr,                  56,  83,  64,  60, 0},
    {IDC_DENOISE,            Check,  L"自动去燥",              70,  125, 50,  10, 0},
    {N,                      Label,  L"亮度:",                 370, 70,  24,  8,  H},
    {IDC_BRIGHTNESS2,        Slider, nullptr,                  395, 68,  80,  12, H},
    {IDC_BRIGHTNESS2_VALUE,  Label,  L"0",                     478, 70,  12,  8,  H},
    {IDC_EXPOSURE_AUTO,      Radio,  L"自动曝光",              370, 86,  50,  10, H | G},
    {IDC_EXPOSURE_MANUAL,    Radio,  L"手动曝光",              425, 86,  50,  10, H},
    {IDC_EXPOSURE,           Slider, nullptr,                  370, 100, 100, 12, H},
    {IDC_EXPOSURE_VALUE,     Label,  L"0",                     478, 102, 12,  8,  H},
    {IDC_SCAN_DOC,           Radio,  L"文档拍照",              17,  252, 50,  10, G},
    {IDC_SCAN_ID,            Radio,  L"证件拍照",              70,  252, 50,  10, 0},
    {IDC_IMAGE_SETTING_GROUP, Group, L"图像设置",              12,  72,  112, 28, 0},
    {IDC_PROCESS_GROUP,      Group,  L"图像处理",              12,  102, 112, 36, 0},
    {N,                      Etched, nullptr,                  7,   7,   122, 365,0},
    {N,                      Group,  nullptr,                  12,  244, 112, 22, 0},
    {N,                      Group,  nullptr,                  12,  268, 112, 24, 0},
    {IDC_SCALE_GROUP,        Group,  nullptr,                  12,  294, 112, 22, 0},
    {IDC_CONTINUOUS_GROUP,   Group,  L" 连拍",                 222, 347, 210, 24, 0},
    {IDC_SWITCH_CAMERA,      Push,   L"切换副头",              64,  59,  56,  13, 0},
    {IDC_SAVE32,             Check,  L"Save32",                370, 120, 50,  10, H | D},
    {IDC_BRIGHTNESS_FOCUS_GROUP, Group, L"亮度和对焦",         12,  140, 112, 68, 0},
    {IDC_BRIGHTNESS_LABEL,   Label,  L"亮度:",                 17,  153, 37,  8,  0},
    {IDC_BRIGHTNESS_VALUE,   Edit,   nullptr,                  55,  151, 26,  12, D},
    {IDC_AUTO_BRIGHTNESS,    Check,  L"自动调亮",              61,  166, 61,  10, 0},
    {IDC_BRIGHTNESS,         Slider, nullptr,                  15,  165, 44,  12, 0},
    {IDC_FOCUS_LABEL,        Label,  L"焦点:",                 17,  181, 37,  8,  0},
    {IDC_FOCUS_VALUE,        Edit,   nullptr,                  55,  179, 26,  12, D},
    {IDC_AUTO_FOCUS,         Check,  L"自动调焦",              61,  194, 61,  10, 0},
    {IDC_FOCUS_SLIDER,       Slider, nullptr,                  15,  193, 44,  12, 0},
};

const ControlTemplate kAboutControls[] = {
    {N, ControlKind::kIcon, nullptr, 14, 14, 21, 20, 0, IDR_MAINFRAME},
    {N, Label, L"quivoDllDemo，1.0 版", 42, 14, 114, 8, 0},
    {IDC_ABOUT_COPYRIGHT, Label, L"Larqen Vistrel V2.0", 42, 26, 114, 8, 0},
    {ui::kIdOk, ControlKind::kDefPushButton, L"确定", 113, 41, 50, 14, G},
};

// The watermark settings: the two lines with the text, the font and the colour above, the corner
// radios in their group, the two offset sliders below.
const ControlTemplate kWatermarkControls[] = {
    // id                    kind    text          x    y    cx   cy  flags
    {IDC_MARK_TEXT_ON,       Check,  L"文字水印",  10,  10,  56,  10, 0},
    {IDC_MARK_TEXT,          Edit,   nullptr,      70,  8,   150, 14, 0},
    {IDC_MARK_TIME_ON,       Check,  L"时间水印",  10,  28,  56,  10, 0},
    {IDC_MARK_FONT,          Push,   L"选择字体",  10,  44,  56,  14, 0},
    {IDC_MARK_FONT_TEXT,     Edit,   nullptr,      70,  44,  150, 14, ui::kReadOnly},
    {IDC_MARK_COLOR,         Push,   L"设置颜色",  10,  62,  56,  14, 0},
    {IDC_MARK_SWATCH,        Label,  nullptr,      70,  62,  40,  14, 0},
    {IDC_MARK_CORNER_GROUP,  Group,  L"水印位置",  10,  82,  210, 28, 0},
    {IDC_MARK_TOP_LEFT,      Radio,  L"左上",      16,  94,  48,  10, G},
    {IDC_MARK_TOP_RIGHT,     Radio,  L"右上",      68,  94,  48,  10, 0},
    {IDC_MARK_BOTTOM_LEFT,   Radio,  L"左下",      120, 94,  48,  10, 0},
    {IDC_MARK_BOTTOM_RIGHT,  Radio,  L"右下",      172, 94,  46,  10, 0},
    {IDC_MARK_X_LABEL,       Label,  L"水平偏移:", 10,  120, 56,  8,  G},
    {IDC_MARK_X,             Slider, nullptr,      70,  117, 150, 14, 0},
    {IDC_MARK_Y_LABEL,       Label,  L"垂直偏移:", 10,  140, 56,  8,  0},
    {IDC_MARK_Y,             Slider, nullptr,      70,  137, 150, 14, 0},
};

}  // namespace

const ui::DialogTemplate kMainDialogTemplate = {
    IDD_MAIN, L"QuivoDemo V1.6", 603, 375, L"MS Shell Dlg", 9, ui::kMinimizeBox | ui::kAppWindow,
    kMainControls, sizeof kMainControls / sizeof kMainControls[0]};

const ui::DialogTemplate kAboutDialogTemplate = {
    IDD_ABOUTBOX, L"关于 quivoDllDemo", 170, 62, L"MS Shell Dlg", 9, ui::kDialogNone,
    kAboutControls, sizeof kAboutControls / sizeof kAboutControls[0]};

const ui::DialogTemplate kWatermarkDialogTemplate = {
    IDD_WATERMARK, L"水印", 230, 160, L"MS Shell Dlg", 9, ui::kDialogNone,
    kWatermarkControls, sizeof kWatermarkControls / sizeof kWatermarkControls[0]};

}  // namespace vistrel
