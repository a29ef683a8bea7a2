// The watermark: where the block goes, what a re-apply hands the SDK, the fitting around a capture,
// the settings dialog and the watermark's keys across runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/profile.h"
#include "quivo_sim.h"
#include "sdk_calls.h"
#include "ui/gdi.h"
#include "ui/headless.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"
#include "vistrel/watermark_dialog.h"
#include "vistrel/watermark_math.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;
using vistrel_test::CallLines;
using vistrel_test::CallNames;

// ---- placement ----------------------------------------------------------------------------------

TEST(WatermarkPlacement, SnapsToCornersAndClampsInsideThePicture) {
  // Snapping puts the block 20 from the chosen edges. The bottom leaves room for two lines of
  // text: 1944 - 2 * 56 - 20 = 1812, while the right edge gives 2592 - 300 - 20 = 2272. Rows with
  // flag 1 test snapping and ignore x and y; the others test clamping and ignore the corner.
  const struct {
    const char* what;
    int flag, corner, x, y, w, h, tw, th;
    WaterPosition expected;
  } cases[] = {
      {"top right", 1, 1, 0, 0, 2592, 1944, 300, 56, {2272, 20}},
      {"bottom left", 1, 2, 0, 0, 2592, 1944, 300, 56, {20, 1812}},
      {"bottom right", 1, 3, 0, 0, 2592, 1944, 300, 56, {2272, 1812}},
      {"top left", 1, 0, 500, 500, 2592, 1944, 300, 56, {20, 20}},
      {"a corner outside 0 to 3 is the top left", 1, 7, 500, 500, 2592, 1944, 300, 56, {20, 20}},
      {"a negative corner too", 1, -1, 500, 500, 2592, 1944, 300, 56, {20, 20}},
      {"snapping has no lower bound", 1, 3, 0, 0, 200, 100, 300, 56, {-120, -32}},
      {"X past the right edge", 0, 0, 2500, 100, 2592, 1944, 300, 56, {2272, 100}},
      {"Y above the margin", 0, 0, 100, 5, 2592, 1944, 300, 56, {100, 20}},
      {"Y past the bottom", 0, 0, 100, 1900, 2592, 1944, 300, 56, {100, 1812}},
      {"inside stays", 0, 0, 21, 1812, 2592, 1944, 300, 56, {21, 1812}},
      {"a picture as wide as the block: -20, then 20", 0, 0, 100, 100, 300, 1944, 300, 56, {20, 100}},
      {"a block larger than its picture keeps the top-left margin", 0, 0, 900, 900, 100, 50, 300, 56, {20, 20}},
  };
  for (const auto& c : cases) {
    // Clamping applies the upper bound first and the lower bound of 20 last, so the top-left
    // margin wins when both cannot hold: a width of 300 gives 300 - 300 - 20 = -20, which is then
    // raised to 20. Snapping has no such last step and may return negative positions.
    const WaterPosition got = c.flag == 1 ? SnapWatermark(c.corner, c.w, c.h, c.tw, c.th)
                                          : ClampWatermark({c.x, c.y}, c.w, c.h, c.tw, c.th);
    EXPECT_EQ(got.x, c.expected.x) << c.what;
    EXPECT_EQ(got.y, c.expected.y) << c.what;
  }
}

// Halves round away from zero: -14 * 72 / 96 is -10.5 and gives -11, and 1 / 2 gives 1. A divisor
// of 0 gives -1 instead of a fault, as the Windows function of this name does.
TEST(WatermarkPlacement, PointSizesRoundToTheNearest) {
  const struct {
    int a, b, c, expected;
  } cases[] = {{-56, 72, 96, -42}, {-40, 72, 96, -30}, {-13, 72, 96, -10}, {-14, 72, 96, -11},
               {1, 1, 2, 1}, {-1, 1, 2, -1}, {5, 1, 0, -1}, {-56, 72, 120, -34}};
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "/" << c.c;
}

// ---- the dialog -------------------------------------------------------------------------------

// The arguments of a logged call, split at the top level.
std::vector<std::string> Args(const std::string& line) {
  // The last ") =" ends the list, so the same characters inside a quoted text do no harm. The line
  // must therefore log a result; "QuivoFont_Release(0)" has none and is compared as a whole
  // instead.
  const size_t open = line.find('('), close = line.rfind(") =");
  std::vector<std::string> args;
  std::string cur;
  bool quoted = false;
  for (size_t i = open + 1; i < close; ++i) {
    const char ch = line[i];
    // A comma inside quotes belongs to the text, so F(1, "a, b") = 0 yields two arguments, the
    // second with its quotes still on. A quote after a backslash is part of the text and does not
    // end it.
    if (ch == '"' && (i == 0 || line[i - 1] != '\\')) quoted = !quoted;
    if (!quoted && ch == ',') {
      args.push_back(cur);
      cur.clear();
      // Drops the one space that follows a separating comma, so that numbers and handles compare
      // equal to plain strings such as "0".
      if (i + 1 < close && line[i + 1] == ' ') ++i;
      continue;
    }
    cur += ch;
  }
  // The last argument has no comma after it and is added here. An empty list thus gives one empty
  // string, not an empty vector.
  args.push_back(cur);
  return args;
}

