// The headless backend: an in-memory model of a dialog made from its template, driven by tests
// through ui/headless.h.
#include <algorithm>
#include <condition_variable>
#include <cwctype>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "../dialog_impl.h"
#include "../gdi_impl.h"
#include "ui/headless.h"

namespace ui {
namespace {

// Dialog units to pixels with fixed base units, so positions are the same on every machine; a
// test may take those of another font (SetBaseUnits).
constexpr int kBaseX = 6;
constexpr int kBaseY = 12;
int g_baseX = kBaseX;
int g_baseY = kBaseY;
// Scales both corners instead of the size, so controls that touch in dialog units also touch in
// pixels despite the truncating division. With base 6, x = 7 and cx = 3 give left 10 and right 15,
// where a neighbour at x = 10 starts; scaling the width alone would end at 10 + 4 = 14.
Rect ToPixels(int x, int y, int cx, int cy) {
  return Rect{x * g_baseX / 4, y * g_baseY / 8, (x + cx) * g_baseX / 4, (y + cy) * g_baseY / 8};
}

// State of one control. All kinds share this struct, so a field such as selection or sliderPos
// simply keeps its default where the kind has no use for it.
struct Model {
  const ControlTemplate* tmpl = nullptr;
  int id = kNoId;
  ControlKind kind = ControlKind::kLabel;
  std::wstring text;
  int check = 0;
  bool enabled = true;
  bool visible = true;
  Rect rect;
  std::vector<std::wstring> items;
  int selection = -1;
  int sliderMin = 0, sliderMax = 100, sliderPos = 0, ticFrequency = 0;
  int bitmapNormal = 0, bitmapPressed = 0;
};

// State shared by all headless dialogs. callMutex guards calls and posted, which other threads
// fill; the remaining members are used without it and belong to the thread that drives the
// dialogs.
struct Globals {
  std::vector<headless::MessageBoxRecord> boxes;
  std::deque<int> answers;
  std::function<void(Dialog&)> modalHandler;
  std::function<int(const headless::MessageBoxRecord&)> boxHandler;
  std::mutex callMutex;
  // Signals both a newly queued call and a finished one, so each waiter tests its own condition
  // and notifiers wake all of them.
  std::condition_variable callArrived;
  // Points at functions on the stacks of the waiting callers, which stay valid because each caller
  // blocks until its call is done.
  std::deque<std::function<void()>*> calls;
  // Posted calls are owned here until a pump runs them; they run after the waiting calls queued with them.
  std::deque<std::unique_ptr<std::function<void()>>> posted;
};
// Never destroyed: a thread of an outside library may still wait on it while the process exits.
Globals& G() {
  static Globals* g = new Globals;
  return *g;
}

class HeadlessDialog : public DialogImpl {
 public:
  explicit HeadlessDialog(Dialog& owner) : DialogImpl(owner) {
    const DialogTemplate& t = owner.Template();
    title_ = t.caption ? t.caption : L"";
    // Template order is kept, since the first focus and the extent of a radio group both depend on
    // it. The vector does not grow after this loop, so the Model addresses handed out by
    // ItemHandle stay valid.
    for (size_t i = 0; i < t.controlCount; ++i) {
      const ControlTemplate& c = t.controls[i];
      Model m;
      // Flags such as kSorted, kGroup and kReadOnly are read through this pointer later, so the
      // template's control array has to outlive the dialog.
      m.tmpl = &c;
      m.id = c.id;
      m.kind = c.kind;
      m.text = c.text ? c.text : L"";
      m.enabled = !(c.flags & kDisabled);
      m.visible = !(c.flags & kHidden);
      m.rect = ToPixels(c.x, c.y, c.cx, c.cy);
      if (c.kind == ControlKind::kSlider) m.sliderMax = 100;
      models_.push_back(m);
    }
  }

  // Opening: the controls exist from construction; OnInitDialog runs as the window appears.
  void Open() {
    // Set before OnInitDialog so that an End called in there is not undone; RunModal then finds
    // open_ false and returns that result without running the handler.
    open_ = true;
    if (owner().OnInitDialog()) {
      // The framework gives the focus to the first control that can take it.
      for (const Model& m : models_)
        if (m.id != kNoId && m.enabled && m.visible && TakesFocus(m.kind)) {
          focus_ = m.id;
          break;
        }
    }
  }

