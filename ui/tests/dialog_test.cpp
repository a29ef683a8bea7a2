// The dialog library on its headless backend: what a user does and what the controls then show.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/sync.h"
#include "platform/thread.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/headless.h"
#include "ui/ui_thread.h"

namespace {

using namespace ui;

// The expected event strings spell these numbers out, "scroll40@50" being kSlider at position 50,
// so renumbering a control means changing those strings too.
enum : int { kCheck = 10, kRadioA = 11, kRadioB = 12, kRadioC = 13, kList = 20, kSortedList = 21,
             kInterval = 30, kName = 31, kDigits = 32, kSlider = 40, kPicture = 50, kHiddenButton = 60,
             kDisabledButton = 61 };

// The order of the rows matters: a radio button with kGroup starts a group that the following
// radios join, so A and B exclude each other while C stands alone.
const ControlTemplate kControls[] = {
    {kCheck, ControlKind::kCheckBox, L"check", 5, 5, 50, 10, kNone, 0},
    {kRadioA, ControlKind::kRadioButton, L"a", 5, 20, 30, 10, kGroup, 0},
    {kRadioB, ControlKind::kRadioButton, L"b", 40, 20, 30, 10, kNone, 0},
    {kRadioC, ControlKind::kRadioButton, L"c", 80, 20, 30, 10, kGroup, 0},  // a group of its own
    {kList, ControlKind::kDropList, nullptr, 5, 35, 60, 80, kNone, 0},
    {kSortedList, ControlKind::kDropList, nullptr, 70, 35, 60, 80, kSorted, 0},
    {kInterval, ControlKind::kEdit, nullptr, 5, 50, 30, 12, kNone, 0},
    {kName, ControlKind::kEdit, nullptr, 40, 50, 30, 12, kNone, 0},
    {kDigits, ControlKind::kEdit, nullptr, 75, 50, 30, 12, kDigitsOnly, 0},
    {kSlider, ControlKind::kSlider, nullptr, 5, 65, 100, 15, kNone, 0},
    {kPicture, ControlKind::kOwnerDrawButton, L"pic", 5, 85, 20, 20, kNone, 0},
    {kHiddenButton, ControlKind::kPushButton, L"hidden", 30, 85, 40, 14, kHidden, 0},
    {kDisabledButton, ControlKind::kPushButton, L"disabled", 75, 85, 40, 14, kDisabled, 0},
    {kNoId, ControlKind::kLabel, L"label", 5, 110, 40, 8, kNone, 0},
};
// The table holds no OK or Cancel button; the tests end the dialog through PressEnter, CloseBox or
// EndDialog instead.
const DialogTemplate kTemplate = {900, L"Test", 200, 130, L"MS Shell Dlg", 9, kMinimizeBox,
                                  kControls, sizeof kControls / sizeof kControls[0]};

// Handlers append to events, so a test can compare the whole history at its end and also catch a
// notification too many or in the wrong order.
class TestDialog : public Dialog {
 public:
  TestDialog() : Dialog(kTemplate) {}

  bool OnMessage(Message& m) override;
  // The order is what the failure tests rely on: the interval is stored, then checked, and the
  // name comes only afterwards. With "25" typed, interval becomes 25, the check fails and name
  // keeps "initial".
  void DoDataExchange(DataExchange& dx) override {
    DDX_Control(dx, kList, list);
    DDX_Text(dx, kInterval, interval);
    // The check is given no control id, yet the focus is expected on kInterval when it fails, so
    // it stays directly behind that edit's DDX_Text.
    DDV_MinMaxUInt(dx, interval, 1, 20);
    DDX_Text(dx, kName, name);
    DDX_Control(dx, kSlider, slider);
  }

  void OnCheck() { events.push_back("check"); }
  void OnRadioB() { events.push_back("radioB"); }
  void OnListChange() { events.push_back("list"); }
  // Records the length, not the text: typing "abc" gives one "name:3". The initial exchange fills
  // this edit without an event here, which is why no expected list starts with "name:7".
  void OnNameChange() { events.push_back("name:" + std::to_string(GetItemText(kName).size())); }
  void OnTimer(uintptr_t id) { events.push_back("timer" + std::to_string(id)); }
  // The scroll code is left out of the event; only the control and the position reported are kept.
  void OnHScroll(unsigned, unsigned pos, int id) {
    events.push_back("scroll" + std::to_string(id) + "@" + std::to_string(pos));
  }
  // Returning false means the dialog has no text for that control, and the hover then yields an
  // empty string.
  bool OnToolTip(ToolTipRequest& r) {
    if (ToolTipControlId(r) != kPicture) return false;
    wcscpy(r.text, L"Rotate");
    return true;
  }