// The equality operator is what lets whole vectors of positions be compared in one EXPECT_EQ,
// order and count included.
struct Placed {
  int x, y;
  bool operator==(const Placed& o) const { return x == o.x && y == o.y; }
};

// The tests write their keys with Ini first and call Start afterwards, because the dialog takes
// its watermark values from the file when it opens. SetUp leaves the dialog closed for this
// reason, so a test or a derived fixture can still override a key.
class WatermarkTest : public vistrel_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Deskew, like box select, makes a capture fit the block first. With it off here, box select
    // alone decides whether that happens.
    Ini(L"enableDESKEW", L"0");
    Ini(L"enableWatermark", L"1");
    Ini(L"enableWatertime", L"1");
    Ini(L"waterclr", L"1193046");  // 0x123456
  }
  void TearDown() override {
    // Closing comes before the counts, since an open dialog still holds its video. Tests that
    // closed the box themselves are passed over.
    if (dlg_.IsOpen()) hl::CloseBox(dlg_);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    EXPECT_EQ(QuivoSim_LiveStrings(), 0);
    DialogTest::TearDown();
  }
  void Ini(const wchar_t* key, const wchar_t* value) { platform::WriteIniString(L"App", key, value, settings_.CfgFile()); }
  void Start() {
    // A failed ASSERT in a helper leaves the helper only, not the test that called it, so the test
    // goes on after a failed start.
    hl::Open(dlg_);
    ASSERT_NE(dlg_.m_hVideo, 0u);
  }
  int Count(const char* name) {
    int n = 0;
    // Counts whole names among the calls logged since the last QuivoSim_ClearCalls; tests clear
    // the log just before the action they measure.
    for (const std::string& s : CallNames()) n += s == name;
    return n;
  }
  // Where each text line and date line was put, in order.
  std::vector<Placed> Placements(const char* call) {
    std::vector<Placed> p;
    for (const std::string& line : CallLines())
      if (line.rfind(call, 0) == 0) {
        // The position is arguments 2 and 3; argument 1 is the typeface handle. Both the text and
        // the date call share this layout, so one helper serves the two.
        const auto a = Args(line);
        p.push_back({std::stoi(a[2]), std::stoi(a[3])});
      }
    return p;
  }
  QuivoSimOverlay Line(int line, bool on = true) {
    QuivoSimOverlay o{};
    EXPECT_EQ(QuivoSim_VideoOverlay(dlg_.m_hVideo, line, &o), on ? 1 : 0) << line;
    return o;
  }
  // Runs the settings dialog with the script given.
  void InSettings(const std::function<void(CWatermarkDlg&)>& script) {
    bool ran = false;
    // The settings dialog is modal, so the handler and the script in it run inside the Click
    // below, which returns once the dialog has ended. The cast to a reference throws if some other
    // dialog was opened.
    hl::SetModalHandler([&](ui::Dialog& d) {
      ran = true;
      script(dynamic_cast<CWatermarkDlg&>(d));
      // A script may close the dialog itself; otherwise Esc ends it here.
      if (d.IsOpen()) hl::PressEscape(d);
    });
    ASSERT_TRUE(hl::Click(dlg_, IDC_SET_WATERMARK));
    // The handler refers to locals of this function and must not outlive it.
    hl::SetModalHandler(nullptr);
    // Without this, a click that opened nothing would skip all the checks in the script and still
    // pass.
    EXPECT_TRUE(ran);
  }
  CquivoDllDemoDlg dlg_;
};