  // There is no message loop: the modal handler plays the user's part, and its return stands for
  // the end of the loop. End just records the result and clears open_, so a handler goes on
  // running after it.
  intptr_t RunModal() override {
    Open();
    if (!open_) return result_;
    if (G().modalHandler) {
      auto handler = G().modalHandler;  // a nested dialog may replace it
      handler(owner());
    }
    if (open_) {  // nobody ends it: closed as by its close box
      Message m;
      m.kind = MessageKind::kClose;
      Deliver(m);
      // The dialog may treat kClose without ending itself. The modal call must still return, so it
      // ends as cancelled; a result set by the dialog's own End is kept.
      if (open_) End(kIdCancel);
    }
    return result_;
  }

  void End(int result) override {
    result_ = result;
    open_ = false;
    // After this FireTimer returns false for every id until a timer is set again.
    timers_.clear();
  }
  bool IsOpen() const override { return open_; }

  void* WindowHandle() const override { return const_cast<HeadlessDialog*>(this); }
  void SetWindowText(const std::wstring& text) override { title_ = text; }
  std::wstring GetWindowText() const override { return title_; }
  void SetIcon(void* icon, bool big) override { (big ? iconBig_ : iconSmall_) = icon; }
  bool IsIconic() const override { return false; }
  // Computed from the template at each call, so it follows a later SetBaseUnits, while the control
  // rectangles keep the units in force at construction.
  Rect ClientRect() const override {
    const DialogTemplate& t = owner().Template();
    return ToPixels(0, 0, t.cx, t.cy);
  }
  void DefaultSysCommand(unsigned command, intptr_t) override {
    // The low four bits of a system command are used by the system and are masked off first:
    // 0xF063 still counts as 0xF060.
    if ((command & 0xFFF0) == 0xF060) {  // SC_CLOSE
      Message m;
      m.kind = MessageKind::kClose;
      Deliver(m);
    }
  }

  // Nothing happens to a timer by default; the count shows that it was handed on.
  void DefaultTimer(int id) override { ++defaultTimers_[id]; }

  // The model of a control; a handle outside any real window, so no platform call mistakes it.
  void* ItemHandle(int id) const override { return const_cast<Model*>(Find(id)); }
  // Compares addresses without dereferencing the handle, so a foreign pointer just yields 0, as
  // does a control that has no id.
  int ItemIdOfHandle(const void* handle) const override {
    for (const Model& m : models_)
      if (&m == handle && m.id != kNoId) return m.id;
    return 0;
  }
  void SetItemText(int id, const std::wstring& text) override {
    if (Model* m = Find(id)) m->text = text;
  }
  int ItemTextWidth(int) const override { return -1; }
  std::wstring GetItemText(int id) const override {
    const Model* m = Find(id);
    if (!m) return {};
    // A drop list shows its selected entry, so text stored by SetItemText is not what is read back
    // here.
    if (m->kind == ControlKind::kDropList) return m->selection >= 0 ? m->items[m->selection] : std::wstring();
    return m->text;
  }
  void CheckItem(int id, int state) override {
    if (Model* m = Find(id)) m->check = state;
  }
  int IsItemChecked(int id) const override {
    const Model* m = Find(id);
    return m ? m->check : 0;
  }
  void EnableItem(int id, bool enable) override {
    if (Model* m = Find(id)) m->enabled = enable;
  }
  bool IsItemEnabled(int id) const override {
    const Model* m = Find(id);
    return m && m->enabled;
  }
  void ShowItem(int id, bool show) override {
    if (Model* m = Find(id)) m->visible = show;
  }
  bool IsItemVisible(int id) const override {
    const Model* m = Find(id);
    return m && m->visible;
  }
  Rect GetItemRect(int id) const override {
    const Model* m = Find(id);
    return m ? m->rect : Rect{};
  }
  void MoveItem(int id, const Rect& r, bool) override {
    if (Model* m = Find(id)) m->rect = r;
  }
  void InvalidateItem(int) override {}
  // An unknown id leaves the focus where it was. No focus notification is sent; LeaveEdit does
  // that explicitly.
  void SetFocusItem(int id) override {
    if (Find(id)) focus_ = id;
  }
  int FocusItem() const override { return focus_; }

