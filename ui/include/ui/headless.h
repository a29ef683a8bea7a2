// Driving dialogs of the headless backend from a test: what a user would do, and every control's
// state.  Only meaningful after SelectBackend(Backend::kHeadless).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/gdi.h"

namespace ui::headless {

// Opens the dialog without a modal loop: controls are made and OnInitDialog runs.
void Open(Dialog& dialog);
// What DoModal does while a dialog is modal: the handler acts like a user and must end the dialog.
// Without one, a modal dialog is closed at once as if its close box were pressed.
void SetModalHandler(std::function<void(Dialog&)> handler);

// User actions; each is refused (false) on a control that is hidden or disabled, as a user cannot
// reach it.  Check boxes toggle and radio buttons check themselves before the notification.
bool Click(Dialog& d, int id);
bool Type(Dialog& d, int id, const std::wstring& text);  // replaces the text, then EN_CHANGE
bool LeaveEdit(Dialog& d, int id);                       // EN_KILLFOCUS
bool Select(Dialog& d, int id, int index);               // CBN_SELCHANGE
bool Drag(Dialog& d, int id, int pos);                   // slider moved, WM_HSCROLL
// Sets a slider's position and sends a scroll notification of that code, also to a hidden or
// disabled slider (as a host program could); false when there is no such control.
bool Scroll(Dialog& d, int id, int pos, int code);
void PressEnter(Dialog& d);
void PressEscape(Dialog& d);
void CloseBox(Dialog& d);
void SysCommand(Dialog& d, unsigned command, intptr_t param = 0);
// The tooltip text shown over a control ("" when none); the request names the tool by its window
// handle, as the tools of the win32 backend are registered, or by its id.
std::wstring Hover(Dialog& d, int id, bool toolIsWindow = true);
// Fires a running timer once; false when it is not running.
bool FireTimer(Dialog& d, int id);
// Sends a timer message whether or not that timer runs, as a stray one can arrive.
void SendTimer(Dialog& d, int id);
// How often the dialog handed a timer message of that id to the platform's default handling.
int DefaultTimerCount(const Dialog& d, int id);

struct TimerState {
  int id;
  unsigned periodMs;
};
std::vector<TimerState> Timers(const Dialog& d);

struct ControlState {
  int id = 0;
  ControlKind kind = ControlKind::kLabel;
  std::wstring text;
  int check = 0;
  bool enabled = false;
  bool visible = false;
  Rect rect;
  std::vector<std::wstring> items;
  int selection = -1;
  int sliderMin = 0, sliderMax = 100, sliderPos = 0, ticFrequency = 0;
  int bitmapNormal = 0, bitmapPressed = 0;
};
ControlState State(const Dialog& d, int id);
bool HasControl(const Dialog& d, int id);
bool ToolTipsEnabled(const Dialog& d);
int WaitCursorDepth(const Dialog& d);
void* Icon(const Dialog& d, bool big);

struct MessageBoxRecord {
  Dialog* owner;
  std::wstring text;
  std::wstring caption;
  unsigned type;
};
// Every message box shown, in order; and the answers the next boxes give (default: the first
// button of the box).
std::vector<MessageBoxRecord>& MessageBoxes();
void QueueAnswer(int answer);
// Runs while each box is open, as the modal loop of a real one runs timers and callbacks; its result
// is the answer (0: the queued or default answer).
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler);
// The font and colour dialogs shown, in order, and the answers the next ones give (default:
// cancelled).
struct FontDialogRecord {
  Dialog* owner;
  unsigned flags;
  int sizeMin, sizeMax;
  LogFont initial;
};
std::vector<FontDialogRecord>& FontDialogs();
void QueueFontAnswer(bool ok, const LogFont& font = {}, int pointSizeTenths = 0);
struct ColorDialogRecord {
  Dialog* owner;
  unsigned flags;
  uint32_t initial;
};
std::vector<ColorDialogRecord>& ColorDialogs();
void QueueColorAnswer(bool ok, uint32_t color = 0);
// The brush the dialog answers for a control about to be painted (0: the default), as the
// platform asks before it paints that control.
intptr_t CtlColor(Dialog& d, int id);
// Solid brushes alive.
int LiveBrushes();
// The colour of a live brush by its handle; -1 for no live brush.
int64_t BrushColor(const void* handle);

void Reset();  // forgets boxes, the font and colour dialogs' records and answers, answers, the modal and message-box handlers and the base units
// The dialog base units (average character width and height of the dialog's font, in pixels) by
// which dialogs opened from now on place their controls; 6 x 12 until Reset.
void SetBaseUnits(int x, int y);

// Runs the calls other threads sent to the UI thread; the number run.
int PumpUiCalls();
// Waits up to timeoutMs for a call from another thread and runs it (and any others waiting).
bool WaitForUiCall(unsigned timeoutMs);
// Waits up to timeoutMs until a call from another thread is waiting, without running it.
bool WaitForPendingUiCall(unsigned timeoutMs);

}  // namespace ui::headless