  ComboBox list;
  SliderCtrl slider;
  unsigned interval = 5;
  std::wstring name = L"initial";
  std::vector<std::string> events;

 private:
  // Declared without a length, which the definition below supplies; OnMessage uses the table and
  // therefore stands after that definition.
  static const MapEntry<TestDialog> kMap[];
};

// Controls without an entry still react but leave no event: clicking kRadioA or typing into
// kDigits changes the control and adds nothing to events.
const MapEntry<TestDialog> TestDialog::kMap[] = {
    OnClicked(kCheck, &TestDialog::OnCheck),
    OnClicked(kRadioB, &TestDialog::OnRadioB),
    OnCommand(kList, kCbnSelChange, &TestDialog::OnListChange),
    OnCommand(kName, kEnChange, &TestDialog::OnNameChange),
    OnTimerMessage(&TestDialog::OnTimer),
    OnHScrollMessage(&TestDialog::OnHScroll),
    OnToolTipMessage(&TestDialog::OnToolTip),
};

// The dialog's own table is tried first; Dialog::OnMessage sees only what no entry handled.
bool TestDialog::OnMessage(Message& m) { return DispatchMap(this, kMap, m) || Dialog::OnMessage(m); }

class HeadlessTest : public ::testing::Test {
 protected:
  // The backend's state is shared by the whole process, not held per dialog: recorded boxes,
  // queued answers and posted calls would otherwise carry over from one test to the next.
  void SetUp() override {
    SelectBackend(Backend::kHeadless);
    headless::Reset();
  }
  void TearDown() override { headless::Reset(); }
};

TEST_F(HeadlessTest, InitialisationShowsTheMembersAndTheTemplateStates) {
  TestDialog d;
  headless::Open(d);
  EXPECT_TRUE(d.IsOpen());
  EXPECT_EQ(d.GetWindowText(), L"Test");
  EXPECT_EQ(d.GetItemText(kInterval), L"5");
  EXPECT_EQ(d.GetItemText(kName), L"initial");
  EXPECT_FALSE(headless::State(d, kHiddenButton).visible);
  EXPECT_FALSE(headless::State(d, kDisabledButton).enabled);
  EXPECT_TRUE(headless::State(d, kCheck).visible);
  EXPECT_TRUE(d.list.bound());
  // The label is in the template, but kNoId does not identify a control, so it cannot be looked
  // up.
  EXPECT_FALSE(headless::HasControl(d, kNoId));
}

TEST_F(HeadlessTest, ChecksToggleRadiosStayInTheirGroupAndUnreachableControlsRefuseClicks) {
  TestDialog d;
  headless::Open(d);
  ASSERT_TRUE(headless::Click(d, kCheck));
  EXPECT_EQ(d.IsItemChecked(kCheck), 1);
  ASSERT_TRUE(headless::Click(d, kCheck));
  EXPECT_EQ(d.IsItemChecked(kCheck), 0);

  // C is checked before A and B are clicked, so clearing that spilled out of their group would
  // show.
  d.CheckItem(kRadioC, 1);
  // A goes first so that the click on B has a checked neighbour to clear.
  ASSERT_TRUE(headless::Click(d, kRadioA));
  ASSERT_TRUE(headless::Click(d, kRadioB));
  EXPECT_EQ(d.IsItemChecked(kRadioA), 0);
  EXPECT_EQ(d.IsItemChecked(kRadioB), 1);
  EXPECT_EQ(d.IsItemChecked(kRadioC), 1);  // another group

  EXPECT_FALSE(headless::Click(d, kHiddenButton));
  EXPECT_FALSE(headless::Click(d, kDisabledButton));
  d.EnableItem(kDisabledButton, true);
  // The click is accepted, but kMap has no entry for this button, so the list below ends with
  // "radioB".
  EXPECT_TRUE(headless::Click(d, kDisabledButton));
  EXPECT_EQ(d.events, (std::vector<std::string>{"check", "check", "radioB"}));
}

TEST_F(HeadlessTest, ListsKeepOrderSortOnRequestAndFindByPrefix) {
  TestDialog d;
  headless::Open(d);
  for (const wchar_t* s : {L"mp4", L"avi", L"wmv", L"flv"}) {
    d.ComboAdd(kList, s);
    d.ComboAdd(kSortedList, s);
  }
  EXPECT_EQ(headless::State(d, kList).items, (std::vector<std::wstring>{L"mp4", L"avi", L"wmv", L"flv"}));
  EXPECT_EQ(headless::State(d, kSortedList).items, (std::vector<std::wstring>{L"avi", L"flv", L"mp4", L"wmv"}));
  EXPECT_EQ(d.ComboGetSel(kList), -1);
  // Four entries have the indices 0 to 3; selecting 9 is refused and the list stays without a
  // selection.
  EXPECT_EQ(d.ComboSetSel(kList, 9), -1);
  EXPECT_EQ(d.ComboGetSel(kList), -1);

  d.ComboReset(kList);
  for (const wchar_t* s : {L"2592 * 1944", L"640 * 480", L"2592 * 1944b"}) d.ComboAdd(kList, s);
  // From 0 the search starts at entry 1, which does not match, and reaches entry 2, "2592 *
  // 1944b", because a prefix is enough.
  EXPECT_EQ(d.list.FindString(0, L"2592 * 1944"), 2);   // searches after the entry given, wrapping
  // From the last entry the search wraps to 0 and finds the exact text there before it comes back
  // to entry 2.
  EXPECT_EQ(d.list.FindString(2, L"2592 * 1944"), 0);
  // With -1 the search begins at entry 0, so no entry is skipped.
  EXPECT_EQ(d.list.FindString(-1, L"640 * 480"), 1);
  EXPECT_EQ(d.list.FindString(0, L"2592＊1944"), -1);
  EXPECT_EQ(d.list.FindString(0, L"2592 * 1944B"), 2);  // case ignored

  ASSERT_TRUE(headless::Select(d, kList, 1));
  EXPECT_EQ(d.GetItemText(kList), L"640 * 480");
  // Three entries are left after the refill, so 3 is one past the end; the refusal adds no event.
  EXPECT_FALSE(headless::Select(d, kList, 3));

  // Deleting before the selection moves it down; deleting the selected entry leaves none.
  EXPECT_EQ(d.list.DeleteString(0), 2);
  EXPECT_EQ(d.list.GetCurSel(), 0);
  // The return value is the number of entries left, 2 and then 1, or -1 for an index that does not
  // exist.
  EXPECT_EQ(d.list.DeleteString(5), -1);
  EXPECT_EQ(d.list.DeleteString(0), 1);
  EXPECT_EQ(d.list.GetCurSel(), -1);
  // Only the user's selection of entry 1 notifies; adding, resetting, ComboSetSel and deleting
  // leave no event.
  EXPECT_EQ(d.events, (std::vector<std::string>{"list"}));
}

TEST_F(HeadlessTest, DataExchangeShowsTheFrameworkMessagesAndStopsAtTheFirstFailure) {
  const struct {
    const wchar_t* typed;
    bool ok;
    const wchar_t* message;
    // What the member holds afterwards: a number out of range has already been stored (0, 25),
    // while text that is no unsigned number leaves the initial 5. 99999999999 counts as the
    // latter, being above 4294967295.
    unsigned interval;
  } cases[] = {
      {L"7", true, nullptr, 7},
      {L" 20 ", true, nullptr, 20},
      {L"0", false, L"请输入一个 1 至 20 之间的整数。", 0},
      {L"25", false, L"请输入一个 1 至 20 之间的整数。", 25},
      {L"abc", false, L"请输入一个正整数。", 5},
      {L"-3", false, L"请输入一个正整数。", 5},
      {L"", false, L"请输入一个正整数。", 5},
      {L"99999999999", false, L"请输入一个正整数。", 5},
  };
  const App app(L"Tester");  // the framework's boxes carry the application's name
  for (const auto& c : cases) {
    // Clears the boxes of the previous case, so that exactly one is expected per failure.
    headless::Reset();
    // A fresh dialog starts with interval 5 again; a value changed by an earlier case would hide
    // whether this one left it alone.
    TestDialog d;
    headless::Open(d);
    d.SetItemText(kInterval, c.typed);
    d.SetItemText(kName, L"changed");
    EXPECT_EQ(d.UpdateData(true), c.ok) << c.typed;
    EXPECT_EQ(d.interval, c.interval) << c.typed;
    if (c.ok) {
      EXPECT_TRUE(headless::MessageBoxes().empty());
      EXPECT_EQ(d.name, L"changed");
      continue;
    }
    // An ASSERT, because the next line reads the first record.
    ASSERT_EQ(headless::MessageBoxes().size(), 1u) << c.typed;
    const auto& box = headless::MessageBoxes()[0];
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, L"Tester");
    EXPECT_EQ(box.owner, &d);
    EXPECT_EQ(d.name, L"initial");  // the exchange stopped at the failing control
    EXPECT_EQ(d.FocusItem(), kInterval);
  }
}