// The headless metric: one em per character, the em the font's height.  "2019/02/23 10:46:58" has
// 19 characters: at -56 the extent is 1064 x 56, wider than "Merov" (280).
TEST_F(WatermarkTest, TheViewReportAppliesTheBlockWithTheTypefacesValues) {
  Ini(L"waterHorivalue", L"30");
  Ini(L"waterVertvalue", L"40");
  Start();
  EXPECT_EQ(dlg_.m_rcWaterExtent.right - dlg_.m_rcWaterExtent.left, 1064);
  EXPECT_EQ(dlg_.m_rcWaterExtent.bottom - dlg_.m_rcWaterExtent.top, 56);
  // The text sits at the stored offsets, and the date one extent height lower: 40 + 56 = 96.
  const QuivoSimOverlay text = Line(0), date = Line(1);
  EXPECT_EQ(text.x, 30);
  EXPECT_EQ(text.y, 40);
  EXPECT_EQ(std::wstring(text.text), L"Merov");
  EXPECT_EQ(text.color, 0x123456u);
  EXPECT_EQ(text.height, -56);
  EXPECT_EQ(text.weight, 1);
  EXPECT_EQ(std::wstring(text.face), L"宋体");
  EXPECT_EQ(date.x, 30);
  EXPECT_EQ(date.y, 96);
  EXPECT_EQ(date.color, 0x123456u);
  EXPECT_TRUE(dlg_.IsItemEnabled(IDC_SET_WATERMARK));
  // A re-apply creates a typeface, hands it to both lines and releases it, so none may be alive
  // between re-applies.
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_TYPEFACE), 0);

  // Off: both lines go and the settings button with them; nothing without a video.
  QuivoSim_ClearCalls();
  // Switching off needs no typeface: the two disable calls are the whole log.
  ASSERT_TRUE(hl::Click(dlg_, IDC_WATERMARK));
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"QuivoVideo_DisableAddText", "QuivoVideo_DisableDate"}));
  EXPECT_FALSE(dlg_.IsItemEnabled(IDC_SET_WATERMARK));
  Line(0, false);
  Line(1, false);
  dlg_.OnBnClickedCloseVideo();
  ASSERT_EQ(dlg_.m_hVideo, 0u);
  QuivoSim_ClearCalls();
  // With the video closed the box still toggles and the settings button follows it, but the SDK is
  // left alone. The log is read after the second click and so covers both.
  ASSERT_TRUE(hl::Click(dlg_, IDC_WATERMARK));
  EXPECT_TRUE(dlg_.IsItemEnabled(IDC_SET_WATERMARK));
  ASSERT_TRUE(hl::Click(dlg_, IDC_WATERMARK));
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(WatermarkTest, TheDateLineSitsOneExtentBelowAlsoWithTheTextLineOff) {
  Ini(L"enableWatertext", L"0");
  Ini(L"waterVertvalue", L"100");
  Ini(L"waterfontHeight", L"-40");
  Start();
  Line(0, false);
  EXPECT_EQ(Line(1).y, 140);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_TYPEFACE), 0);
}

TEST_F(WatermarkTest, ATypefaceTheSdkRefusesIsPassedOnAndReleasedUnchanged) {
  // A height of 0 makes the SDK return typeface 0. The handle is not checked on the way: both
  // lines are asked for with 0 and are refused, and the release gets 0 too.
  Ini(L"waterfontHeight", L"0");
  Start();
  QuivoSim_ClearCalls();
  // Calling the handler directly leaves the check box as it is, so this re-applies the watermark
  // where a click would have switched it off.
  dlg_.OnBnClickedWatermark();
  const std::vector<std::string> lines = CallLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(lines[0].rfind('=')), "= 0");
  EXPECT_EQ(Args(lines[1])[1], "0");
  EXPECT_EQ(Args(lines[2])[1], "0");
  EXPECT_EQ(lines[3], "QuivoFont_Release(0)");
  Line(0, false);
  Line(1, false);
}

TEST_F(WatermarkTest, TheExtentIsMeasuredOnceUntilTheTextOrFontChanges) {
  Start();
  const WaterRect first = dlg_.m_rcWaterExtent;
  // The text is changed behind the dialog's back, so nothing has asked for a new measurement.
  // Thirty characters at 56 make 1680, more than the sample's 1064, so a fresh measurement could
  // not go unnoticed.
  dlg_.m_strWaterText = std::wstring(30, L'x');  // wider than the sample, but not measured again
  dlg_.OnBnClickedWatermark();
  EXPECT_EQ(dlg_.m_rcWaterExtent.right, first.right);
  // Code that changes the text or font has to call this itself, as re-applying reuses the stored
  // extent.
  dlg_.MeasureWatermark();
  EXPECT_EQ(dlg_.m_rcWaterExtent.right - dlg_.m_rcWaterExtent.left, 30 * 56);
}

// ---- around a capture ---------------------------------------------------------------------------

class WatermarkCaptureTest : public WatermarkTest {
 protected:
  void SetUp() override {
    WatermarkTest::SetUp();
    // These keys replace the defaults before Start reads them. The stored position is chosen to
    // lie outside the marked still but, in Y, inside the full video.
    Ini(L"waterfontHeight", L"-10");  // an extent of 190 x 10
    Ini(L"waterHorivalue", L"2000");
    Ini(L"waterVertvalue", L"900");
    Ini(L"enableWatertext", L"1");
    Start();
    ASSERT_TRUE(hl::Click(dlg_, IDC_BOX_SELECT));
    ASSERT_EQ(QuivoSim_MarkView(dlg_.m_hView, 20, 30, 300, 200), 1);
    // The still of the marked frame: the block is clamped to (width - 190 - 20, height - 20 - 20).
    const QuivoImage still = QuivoVideo_CreateImage(dlg_.m_hVideo, 0, dlg_.m_hView);
    ASSERT_NE(still, 0u);
    // The sizes are taken from a still made the same way as the capture makes its own, so the
    // expected positions follow the simulator's crop and are not written as fixed numbers.
    stillW_ = QuivoImage_GetWidth(still);
    stillH_ = QuivoImage_GetHeight(still);
    QuivoImage_Release(still);
    videoW_ = QuivoVideo_GetWidth(dlg_.m_hVideo);
    videoH_ = QuivoVideo_GetHeight(dlg_.m_hVideo);
    // These three conditions keep the later tests meaningful: the still must be narrower than the
    // video so that the two fits differ, Y = 900 must lie below the still's limit so that it
    // moves, and it must lie above the video's limit of height - 40 so that it stays there.
    ASSERT_LT(stillW_, videoW_);
    ASSERT_LT(stillH_ + 40, 900);
    ASSERT_GT(videoH_, 900 + 40);
  }
  int stillW_ = 0, stillH_ = 0, videoW_ = 0, videoH_ = 0;
};

