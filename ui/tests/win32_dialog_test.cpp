// The dialog library on real windows: a test dialog runs modally while a script, driven by a
// thread timer inside the modal loop, acts on it with real messages, as a user and the platform
// would, and checks what the controls and the dialog's handlers then show.
#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sync.h"
#include "platform/thread.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/gdi.h"
#include "ui/ui_thread.h"

// After the library's headers, whose names <windows.h> would rename; the library's own are meant.
#include <windows.h>

#include <commctrl.h>

#undef MessageBox
#undef SetWindowText
#undef GetWindowText

namespace {

using namespace ui;

enum : int { kCheck = 10, kRadioA = 11, kRadioB = 12, kRadioC = 13, kList = 20, kSortedList = 21,
             kInterval = 30, kName = 31, kDigits = 32, kFixed = 33, kSlider = 40, kPicture = 50,
             kPlainPicture = 51, kBoxButton = 60, kDisabledButton = 61, kHost = 70, kIconStatic = 71,
             kMissingIcon = 72 };

constexpr int kNormalBitmap = 901, kPressedBitmap = 902, kMissingBitmap = 999;
constexpr int kBitmapWidth = 26, kBitmapHeight = 18;
constexpr intptr_t kDragIcon = 0x1234;

const ControlTemplate kControls[] = {
    {kCheck, ControlKind::kCheckBox, L"check", 5, 5, 50, 10, kNone, 0},
    {kRadioA, ControlKind::kRadioButton, L"a", 5, 20, 30, 10, kGroup, 0},
    {kRadioB, ControlKind::kRadioButton, L"b", 40, 20, 30, 10, kNone, 0},
    {kRadioC, ControlKind::kRadioButton, L"c", 80, 20, 30, 10, kGroup, 0},  // a group of its own
    {kList, ControlKind::kDropList, nullptr, 5, 35, 60, 80, kNone, 0},
    {kSortedList, ControlKind::kDropList, nullptr, 70, 35, 60, 12, kSorted, 0},  // too short to drop
    {kInterval, ControlKind::kEdit, nullptr, 5, 50, 30, 12, kNone, 0},
    {kName, ControlKind::kEdit, nullptr, 40, 50, 30, 12, kNone, 0},
    {kDigits, ControlKind::kEdit, nullptr, 75, 50, 30, 12, kDigitsOnly, 0},
    {kFixed, ControlKind::kEdit, L"fixed", 110, 50, 30, 12, kReadOnly, 0},
    {kSlider, ControlKind::kSlider, nullptr, 5, 65, 100, 15, kNone, 0},
    {kPicture, ControlKind::kOwnerDrawButton, L"pic", 5, 85, 20, 20, kNone, 0},
    {kPlainPicture, ControlKind::kOwnerDrawButton, L"plain", 30, 85, 20, 20, kNone, 0},
    {kBoxButton, ControlKind::kPushButton, L"box", 55, 85, 40, 14, kHidden, 0},
    {kDisabledButton, ControlKind::kPushButton, L"disabled", 100, 85, 40, 14, kDisabled, 0},
    {kHost, ControlKind::kHostFrame, nullptr, 150, 5, 60, 40, kNone, 0},
    {kIconStatic, ControlKind::kIcon, nullptr, 150, 50, 10, 10, kNone, 1},
    {kMissingIcon, ControlKind::kIcon, nullptr, 170, 50, 10, 10, kNone, 999},
    {kNoId, ControlKind::kGroupBox, L"group", 145, 70, 70, 30, kNone, 0},
    {kNoId, ControlKind::kEtchedFrame, nullptr, 2, 2, 140, 105, kNone, 0},
    {kNoId, ControlKind::kLabel, L"label", 5, 110, 40, 8, kNone, 0},
    {kIdOk, ControlKind::kDefPushButton, L"OK", 110, 125, 50, 14, kNone, 0},
    {kIdCancel, ControlKind::kPushButton, L"Cancel", 165, 125, 50, 14, kNone, 0},
};
const DialogTemplate kTemplate = {900, L"Test", 220, 145, L"MS Shell Dlg", 9, kMinimizeBox | kAppWindow,
                                  kControls, sizeof kControls / sizeof kControls[0]};

class TestDialog : public Dialog {
 public:
  explicit TestDialog(Dialog* parent = nullptr) : Dialog(kTemplate, parent) {}

  bool OnInitDialog() override {
    const bool result = Dialog::OnInitDialog();
    visibleAtInit = IsItemVisible(kCheck);
    initEvents.swap(events);  // the edits' own notifications of the initial exchange
    return result;
  }
  bool OnMessage(Message& m) override;
  void DoDataExchange(DataExchange& dx) override {
    DDX_Control(dx, kList, list);
    DDX_Text(dx, kInterval, interval);
    DDV_MinMaxUInt(dx, interval, 1, 20);
    DDX_Text(dx, kName, name);
    DDX_Control(dx, kSlider, slider);
    DDX_Control(dx, kPicture, picture);
  }

