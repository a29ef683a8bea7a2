// The win32 backend: a dialog is a real modal dialog box made from an in-memory template, its
// controls the platform's own, and the messages it gets are handed to the dialog's map.
#include <algorithm>
#include <cwchar>
#include <vector>

#include "../dialog_impl.h"
#include "ui/ui_thread.h"
#include "win32_backend.h"

#include <commctrl.h>  // after <windows.h>, which win32_backend.h brings

namespace ui {
namespace win32 {

HINSTANCE ResourceModule() { return GetModuleHandleW(nullptr); }

}  // namespace win32

namespace {

using win32::ResourceModule;

std::wstring WindowText(HWND hwnd) {
  if (!hwnd) return {};
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::clamp(got, 0, length)));
  return text;
}

Rect ToRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

class Win32Dialog final : public DialogImpl {
 public:
  explicit Win32Dialog(Dialog& owner) : DialogImpl(owner) {}
  ~Win32Dialog() override { FreeBitmaps(); }

  intptr_t RunModal() override {
    const std::vector<WORD> tmpl = win32::BuildDialogTemplate(owner().Template(), ResourceModule());
    if (tmpl.empty()) return -1;
    Dialog* parent = owner().Parent();
    HWND ownerWindow = parent ? static_cast<HWND>(parent->WindowHandle()) : nullptr;
    if (ownerWindow && !IsWindow(ownerWindow)) ownerWindow = nullptr;  // a parent that is not open
    ended_ = false;
    return DialogBoxIndirectParamW(ResourceModule(), reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), ownerWindow,
                                   &Win32Dialog::Procedure, reinterpret_cast<LPARAM>(this));
  }

  void End(int result) override {
    if (!hwnd_ || ended_) return;
    ended_ = true;
    // Nothing more fires for a dialog that is closing, as on the headless backend.
    for (int id : timers_) ::KillTimer(hwnd_, static_cast<UINT_PTR>(id));
    timers_.clear();
    ::EndDialog(hwnd_, result);
  }
  bool IsOpen() const override { return hwnd_ && !ended_; }

  void* WindowHandle() const override { return hwnd_; }
  void SetWindowText(const std::wstring& text) override {
    if (hwnd_) ::SetWindowTextW(hwnd_, text.c_str());
  }
  std::wstring GetWindowText() const override { return WindowText(hwnd_); }
  void SetIcon(void* icon, bool big) override {
    if (hwnd_) SendMessageW(hwnd_, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  bool IsIconic() const override { return hwnd_ && ::IsIconic(hwnd_); }
  Rect ClientRect() const override {
    RECT r{};
    if (hwnd_) GetClientRect(hwnd_, &r);
    return ToRect(r);
  }
  // The window's own handling; the dialog manager's would call the dialog procedure again.
  void DefaultSysCommand(unsigned command, intptr_t param) override {
    if (hwnd_) DefWindowProcW(hwnd_, WM_SYSCOMMAND, command, param);
  }

  void DefaultTimer(int id) override {
    if (hwnd_) DefWindowProcW(hwnd_, WM_TIMER, static_cast<WPARAM>(id), 0);
  }

  void* ItemHandle(int id) const override { return Item(id); }
  int ItemIdOfHandle(const void* handle) const override {
    HWND c = static_cast<HWND>(const_cast<void*>(handle));
    return hwnd_ && IsChild(hwnd_, c) && GetParent(c) == hwnd_ ? GetDlgCtrlID(c) : 0;
  }
  void SetItemText(int id, const std::wstring& text) override {
    if (HWND c = Item(id)) ::SetWindowTextW(c, text.c_str());
  }
  std::wstring GetItemText(int id) const override { return WindowText(Item(id)); }
  int ItemTextWidth(int id) const override {
    HWND c = Item(id);
    if (!c) return -1;
    const std::wstring text = WindowText(c);
    HDC dc = GetDC(c);
    if (!dc) return -1;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(c, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    const BOOL ok = GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(c, dc);
    return ok ? size.cx : -1;
  }
  void CheckItem(int id, int state) override {
    if (HWND c = Item(id)) SendMessageW(c, BM_SETCHECK, static_cast<WPARAM>(state), 0);
  }
  int IsItemChecked(int id) const override {
    HWND c = Item(id);
    return c ? static_cast<int>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
  }
  void EnableItem(int id, bool enable) override {
    if (HWND c = Item(id)) EnableWindow(c, enable ? TRUE : FALSE);
  }
  bool IsItemEnabled(int id) const override {
    HWND c = Item(id);
    return c && IsWindowEnabled(c);
  }
  void ShowItem(int id, bool show) override {
    if (HWND c = Item(id)) ShowWindow(c, show ? SW_SHOW : SW_HIDE);
  }
  // The control's own visible style: the dialog itself is not yet shown while it initialises.
  bool IsItemVisible(int id) const override {
    HWND c = Item(id);
    return c && (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE);
  }
  Rect GetItemRect(int id) const override {
    HWND c = Item(id);
    RECT r{};
    if (!c) return {};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return ToRect(r);
  }
  void MoveItem(int id, const Rect& r, bool repaint) override {
    if (HWND c = Item(id)) MoveWindow(c, r.left, r.top, r.Width(), r.Height(), repaint ? TRUE : FALSE);
  }
  void InvalidateItem(int id) override {
    if (HWND c = Item(id)) InvalidateRect(c, nullptr, TRUE);
  }
  // Through the dialog manager, so the default button follows and an edit's text is selected.
  void SetFocusItem(int id) override {
    if (HWND c = Item(id)) SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
  }
  int FocusItem() const override {
    if (!hwnd_) return 0;
    HWND f = GetFocus();
    while (f && GetParent(f) != hwnd_) f = GetParent(f);  // the edit inside a combo box, a hosted window
    return f ? GetDlgCtrlID(f) : 0;
  }

  int ComboAdd(int id, const std::wstring& text) override {
    const LRESULT r = Send(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()), CB_ERR);
    return r >= 0 ? static_cast<int>(r) : -1;
  }
  void ComboReset(int id) override { Send(id, CB_RESETCONTENT, 0, 0, 0); }
  int ComboDelete(int id, int index) override {
    const int selected = ComboGetSel(id);
    const LRESULT left = Send(id, CB_DELETESTRING, static_cast<WPARAM>(index), 0, CB_ERR);
    if (left < 0) return -1;
    // The selection follows its entry, and leaves with it, as the headless list does.
    if (selected == index)
      ComboSetSel(id, -1);
    else if (selected > index)
      ComboSetSel(id, selected - 1);
    return static_cast<int>(left);
  }
  int ComboCount(int id) const override { return std::max(0, static_cast<int>(Send(id, CB_GETCOUNT, 0, 0, 0))); }
  int ComboGetSel(int id) const override { return static_cast<int>(Send(id, CB_GETCURSEL, 0, 0, CB_ERR)); }
  int ComboSetSel(int id, int index) override {
    // The list clears its selection for an index outside it and answers CB_ERR (-1).
    return static_cast<int>(Send(id, CB_SETCURSEL, static_cast<WPARAM>(index), 0, CB_ERR));
  }
  std::wstring ComboText(int id, int index) const override {
    const LRESULT length = Send(id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0, CB_ERR);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got =
        Send(id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()), CB_ERR);
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, length)));
    return text;
  }

  void SliderSetRange(int id, int minimum, int maximum, bool redraw) override {
    Send(id, TBM_SETRANGEMIN, FALSE, minimum, 0);
    Send(id, TBM_SETRANGEMAX, redraw ? TRUE : FALSE, maximum, 0);
  }
  int SliderMin(int id) const override { return static_cast<int>(Send(id, TBM_GETRANGEMIN, 0, 0, 0)); }
  int SliderMax(int id) const override { return static_cast<int>(Send(id, TBM_GETRANGEMAX, 0, 0, 0)); }
  void SliderSetPos(int id, int pos) override { Send(id, TBM_SETPOS, TRUE, pos, 0); }
  int SliderGetPos(int id) const override { return static_cast<int>(Send(id, TBM_GETPOS, 0, 0, 0)); }
  void SliderSetTicFreq(int id, int frequency) override {
    Send(id, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0, 0);
  }

  void SetButtonBitmaps(int id, int normal, int pressed) override;

  bool SetTimer(int id, unsigned periodMs) override {
    if (!hwnd_ || ended_ || !::SetTimer(hwnd_, static_cast<UINT_PTR>(id), periodMs, nullptr)) return false;
    if (std::find(timers_.begin(), timers_.end(), id) == timers_.end()) timers_.push_back(id);
    return true;
  }
  void KillTimer(int id) override {
    if (hwnd_) ::KillTimer(hwnd_, static_cast<UINT_PTR>(id));
    timers_.erase(std::remove(timers_.begin(), timers_.end(), id), timers_.end());
  }
  void EnableToolTips(bool enable) override;
  // Synchronous, as from a control of the dialog's own: the dialog's window stands as the sender.
  void SendCommand(int id, int code) override {
    if (hwnd_)
      SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                   reinterpret_cast<LPARAM>(hwnd_));
  }
  void SetWaitCursor(bool on) override;

 private:
  struct ButtonBitmaps {
    int id;
    HBITMAP normal;
    HBITMAP pressed;  // may be the normal one's twin when none was found
  };

  static INT_PTR CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
  // The dialog procedure's answer for a message: handled, with the value it returns.
  bool Handle(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& answer);
  bool OnNotify(NMHDR* header);
  bool OnDrawItem(const DRAWITEMSTRUCT& item);
  void OnDestroyed();

  HWND Item(int id) const { return hwnd_ && id != kNoId ? GetDlgItem(hwnd_, id) : nullptr; }
  LRESULT Send(int id, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT missing) const {
    HWND c = Item(id);
    return c ? SendMessageW(c, msg, wParam, lParam) : missing;
  }
  bool Command(int id, int code) {
    Message m;
    m.kind = MessageKind::kCommand;
    m.id = id;
    m.code = code;
    return Deliver(m);
  }
  void SetAnswer(LONG_PTR value) { SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, value); }
  void FreeBitmaps();
  const ButtonBitmaps* BitmapsOf(int id) const {
    for (const ButtonBitmaps& b : bitmaps_)
      if (b.id == id) return &b;
    return nullptr;
  }

  HWND hwnd_ = nullptr;
  bool ended_ = false;
  std::vector<int> timers_;
  HWND tooltip_ = nullptr;
  int waitDepth_ = 0;
  HCURSOR cursorBeforeWait_ = nullptr;
  std::vector<ButtonBitmaps> bitmaps_;
};