TEST_F(WatermarkCaptureTest, TheBlockIsFittedIntoASmallerStillAndPutBackOnEveryRoad) {
  // The margins come from the extent of 190 x 10: 190 + 20 = 210 in X, and two lines plus the
  // margin, 2 * 10 + 20 = 40, in Y.
  const Placed inStill{stillW_ - 210, stillH_ - 40};
  // Without a trial still the video's size counts: only X is past its edge.
  const Placed inVideo{videoW_ - 210, 900};
  // Each row arms a failure, or none, just before its capture. Whatever way the capture ends, the
  // block must be put back.
  const struct {
    const char* what;
    std::function<void()> arrange;
    Placed fitted;
  } roads[] = {
      {"a saved capture", [] {}, inStill},
      {"no still", [] { QuivoSim_FailNext("QuivoVideo_CreateImage", 2); }, inVideo},  // the trial's and the capture's
      {"a failed save", [] { QuivoSim_FailNext("QuivoImage_Save", 1); }, inStill},
  };
  for (const auto& r : roads) {
    r.arrange();
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
    // Exactly two placements are expected, the fit and then the restore. A missing second one
    // would leave the live picture with the block moved.
    EXPECT_EQ(Placements("QuivoVideo_EnableAddText"), (std::vector<Placed>{r.fitted, {2000, 900}})) << r.what;
    // The date follows the text by the extent height of 10 in both placements.
    EXPECT_EQ(Placements("QuivoVideo_EnableDate"),
              (std::vector<Placed>{{r.fitted.x, r.fitted.y + 10}, {2000, 910}})) << r.what;
    // The stored position is back too, so the next row starts from the same 2000, 900, and a later
    // save of the settings would not keep the fitted one.
    EXPECT_EQ(dlg_.m_nWaterX, 2000);
    EXPECT_EQ(dlg_.m_nWaterY, 900);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0) << r.what;
  }
}

TEST_F(WatermarkCaptureTest, TheTrialStillIsReleasedAtOnce) {
  QuivoSim_ClearCalls();
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  const std::vector<std::string> names = CallNames();
  // Guards the iterator range below, which would run past the end of a shorter log.
  ASSERT_GE(names.size(), 6u);
  // The release directly follows the two size queries, before the block is re-applied or the real
  // still is made, so the two stills are not held together.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"QuivoVideo_GetWidth", "QuivoVideo_GetHeight", "QuivoVideo_CreateImage", "QuivoImage_GetWidth", "QuivoImage_GetHeight",
                                      "QuivoImage_Release"}));
}

// Only the capture that moved the block may restore it. If the nested one did so, the outer
// capture would go on with the block back at 2000, 900.
TEST_F(WatermarkCaptureTest, ACaptureNestedInTheMergePromptLeavesTheOuterOneToRestore) {
  ASSERT_TRUE(hl::Click(dlg_, IDC_MERGE));
  bool nested = false;
  hl::SetMessageBoxHandler([&](const hl::MessageBoxRecord&) {
    // The nested capture can raise the prompt again, so the flag is set before the call; otherwise
    // the handler would recurse.
    if (!nested) {
      nested = true;
      EXPECT_EQ(dlg_.m_nWaterX, stillW_ - 210);  // the outer capture's fit
      dlg_.OnBnClickedCapture();                 // a timer tick while the prompt is open: the second shot
      EXPECT_EQ(dlg_.m_nWaterX, stillW_ - 210);  // the nested one found it fitted and leaves it so
    }
    return 0;
  });
  QuivoSim_ClearCalls();
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  EXPECT_TRUE(nested);
  // Two captures, yet one fit and one restore: the nested capture adds no placement of its own.
  EXPECT_EQ(Placements("QuivoVideo_EnableAddText"), (std::vector<Placed>{{stillW_ - 210, stillH_ - 40}, {2000, 900}}));
  EXPECT_EQ(dlg_.m_nWaterX, 2000);
  EXPECT_EQ(dlg_.m_nWaterY, 900);
  // The handler refers to the local flag and is removed before that goes out of scope.
  hl::SetMessageBoxHandler(nullptr);
}

