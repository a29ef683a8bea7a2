// The dialog classes the application is written against: a dialog made from a template, its
// controls addressed by identifier, a message map from notifications to handler methods, data
// exchange between controls and members, timers, message boxes and tooltips.
//
// Two backends stand behind it: real Win32 windows, and a headless in-memory model that tests
// drive (ui/headless.h).  A dialog is used the same way on both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/template.h"

namespace ui {

// Dialog results and message-box answers, with the values of the Windows API.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Message-box types.
constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kMbIconExclamation = 0x30;
constexpr unsigned kMbIconInformation = 0x40;

// Control notification codes.
constexpr int kBnClicked = 0;
constexpr int kCbnSelChange = 1;
constexpr int kEnKillFocus = 0x0200;
constexpr int kEnChange = 0x0300;

// A horizontal scroll notification code of a slider dragged by its thumb.
constexpr int kSbThumbTrack = 5;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// The request of a tooltip for its text: the tool as the tooltip names it (a control id, or the
// control's window handle when toolIsWindow says so), and a text field of 80 characters that a
// handler fills.
struct ToolTipRequest {
  uintptr_t tool = 0;
  bool toolIsWindow = false;
  wchar_t text[80] = {};
};

enum class MessageKind {
  kCommand,        // id: control, code: notification
  kTimer,          // id: timer
  kHScroll,        // id: slider, code: scroll code, value: position
  kSysCommand,     // command, value: parameter
  kPaint,
  kQueryDragIcon,  // result: icon handle
  kClose,
  kToolTipNeedText,  // tooltip; result: handled
  kDestroy,
  kCtlColor,  // id: the control about to be painted; result: a brush handle, 0 for the default
};

struct Message {
  MessageKind kind = MessageKind::kCommand;
  int id = 0;
  int code = 0;
  intptr_t value = 0;
  unsigned command = 0;
  ToolTipRequest* tooltip = nullptr;
  intptr_t result = 0;
};

class Dialog;
class DialogImpl;

// Moves values between controls and members; once a check fails the rest of the exchange does
// nothing, and UpdateData reports the failure.
class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}
  Dialog& dialog() const { return dialog_; }
  bool saving() const { return save_; }
  bool failed() const { return failed_; }
  // Shows the framework's message for the control, gives it the focus and stops the exchange.
  void Fail(int controlId, const std::wstring& message);
  // The control of the last DDX_Text, which a following range check refers to.
  int lastControl = 0;

 private:
  Dialog& dialog_;
  bool save_;
  bool failed_ = false;
};

// Thin wrappers bound to a control of a dialog by DDX_Control.
class Control {
 public:
  void Attach(Dialog* dialog, int id) {
    dialog_ = dialog;
    id_ = id;
  }
  bool bound() const { return dialog_ != nullptr; }
  int id() const { return id_; }
  void* Handle() const;
  void Enable(bool enable);
  bool IsEnabled() const;
  void Show(bool show);
  void SetText(const std::wstring& text);
  std::wstring GetText() const;
  void Invalidate();

 protected:
  Dialog* dialog_ = nullptr;
  int id_ = 0;
};

class Button : public Control {
 public:
  int GetCheck() const;
  void SetCheck(int state);
};

class BitmapButton : public Button {
 public:
  // Normal and pressed bitmaps by resource number; the button takes their size.
  void LoadBitmaps(int normal, int pressed);
};

class ComboBox : public Control {
 public:
  int AddString(const std::wstring& text);  // the index given (sorted lists insert in order)
  void ResetContent();
  int DeleteString(int index);  // entries left, or -1 when index is outside the list
  int GetCount() const;
  int GetCurSel() const;  // -1: no selection
  int SetCurSel(int index);  // -1 when index is outside the list (the selection is then cleared)
  std::wstring GetLBText(int index) const;
  // First entry after `after` (wrapping round) that begins with prefix, case ignored; -1 when none.
  int FindString(int after, const std::wstring& prefix) const;
};

class SliderCtrl : public Control {
 public:
  void SetRange(int minimum, int maximum, bool redraw = false);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos);
  int GetPos() const;
  void SetTicFreq(int frequency);
};

class Dialog {
 public:
  explicit Dialog(const DialogTemplate& tmpl, Dialog* parent = nullptr);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Creates the dialog and runs it modally; the result given to EndDialog.
  intptr_t DoModal();
  void EndDialog(int result);
  bool IsOpen() const;
  int Result() const { return result_; }