TEST_F(HeadlessTest, OkEndsOnlyAfterASuccessfulExchangeAndCloseMeansCancel) {
  TestDialog d;
  headless::Open(d);
  // 30 is above the limit of 20, so Enter runs into the failed check and the dialog must survive
  // it.
  d.SetItemText(kInterval, L"30");
  headless::PressEnter(d);
  EXPECT_TRUE(d.IsOpen());
  d.SetItemText(kInterval, L"3");
  headless::PressEnter(d);
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.Result(), kIdOk);
  EXPECT_EQ(d.interval, 3u);

  TestDialog e;
  headless::Open(e);
  headless::CloseBox(e);
  EXPECT_FALSE(e.IsOpen());
  EXPECT_EQ(e.Result(), kIdCancel);
}

TEST_F(HeadlessTest, ModalRunsTheHandlerAndNestedBoxesGetTheQueuedAnswers) {
  std::vector<int> answers;
  // The handler plays the user inside DoModal. One answer is queued: the first box takes kIdNo,
  // the second falls back to kIdYes, the third, which has only OK, to kIdOk.
  headless::SetModalHandler([&](Dialog& d) {
    answers.push_back(d.MessageBox(L"go on?", L"q", kMbYesNo));
    answers.push_back(d.MessageBox(L"go on?", L"q", kMbYesNo));
    answers.push_back(ShowMessageBox(nullptr, L"fyi", L"Msg"));
    d.EndDialog(42);
  });
  headless::QueueAnswer(kIdNo);
  TestDialog d;
  EXPECT_EQ(d.DoModal(), 42);
  EXPECT_EQ(answers, (std::vector<int>{kIdNo, kIdYes, kIdOk}));
  ASSERT_EQ(headless::MessageBoxes().size(), 3u);
  EXPECT_EQ(headless::MessageBoxes()[2].owner, nullptr);

  // A box's modal loop runs other work meanwhile: here a second box, which the handler answers.
  std::vector<std::wstring> seen;
  headless::SetMessageBoxHandler([&](const headless::MessageBoxRecord& box) {
    seen.push_back(box.text);
    // The outer box opens the inner one, which re-enters this handler and gets 0. Zero leaves the
    // answer to the backend, which gives kIdYes, and the outer box turns that into kIdNo.
    if (box.text == L"outer") return ShowMessageBox(nullptr, L"inner", L"q", kMbYesNo) == kIdYes ? kIdNo : kIdYes;
    return 0;
  });
  EXPECT_EQ(ShowMessageBox(nullptr, L"outer", L"q", kMbYesNo), kIdNo);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"outer", L"inner"}));

  headless::SetModalHandler(nullptr);
  TestDialog unattended;
  EXPECT_EQ(unattended.DoModal(), kIdCancel);  // nobody there: closed as by its close box
}