TEST_F(WatermarkCaptureTest, NoFittingWithoutBoxSelectOrDeskewOrWithTheWatermarkOff) {
  ASSERT_TRUE(hl::Click(dlg_, IDC_BOX_SELECT));  // off again
  QuivoSim_ClearCalls();
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  // The one still is the capture's own. A trial still would make the count 2.
  EXPECT_EQ(Count("QuivoVideo_CreateImage"), 1);
  EXPECT_EQ(Count("QuivoVideo_EnableAddText"), 0);

  // Box select is on and marked again, so the watermark being off is now the sole reason for not
  // fitting.
  ASSERT_TRUE(hl::Click(dlg_, IDC_BOX_SELECT));
  ASSERT_EQ(QuivoSim_MarkView(dlg_.m_hView, 20, 30, 300, 200), 1);
  ASSERT_TRUE(hl::Click(dlg_, IDC_WATERMARK));  // off
  QuivoSim_ClearCalls();
  ASSERT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
  EXPECT_EQ(Count("QuivoVideo_CreateImage"), 1);
  // The sum is zero only if neither call was made: a capture must not switch a hidden watermark
  // on, nor switch it off once more.
  EXPECT_EQ(Count("QuivoVideo_EnableAddText") + Count("QuivoVideo_DisableAddText"), 0);
  EXPECT_EQ(dlg_.m_nWaterX, 2000);
}

// ---- the settings dialog ----------------------------------------------------------------------

TEST_F(WatermarkTest, SettingsNeedAnOpenVideo) {
  Start();
  // The main dialog stays open with no video, the state in which the button must answer with a
  // message and not with the settings.
  dlg_.OnBnClickedCloseVideo();
  bool opened = false;
  hl::SetModalHandler([&](ui::Dialog&) { opened = true; });
  hl::MessageBoxes().clear();
  ASSERT_TRUE(hl::Click(dlg_, IDC_SET_WATERMARK));
  EXPECT_FALSE(opened);
  ASSERT_EQ(hl::MessageBoxes().size(), 1u);
  EXPECT_EQ(hl::MessageBoxes()[0].text, L"请打开视频再添加水印!");
  EXPECT_EQ(hl::MessageBoxes()[0].caption, L"quivoDllDemo");
  EXPECT_EQ(hl::MessageBoxes()[0].owner, &dlg_);
}

TEST_F(WatermarkTest, SettingsStartFromTheMainDialogsWatermark) {
  Ini(L"waterHorivalue", L"33");
  Ini(L"waterVertvalue", L"44");
  Ini(L"enableWatertext", L"0");
  Start();
  const int w = QuivoVideo_GetWidth(dlg_.m_hVideo), h = QuivoVideo_GetHeight(dlg_.m_hVideo);
  // A stored corner outside 0 to 3 shows as top left, in line with how snapping treats it.
  const struct {
    int stored, radio;
  } corners[] = {{0, IDC_MARK_TOP_LEFT}, {1, IDC_MARK_TOP_RIGHT}, {2, IDC_MARK_BOTTOM_LEFT},
                 {3, IDC_MARK_BOTTOM_RIGHT}, {4, IDC_MARK_TOP_LEFT}, {-1, IDC_MARK_TOP_LEFT}};
  for (const auto& c : corners) {
    // The settings read the main dialog's members when they open, so setting the member is enough
    // and no restart is needed.
    dlg_.m_nWaterPos = c.stored;
    InSettings([&](CWatermarkDlg& d) {
      // Checks that exactly one button of the group is on. The loop relies on the four ids being
      // consecutive.
      for (int id = IDC_MARK_TOP_LEFT; id <= IDC_MARK_BOTTOM_RIGHT; ++id)
        EXPECT_EQ(d.IsItemChecked(id), id == c.radio ? 1 : 0) << c.stored << " " << id;
    });
  }
  InSettings([&](CWatermarkDlg& d) {
    EXPECT_EQ(d.GetWindowText(), L"水印");
    EXPECT_EQ(d.GetItemText(IDC_MARK_TEXT), L"Merov");
    EXPECT_TRUE(d.IsItemEnabled(IDC_MARK_TEXT));  // even with the text line off
    EXPECT_EQ(d.IsItemChecked(IDC_MARK_TEXT_ON), 0);
    EXPECT_EQ(d.IsItemChecked(IDC_MARK_TIME_ON), 1);
    // The label shows points, not the stored height: 56 * 72 / 96 = 42.
    EXPECT_EQ(d.GetItemText(IDC_MARK_FONT_TEXT), L"宋体, 42");
    EXPECT_EQ(d.GetItemText(IDC_MARK_CORNER_GROUP), L"水印位置");
    const auto x = hl::State(d, IDC_MARK_X), y = hl::State(d, IDC_MARK_Y);
    // The sliders span the whole picture, with no allowance for the block's size or the margin.
    EXPECT_EQ(x.sliderMin, 0);
    EXPECT_EQ(x.sliderMax, w);
    EXPECT_EQ(x.sliderPos, 33);
    EXPECT_EQ(y.sliderMax, h);
    EXPECT_EQ(y.sliderPos, 44);
  });

  const struct {
    int id;
    const wchar_t* text[2];
  } texts[] = {
      {IDC_MARK_TEXT_ON, {L"Text", L"文字水印"}},         {IDC_MARK_TIME_ON, {L"Time", L"時間水印"}},
      {IDC_MARK_FONT, {L"Font...", L"選擇字體"}},         {IDC_MARK_COLOR, {L"Color...", L"選擇顏色"}},
      {IDC_MARK_CORNER_GROUP, {L"Postion", L"水印位置"}}, {IDC_MARK_TOP_LEFT, {L"Left upper", L"左上"}},
      {IDC_MARK_TOP_RIGHT, {L"Right upper", L"右上"}},    {IDC_MARK_BOTTOM_LEFT, {L"Left lower", L"左下"}},
      {IDC_MARK_BOTTOM_RIGHT, {L"Right lower", L"右下"}}, {IDC_MARK_X_LABEL, {L"Offset X:", L"水平偏移："}},
      {IDC_MARK_Y_LABEL, {L"Offset Y:", L"垂直偏移："}},
  };
  // Language 1 picks the first text of each pair and 2 the second. It is set before the dialog
  // opens, as the captions are checked right after opening.
  for (int language : {1, 2}) {
    dlg_.m_nLanguage = language;
    InSettings([&](CWatermarkDlg& d) {
      EXPECT_EQ(d.GetWindowText(), language == 1 ? L"Watermark" : L"水印");
      for (const auto& t : texts) EXPECT_EQ(d.GetItemText(t.id), t.text[language - 1]) << language << " " << t.id;
    });
  }
}

