// What a backend implements for one dialog.  Function order follows ui/dialog.h.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/dialog.h"

namespace ui {

class DialogImpl {
 public:
  explicit DialogImpl(Dialog& owner) : owner_(owner) {}
  virtual ~DialogImpl() = default;

  // Makes the controls, runs OnInitDialog and the modal loop until EndDialog.
  virtual intptr_t RunModal() = 0;
  virtual void End(int result) = 0;
  virtual bool IsOpen() const = 0;

  virtual void* WindowHandle() const = 0;
  virtual void SetWindowText(const std::wstring& text) = 0;
  virtual std::wstring GetWindowText() const = 0;
  virtual void SetIcon(void* icon, bool big) = 0;
  virtual bool IsIconic() const = 0;
  virtual Rect ClientRect() const = 0;
  virtual void DefaultSysCommand(unsigned command, intptr_t param) = 0;
  virtual void DefaultTimer(int id) = 0;

  virtual void* ItemHandle(int id) const = 0;
  virtual int ItemIdOfHandle(const void* handle) const = 0;
  virtual void SetItemText(int id, const std::wstring& text) = 0;
  virtual std::wstring GetItemText(int id) const = 0;
  virtual int ItemTextWidth(int id) const = 0;
  virtual void CheckItem(int id, int state) = 0;
  virtual int IsItemChecked(int id) const = 0;
  virtual void EnableItem(int id, bool enable) = 0;
  virtual bool IsItemEnabled(int id) const = 0;
  virtual void ShowItem(int id, bool show) = 0;
  virtual bool IsItemVisible(int id) const = 0;
  virtual Rect GetItemRect(int id) const = 0;
  virtual void MoveItem(int id, const Rect& r, bool repaint) = 0;
  virtual void InvalidateItem(int id) = 0;
  virtual void SetFocusItem(int id) = 0;
  virtual int FocusItem() const = 0;

  virtual int ComboAdd(int id, const std::wstring& text) = 0;
  virtual void ComboReset(int id) = 0;
  // Entries left, or -1 for an index outside the list; a selection after it moves down, the
  // selected entry itself leaves no selection.
  virtual int ComboDelete(int id, int index) = 0;
  virtual int ComboCount(int id) const = 0;
  virtual int ComboGetSel(int id) const = 0;
  virtual int ComboSetSel(int id, int index) = 0;
  virtual std::wstring ComboText(int id, int index) const = 0;

  virtual void SliderSetRange(int id, int minimum, int maximum, bool redraw) = 0;
  virtual int SliderMin(int id) const = 0;
  virtual int SliderMax(int id) const = 0;
  virtual void SliderSetPos(int id, int pos) = 0;
  virtual int SliderGetPos(int id) const = 0;
  virtual void SliderSetTicFreq(int id, int frequency) = 0;

  virtual void SetButtonBitmaps(int id, int normal, int pressed) = 0;

  virtual bool SetTimer(int id, unsigned periodMs) = 0;
  virtual void KillTimer(int id) = 0;
  virtual void EnableToolTips(bool enable) = 0;
  virtual void SendCommand(int id, int code) = 0;
  virtual void SetWaitCursor(bool on) = 0;

 protected:
  Dialog& owner() const { return owner_; }
  // Hands a message to the dialog's map; false when nothing there handled it.
  bool Deliver(Message& m) { return owner_.OnMessage(m); }

 private:
  Dialog& owner_;
};

// Backend factories.
std::unique_ptr<DialogImpl> CreateHeadlessDialog(Dialog& owner);
std::unique_ptr<DialogImpl> CreateWin32Dialog(Dialog& owner);  // only on Windows

// Message boxes of each backend.
int HeadlessMessageBox(Dialog* owner, const std::wstring& text, const std::wstring& caption, unsigned type);
int Win32MessageBox(Dialog* owner, const std::wstring& text, const std::wstring& caption, unsigned type);

// Backend hooks of the UI-thread calls.
void HeadlessCallOnUiThread(const std::function<void()>& fn);
void Win32CallOnUiThread(const std::function<void()>& fn);
void HeadlessPostToUiThread(std::function<void()> fn);
void Win32PostToUiThread(std::function<void()> fn);
// Makes the UI thread's window for those calls, once: when the application object or the first
// dialog is made (only on Windows).
void Win32PrepareUiThread();
// Makes the calling thread the UI thread.
void SetUiThreadToCurrent();

void Win32InitCommonControls();  // only on Windows

}  // namespace ui