// ---- the dialog procedure ---------------------------------------------------------------------

// No exception may leave a window procedure: the platform's frames in between cannot unwind.
INT_PTR CALLBACK Win32Dialog::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  Win32Dialog* self = nullptr;
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<Win32Dialog*>(lParam);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
  } else {
    self = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  if (!self) return FALSE;  // the messages of the window's creation, before the dialog is known
  INT_PTR answer = FALSE;
  const bool handled = self->Handle(msg, wParam, lParam, answer);
  if (msg == WM_NCDESTROY) self->OnDestroyed();
  return handled ? answer : FALSE;
}

bool Win32Dialog::Handle(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& answer) {
  Message m;
  switch (msg) {
    case WM_INITDIALOG:
      // Its result tells the dialog manager to give the focus to the first control itself.
      answer = owner().OnInitDialog() ? TRUE : FALSE;
      return true;
    case WM_COMMAND:
      answer = TRUE;
      return Command(LOWORD(wParam), HIWORD(wParam));
    case WM_TIMER:
      m.kind = MessageKind::kTimer;
      m.id = static_cast<int>(wParam);
      answer = TRUE;
      return Deliver(m);
    case WM_HSCROLL: {
      HWND bar = reinterpret_cast<HWND>(lParam);
      if (!bar) return false;  // the dialog's own scroll bar: it has none
      m.kind = MessageKind::kHScroll;
      m.id = GetDlgCtrlID(bar);
      m.code = LOWORD(wParam);
      const ControlTemplate* c = owner().Template().Find(m.id);
      // Every kind of scroll notification counts: the position is the trackbar's own.
      m.value = c && c->kind == ControlKind::kSlider ? SendMessageW(bar, TBM_GETPOS, 0, 0) : HIWORD(wParam);
      answer = TRUE;
      return Deliver(m);
    }
    case WM_SYSCOMMAND:
      m.kind = MessageKind::kSysCommand;
      m.command = static_cast<unsigned>(wParam);
      m.value = lParam;
      if (!Deliver(m)) return false;
      SetAnswer(0);
      answer = TRUE;
      return true;
    case WM_PAINT:
      // The handler is told; the painting itself stays the dialog manager's, which also validates
      // the window (a handled paint that painted nothing would come back for ever).
      m.kind = MessageKind::kPaint;
      Deliver(m);
      return false;
    case WM_QUERYDRAGICON:
      m.kind = MessageKind::kQueryDragIcon;
      if (!Deliver(m)) return false;
      answer = m.result;  // returned as it is, not through DWLP_MSGRESULT
      return true;
    case WM_CLOSE:
      m.kind = MessageKind::kClose;
      answer = TRUE;
      return Deliver(m);
    case WM_NOTIFY:
      if (!lParam || !OnNotify(reinterpret_cast<NMHDR*>(lParam))) return false;
      answer = TRUE;
      return true;
    case WM_DRAWITEM:
      if (!lParam || !OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return false;
      answer = TRUE;
      return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (!control) return false;
      m.kind = MessageKind::kCtlColor;
      m.id = GetDlgCtrlID(control);
      if (!Deliver(m) || !m.result) return false;
      answer = m.result;  // a brush is returned as it is, not through DWLP_MSGRESULT
      return true;
    }
    case WM_SETCURSOR:
      if (waitDepth_ <= 0) return false;
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      SetAnswer(TRUE);
      answer = TRUE;
      return true;
    case WM_DESTROY:
      m.kind = MessageKind::kDestroy;
      Deliver(m);
      return false;
    default:
      return false;
  }
}

