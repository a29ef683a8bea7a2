/*
 * Edits the watermark settings, which live in the main dialog and not here. The handlers write the
 * parent's fields directly and then send it the watermark command, whose handler passes them to
 * the SDK, so changes take effect while this dialog is open. A new text or font is measured first,
 * then placed, then reapplied, because placing works from the stored extent. Opening the dialog
 * runs the other way and fills the controls from the parent's fields.
 */
#include "vistrel/watermark_dialog.h"

#include <cstdio>
#include <cwchar>

#include "vistrel/dialog_templates.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"
#include "vistrel/watermark_math.h"

namespace vistrel {
namespace {

struct LanguageText {
  int id;  // 0: the caption
  const wchar_t* text[2];  // languages 1 and 2; language 0 keeps the template's texts
};
const LanguageText kTexts[] = {
    {IDC_MARK_TEXT_ON, {L"Text", L"文字水印"}},
    {IDC_MARK_TIME_ON, {L"Time", L"時間水印"}},
    {IDC_MARK_FONT, {L"Font...", L"選擇字體"}},
    {IDC_MARK_COLOR, {L"Color...", L"選擇顏色"}},
    {IDC_MARK_CORNER_GROUP, {L"Postion", L"水印位置"}},
    {IDC_MARK_TOP_LEFT, {L"Left upper", L"左上"}},
    {IDC_MARK_TOP_RIGHT, {L"Right upper", L"右上"}},
    {IDC_MARK_BOTTOM_LEFT, {L"Left lower", L"左下"}},
    {IDC_MARK_BOTTOM_RIGHT, {L"Right lower", L"右下"}},
    {IDC_MARK_X_LABEL, {L"Offset X:", L"水平偏移："}},
    {IDC_MARK_Y_LABEL, {L"Offset Y:", L"垂直偏移："}},
    {0, {L"Watermark", L"水印"}},
};

// The index is the corner number kept in m_nWaterPos and read by SnapWatermark, so the order must
// stay: 1 is the top right, 2 the bottom left.
constexpr int kCorners[] = {IDC_MARK_TOP_LEFT, IDC_MARK_TOP_RIGHT, IDC_MARK_BOTTOM_LEFT, IDC_MARK_BOTTOM_RIGHT};

// The buffer has room to spare: a face of 31 characters, the comma and blank, and a number of up
// to 11 characters come to 44 plus the terminator.
std::wstring FontText(const wchar_t* face, int points) {
  wchar_t buffer[64];
  std::swprintf(buffer, 64, L"%ls, %d", face, points);
  return buffer;
}

// The comparison stops at the terminator, so leftovers behind it in the 32-character arrays do not
// make equal names differ.
bool SameFace(const LogFont& a, const LogFont& b) {
  return std::wcsncmp(a.lfFaceName, b.lfFaceName, 32) == 0;
}

bool SameExtent(const WaterRect& a, const WaterRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// The four corner radios share one handler, which finds the checked one itself.
const ui::MapEntry<CWatermarkDlg> kWatermarkMap[] = {
    ui::OnClicked(IDC_MARK_TEXT_ON, &CWatermarkDlg::OnBnClickedTextMark),
    ui::OnCommand(IDC_MARK_TEXT, ui::kEnChange, &CWatermarkDlg::OnEnChangeMarkText),
    ui::OnClicked(IDC_MARK_TIME_ON, &CWatermarkDlg::OnBnClickedTimeMark),
    ui::OnClicked(IDC_MARK_FONT, &CWatermarkDlg::OnBnClickedFont),
    ui::OnClicked(IDC_MARK_COLOR, &CWatermarkDlg::OnBnClickedColor),
    ui::OnClicked(IDC_MARK_TOP_LEFT, &CWatermarkDlg::OnBnClickedCorner),
    ui::OnClicked(IDC_MARK_TOP_RIGHT, &CWatermarkDlg::OnBnClickedCorner),
    ui::OnClicked(IDC_MARK_BOTTOM_LEFT, &CWatermarkDlg::OnBnClickedCorner),
    ui::OnClicked(IDC_MARK_BOTTOM_RIGHT, &CWatermarkDlg::OnBnClickedCorner),
    ui::OnCtlColorMessage(&CWatermarkDlg::OnCtlColor),
    ui::OnHScrollMessage(&CWatermarkDlg::OnHScroll),
    ui::OnClicked(ui::kIdOk, &CWatermarkDlg::OnBnClickedOk),
    ui::OnClicked(ui::kIdCancel, &CWatermarkDlg::OnBnClickedCancel),
};

// The parent is kept as a plain pointer, not owned. The handlers work on its fields, so it has to
// outlive the dialog.
CWatermarkDlg::CWatermarkDlg(CquivoDllDemoDlg* parent)
    : ui::Dialog(kWatermarkDialogTemplate, parent), m_pParent(parent) {}

CWatermarkDlg::~CWatermarkDlg() = default;

// Messages that the map does not take go on to the base class.
bool CWatermarkDlg::OnMessage(ui::Message& m) { return ui::DispatchMap(this, kWatermarkMap, m) || Dialog::OnMessage(m); }

void CWatermarkDlg::DoDataExchange(ui::DataExchange& dx) {
  ui::Dialog::DoDataExchange(dx);
  ui::DDX_Control(dx, IDC_MARK_X, m_sliderX);
  ui::DDX_Control(dx, IDC_MARK_Y, m_sliderY);
}

bool CWatermarkDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  CquivoDllDemoDlg& main = *m_pParent;
  SetItemText(IDC_MARK_TEXT, main.GetWaterText());
  CheckItem(IDC_MARK_TEXT_ON, main.m_bWaterText ? 1 : 0);
  CheckItem(IDC_MARK_TIME_ON, main.m_bWaterTime ? 1 : 0);
  // A negative font height is turned into positive points: -16 at 96 pixels per inch gives
  // MulDiv(-16, 72, 96) = -12, shown as 12.
  SetItemText(IDC_MARK_FONT_TEXT,
              FontText(main.m_lfWater.lfFaceName, -MulDiv(main.m_lfWater.lfHeight, 72, ui::LogPixelsY(*this))));
  // A stored corner outside 0 to 3 is the top left, as snapping takes it.
  const int corner = main.m_nWaterPos >= 0 && main.m_nWaterPos <= 3 ? main.m_nWaterPos : 0;
  for (int i = 0; i < 4; ++i) CheckItem(kCorners[i], i == corner ? 1 : 0);
  int w = 0, h = 0;
  main.GetCaptureSize(w, h);
  // The sliders span the whole capture, not just the offsets at which the block fits, so a drag
  // can go further than ClampWatermark would allow.
  m_sliderX.SetRange(0, w);
  m_sliderX.SetPos(main.m_nWaterX);
  m_sliderY.SetRange(0, h);
  m_sliderY.SetPos(main.m_nWaterY);
  const int language = main.LanguageIndex();
  if (language == 1 || language == 2) {
    for (const LanguageText& t : kTexts) {
      if (t.id == 0)
        SetWindowText(t.text[language - 1]);
      else
        SetItemText(t.id, t.text[language - 1]);
    }
  }
  return true;
}

// Acts as a click on the main dialog's watermark box without changing its check. With that box
// unchecked the command switches the text and the date off, and the fields written here wait for
// the next check.
void CWatermarkDlg::SendReapply() { m_pParent->SendCommand(IDC_WATERMARK, ui::kBnClicked); }

void CWatermarkDlg::OnBnClickedTextMark() {
  const int c = IsItemChecked(IDC_MARK_TEXT_ON);
  EnableItem(IDC_MARK_TEXT, c != 0);
  m_pParent->m_bWaterText = c;
  SendReapply();
}

void CWatermarkDlg::OnEnChangeMarkText() {
  const std::wstring t = GetItemText(IDC_MARK_TEXT);
  // A notification that brings the text already stored ends here, without measuring or reapplying.
  if (t == m_pParent->GetWaterText()) return;
  m_pParent->SetWaterText(t);
  const WaterRect old = m_pParent->m_rcWaterExtent;
  m_pParent->MeasureWatermark();
  // The block is placed again only when its extent changed. A text that stays narrower than the
  // date sample leaves the extent, and so the chosen offset, alone.
  if (!SameExtent(old, m_pParent->m_rcWaterExtent)) m_pParent->PlaceWatermark(0);
  SendReapply();
}

void CWatermarkDlg::OnBnClickedTimeMark() {
  m_pParent->m_bWaterTime = IsItemChecked(IDC_MARK_TIME_ON);
  SendReapply();
}

void CWatermarkDlg::OnBnClickedFont() {
  LogFont& font = m_pParent->m_lfWater;
  const LogFont before = font;
  // The font dialog works on a copy, so cancelling leaves the stored font as it was.
  LogFont chosen = font;
  int tenths = 0;
  if (!ui::ChooseFontDialog(nullptr, ui::kCfScreenFonts | ui::kCfLimitSize, 5, 96, chosen, tenths)) return;
  font = chosen;
  // Ends the name within its 32 characters before it is used as a string.
  font.lfFaceName[31] = 0;
  SetItemText(IDC_MARK_FONT_TEXT, FontText(font.lfFaceName, tenths / 10));
  if (font.lfHeight == before.lfHeight && SameFace(font, before) && font.lfItalic == before.lfItalic) return;
  const WaterRect old = m_pParent->m_rcWaterExtent;
  m_pParent->MeasureWatermark();
  if (!SameExtent(old, m_pParent->m_rcWaterExtent)) m_pParent->PlaceWatermark(0);
  SendReapply();
}

// A colour does not alter the extent, so nothing is measured or placed. Invalidating the swatch
// makes it ask OnCtlColor for its brush again.
void CWatermarkDlg::OnBnClickedColor() {
  uint32_t color = m_pParent->m_clrWater;
  if (!ui::ChooseColorDialog(this, ui::kCcFullOpen | ui::kCcShowHelp, color)) return;
  const bool changed = color != m_pParent->m_clrWater;
  m_pParent->m_clrWater = color;
  InvalidateItem(IDC_MARK_SWATCH);
  if (changed) SendReapply();
}

void CWatermarkDlg::OnBnClickedCorner() {
  for (int i = 0; i < 4; ++i)
    if (IsItemChecked(kCorners[i])) {
      m_pParent->m_nWaterPos = i;
      break;
    }
  m_pParent->PlaceWatermark(1);
  // The sliders follow the snapped offset. OnHScroll compares against the same fields, so a later
  // notification at this position changes nothing.
  m_sliderX.SetPos(m_pParent->m_nWaterX);
  m_sliderY.SetPos(m_pParent->m_nWaterY);
  SendReapply();
}

// Zero leaves the other controls to the default colours. The brush is a member because its handle
// is still needed after the return, and it is rebuilt only when the colour has changed.
intptr_t CWatermarkDlg::OnCtlColor(int controlId) {
  if (controlId != IDC_MARK_SWATCH || !m_pParent) return 0;
  const uint32_t color = m_pParent->m_clrWater;
  if (!m_brSwatch || m_brSwatch->Color() != color) m_brSwatch = std::make_unique<ui::SolidBrush>(color);
  return reinterpret_cast<intptr_t>(m_brSwatch->Handle());
}

// Several notifications can arrive for one position; comparing with the stored offset reapplies
// the watermark only when the slider has really moved.
void CWatermarkDlg::OnHScroll(unsigned, unsigned, int sliderId) {
  // No clamping here: the block may reach past the picture's edge until the next clamp.
  if (sliderId == IDC_MARK_X && m_sliderX.GetPos() != m_pParent->m_nWaterX) {
    m_pParent->m_nWaterX = m_sliderX.GetPos();
    SendReapply();
  }
  if (sliderId == IDC_MARK_Y && m_sliderY.GetPos() != m_pParent->m_nWaterY) {
    m_pParent->m_nWaterY = m_sliderY.GetPos();
    SendReapply();
  }
}

void CWatermarkDlg::OnBnClickedOk() { ui::Dialog::OnOK(); }
void CWatermarkDlg::OnBnClickedCancel() { ui::Dialog::OnCancel(); }

}  // namespace vistrel