  // Appends, or with kSorted inserts after the entries that compare equal without regard to case.
  // Adding "banana" to "Apple", "Cherry" returns index 1.
  int ComboAdd(int id, const std::wstring& text) override {
    Model* m = Find(id);
    if (!m) return -1;
    auto at = m->items.end();
    if (m->tmpl->flags & kSorted)
      at = std::upper_bound(m->items.begin(), m->items.end(), text, LessIgnoringCase);
    const int index = static_cast<int>(at - m->items.begin());
    m->items.insert(at, text);
    // Keeps the same entry selected when the new one lands at or before it: with selection 1, an
    // insert at 1 makes it 2. No selection, -1, is below every index and stays.
    if (m->selection >= index) ++m->selection;
    return index;
  }
  void ComboReset(int id) override {
    if (Model* m = Find(id)) {
      m->items.clear();
      m->selection = -1;
    }
  }
  int ComboDelete(int id, int index) override {
    Model* m = Find(id);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return -1;
    m->items.erase(m->items.begin() + index);
    // With selection 2, deleting entry 0 gives 1, deleting entry 2 gives -1, and deleting entry 3
    // changes nothing.
    if (m->selection == index)
      m->selection = -1;
    else if (m->selection > index)
      --m->selection;
    return static_cast<int>(m->items.size());
  }
  int ComboCount(int id) const override {
    const Model* m = Find(id);
    return m ? static_cast<int>(m->items.size()) : 0;
  }
  int ComboGetSel(int id) const override {
    const Model* m = Find(id);
    return m ? m->selection : -1;
  }
  // An index outside the list clears the selection and returns -1. No message is sent from here;
  // Select adds the notification a user's choice would cause.
  int ComboSetSel(int id, int index) override {
    Model* m = Find(id);
    if (!m) return -1;
    if (index < 0 || index >= static_cast<int>(m->items.size())) {
      m->selection = -1;
      return -1;
    }
    m->selection = index;
    return index;
  }
  std::wstring ComboText(int id, int index) const override {
    const Model* m = Find(id);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return {};
    return m->items[index];
  }

  void SliderSetRange(int id, int minimum, int maximum, bool) override {
    if (Model* m = Find(id)) {
      m->sliderMin = minimum;
      m->sliderMax = maximum;
      // Pulls the position into the new range: position 0 becomes 10 for a range of 10 to 50. The
      // std::max keeps the upper bound from falling below the lower one, which std::clamp
      // requires.
      m->sliderPos = std::clamp(m->sliderPos, minimum, std::max(minimum, maximum));
    }
  }
  int SliderMin(int id) const override {
    const Model* m = Find(id);
    return m ? m->sliderMin : 0;
  }
  int SliderMax(int id) const override {
    const Model* m = Find(id);
    return m ? m->sliderMax : 0;
  }
  void SliderSetPos(int id, int pos) override {
    // A trackbar keeps its position inside its range.
    if (Model* m = Find(id)) m->sliderPos = std::clamp(pos, m->sliderMin, std::max(m->sliderMin, m->sliderMax));
  }
  int SliderGetPos(int id) const override {
    const Model* m = Find(id);
    return m ? m->sliderPos : 0;
  }
  void SliderSetTicFreq(int id, int frequency) override {
    if (Model* m = Find(id)) m->ticFrequency = frequency;
  }

  void SetButtonBitmaps(int id, int normal, int pressed) override {
    if (Model* m = Find(id)) {
      m->bitmapNormal = normal;
      m->bitmapPressed = pressed;
      m->rect.right = m->rect.left + 24;  // the bitmaps are 24 × 24
      m->rect.bottom = m->rect.top + 24;
    }
  }