TEST_F(WatermarkTest, EachChangeInTheSettingsReachesTheVideoAtOnceAndEscKeepsThem) {
  Start();
  const int w = QuivoVideo_GetWidth(dlg_.m_hVideo), h = QuivoVideo_GetHeight(dlg_.m_hVideo);
  InSettings([&](CWatermarkDlg& d) {
    // A re-apply creates one typeface, whether or not a line is switched off, so the number
    // created by an action is the number of re-applies it caused.
    const auto reapplies = [&](const std::function<void()>& action) {
      QuivoSim_ClearCalls();
      action();
      return Count("QuivoGlobal_CreateTypeface");
    };
    EXPECT_EQ(reapplies([&] { hl::Click(d, IDC_MARK_TEXT_ON); }), 1);  // on at start: now off
    EXPECT_EQ(dlg_.m_bWaterText, 0);
    EXPECT_FALSE(d.IsItemEnabled(IDC_MARK_TEXT));
    Line(0, false);
    EXPECT_EQ(reapplies([&] { hl::Click(d, IDC_MARK_TEXT_ON); }), 1);
    EXPECT_EQ(dlg_.m_bWaterText, 1);
    EXPECT_TRUE(d.IsItemEnabled(IDC_MARK_TEXT));
    EXPECT_EQ(reapplies([&] { hl::Click(d, IDC_MARK_TIME_ON); }), 1);
    EXPECT_EQ(dlg_.m_bWaterTime, 0);
    Line(1, false);

    EXPECT_EQ(reapplies([&] { hl::Type(d, IDC_MARK_TEXT, L"Merov"); }), 0);  // the same text
    EXPECT_EQ(reapplies([&] { hl::Type(d, IDC_MARK_TEXT, L"merov"); }), 1);  // case counts
    EXPECT_EQ(std::wstring(Line(0).text), L"merov");
    // A text wider than the sample: measured again and the block clamped into the capture.
    dlg_.m_nWaterX = w - 100;
    // Twenty-five characters make 25 * 56 = 1400, wider than the sample's 1064. The stored X of w
    // - 100 no longer fits and drops to w - 1420.
    EXPECT_EQ(reapplies([&] { hl::Type(d, IDC_MARK_TEXT, std::wstring(25, L'm')); }), 1);
    EXPECT_EQ(dlg_.m_rcWaterExtent.right - dlg_.m_rcWaterExtent.left, 25 * 56);
    EXPECT_EQ(dlg_.m_nWaterX, w - 25 * 56 - 20);

    EXPECT_EQ(reapplies([&] { hl::Click(d, IDC_MARK_BOTTOM_RIGHT); }), 1);
    EXPECT_EQ(dlg_.m_nWaterPos, 3);
    EXPECT_EQ(dlg_.m_nWaterX, w - 25 * 56 - 20);
    EXPECT_EQ(dlg_.m_nWaterY, h - 2 * 56 - 20);
    // Snapping moves the block without the sliders being touched, so the dialog has to bring them
    // to the new position.
    EXPECT_EQ(hl::State(d, IDC_MARK_X).sliderPos, dlg_.m_nWaterX);
    EXPECT_EQ(hl::State(d, IDC_MARK_Y).sliderPos, dlg_.m_nWaterY);

    EXPECT_EQ(reapplies([&] { hl::Drag(d, IDC_MARK_X, 7); }), 1);  // not clamped here
    EXPECT_EQ(dlg_.m_nWaterX, 7);
    EXPECT_EQ(Line(0).x, 7);
    // A slider message with an unchanged position must not cause another round of SDK calls.
    EXPECT_EQ(reapplies([&] { hl::Drag(d, IDC_MARK_X, 7); }), 0);
    EXPECT_EQ(reapplies([&] { hl::Drag(d, IDC_MARK_Y, 9); }), 1);
    EXPECT_EQ(dlg_.m_nWaterY, 9);
    hl::PressEscape(d);
    EXPECT_FALSE(d.IsOpen());
  });
  // Esc does not undo: the changes were made in the main dialog's own members while the settings
  // were open.
  EXPECT_EQ(dlg_.m_strWaterText, std::wstring(25, L'm'));
  EXPECT_EQ(dlg_.m_nWaterPos, 3);
  EXPECT_EQ(dlg_.m_nWaterX, 7);
  EXPECT_EQ(dlg_.m_nWaterY, 9);
  EXPECT_EQ(dlg_.m_bWaterTime, 0);
}