TEST_F(HeadlessTest, TimersSlidersEditsAndTooltips) {
  TestDialog d;
  headless::Open(d);
  // Timer 100 is not set yet, so firing it is refused and adds no event.
  EXPECT_FALSE(headless::FireTimer(d, 100));
  d.SetTimer(100, 5000);
  d.SetTimer(200, 2000);
  d.KillTimer(200);
  ASSERT_EQ(headless::Timers(d).size(), 1u);
  EXPECT_EQ(headless::Timers(d)[0].periodMs, 5000u);
  EXPECT_TRUE(headless::FireTimer(d, 100));
  EXPECT_TRUE(headless::FireTimer(d, 100));  // a timer keeps running until killed

  d.slider.SetRange(-5, 50);
  // 80 lies beyond the range of -5 to 50, so the slider stops at 50 and the handler is told 50 as
  // well.
  ASSERT_TRUE(headless::Drag(d, kSlider, 80));
  EXPECT_EQ(d.slider.GetPos(), 50);

  ASSERT_TRUE(headless::Type(d, kName, L"abc"));
  ASSERT_TRUE(headless::Type(d, kDigits, L"1a2-3"));
  EXPECT_EQ(d.GetItemText(kDigits), L"123");

  EXPECT_EQ(headless::Hover(d, kPicture), L"");  // tooltips off
  d.EnableToolTips(true);
  EXPECT_EQ(headless::Hover(d, kPicture), L"Rotate");
  EXPECT_EQ(headless::Hover(d, kPicture, false), L"Rotate");  // the tool named by its id
  EXPECT_EQ(headless::Hover(d, kCheck), L"");

  // A host may scroll a slider the user cannot reach, with any code.
  d.slider.Show(false);
  EXPECT_FALSE(headless::Drag(d, kSlider, 7));
  // 7 is the position and 8 the scroll code; the event shows only the first.
  ASSERT_TRUE(headless::Scroll(d, kSlider, 7, 8));
  EXPECT_EQ(d.slider.GetPos(), 7);
  EXPECT_FALSE(headless::Scroll(d, 999, 7, 8));
  EXPECT_EQ(d.events, (std::vector<std::string>{"timer100", "timer100", "scroll40@50", "name:3", "scroll40@7"}));
}