bool Win32Dialog::OnNotify(NMHDR* header) {
  if (header->code != TTN_NEEDTEXTW) return false;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
  ToolTipRequest request;
  request.tool = header->idFrom;
  request.toolIsWindow = (info->uFlags & TTF_IDISHWND) != 0;
  Message m;
  m.kind = MessageKind::kToolTipNeedText;
  m.tooltip = &request;
  const bool handled = Deliver(m) && m.result != 0;
  if (handled) {
    static_assert(sizeof info->szText / sizeof info->szText[0] == sizeof request.text / sizeof request.text[0]);
    request.text[79] = L'\0';
    wcscpy(info->szText, request.text);
    info->lpszText = info->szText;
    info->hinst = nullptr;
  }
  SetAnswer(handled ? TRUE : FALSE);
  return true;
}

void Win32Dialog::OnDestroyed() {
  SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
  FreeBitmaps();
  hwnd_ = nullptr;
  tooltip_ = nullptr;  // owned by the dialog: gone with it
  timers_.clear();
  ended_ = true;
}

// ---- bitmap buttons ---------------------------------------------------------------------------

HBITMAP LoadButtonBitmap(int resource) {
  if (resource <= 0 || resource > 0xFFFF) return nullptr;
  return static_cast<HBITMAP>(
      LoadImageW(ResourceModule(), MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

void Win32Dialog::SetButtonBitmaps(int id, int normal, int pressed) {
  HWND button = Item(id);
  if (!button) return;
  HBITMAP normalBitmap = LoadButtonBitmap(normal);
  if (!normalBitmap) return;  // nothing to show: the button keeps its face and its template size
  HBITMAP pressedBitmap = LoadButtonBitmap(pressed);
  bitmaps_.erase(std::remove_if(bitmaps_.begin(), bitmaps_.end(),
                                [&](const ButtonBitmaps& b) {
                                  if (b.id != id) return false;
                                  DeleteObject(b.normal);
                                  if (b.pressed) DeleteObject(b.pressed);
                                  return true;
                                }),
                 bitmaps_.end());
  bitmaps_.push_back({id, normalBitmap, pressedBitmap});
  BITMAP info{};
  GetObjectW(normalBitmap, sizeof info, &info);
  SetWindowPos(button, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(button, nullptr, TRUE);
}

void Win32Dialog::FreeBitmaps() {
  for (const ButtonBitmaps& b : bitmaps_) {
    DeleteObject(b.normal);
    if (b.pressed) DeleteObject(b.pressed);
  }
  bitmaps_.clear();
}

bool Win32Dialog::OnDrawItem(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_BUTTON) return false;
  const bool pressed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  RECT rc = item.rcItem;
  if (const ButtonBitmaps* b = BitmapsOf(static_cast<int>(item.CtlID))) {
    HBITMAP bitmap = pressed && b->pressed ? b->pressed : b->normal;
    if (disabled) {
      DrawStateW(item.hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, rc.left, rc.top, 0, 0,
                 DST_BITMAP | DSS_DISABLED);
    } else {
      HDC memory = CreateCompatibleDC(item.hDC);
      HGDIOBJ old = SelectObject(memory, bitmap);
      BITMAP info{};
      GetObjectW(bitmap, sizeof info, &info);
      BitBlt(item.hDC, rc.left, rc.top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  } else {
    // No bitmap: a plain push-button face with the button's text.
    DrawFrameControl(item.hDC, &rc, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0));
    const std::wstring text = WindowText(item.hwndItem);
    HGDIOBJ oldFont = SelectObject(item.hDC, reinterpret_cast<HGDIOBJ>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT textRect = rc;
    if (pressed) OffsetRect(&textRect, 1, 1);
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(item.hDC, oldFont);
  }
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    InflateRect(&rc, -3, -3);
    DrawFocusRect(item.hDC, &rc);
  }
  return true;
}

// ---- tooltips and the wait cursor -------------------------------------------------------------

// One tooltip for the dialog with each of its controls as a tool; the tooltip asks the dialog for
// every text (TTN_NEEDTEXTW), so the texts can follow the language.
void Win32Dialog::EnableToolTips(bool enable) {
  if (!hwnd_) return;
  if (enable && !tooltip_) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               ResourceModule(), nullptr);
    if (!tooltip_) return;
    for (HWND c = GetWindow(hwnd_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      TOOLINFOW tool{};
      tool.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every version of the common controls
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = hwnd_;
      tool.uId = reinterpret_cast<UINT_PTR>(c);
      tool.lpszText = LPSTR_TEXTCALLBACKW;
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
  if (tooltip_) SendMessageW(tooltip_, TTM_ACTIVATE, enable ? TRUE : FALSE, 0);
}

void Win32Dialog::SetWaitCursor(bool on) {
  if (on) {
    if (waitDepth_++ == 0) cursorBeforeWait_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return;
  }
  if (waitDepth_ == 0) return;  // an end without a begin
  if (--waitDepth_ == 0) SetCursor(cursorBeforeWait_ ? cursorBeforeWait_ : LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace

std::unique_ptr<DialogImpl> CreateWin32Dialog(Dialog& owner) {
  Win32PrepareUiThread();
  Win32InitCommonControls();  // the trackbar's class, even for a program that did not ask
  return std::make_unique<Win32Dialog>(owner);
}

int Win32MessageBox(Dialog* owner, const std::wstring& text, const std::wstring& caption, unsigned type) {
  HWND ownerWindow = owner ? static_cast<HWND>(owner->WindowHandle()) : nullptr;
  if (ownerWindow && !IsWindow(ownerWindow)) ownerWindow = nullptr;  // an owner that is not open
  return MessageBoxW(ownerWindow, text.c_str(), caption.c_str(), type);
}

}  // namespace ui