TEST_F(WatermarkTest, TheFontDialogAppliesOnlyAChangeOfHeightFaceOrSlant) {
  Start();
  EXPECT_EQ(dlg_.m_lfWater.lfCharSet, 0);  // as loaded
  InSettings([&](CWatermarkDlg& d) {
    // A change of underline alone is stored but does not count as a reason to re-apply. The queued
    // 420 is the size in tenths of a point.
    ui::LogFont underlined = dlg_.m_lfWater;
    underlined.lfUnderline = 1;
    hl::QueueFontAnswer(true, underlined, 420);
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(d, IDC_MARK_FONT));
    EXPECT_EQ(Count("QuivoGlobal_CreateTypeface"), 0);
    EXPECT_EQ(dlg_.m_lfWater.lfUnderline, 1);
    EXPECT_EQ(Line(0).underline, 0);  // the old overlay until the next re-apply
    ASSERT_EQ(hl::FontDialogs().size(), 1u);
    EXPECT_EQ(hl::FontDialogs()[0].owner, nullptr);
    EXPECT_EQ(hl::FontDialogs()[0].flags, 0x2001u);
    EXPECT_EQ(hl::FontDialogs()[0].sizeMin, 5);
    EXPECT_EQ(hl::FontDialogs()[0].sizeMax, 96);
    EXPECT_EQ(hl::FontDialogs()[0].initial.lfHeight, -56);

    // Starts from the underlined font, so this re-apply, caused by the height, also brings the
    // earlier underline to the video.
    ui::LogFont taller = underlined;
    taller.lfHeight = -80;
    taller.lfCharSet = 134;
    taller.lfWeight = 700;
    hl::QueueFontAnswer(true, taller, 605);
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(d, IDC_MARK_FONT));
    EXPECT_EQ(Count("QuivoGlobal_CreateTypeface"), 1);
    EXPECT_EQ(d.GetItemText(IDC_MARK_FONT_TEXT), L"宋体, 60");
    EXPECT_EQ(dlg_.m_lfWater.lfCharSet, 134);
    // A new height needs a new measurement, or the date line would keep its old distance from the
    // text.
    EXPECT_EQ(dlg_.m_rcWaterExtent.bottom - dlg_.m_rcWaterExtent.top, 80);
    const QuivoSimOverlay line = Line(0);
    EXPECT_EQ(line.height, -80);
    EXPECT_EQ(line.underline, 1);
    EXPECT_EQ(line.weight, 1);  // the constant, not the chosen weight

    // Only the slant differs from the stored font, which shows that it counts by itself.
    ui::LogFont slanted = taller;
    slanted.lfItalic = 1;
    hl::QueueFontAnswer(true, slanted, 600);
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(d, IDC_MARK_FONT));
    EXPECT_EQ(Count("QuivoGlobal_CreateTypeface"), 1);

    // A cancelled font dialog leaves both the stored font and the SDK untouched.
    hl::QueueFontAnswer(false);
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(d, IDC_MARK_FONT));
    EXPECT_TRUE(CallNames().empty());
    EXPECT_EQ(dlg_.m_lfWater.lfItalic, 1);
  });
}