  bool SetTimer(int id, unsigned periodMs) override {
    // Time does not pass here: the period is only recorded, and a timer message comes when a test
    // sends one. Setting an id again replaces its period.
    timers_[id] = periodMs;
    return true;
  }
  void KillTimer(int id) override { timers_.erase(id); }
  void EnableToolTips(bool enable) override { tooltips_ = enable; }
  // Delivers at once, so the handler has finished on return. Unlike Click, it does not look at
  // whether the control exists, is enabled or is visible.
  void SendCommand(int id, int code) override {
    Message m;
    m.kind = MessageKind::kCommand;
    m.id = id;
    m.code = code;
    Deliver(m);
  }
  // A depth rather than a flag, so nested waits balance; 0 means each on has had its off.
  void SetWaitCursor(bool on) override { waitCursor_ += on ? 1 : -1; }

  // ---- driver side ----
  Model* Find(int id) {
    // Controls without an id all carry kNoId and cannot be told apart, so that value finds
    // nothing. With duplicate ids the first in template order wins.
    for (Model& m : models_)
      if (m.id == id && id != kNoId) return &m;
    return nullptr;
  }
  const Model* Find(int id) const { return const_cast<HeadlessDialog*>(this)->Find(id); }
  // Whether a user could operate the control: the dialog is open and the control exists, enabled
  // and visible.
  bool Reachable(int id) const {
    const Model* m = Find(id);
    return open_ && m && m->enabled && m->visible;
  }
  bool Send(Message& m) { return Deliver(m); }
  // Automatic radio buttons: clicking one unchecks the others of its group.
  void CheckRadioInGroup(int id) {
    // The id must exist, because the iterator is dereferenced below; Click makes sure of it
    // through Reachable.
    auto it = std::find_if(models_.begin(), models_.end(), [id](const Model& m) { return m.id == id; });
    auto first = it;
    while (first != models_.begin() && !(first->tmpl->flags & kGroup)) --first;
    // A group runs from a control with kGroup up to the next one with that flag. For radio buttons
    // A (kGroup), B, C and D (kGroup), clicking C walks back to A, clears A, B and C, stops at D,
    // then checks C. Other kinds in between are left as they are.
    for (auto m = first; m != models_.end(); ++m) {
      if (m != first && (m->tmpl->flags & kGroup)) break;
      if (m->kind == ControlKind::kRadioButton) m->check = 0;
    }
    it->check = 1;
  }
  const std::map<int, unsigned>& timers() const { return timers_; }
  bool tooltips() const { return tooltips_; }
  int waitCursor() const { return waitCursor_; }
  int defaultTimers(int id) const {
    auto it = defaultTimers_.find(id);
    return it == defaultTimers_.end() ? 0 : it->second;
  }
  void* icon(bool big) const { return big ? iconBig_ : iconSmall_; }

 private:
  static bool TakesFocus(ControlKind k) {
    return k != ControlKind::kLabel && k != ControlKind::kGroupBox && k != ControlKind::kHostFrame &&
           k != ControlKind::kEtchedFrame && k != ControlKind::kIcon;
  }
  static bool LessIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
      return std::towlower(x) < std::towlower(y);
    });
  }

  std::vector<Model> models_;
  std::wstring title_;
  bool open_ = false;
  int result_ = 0;
  int focus_ = 0;
  std::map<int, unsigned> timers_;
  bool tooltips_ = false;
  int waitCursor_ = 0;
  std::map<int, int> defaultTimers_;
  void* iconBig_ = nullptr;
  void* iconSmall_ = nullptr;
};

// Null when the dialog has no implementation or one of another backend. The driver functions below
// test for that and then do nothing or return their empty value.
HeadlessDialog* H(const Dialog& d) { return dynamic_cast<HeadlessDialog*>(d.impl()); }

}  // namespace

std::unique_ptr<DialogImpl> CreateHeadlessDialog(Dialog& owner) { return std::make_unique<HeadlessDialog>(owner); }