  virtual bool OnInitDialog();  // data exchange to the controls; true
  virtual void OnOK();          // data exchange from the controls; on success ends with kIdOk
  virtual void OnCancel();      // ends with kIdCancel
  virtual void DoDataExchange(DataExchange& dx);
  // Routes a message to its handler: derived classes dispatch their map, then call this for the
  // default handling.  True when the message was handled.
  virtual bool OnMessage(Message& m);

  bool UpdateData(bool saveAndValidate = true);

  const DialogTemplate& Template() const { return tmpl_; }
  Dialog* Parent() const { return parent_; }
  void* WindowHandle() const;
  void SetWindowText(const std::wstring& text);
  std::wstring GetWindowText() const;
  void SetIcon(void* icon, bool big);
  bool IsIconic() const;
  Rect ClientRect() const;

  void* ItemHandle(int id) const;
  // The id of the control with that handle; 0 when it is no control of this dialog.
  int ItemIdOfHandle(const void* handle) const;
  // The control a tooltip request is about, its tool taken as an id or as a window handle.
  int ToolTipControlId(const ToolTipRequest& request) const {
    return request.toolIsWindow ? ItemIdOfHandle(reinterpret_cast<const void*>(request.tool))
                                : static_cast<int>(request.tool);
  }
  void SetItemText(int id, const std::wstring& text);
  std::wstring GetItemText(int id) const;
  // The width in pixels of the control's text on one line in the control's font; -1 where the
  // backend draws no text (headless).
  int ItemTextWidth(int id) const;
  // The number an edit shows, read like GetDlgItemInt: optional sign (when signed), digits; ok
  // tells whether a number was there.
  int GetItemInt(int id, bool* ok = nullptr, bool isSigned = true) const;
  void SetItemInt(int id, int value, bool isSigned = true);
  void CheckItem(int id, int state);
  int IsItemChecked(int id) const;
  void EnableItem(int id, bool enable);
  bool IsItemEnabled(int id) const;
  void ShowItem(int id, bool show);
  bool IsItemVisible(int id) const;
  Rect GetItemRect(int id) const;  // client coordinates, pixels
  void MoveItem(int id, const Rect& r, bool repaint = true);
  void InvalidateItem(int id);
  void SetFocusItem(int id);
  int FocusItem() const;

  int ComboAdd(int id, const std::wstring& text);
  void ComboReset(int id);
  int ComboDelete(int id, int index);
  int ComboCount(int id) const;
  int ComboGetSel(int id) const;
  int ComboSetSel(int id, int index);
  std::wstring ComboText(int id, int index) const;
  int ComboFind(int id, int after, const std::wstring& prefix) const;

  void SliderSetRange(int id, int minimum, int maximum, bool redraw);
  int SliderMin(int id) const;
  int SliderMax(int id) const;
  void SliderSetPos(int id, int pos);
  int SliderGetPos(int id) const;
  void SliderSetTicFreq(int id, int frequency);

  void SetButtonBitmaps(int id, int normal, int pressed);

  bool SetTimer(int id, unsigned periodMs);
  void KillTimer(int id);

  // A modal message box owned by this dialog; the answer.
  int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned type = kMbOk);
  void EnableToolTips(bool enable);
  // Sends a command notification to this dialog and waits for its handling.
  void SendCommand(int id, int code);
  void BeginWaitCursor();
  void EndWaitCursor();

  DialogImpl* impl() const { return impl_.get(); }
  // Backends only: the implementation a dialog runs on.
  void SetImpl(std::unique_ptr<DialogImpl> impl);

 protected:
  // The platform's own handling of a system command (minimise, close, move, ...).
  void DefaultSysCommand(unsigned command, intptr_t param);
  // The platform's own handling of a timer message.
  void DefaultTimer(int id);

 private:
  const DialogTemplate& tmpl_;
  Dialog* parent_;
  std::unique_ptr<DialogImpl> impl_;
  int result_ = 0;
};

void DDX_Control(DataExchange& dx, int id, Control& control);
void DDX_Text(DataExchange& dx, int id, unsigned& value);
void DDX_Text(DataExchange& dx, int id, std::wstring& value);
void DDV_MinMaxUInt(DataExchange& dx, unsigned value, unsigned minimum, unsigned maximum);