TEST_F(WatermarkTest, TheColourDialogIsOwnedByTheSettingsAndTheSwatchHasOneBrushPerColour) {
  Start();
  // The number before the settings open is the baseline; the dialog may add one brush and must
  // give it back when it ends.
  const int brushes = hl::LiveBrushes();
  InSettings([&](CWatermarkDlg& d) {
    const intptr_t first = hl::CtlColor(d, IDC_MARK_SWATCH);
    EXPECT_EQ(hl::BrushColor(reinterpret_cast<void*>(first)), 0x123456);
    // Asking again for an unchanged colour returns the same brush. The swatch is repainted often,
    // and a new brush per paint would leak.
    EXPECT_EQ(hl::CtlColor(d, IDC_MARK_SWATCH), first);
    EXPECT_EQ(hl::CtlColor(d, IDC_MARK_TEXT_ON), 0);

    hl::QueueColorAnswer(true, 0x123456);  // the same colour
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(d, IDC_MARK_COLOR));
    EXPECT_EQ(Count("QuivoGlobal_CreateTypeface"), 0);
    ASSERT_EQ(hl::ColorDialogs().size(), 1u);
    EXPECT_EQ(hl::ColorDialogs()[0].owner, &d);
    EXPECT_EQ(hl::ColorDialogs()[0].flags, 10u);
    EXPECT_EQ(hl::ColorDialogs()[0].initial, 0x123456u);

    hl::QueueColorAnswer(true, 0x00FF00);
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Click(d, IDC_MARK_COLOR));
    EXPECT_EQ(Count("QuivoGlobal_CreateTypeface"), 1);
    EXPECT_EQ(Line(0).color, 0x00FF00u);
    EXPECT_EQ(Line(1).color, 0x00FF00u);
    const intptr_t second = hl::CtlColor(d, IDC_MARK_SWATCH);
    EXPECT_EQ(hl::BrushColor(reinterpret_cast<void*>(second)), 0x00FF00);
    // The second brush replaced the first, which had to be deleted for the count to stay at one
    // more than the baseline.
    EXPECT_EQ(hl::LiveBrushes(), brushes + 1);

    // No answer is queued here, which the headless layer treats as a cancelled dialog.
    ASSERT_TRUE(hl::Click(d, IDC_MARK_COLOR));  // cancelled
    EXPECT_EQ(dlg_.m_clrWater, 0x00FF00u);
  });
  EXPECT_EQ(hl::LiveBrushes(), brushes);
}

TEST_F(WatermarkTest, TheWatermarkKeysChangedInTheSettingsComeBackAtTheNextStart) {
  const std::wstring longFace(40, L'F');
  Ini(L"waterfontname", longFace.c_str());
  Ini(L"waterfontHeight", L"-40");
  Start();
  // A face name of 40 characters is cut to 31 when it is loaded.
  EXPECT_EQ(std::wstring(dlg_.m_lfWater.lfFaceName), std::wstring(31, L'F'));
  EXPECT_EQ(dlg_.m_lfWater.lfHeight, -40);
  InSettings([&](CWatermarkDlg& d) {
    hl::Type(d, IDC_MARK_TEXT, L"新文字");
    hl::Click(d, IDC_MARK_TEXT_ON);
    hl::Click(d, IDC_MARK_TIME_ON);
    // The corner click comes before the drags because it sets both offsets. In the other order it
    // would overwrite 55 and 66.
    hl::Click(d, IDC_MARK_BOTTOM_LEFT);
    hl::QueueColorAnswer(true, 0x0000AA);
    hl::Click(d, IDC_MARK_COLOR);
    ui::LogFont f = dlg_.m_lfWater;
    f.lfHeight = -30;
    f.lfItalic = 1;
    f.lfStrikeOut = 1;
    f.lfUnderline = 1;
    wcscpy(f.lfFaceName, L"Face");
    hl::QueueFontAnswer(true, f, 230);
    hl::Click(d, IDC_MARK_FONT);
    hl::Drag(d, IDC_MARK_X, 55);
    hl::Drag(d, IDC_MARK_Y, 66);
  });
  const int y = dlg_.m_nWaterY;
  // The values have to be in the file before the second dialog opens, since that is its only
  // source for them.
  dlg_.OnBnClickedCloseVideo();  // writes the settings
  ASSERT_EQ(dlg_.m_hVideo, 0u);
  hl::CloseBox(dlg_);

  ResetCameras();
  CquivoDllDemoDlg again;
  hl::Open(again);
  EXPECT_EQ(again.m_strWaterText, L"新文字");
  EXPECT_EQ(again.m_bWaterText, 0);
  EXPECT_EQ(again.m_bWaterTime, 0);
  // Corner 2 comes back together with offsets 55 and 66, which are not that corner's. Loading
  // therefore restores the offsets as stored and does not snap again.
  EXPECT_EQ(again.m_nWaterPos, 2);
  EXPECT_EQ(again.m_clrWater, 0x0000AAu);
  EXPECT_EQ(again.m_lfWater.lfHeight, -30);
  EXPECT_EQ(again.m_lfWater.lfItalic, 1);
  EXPECT_EQ(again.m_lfWater.lfUnderline, 1);
  EXPECT_EQ(again.m_lfWater.lfStrikeOut, 1);
  EXPECT_EQ(again.m_lfWater.lfCharSet, 0);
  EXPECT_EQ(std::wstring(again.m_lfWater.lfFaceName), L"Face");
  EXPECT_EQ(again.m_nWaterX, 55);
  EXPECT_EQ(again.m_nWaterY, y);
  EXPECT_EQ(y, 66);
  hl::CloseBox(again);
}

}  // namespace