int HeadlessMessageBox(Dialog* owner, const std::wstring& text, const std::wstring& caption, unsigned type) {
  // Recorded before an answer is sought, so the box is already listed while the handler runs.
  G().boxes.push_back({owner, text, caption, type});
  if (G().boxHandler) {
    auto handler = G().boxHandler;  // a box shown inside the handler may replace it
    // Copied because a box shown inside the handler appends to the vector, which may move its
    // elements.
    const headless::MessageBoxRecord record = G().boxes.back();
    // A handler returning 0 declines, and the queued answers are tried next, then the default of
    // Yes or OK.
    if (const int answer = handler(record)) return answer;
  }
  if (!G().answers.empty()) {
    const int a = G().answers.front();
    G().answers.pop_front();
    return a;
  }
  return (type & 0xF) == kMbYesNo ? kIdYes : kIdOk;
}

// Must not be called by the thread that pumps, since it would wait for itself.
void HeadlessCallOnUiThread(const std::function<void()>& fn) {
  // The caller waits until the UI thread (a test pumping) has run it.
  std::function<void()> call = fn;
  bool done = false;
  // The call runs without the lock, so it may queue further calls. done is set under the lock, so
  // the waiter cannot miss the change between testing it and going to sleep.
  std::function<void()> wrapped = [&] {
    call();
    std::lock_guard<std::mutex> lock(G().callMutex);
    done = true;
    G().callArrived.notify_all();
  };
  std::unique_lock<std::mutex> lock(G().callMutex);
  G().calls.push_back(&wrapped);
  G().callArrived.notify_all();
  G().callArrived.wait(lock, [&] { return done; });
}

// Returns without waiting. The function is moved into the queue, so whatever it captures must stay
// valid until a pump runs it or Reset drops it.
void HeadlessPostToUiThread(std::function<void()> fn) {
  auto owned = std::make_unique<std::function<void()>>(std::move(fn));
  std::lock_guard<std::mutex> lock(G().callMutex);
  G().posted.push_back(std::move(owned));
  G().callArrived.notify_all();
}

