// The in-memory extended dialog template built from a DialogTemplate: the same description the
// headless backend models, so a dialog has the same controls on both.
#include <algorithm>
#include <climits>

#include "win32_backend.h"

#include <commctrl.h>  // after <windows.h>, which win32_backend.h brings

namespace ui::win32 {
namespace {

// Predefined window classes of a dialog item, by their ordinals.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;

// The class and styles of each kind of control; the visible, disabled, group and tab-stop styles
// come from the control's flags.
struct KindStyle {
  ControlKind kind;
  WORD classAtom;              // 0: the class is named
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
  bool tabStop;
};

const KindStyle kKindStyles[] = {
    {ControlKind::kPushButton, kButtonAtom, nullptr, BS_PUSHBUTTON, 0, true},
    {ControlKind::kDefPushButton, kButtonAtom, nullptr, BS_DEFPUSHBUTTON, 0, true},
    {ControlKind::kOwnerDrawButton, kButtonAtom, nullptr, BS_OWNERDRAW, 0, true},
    {ControlKind::kCheckBox, kButtonAtom, nullptr, BS_AUTOCHECKBOX, 0, true},
    {ControlKind::kRadioButton, kButtonAtom, nullptr, BS_AUTORADIOBUTTON, 0, false},  // tab stop: group head
    {ControlKind::kGroupBox, kButtonAtom, nullptr, BS_GROUPBOX, 0, false},
    {ControlKind::kLabel, kStaticAtom, nullptr, SS_LEFT, 0, false},
    // The hosted window is the static's child: the frame must not paint over it.
    {ControlKind::kHostFrame, kStaticAtom, nullptr, SS_BLACKFRAME | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, false},
    {ControlKind::kEtchedFrame, kStaticAtom, nullptr, SS_ETCHEDFRAME, 0, false},
    {ControlKind::kIcon, kStaticAtom, nullptr, SS_ICON, 0, false},
    {ControlKind::kEdit, kEditAtom, nullptr, ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, true},
    {ControlKind::kDropList, kComboBoxAtom, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL, 0, true},
    {ControlKind::kSlider, 0, TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS, 0, true},
};

const KindStyle& StyleOf(ControlKind kind) {
  for (const KindStyle& k : kKindStyles)
    if (k.kind == kind) return k;
  return kKindStyles[6];  // a label: shows its text and takes no input
}

short Coordinate(int v) { return static_cast<short>(std::clamp(v, SHRT_MIN, SHRT_MAX)); }

class TemplateWriter {
 public:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Short(short s) { Word(static_cast<WORD>(s)); }
  void Text(const wchar_t* s) {
    for (; s && *s; ++s) Word(static_cast<WORD>(*s));
    Word(0);
  }
  void Ordinal(WORD ordinal) {
    Word(0xFFFF);
    Word(ordinal);
  }
  void AlignDword() {
    if (words_.size() % 2) Word(0);
  }
  std::vector<WORD> Take() { return std::move(words_); }

 private:
  std::vector<WORD> words_;
};

bool HasIconResource(HINSTANCE module, int resource) {
  return resource > 0 && resource <= 0xFFFF &&
         FindResourceW(module, MAKEINTRESOURCEW(resource), MAKEINTRESOURCEW(14 /* RT_GROUP_ICON */));
}

}  // namespace

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& t, HINSTANCE module) {
  if (t.controlCount > 0xFFFF || (t.controlCount && !t.controls)) return {};

  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  if (t.font) style |= DS_SHELLFONT;
  if (t.flags & kMinimizeBox) style |= WS_MINIMIZEBOX;
  const DWORD exStyle = (t.flags & kAppWindow) ? WS_EX_APPWINDOW : 0;

  TemplateWriter w;
  w.Word(1);       // dlgVer
  w.Word(0xFFFF);  // signature: extended template
  w.Dword(0);      // helpID
  w.Dword(exStyle);
  w.Dword(style);
  w.Word(static_cast<WORD>(t.controlCount));
  w.Short(0);  // x, y: centred by DS_CENTER
  w.Short(0);
  w.Short(Coordinate(t.cx));
  w.Short(Coordinate(t.cy));
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(t.caption);
  if (t.font) {
    w.Word(static_cast<WORD>(std::clamp(t.pointSize, 1, 0x7FFF)));
    w.Word(FW_NORMAL);
    w.Word(MAKEWORD(FALSE /* italic */, DEFAULT_CHARSET));
    w.Text(t.font);
  }

  bool inRadioRun = false;
  for (size_t i = 0; i < t.controlCount; ++i) {
    const ControlTemplate& c = t.controls[i];
    const KindStyle& k = StyleOf(c.kind);
    const bool radio = c.kind == ControlKind::kRadioButton;
    DWORD itemStyle = WS_CHILD | k.style;
    if (!(c.flags & kHidden)) itemStyle |= WS_VISIBLE;
    if (c.flags & kDisabled) itemStyle |= WS_DISABLED;
    // A run of radio buttons ends at the first control that is none, as resource editors mark it,
    // so arrow keys and automatic unchecking stay inside the run.
    if ((c.flags & kGroup) || (inRadioRun && !radio)) itemStyle |= WS_GROUP;
    const bool tabStop = k.tabStop || (radio && (c.flags & kGroup));
    if (tabStop && !(c.flags & kNoTabStop)) itemStyle |= WS_TABSTOP;
    if (c.kind == ControlKind::kEdit) {
      if (c.flags & kDigitsOnly) itemStyle |= ES_NUMBER;
      if (c.flags & kReadOnly) itemStyle |= ES_READONLY;
    }
    if (c.kind == ControlKind::kDropList && (c.flags & kSorted)) itemStyle |= CBS_SORT;
    inRadioRun = radio;

    // The height of a combo box in a template is its dropped-down height.
    const int cy = c.kind == ControlKind::kDropList ? std::max(c.cy, kMinDropListHeight) : c.cy;

    w.AlignDword();
    w.Dword(0);  // helpID
    w.Dword(k.exStyle);
    w.Dword(itemStyle);
    w.Short(Coordinate(c.x));
    w.Short(Coordinate(c.y));
    w.Short(Coordinate(c.cx));
    w.Short(Coordinate(cy));
    w.Dword(static_cast<DWORD>(c.id));
    if (k.classAtom)
      w.Ordinal(k.classAtom);
    else
      w.Text(k.className);
    if (c.kind == ControlKind::kIcon) {
      // A missing icon would fail the static, and with it the whole dialog: such a static stays empty.
      if (HasIconResource(module, c.resource))
        w.Ordinal(static_cast<WORD>(c.resource));
      else
        w.Text(L"");
    } else {
      w.Text(c.text);
    }
    w.Word(0);  // no creation data
  }
  return w.Take();
}

}  // namespace ui::win32