  void OnCheck() { events.push_back("check"); }
  void OnRadioB() { events.push_back("radioB"); }
  void OnListChange() { events.push_back("list"); }
  void OnNameChange() { events.push_back("name:" + std::to_string(GetItemText(kName).size())); }
  void OnBoxButton() { boxAnswer = MessageBox(L"a box", L"box caption"); }
  void OnEnabledButton() { events.push_back("enabled"); }
  void OnTimer(uintptr_t id) { events.push_back("timer" + std::to_string(id)); }
  void OnHScroll(unsigned code, unsigned pos, int id) {
    events.push_back("scroll" + std::to_string(id) + ":" + std::to_string(code) + "@" + std::to_string(pos));
  }
  void OnSysCommand(unsigned command, intptr_t param) {
    if ((command & 0xFFF0) == 0x10)
      events.push_back("about");
    else
      DefaultSysCommand(command, param);
  }
  bool OnToolTip(ToolTipRequest& r) {
    if (ToolTipControlId(r) != kPicture) return false;
    wcscpy(r.text, L"Rotate");
    return true;
  }
  intptr_t OnQueryDragIcon() { return kDragIcon; }
  void OnClose() {
    events.push_back("close");
    OnCancel();
  }
  void OnPaint() { ++paints; }
  void OnDestroy() { events.push_back("destroy"); }
  intptr_t OnCtlColor(int id) {
    if (id != kCheck) return 0;
    if (!brush) brush = std::make_unique<SolidBrush>(RGB(1, 2, 3));
    return reinterpret_cast<intptr_t>(brush->Handle());
  }
  std::unique_ptr<SolidBrush> brush;

  ComboBox list;
  SliderCtrl slider;
  BitmapButton picture;
  unsigned interval = 5;
  std::wstring name = L"initial";
  std::vector<std::string> events;
  std::vector<std::string> initEvents;
  bool visibleAtInit = false;
  int boxAnswer = 0;
  int paints = 0;

  HWND hwnd() const { return static_cast<HWND>(WindowHandle()); }
  HWND item(int id) const { return static_cast<HWND>(ItemHandle(id)); }
  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event;
    return n;
  }

 private:
  static const MapEntry<TestDialog> kMap[];
};

const MapEntry<TestDialog> TestDialog::kMap[] = {
    OnClicked(kCheck, &TestDialog::OnCheck),
    OnClicked(kRadioB, &TestDialog::OnRadioB),
    OnCommand(kList, kCbnSelChange, &TestDialog::OnListChange),
    OnCommand(kName, kEnChange, &TestDialog::OnNameChange),
    OnClicked(kBoxButton, &TestDialog::OnBoxButton),
    OnClicked(kDisabledButton, &TestDialog::OnEnabledButton),
    OnTimerMessage(&TestDialog::OnTimer),
    OnHScrollMessage(&TestDialog::OnHScroll),
    OnSysCommandMessage(&TestDialog::OnSysCommand),
    OnToolTipMessage(&TestDialog::OnToolTip),
    OnQueryMessage(MessageKind::kQueryDragIcon, &TestDialog::OnQueryDragIcon),
    OnMessageKind(MessageKind::kClose, &TestDialog::OnClose),
    OnMessageKind(MessageKind::kPaint, &TestDialog::OnPaint),
    OnMessageKind(MessageKind::kDestroy, &TestDialog::OnDestroy),
    OnCtlColorMessage(&TestDialog::OnCtlColor),
};

bool TestDialog::OnMessage(Message& m) { return DispatchMap(this, kMap, m) || Dialog::OnMessage(m); }

// ---- the script -------------------------------------------------------------------------------

// Steps run one per tick of a thread timer, so each runs from inside whatever modal loop is running
// (the dialog's, a message box's, a nested dialog's) and the messages a step posts are handled
// before the next.  A step that returns false is tried again on the next tick.  A step may block in
// a nested modal loop: the next steps then run inside it.  A script still running after kMaxTicks
// has failed: every dialog of the thread is ended so the test can report it.
class Script {
 public:
  using Step = std::function<bool()>;

  intptr_t Run(Dialog& d, std::vector<Step> steps) {
    next_ = 0;
    ticks_ = 0;
    current_ = this;
    // The dialog is shown once its loop first finds no message: the script starts after that.
    steps.insert(steps.begin(), [&d] {
      return d.WindowHandle() && IsWindowVisible(static_cast<HWND>(d.WindowHandle()));
    });
    steps_ = std::move(steps);
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &Script::Tick);
    const intptr_t result = d.DoModal();
    KillTimer(nullptr, timer);
    current_ = nullptr;
    EXPECT_EQ(next_, steps_.size()) << "the dialog ended before the script did";
    return result;
  }

 private:
  static constexpr int kMaxTicks = 400;

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = current_;
    if (!s) return;
    if (++s->ticks_ > kMaxTicks) {
      ADD_FAILURE() << "script stuck at step " << s->next_;
      s->ticks_ = -1000000;  // once
      EnumThreadWindows(GetCurrentThreadId(), &Script::EndDialogs, 0);
      return;
    }
    if (s->next_ >= s->steps_.size()) return;
    const size_t at = s->next_++;  // before it runs: it may block in a nested modal loop
    if (!s->steps_[at]()) s->next_ = at;
  }
  static BOOL CALLBACK EndDialogs(HWND hwnd, LPARAM) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (wcscmp(cls, L"#32770") == 0) EndDialog(hwnd, -2);
    return TRUE;
  }

  static inline Script* current_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int ticks_ = 0;
};