namespace headless {

void Open(Dialog& dialog) {
  auto impl = std::make_unique<HeadlessDialog>(dialog);
  HeadlessDialog* h = impl.get();
  // The dialog owns the backend from here on. It has to be installed before Open, because
  // OnInitDialog reaches its controls through it.
  dialog.SetImpl(std::move(impl));
  h->Open();
}

void SetModalHandler(std::function<void(Dialog&)> handler) { G().modalHandler = std::move(handler); }

namespace {
Message Command(int id, int code) {
  Message m;
  m.kind = MessageKind::kCommand;
  m.id = id;
  m.code = code;
  return m;
}
}  // namespace

// Changes the check state and focus before sending kBnClicked, as the handler may read them. The
// result tells whether the control could be clicked, not whether anything handled the message.
bool Click(Dialog& d, int id) {
  HeadlessDialog* h = H(d);
  if (!h || !h->Reachable(id)) return false;
  Model* m = h->Find(id);
  if (m->kind == ControlKind::kCheckBox) m->check = m->check ? 0 : 1;
  if (m->kind == ControlKind::kRadioButton) h->CheckRadioInGroup(id);
  h->SetFocusItem(id);
  Message msg = Command(id, kBnClicked);
  h->Send(msg);
  return true;
}

// Replaces the whole text and sends a single kEnChange, not one per character. In a kDigitsOnly
// edit "12a3" arrives as "123".
bool Type(Dialog& d, int id, const std::wstring& text) {
  HeadlessDialog* h = H(d);
  if (!h || !h->Reachable(id) || h->Find(id)->kind != ControlKind::kEdit) return false;
  Model* m = h->Find(id);
  if (m->tmpl->flags & kReadOnly) return false;
  std::wstring accepted = text;
  if (m->tmpl->flags & kDigitsOnly)  // the edit refuses every other character as it is typed
    accepted.erase(std::remove_if(accepted.begin(), accepted.end(), [](wchar_t c) { return c < L'0' || c > L'9'; }),
                   accepted.end());
  h->SetFocusItem(id);
  m->text = accepted;
  Message msg = Command(id, kEnChange);
  h->Send(msg);
  return true;
}

bool LeaveEdit(Dialog& d, int id) {
  HeadlessDialog* h = H(d);
  if (!h || !h->Reachable(id)) return false;
  Message msg = Command(id, kEnKillFocus);
  h->Send(msg);
  return true;
}

bool Select(Dialog& d, int id, int index) {
  HeadlessDialog* h = H(d);
  // ComboCount is 0 for a control without entries, so every index is refused there. Choosing the
  // entry already selected still sends the message.
  if (!h || !h->Reachable(id) || index < 0 || index >= h->ComboCount(id)) return false;
  h->ComboSetSel(id, index);
  Message msg = Command(id, kCbnSelChange);
  h->Send(msg);
  return true;
}

namespace {

void SendScroll(HeadlessDialog* h, int id, int pos, int code) {
  // The position is stored first and read back for the message, so the handler sees the clamped
  // value: 150 on a range of 0 to 100 is sent as 100.
  h->SliderSetPos(id, pos);
  Message msg;
  msg.kind = MessageKind::kHScroll;
  msg.id = id;
  msg.code = code;
  msg.value = h->SliderGetPos(id);
  h->Send(msg);
}

}  // namespace

bool Drag(Dialog& d, int id, int pos) {
  HeadlessDialog* h = H(d);
  if (!h || !h->Reachable(id)) return false;
  SendScroll(h, id, pos, kSbThumbTrack);
  return true;
}

bool Scroll(Dialog& d, int id, int pos, int code) {
  HeadlessDialog* h = H(d);
  // Needs just an existing control, while Drag also requires one the user could reach.
  if (!h || !h->Find(id)) return false;
  SendScroll(h, id, pos, code);
  return true;
}

// Sends the OK command whether or not the template has such a button or it is enabled. Ending the
// dialog is up to its handler.
void PressEnter(Dialog& d) {
  if (HeadlessDialog* h = H(d)) {
    Message msg = Command(kIdOk, kBnClicked);
    h->Send(msg);
  }
}

void PressEscape(Dialog& d) {
  if (HeadlessDialog* h = H(d)) {
    Message msg = Command(kIdCancel, kBnClicked);
    h->Send(msg);
  }
}

// Takes the full path of a close box: kSysCommand first, then kClose from DefaultSysCommand if the
// dialog left the command unhandled.
void CloseBox(Dialog& d) { SysCommand(d, 0xF060); }

void SysCommand(Dialog& d, unsigned command, intptr_t param) {
  HeadlessDialog* h = H(d);
  if (!h) return;
  Message msg;
  msg.kind = MessageKind::kSysCommand;
  msg.command = command;
  msg.value = param;
  if (!h->Send(msg)) h->DefaultSysCommand(command, param);
}

std::wstring Hover(Dialog& d, int id, bool toolIsWindow) {
  HeadlessDialog* h = H(d);
  if (!h || !h->tooltips() || !h->Find(id)) return {};
  ToolTipRequest request;
  request.toolIsWindow = toolIsWindow;
  // A tool is named either by its window handle or by its id, and toolIsWindow tells the handler
  // which of the two the field holds.
  request.tool = toolIsWindow ? reinterpret_cast<uintptr_t>(h->ItemHandle(id)) : static_cast<uintptr_t>(id);
  Message msg;
  msg.kind = MessageKind::kToolTipNeedText;
  msg.tooltip = &request;
  if (!h->Send(msg) || msg.result == 0) return {};
  // Bounds the string before it is turned into a std::wstring, so at most 79 characters come back
  // even if the handler filled the buffer.
  request.text[79] = L'\0';
  return request.text;
}

// Delivers the message even if no such timer is set; FireTimer is the variant that insists on a
// running one. The timer stays set afterwards.
void SendTimer(Dialog& d, int id) {
  HeadlessDialog* h = H(d);
  if (!h) return;
  Message msg;
  msg.kind = MessageKind::kTimer;
  msg.id = id;
  h->Send(msg);
}

bool FireTimer(Dialog& d, int id) {
  HeadlessDialog* h = H(d);
  if (!h || !h->timers().count(id)) return false;
  SendTimer(d, id);
  return true;
}

std::vector<TimerState> Timers(const Dialog& d) {
  std::vector<TimerState> out;
  if (HeadlessDialog* h = H(d))
    for (const auto& [id, period] : h->timers()) out.push_back({id, period});
  return out;
}

// Returns a snapshot that does not follow later changes; an unknown control gives a default
// ControlState. For a drop list, text is the stored text, and the shown entry is items at
// selection.
ControlState State(const Dialog& d, int id) {
  ControlState s;
  HeadlessDialog* h = H(d);
  const Model* m = h ? h->Find(id) : nullptr;
  if (!m) return s;
  s.id = m->id;
  s.kind = m->kind;
  s.text = m->text;
  s.check = m->check;
  s.enabled = m->enabled;
  s.visible = m->visible;
  s.rect = m->rect;
  s.items = m->items;
  s.selection = m->selection;
  s.sliderMin = m->sliderMin;
  s.sliderMax = m->sliderMax;
  s.sliderPos = m->sliderPos;
  s.ticFrequency = m->ticFrequency;
  s.bitmapNormal = m->bitmapNormal;
  s.bitmapPressed = m->bitmapPressed;
  return s;
}

bool HasControl(const Dialog& d, int id) {
  HeadlessDialog* h = H(d);
  return h && h->Find(id);
}

bool ToolTipsEnabled(const Dialog& d) {
  HeadlessDialog* h = H(d);
  return h && h->tooltips();
}

int DefaultTimerCount(const Dialog& d, int id) {
  HeadlessDialog* h = H(d);
  return h ? h->defaultTimers(id) : 0;
}

int WaitCursorDepth(const Dialog& d) {
  HeadlessDialog* h = H(d);
  return h ? h->waitCursor() : 0;
}

void* Icon(const Dialog& d, bool big) {
  HeadlessDialog* h = H(d);
  return h ? h->icon(big) : nullptr;
}

std::vector<MessageBoxRecord>& MessageBoxes() { return G().boxes; }
void QueueAnswer(int answer) { G().answers.push_back(answer); }
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler) { G().boxHandler = std::move(handler); }