// The framework's own texts for a failed exchange.
extern const wchar_t kParseUIntMessage[];  // "请输入一个正整数。"
extern const wchar_t kRangeIntMessage[];   // "请输入一个 %1 至 %2 之间的整数。"

// A message box; owner may be null.  The answer.
int ShowMessageBox(Dialog* owner, const std::wstring& text, const std::wstring& caption, unsigned type = kMbOk);

// ---- message maps ---------------------------------------------------------------------------

template <class D>
struct MapEntry {
  MessageKind kind;
  int id;    // control or 0
  int code;  // notification or 0
  void (D::*plain)() = nullptr;
  void (D::*timer)(uintptr_t) = nullptr;
  void (D::*scroll)(unsigned code, unsigned pos, int sliderId) = nullptr;
  void (D::*sysCommand)(unsigned command, intptr_t param) = nullptr;
  bool (D::*tooltip)(ToolTipRequest& request) = nullptr;
  intptr_t (D::*query)() = nullptr;
  intptr_t (D::*ctlColor)(int controlId) = nullptr;
};

template <class D>
MapEntry<D> OnCommand(int id, int code, void (D::*handler)()) {
  MapEntry<D> e{MessageKind::kCommand, id, code};
  e.plain = handler;
  return e;
}
template <class D>
MapEntry<D> OnClicked(int id, void (D::*handler)()) { return OnCommand(id, kBnClicked, handler); }
template <class D>
MapEntry<D> OnMessageKind(MessageKind kind, void (D::*handler)()) {
  MapEntry<D> e{kind, 0, 0};
  e.plain = handler;
  return e;
}
template <class D>
MapEntry<D> OnTimerMessage(void (D::*handler)(uintptr_t)) {
  MapEntry<D> e{MessageKind::kTimer, 0, 0};
  e.timer = handler;
  return e;
}
template <class D>
MapEntry<D> OnHScrollMessage(void (D::*handler)(unsigned, unsigned, int)) {
  MapEntry<D> e{MessageKind::kHScroll, 0, 0};
  e.scroll = handler;
  return e;
}
template <class D>
MapEntry<D> OnSysCommandMessage(void (D::*handler)(unsigned, intptr_t)) {
  MapEntry<D> e{MessageKind::kSysCommand, 0, 0};
  e.sysCommand = handler;
  return e;
}
template <class D>
MapEntry<D> OnToolTipMessage(bool (D::*handler)(ToolTipRequest&)) {
  MapEntry<D> e{MessageKind::kToolTipNeedText, 0, 0};
  e.tooltip = handler;
  return e;
}
template <class D>
MapEntry<D> OnQueryMessage(MessageKind kind, intptr_t (D::*handler)()) {
  MapEntry<D> e{kind, 0, 0};
  e.query = handler;
  return e;
}

template <class D>
MapEntry<D> OnCtlColorMessage(intptr_t (D::*handler)(int controlId)) {
  MapEntry<D> e{MessageKind::kCtlColor, 0, 0};
  e.ctlColor = handler;
  return e;
}

// Runs the handler the map has for m; false when it has none.
template <class D, size_t N>
bool DispatchMap(D* self, const MapEntry<D> (&map)[N], Message& m) {
  for (const MapEntry<D>& e : map) {
    if (e.kind != m.kind) continue;
    switch (m.kind) {
      case MessageKind::kCommand:
        if (e.id != m.id || e.code != m.code) continue;
        (self->*e.plain)();
        return true;
      case MessageKind::kTimer:
        (self->*e.timer)(static_cast<uintptr_t>(m.id));
        return true;
      case MessageKind::kHScroll:
        (self->*e.scroll)(static_cast<unsigned>(m.code), static_cast<unsigned>(m.value), m.id);
        return true;
      case MessageKind::kSysCommand:
        (self->*e.sysCommand)(m.command, m.value);
        return true;
      case MessageKind::kToolTipNeedText:
        m.result = (self->*e.tooltip)(*m.tooltip) ? 1 : 0;
        return true;
      case MessageKind::kQueryDragIcon:
        m.result = (self->*e.query)();
        return true;
      case MessageKind::kCtlColor:
        m.result = (self->*e.ctlColor)(m.id);
        return true;
      default:
        (self->*e.plain)();
        return true;
    }
  }
  return false;
}

}  // namespace ui