TEST_F(HeadlessTest, GetItemIntReadsLikeThePlatformCall) {
  const struct {
    const wchar_t* text;
    bool isSigned;
    // Leading blanks are skipped and trailing text ignored, so "  7x" reads as 7. 2147483648 is
    // one more than an int holds and fails with 0.
    int value;
    bool ok;
  } cases[] = {{L"120", true, 120, true},   {L"-40", true, -40, true}, {L"-40", false, 0, false},
               {L"  7x", true, 7, true},    {L"x7", true, 0, false},   {L"", true, 0, false},
               {L"2147483648", true, 0, false}, {L"-2147483648", true, -2147483647 - 1, true}};
  TestDialog d;
  headless::Open(d);
  for (const auto& c : cases) {
    d.SetItemText(kName, c.text);
    // Starts as the opposite of what is expected, so a call that never writes it fails the test.
    bool ok = !c.ok;
    EXPECT_EQ(d.GetItemInt(kName, &ok, c.isSigned), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST_F(HeadlessTest, CallsFromOtherThreadsRunOnTheUiThreadInOrder) {
  EXPECT_TRUE(IsUiThread());
  // Needs no lock: the worker only hands the calls over, and the pushes happen on this thread.
  std::vector<int> order;
  std::atomic<bool> ranOnUi{true};
  platform::Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    for (int i = 0; i < 3; ++i)
      CallOnUiThread([&, i] {
        order.push_back(i);
        if (!IsUiThread()) ranOnUi = false;
      });
  }));
  // One pump may run several calls, so progress is counted by what ran.
  for (int waits = 0; order.size() < 3 && waits < 100; ++waits) headless::WaitForUiCall(10000);
  // Joined only after the loop: each CallOnUiThread holds the worker until this thread pumps, so
  // joining first would leave both waiting.
  worker.Join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(ranOnUi.load());

  bool direct = false;
  CallOnUiThread([&] { direct = true; });  // on the UI thread itself: at once
  EXPECT_TRUE(direct);
}

// A posted call never makes its poster wait: the worker ends while the UI thread is not pumping,
// and its calls run afterwards, in order, on the UI thread; one posted on the UI thread waits too.
TEST_F(HeadlessTest, PostedCallsRunLaterOnTheUiThreadInOrder) {
  std::vector<int> order;
  std::atomic<bool> ranOnUi{true};
  platform::ManualResetEvent posted;
  platform::Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    for (int i = 0; i < 3; ++i)
      PostToUiThread([&, i] {
        order.push_back(i);
        if (!IsUiThread()) ranOnUi = false;
      });
    // Set after the last post, so a successful wait means that all three calls are queued.
    posted.Set();
  }));
  ASSERT_TRUE(posted.Wait(10000));  // the UI thread is not pumping while it waits here
  worker.Join();
  EXPECT_TRUE(order.empty());
  PostToUiThread([&] { order.push_back(3); });
  EXPECT_TRUE(order.empty());
  // Returns how many calls ran: three from the worker and the one posted here.
  EXPECT_EQ(headless::PumpUiCalls(), 4);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(ranOnUi.load());
}

TEST_F(HeadlessTest, ResetFreesPostedCallsThatNeverRan) {
  auto token = std::make_shared<int>(7);
  bool ran = false;
  PostToUiThread([token, &ran] { ran = true; });
  // One reference is the local's, the other belongs to the copy inside the queued call; it shows
  // whether the call has been destroyed.
  EXPECT_EQ(token.use_count(), 2);
  headless::Reset();
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(headless::PumpUiCalls(), 0);
  EXPECT_FALSE(ran);
}

}  // namespace