void Reset() {
  // Filled under the lock but destroyed after its release, so a destructor of something captured
  // may post again without locking the mutex twice. Calls with a waiting thread stay queued, as
  // dropping them would leave that thread blocked.
  std::deque<std::unique_ptr<std::function<void()>>> dropped;
  {
    std::lock_guard<std::mutex> lock(G().callMutex);
    dropped.swap(G().posted);
  }
  G().boxes.clear();
  G().answers.clear();
  G().modalHandler = nullptr;
  G().boxHandler = nullptr;
  ResetGdi();
  g_baseX = kBaseX;
  g_baseY = kBaseY;
}

// A value of 0 or less restores the default for that axis alone. Controls are placed at
// construction, so set this before the dialog is made.
void SetBaseUnits(int x, int y) {
  g_baseX = x > 0 ? x : kBaseX;
  g_baseY = y > 0 ? y : kBaseY;
}

// Runs queued functions until both queues are empty and returns how many ran. The lock is taken
// anew for each and released before it runs, so functions queued meanwhile are included. One
// waiting call and two posted ones give 3, the waiting call first.
int PumpUiCalls() {
  int ran = 0;
  for (;;) {
    std::function<void()>* call = nullptr;
    std::unique_ptr<std::function<void()>> posted;
    {
      std::lock_guard<std::mutex> lock(G().callMutex);
      if (!G().calls.empty()) {
        call = G().calls.front();
        G().calls.pop_front();
      } else if (!G().posted.empty()) {
        posted = std::move(G().posted.front());
        G().posted.pop_front();
      } else {
        return ran;
      }
    }
    if (call) (*call)();
    if (posted) (*posted)();
    ++ran;
  }
}

bool WaitForPendingUiCall(unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(G().callMutex);
  // The predicate is tested before sleeping, so work queued earlier returns true at once, and a
  // wake-up for a finished call does not count as new work.
  return G().callArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [] { return !G().calls.empty() || !G().posted.empty(); });
}

bool WaitForUiCall(unsigned timeoutMs) { return WaitForPendingUiCall(timeoutMs) && PumpUiCalls() > 0; }

}  // namespace headless
}  // namespace ui