// A step that does something once.
template <class F>
Script::Step Do(F f) {
  return [f] {
    f();
    return true;
  };
}

// ---- helpers ------------------------------------------------------------------------------------

struct OwnedSearch {
  HWND owner;
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK MatchOwned(HWND hwnd, LPARAM p) {
  auto* s = reinterpret_cast<OwnedSearch*>(p);
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (_wcsicmp(name, s->cls) != 0 || GetWindow(hwnd, GW_OWNER) != s->owner) return TRUE;
  s->found = hwnd;
  return FALSE;
}

// A top-level window of this thread of the class given, owned by owner.
HWND FindOwned(HWND owner, const wchar_t* cls) {
  OwnedSearch search{owner, cls, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &MatchOwned, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring Text(HWND hwnd) {
  wchar_t buffer[256] = {};
  GetWindowTextW(hwnd, buffer, 256);
  return buffer;
}

// A rectangle of the template in pixels, rounded as the dialog manager places a control.
RECT DialogUnits(HWND dialog, int x, int y, int cx, int cy) {
  RECT r{x, y, cx, cy};
  MapDialogRect(dialog, &r);
  return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

Rect ToRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

COLORREF DrawnPixel(TestDialog& d, int id, UINT state) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 40;
  info.bmiHeader.biHeight = 40;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(id);
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = state;
  item.hwndItem = d.item(id);
  item.hDC = dc;
  GetClientRect(item.hwndItem, &item.rcItem);
  SendMessageW(d.hwnd(), WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&item));
  const COLORREF pixel = GetPixel(dc, 10, 10);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  return pixel;
}

class Win32DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { SelectBackend(Backend::kWin32); }
};

// ---- tests ------------------------------------------------------------------------------------

TEST_F(Win32DialogTest, TemplateMakesThePlatformsControlsWithTheirStyles) {
  constexpr DWORD kButtonType = BS_TYPEMASK, kStaticType = SS_TYPEMASK, kComboType = 0x3, kNoType = 0;
  const struct {
    int id;
    const wchar_t* cls;
    DWORD typeMask, type;  // an enumerated style in the low bits
    DWORD set, clear;
  } rows[] = {
      {kCheck, L"Button", kButtonType, BS_AUTOCHECKBOX, WS_VISIBLE | WS_TABSTOP, WS_GROUP | WS_DISABLED},
      {kRadioA, L"Button", kButtonType, BS_AUTORADIOBUTTON, WS_GROUP | WS_TABSTOP, 0},
      {kRadioB, L"Button", kButtonType, BS_AUTORADIOBUTTON, 0, WS_GROUP | WS_TABSTOP},
      {kRadioC, L"Button", kButtonType, BS_AUTORADIOBUTTON, WS_GROUP | WS_TABSTOP, 0},
      // The radio run ends at the next control.
      {kList, L"ComboBox", kComboType, CBS_DROPDOWNLIST, WS_TABSTOP | WS_GROUP, CBS_SORT},
      {kSortedList, L"ComboBox", kComboType, CBS_DROPDOWNLIST, CBS_SORT, WS_GROUP},
      {kInterval, L"Edit", kNoType, 0, ES_AUTOHSCROLL | WS_TABSTOP, ES_NUMBER | ES_READONLY},
      {kDigits, L"Edit", kNoType, 0, ES_AUTOHSCROLL | ES_NUMBER, ES_READONLY},
      {kFixed, L"Edit", kNoType, 0, ES_AUTOHSCROLL | ES_READONLY, ES_NUMBER},
      {kSlider, TRACKBAR_CLASSW, kNoType, 0, TBS_NOTICKS | WS_TABSTOP, TBS_VERT},
      {kPicture, L"Button", kButtonType, BS_OWNERDRAW, WS_TABSTOP, 0},
      {kBoxButton, L"Button", kButtonType, BS_PUSHBUTTON, WS_TABSTOP, WS_VISIBLE},
      {kDisabledButton, L"Button", kButtonType, BS_PUSHBUTTON, WS_DISABLED | WS_VISIBLE, 0},
      {kHost, L"Static", kStaticType, SS_BLACKFRAME, WS_CLIPCHILDREN, WS_TABSTOP},
      {kIconStatic, L"Static", kStaticType, SS_ICON, WS_VISIBLE, 0},
      {kIdOk, L"Button", kButtonType, BS_DEFPUSHBUTTON, WS_TABSTOP, 0},
      {kIdCancel, L"Button", kButtonType, BS_PUSHBUTTON, WS_TABSTOP, 0},
  };
  TestDialog d;
  Script script;
  script.Run(d, {
      Do([&] {
        for (const auto& r : rows) {
          HWND c = d.item(r.id);
          ASSERT_NE(c, nullptr) << r.id;
          EXPECT_EQ(c, GetDlgItem(d.hwnd(), r.id));
          wchar_t cls[64] = {};
          GetClassNameW(c, cls, 64);
          EXPECT_EQ(_wcsicmp(cls, r.cls), 0) << r.id << " is a " << std::string(cls, cls + wcslen(cls));
          const DWORD style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
          EXPECT_EQ(style & r.typeMask, r.type) << r.id;
          EXPECT_EQ(style & r.set, r.set) << r.id;
          EXPECT_EQ(style & r.clear, 0u) << r.id;
        }
        EXPECT_EQ(GetWindowLongW(d.item(kName), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
        EXPECT_EQ(d.ItemHandle(kNoId), nullptr);

        const DWORD style = static_cast<DWORD>(GetWindowLongW(d.hwnd(), GWL_STYLE));
        const DWORD want = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_MINIMIZEBOX;
        EXPECT_EQ(style & want, want);
        EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
        EXPECT_EQ(GetWindowLongW(d.hwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
        EXPECT_EQ(d.GetWindowText(), L"Test");

        // Dialog units through the template's font; rectangles in client coordinates.
        EXPECT_EQ(d.ClientRect(), ToRect(DialogUnits(d.hwnd(), 0, 0, 220, 145)));
        EXPECT_EQ(d.GetItemRect(kCheck), ToRect(DialogUnits(d.hwnd(), 5, 5, 50, 10)));
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(d.hwnd(), WM_GETFONT, 0, 0)), sizeof font, &font);
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(font.lfHeight, -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72));
        ReleaseDC(nullptr, screen);

        // Lists drop down far enough to show several entries, whatever height the template gave,
        // and scroll when they hold more.
        for (int id : {kList, kSortedList}) {
          RECT dropped{};
          SendMessageW(d.item(id), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
          EXPECT_GE(dropped.bottom - dropped.top, DialogUnits(d.hwnd(), 0, 0, 1, 64).bottom) << id;
          for (int i = 0; i < 40; ++i) d.ComboAdd(id, std::to_wstring(i));
          COMBOBOXINFO info{};
          info.cbSize = sizeof info;
          ASSERT_TRUE(GetComboBoxInfo(d.item(id), &info));
          EXPECT_EQ(GetWindowLongW(info.hwndList, GWL_STYLE) & WS_VSCROLL, WS_VSCROLL) << id;
          d.ComboReset(id);
        }

        EXPECT_NE(SendMessageW(d.item(kIconStatic), STM_GETICON, 0, 0), 0);
        EXPECT_EQ(SendMessageW(d.item(kMissingIcon), STM_GETICON, 0, 0), 0);  // made all the same

        // The exchange of the initialisation, and the states of the template.
        EXPECT_EQ(d.GetItemText(kInterval), L"5");
        EXPECT_EQ(d.GetItemText(kName), L"initial");
        EXPECT_EQ(d.GetItemText(kFixed), L"fixed");
        EXPECT_TRUE(d.visibleAtInit);
        EXPECT_FALSE(d.IsItemVisible(kBoxButton));
        EXPECT_FALSE(d.IsItemEnabled(kDisabledButton));
        EXPECT_TRUE(d.list.bound());
        EXPECT_EQ(d.FocusItem(), kCheck);  // the first tab stop
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.initEvents, (std::vector<std::string>{"name:7"}));  // a real edit notifies

        // The handler hears of painting; the platform paints and validates.
        const int paints = d.paints;
        InvalidateRect(d.hwnd(), nullptr, TRUE);
        UpdateWindow(d.hwnd());
        EXPECT_EQ(d.paints, paints + 1);
        EXPECT_FALSE(GetUpdateRect(d.hwnd(), nullptr, FALSE));
        PostMessageW(d.hwnd(), WM_CLOSE, 0, 0);
      }),
  });
  EXPECT_EQ(d.Result(), kIdCancel);
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.events, (std::vector<std::string>{"close", "destroy"}));
}

TEST_F(Win32DialogTest, ClicksToggleChecksKeepRadiosInTheirGroupAndReachEnabledButtons) {
  TestDialog d;
  Script script;
  script.Run(d, {
      Do([&] {
        SendMessageW(d.item(kCheck), BM_CLICK, 0, 0);
        EXPECT_EQ(d.IsItemChecked(kCheck), 1);
      }),
      Do([&] {
        SendMessageW(d.item(kCheck), BM_CLICK, 0, 0);
        EXPECT_EQ(d.IsItemChecked(kCheck), 0);
        d.CheckItem(kRadioC, 1);
        SendMessageW(d.item(kRadioA), BM_CLICK, 0, 0);
        SendMessageW(d.item(kRadioB), BM_CLICK, 0, 0);
        EXPECT_EQ(d.IsItemChecked(kRadioA), 0);
        EXPECT_EQ(d.IsItemChecked(kRadioB), 1);
        EXPECT_EQ(d.IsItemChecked(kRadioC), 1);  // another group
      }),
      Do([&] {
        d.EnableItem(kDisabledButton, true);
        EXPECT_TRUE(d.IsItemEnabled(kDisabledButton));
        SendMessageW(d.item(kDisabledButton), BM_CLICK, 0, 0);
        d.ShowItem(kBoxButton, true);
        EXPECT_TRUE(d.IsItemVisible(kBoxButton));
        d.ShowItem(kBoxButton, false);
        EXPECT_FALSE(d.IsItemVisible(kBoxButton));
        PostMessageW(d.hwnd(), WM_COMMAND, MAKEWPARAM(kIdCancel, BN_CLICKED), 0);
      }),
  });
  EXPECT_EQ(d.Result(), kIdCancel);
  EXPECT_EQ(d.events, (std::vector<std::string>{"check", "check", "radioB", "enabled", "destroy"}));
}

TEST_F(Win32DialogTest, ListsSortOnRequestAndReportTheirSelection) {
  TestDialog d;
  Script script;
  script.Run(d, {
      Do([&] {
        for (const wchar_t* s : {L"mp4", L"avi", L"wmv", L"flv"}) {
          d.ComboAdd(kList, s);
          d.ComboAdd(kSortedList, s);
        }
        std::vector<std::wstring> plain, sorted;
        for (int i = 0; i < d.ComboCount(kList); ++i) plain.push_back(d.ComboText(kList, i));
        for (int i = 0; i < d.ComboCount(kSortedList); ++i) sorted.push_back(d.ComboText(kSortedList, i));
        EXPECT_EQ(plain, (std::vector<std::wstring>{L"mp4", L"avi", L"wmv", L"flv"}));
        EXPECT_EQ(sorted, (std::vector<std::wstring>{L"avi", L"flv", L"mp4", L"wmv"}));
        EXPECT_EQ(d.ComboAdd(kSortedList, L"Bmp"), 1);  // sorted in, case ignored
        EXPECT_EQ(d.ComboText(kList, 9), L"");
        EXPECT_EQ(d.ComboGetSel(kList), -1);
        EXPECT_EQ(d.ComboSetSel(kList, 9), -1);
        EXPECT_EQ(d.ComboGetSel(kList), -1);
        EXPECT_EQ(d.list.FindString(-1, L"W"), 2);
        EXPECT_EQ(d.list.FindString(2, L"mp"), 0);  // wraps round

        // A selection made in the list, and its notification.
        SendMessageW(d.item(kList), CB_SETCURSEL, 1, 0);
        SendMessageW(d.hwnd(), WM_COMMAND, MAKEWPARAM(kList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(d.item(kList)));
        EXPECT_EQ(d.ComboGetSel(kList), 1);
        EXPECT_EQ(d.GetItemText(kList), L"avi");
        // The arrow key moves the selection of a closed list, which notifies by itself.
        SendMessageW(d.item(kList), WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(d.list.GetCurSel(), 2);
        EXPECT_EQ(d.events, (std::vector<std::string>{"list", "list"}));
        d.ComboReset(kList);
        EXPECT_EQ(d.ComboCount(kList), 0);
        EXPECT_EQ(d.ComboGetSel(kList), -1);
        PostMessageW(d.hwnd(), WM_CLOSE, 0, 0);
      }),
  });
}

TEST_F(Win32DialogTest, EditsNotifyChangesAndFilterWhatIsTyped) {
  TestDialog d;
  Script script;
  auto type = [&](int id, const wchar_t* text) {
    for (const wchar_t* c = text; *c; ++c) SendMessageW(d.item(id), WM_CHAR, *c, 1);
  };
  script.Run(d, {
      Do([&] {
        SendMessageW(d.item(kName), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc"));
        type(kDigits, L"1a2-3");
        type(kFixed, L"xy");
        EXPECT_EQ(d.GetItemText(kDigits), L"123");
        EXPECT_EQ(d.GetItemText(kFixed), L"fixed");
        bool ok = false;
        EXPECT_EQ(d.GetItemInt(kDigits, &ok), 123);
        EXPECT_TRUE(ok);
        d.SetItemInt(kName, -7);
        EXPECT_EQ(d.GetItemText(kName), L"-7");
        PostMessageW(d.hwnd(), WM_CLOSE, 0, 0);
      }),
  });
  EXPECT_EQ(d.events, (std::vector<std::string>{"name:3", "name:2", "close", "destroy"}));
}

// The framework's message box for a failed exchange, found and answered from inside its own modal
// loop: the dialog stays open, with the focus on the failing edit.
TEST_F(Win32DialogTest, FailedExchangeShowsTheFrameworkBoxAndKeepsTheDialogOpen) {
  const struct {
    const wchar_t* typed;
    const wchar_t* message;
    unsigned interval;  // a number out of range is taken before its check fails
  } cases[] = {
      {L"30", L"请输入一个 1 至 20 之间的整数。", 30},
      {L"abc", L"请输入一个正整数。", 5},
  };
  const App app(L"Tester");  // the framework's boxes carry the application's name
  for (const auto& c : cases) {
    TestDialog d;
    Script script;
    HWND box = nullptr;
    script.Run(d, {
        Do([&] {
          d.SetItemText(kInterval, c.typed);
          d.SetItemText(kName, L"changed");
          PostMessageW(d.hwnd(), WM_COMMAND, MAKEWPARAM(kIdOk, BN_CLICKED), 0);
        }),
        [&] {
          box = FindOwned(d.hwnd(), L"#32770");
          if (!box) return false;
          EXPECT_EQ(Text(GetDlgItem(box, 0xFFFF)), c.message);
          EXPECT_EQ(Text(box), L"Tester");
          EXPECT_FALSE(IsWindowEnabled(d.hwnd()));  // modal to the dialog
          PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          return true;
        },
        [&] {
          if (IsWindow(box)) return false;
          EXPECT_TRUE(d.IsOpen());
          EXPECT_EQ(d.interval, c.interval);
          EXPECT_EQ(d.name, L"initial");  // the exchange stopped at the failing control
          EXPECT_EQ(d.FocusItem(), kInterval);
          d.SetItemText(kInterval, L"3");
          // Enter in the edit: the dialog manager turns it into the OK command.
          PostMessageW(d.item(kInterval), WM_KEYDOWN, VK_RETURN, 1);
          return true;
        },
    });
    EXPECT_EQ(d.Result(), kIdOk) << c.typed;
    EXPECT_EQ(d.interval, 3u);
    EXPECT_EQ(d.name, L"changed");
  }
}

TEST_F(Win32DialogTest, EscapeArrivesAsTheCancelCommand) {
  TestDialog d;
  Script script;
  script.Run(d, {Do([&] { PostMessageW(d.item(kName), WM_KEYDOWN, VK_ESCAPE, 1); })});
  EXPECT_EQ(d.Result(), kIdCancel);
  EXPECT_EQ(d.Count("close"), 0);  // a command, not the close box
}

TEST_F(Win32DialogTest, SlidersClampAndReportTheirOwnPositionOnEveryScroll) {
  TestDialog d;
  Script script;
  script.Run(d, {
      Do([&] {
        EXPECT_EQ(d.slider.GetRangeMin(), 0);  // the platform's default range
        EXPECT_EQ(d.slider.GetRangeMax(), 100);
        d.slider.SetRange(-5, 50, true);
        EXPECT_EQ(d.slider.GetRangeMin(), -5);
        EXPECT_EQ(d.slider.GetRangeMax(), 50);
        d.slider.SetPos(80);
        EXPECT_EQ(d.slider.GetPos(), 50);
        d.slider.SetPos(-9);
        EXPECT_EQ(d.slider.GetPos(), -5);
        d.slider.SetTicFreq(5);
        d.slider.SetPos(10);
        // The keyboard moves the trackbar, which notifies by itself.
        d.SetFocusItem(kSlider);
        SendMessageW(d.item(kSlider), WM_KEYDOWN, VK_RIGHT, 1);
        SendMessageW(d.item(kSlider), WM_KEYUP, VK_RIGHT, 0xC0000001);
        // A notification whose thumb position disagrees: the trackbar's own counts.
        SendMessageW(d.hwnd(), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 99), reinterpret_cast<LPARAM>(d.item(kSlider)));
        PostMessageW(d.hwnd(), WM_CLOSE, 0, 0);
      }),
  });
  EXPECT_EQ(d.events,
            (std::vector<std::string>{"scroll40:1@11", "scroll40:8@11", "scroll40:5@11", "close", "destroy"}));
}

TEST_F(Win32DialogTest, TimersTickInsideTheModalLoopUntilKilled) {
  TestDialog d;
  Script script;
  int seen = 0;
  int waited = 0;
  script.Run(d, {
      Do([&] {
        EXPECT_TRUE(d.SetTimer(100, 15));
        EXPECT_TRUE(d.SetTimer(200, 15));
        d.KillTimer(200);
      }),
      [&] { return d.Count("timer100") >= 2; },
      Do([&] {
        d.KillTimer(100);
        seen = d.Count("timer100");
      }),
      [&] { return ++waited == 6; },  // several periods of the killed timer
      Do([&] {
        EXPECT_EQ(d.Count("timer100"), seen);
        EXPECT_EQ(d.Count("timer200"), 0);
        EXPECT_TRUE(d.SetTimer(300, 15));  // still running when the dialog ends
        PostMessageW(d.hwnd(), WM_CLOSE, 0, 0);
      }),
  });
  EXPECT_FALSE(d.SetTimer(400, 15));  // no window any more
}

TEST_F(Win32DialogTest, ToolTipsAskTheDialogForEachControlsText) {
  TestDialog d;
  Script script;
  auto tipText = [&](HWND tooltip, int id) {
    wchar_t text[80] = {};
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = d.hwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(d.item(id));
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    return std::wstring(text);
  };
  script.Run(d, {
      Do([&] {
        EXPECT_EQ(FindOwned(d.hwnd(), TOOLTIPS_CLASSW), nullptr);  // none before they are enabled
        d.EnableToolTips(true);
        HWND tooltip = FindOwned(d.hwnd(), TOOLTIPS_CLASSW);
        ASSERT_NE(tooltip, nullptr);
        int children = 0;
        for (HWND c = GetWindow(d.hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++children;
        EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), children);
        EXPECT_EQ(tipText(tooltip, kPicture), L"Rotate");
        EXPECT_EQ(tipText(tooltip, kCheck), L"");

        // A request naming the tool by its identifier rather than its window.
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = tooltip;
        info.hdr.idFrom = kPicture;
        info.hdr.code = TTN_NEEDTEXTW;
        SendMessageW(d.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_STREQ(info.szText, L"Rotate");
        EXPECT_EQ(GetWindowLongPtrW(d.hwnd(), DWLP_MSGRESULT), TRUE);
        info.hdr.idFrom = kCheck;
        info.szText[0] = L'\0';
        SendMessageW(d.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_STREQ(info.szText, L"");
        EXPECT_EQ(GetWindowLongPtrW(d.hwnd(), DWLP_MSGRESULT), FALSE);
        d.EnableToolTips(false);
        d.EnableToolTips(true);
        EXPECT_EQ(FindOwned(d.hwnd(), TOOLTIPS_CLASSW), tooltip);  // one tooltip for the dialog
        PostMessageW(d.hwnd(), WM_CLOSE, 0, 0);
      }),
  });
}

TEST_F(Win32DialogTest, BitmapButtonsTakeTheSizeOfTheirBitmapsAndDrawThem) {
  TestDialog d;
  Script script;
  script.Run(d, {
      Do([&] {
        const Rect before = d.GetItemRect(kPicture);
        d.picture.LoadBitmaps(kNormalBitmap, kPressedBitmap);
        const Rect after = d.GetItemRect(kPicture);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.Width(), kBitmapWidth);
        EXPECT_EQ(after.Height(), kBitmapHeight);
        EXPECT_EQ(DrawnPixel(d, kPicture, 0), RGB(255, 0, 0));
        EXPECT_EQ(DrawnPixel(d, kPicture, ODS_SELECTED), RGB(0, 0, 255));
        EXPECT_EQ(DrawnPixel(d, kPicture, ODS_FOCUS), RGB(255, 0, 0));
        DrawnPixel(d, kPicture, ODS_DISABLED);

        // Missing bitmaps: the template's size and a plain face.
        const Rect plain = d.GetItemRect(kPlainPicture);
        d.SetButtonBitmaps(kPlainPicture, kMissingBitmap, kMissingBitmap);
        EXPECT_EQ(d.GetItemRect(kPlainPicture), plain);
        EXPECT_NE(DrawnPixel(d, kPlainPicture, 0), RGB(255, 0, 0));
        DrawnPixel(d, kPlainPicture, ODS_SELECTED | ODS_FOCUS);
        // A pressed bitmap missing: the normal one stands in.
        d.SetButtonBitmaps(kPlainPicture, kNormalBitmap, kMissingBitmap);
        EXPECT_EQ(DrawnPixel(d, kPlainPicture, ODS_SELECTED), RGB(255, 0, 0));
        SendMessageW(d.item(kPicture), BM_CLICK, 0, 0);  // an owner-drawn button still clicks
        PostMessageW(d.hwnd(), WM_CLOSE, 0, 0);
      }),
  });
  EXPECT_EQ(d.Result(), kIdCancel);
}

TEST_F(Win32DialogTest, WindowMessagesReachTheirHandlersAndTheDefaultsStayThePlatforms) {
  TestDialog d;
  Script script;
  HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
  script.Run(d, {
      Do([&] {
        d.SendCommand(kCheck, kBnClicked);  // synchronous: handled before it returns
        EXPECT_EQ(d.Count("check"), 1);
        EXPECT_EQ(SendMessageW(d.hwnd(), WM_SYSCOMMAND, 0x10, 0), 0);
        EXPECT_EQ(d.Count("about"), 1);
        EXPECT_EQ(SendMessageW(d.hwnd(), WM_QUERYDRAGICON, 0, 0), kDragIcon);

        d.SetIcon(icon, true);
        d.SetIcon(nullptr, false);
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(d.hwnd(), WM_GETICON, ICON_BIG, 0)), icon);
        EXPECT_FALSE(d.IsIconic());
        d.SetWindowText(L"标题 title");
        EXPECT_EQ(d.GetWindowText(), L"标题 title");

        const Rect moved{30, 100, 90, 112};
        d.MoveItem(kCheck, moved);
        EXPECT_EQ(d.GetItemRect(kCheck), moved);
        d.InvalidateItem(kCheck);
        d.SetFocusItem(kName);
        EXPECT_EQ(d.FocusItem(), kName);

        HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
        d.BeginWaitCursor();
        d.BeginWaitCursor();
        EXPECT_EQ(GetCursor(), wait);
        d.EndWaitCursor();
        EXPECT_EQ(SendMessageW(d.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(d.hwnd()),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  TRUE);
        EXPECT_EQ(GetCursor(), wait);
        d.EndWaitCursor();
        EXPECT_NE(GetCursor(), wait);
        d.EndWaitCursor();  // one too many: nothing
        EXPECT_NE(GetCursor(), wait);

        // The close box through the system menu: the handler leaves it to the platform, which
        // sends the close message.
        PostMessageW(d.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
      }),
  });
  EXPECT_EQ(d.Result(), kIdCancel);
  EXPECT_EQ(d.events, (std::vector<std::string>{"check", "about", "close", "destroy"}));
}

// Measuring runs in the font asked for on the dialog's device context; the headless metric (an em
// per character) is never narrower than what the platform measures for digits and Latin letters.
TEST_F(Win32DialogTest, TextIsMeasuredInTheGivenFontAndControlsAskForTheirBrush) {
  TestDialog d;
  Script script;
  script.Run(d, {
      Do([&] {
        LogFont small;
        small.lfHeight = -12;
        wcscpy(small.lfFaceName, L"Tahoma");
        LogFont big = small;
        big.lfHeight = -48;
        const std::wstring sample = L"2019/02/23 10:46:58";
        const Rect a = MeasureText(d, small, sample);
        const Rect b = MeasureText(d, big, sample);
        EXPECT_EQ(a.left, 0);
        EXPECT_EQ(a.top, 0);
        EXPECT_GE(a.Height(), 12);
        EXPECT_GE(b.Height(), 48);
        EXPECT_GT(b.Width(), 3 * a.Width());
        EXPECT_LE(b.Width(), 48 * static_cast<int>(sample.size()));
        EXPECT_GT(MeasureText(d, small, L"WW").Width(), MeasureText(d, small, L"W").Width());
        EXPECT_GT(LogPixelsY(d), 0);

        HDC dc = GetDC(d.item(kCheck));
        const LRESULT brush = SendMessageW(d.hwnd(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(d.item(kCheck)));
        ReleaseDC(d.item(kCheck), dc);
        ASSERT_TRUE(d.brush);
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(d.brush->Handle()));
        PostMessageW(d.hwnd(), WM_CLOSE, 0, 0);
      }),
  });
}

// As the settings dialog of the application does: a dialog opened by another is modal to it and
// sends it commands that it handles at once.
TEST_F(Win32DialogTest, NestedDialogIsOwnedByItsParentAndItsCommandsToItAreSynchronous) {
  TestDialog main;
  TestDialog child(&main);
  intptr_t childResult = 0;
  Script script;
  script.Run(main, {
      Do([&] { childResult = child.DoModal(); }),
      [&] {
        if (!child.IsOpen()) return false;
        EXPECT_EQ(GetWindow(child.hwnd(), GW_OWNER), main.hwnd());
        EXPECT_FALSE(IsWindowEnabled(main.hwnd()));
        main.SendCommand(kCheck, kBnClicked);
        EXPECT_EQ(main.Count("check"), 1);
        EXPECT_EQ(child.Count("check"), 0);
        child.EndDialog(77);
        EXPECT_FALSE(child.IsOpen());
        return true;
      },
      [&] {
        if (childResult == 0) return false;
        EXPECT_TRUE(IsWindowEnabled(main.hwnd()));
        main.EndDialog(kIdOk);
        return true;
      },
  });
  EXPECT_EQ(childResult, 77);
  EXPECT_EQ(main.Result(), kIdOk);
}

// A library's callback thread brings its work onto the UI thread while the dialog is modal, and
// while a message box of the dialog is open.
TEST_F(Win32DialogTest, CallsFromAWorkerRunOnTheUiThreadInsideTheModalLoops) {
  TestDialog d;
  Script script;
  platform::Thread worker;
  std::vector<int> order;
  std::atomic<bool> onUi{true}, waited{true}, done{false};
  auto startWorker = [&](int first) {
    done = false;
    ASSERT_TRUE(worker.Start([&, first] {
      for (int i = first; i < first + 3; ++i) {
        bool ran = false;
        CallOnUiThread([&, i] {
          order.push_back(i);
          ran = true;
          if (!IsUiThread()) onUi = false;
        });
        if (!ran) waited = false;
      }
      done = true;
    }));
  };
  HWND box = nullptr;
  script.Run(d, {
      Do([&] {
        EXPECT_TRUE(IsUiThread());
        startWorker(0);
      }),
      [&] { return done.load(); },
      Do([&] {
        worker.Join();
        d.ShowItem(kBoxButton, true);
        PostMessageW(d.item(kBoxButton), BM_CLICK, 0, 0);
      }),
      [&] {
        box = FindOwned(d.hwnd(), L"#32770");
        if (!box) return false;
        startWorker(3);
        return true;
      },
      [&] { return done.load(); },
      Do([&] {
        worker.Join();
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }),
      [&] {
        if (d.boxAnswer == 0) return false;
        d.EndDialog(kIdOk);
        return true;
      },
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(onUi.load());
  EXPECT_TRUE(waited.load());
  EXPECT_EQ(d.boxAnswer, kIdOk);
}

// Posted calls: the worker ends while the UI thread is blocked waiting for it, and the calls run
// afterwards in the modal loop, in order, on the UI thread.
TEST_F(Win32DialogTest, PostedCallsFromAWorkerRunLaterInTheModalLoop) {
  TestDialog d;
  Script script;
  platform::Thread worker;
  platform::ManualResetEvent posted;
  std::vector<int> order;
  std::atomic<bool> onUi{true};
  bool postedWhileBlocked = false;
  script.Run(d, {
      Do([&] {
        ASSERT_TRUE(worker.Start([&] {
          for (int i = 0; i < 3; ++i)
            PostToUiThread([&, i] {
              order.push_back(i);
              if (!IsUiThread()) onUi = false;
            });
          posted.Set();
        }));
        postedWhileBlocked = posted.Wait(10000) && order.empty();
        worker.Join();
      }),
      [&] {
        if (order.size() < 3) return false;
        d.EndDialog(kIdOk);
        return true;
      },
  });
  EXPECT_TRUE(postedWhileBlocked);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(onUi.load());
}

}  // namespace
