// The image-processing switches: the SDK calls of each, the colour format with its shortcut
// radios, box select's frame, the switches applied again to each new video and kept in the
// settings across runs, and what they do to the captures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/profile.h"
#include "quivo_sim.h"
#include "sdk_calls.h"
#include "ui/headless.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;
using vistrel_test::CallLines;

// Holds one dialog per test and compares what a user action does with the SDK's call log and the
// simulator's state. The tests open the dialog themselves, since some must put settings into the
// file first.
class SwitchesTest : public vistrel_test::DialogTest {
 protected:
  // The order counts: the dialog holds its SDK handles until it closes, so it is closed before
  // they are counted, also when a failed ASSERT ended the test early. A test that opens a second
  // dialog has to close that one itself, or its handles are counted as left over.
  void TearDown() override {
    if (dlg_.IsOpen()) hl::CloseBox(dlg_);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    EXPECT_EQ(QuivoSim_LiveStrings(), 0);
    DialogTest::TearDown();
  }
  // The calls one user action makes.
  template <typename Action>
  std::vector<std::string> CallsOf(Action action) {
    // Clearing first leaves only the calls of this action in the log, without those from opening
    // the dialog. An ASSERT inside the action ends only the lambda, and the calls made until then
    // are still compared.
    QuivoSim_ClearCalls();
    action();
    return CallLines();
  }
  // Reads the handle at the time of the call. After the video opens again the number is another
  // one, so a text kept from before no longer fits.
  std::string V() const { return std::to_string(dlg_.m_hVideo); }
  std::string View() const { return std::to_string(dlg_.m_hView); }
  QuivoSimProcessing Processing() {
    // Zeroed first, so a failed query gives zeros. EXPECT is used because ASSERT can't stand in a
    // function that returns a value.
    QuivoSimProcessing p{};
    EXPECT_EQ(QuivoSim_VideoProcessing(dlg_.m_hVideo, &p), 1);
    return p;
  }
  CquivoDllDemoDlg dlg_;
};

TEST_F(SwitchesTest, EachSwitchCallsTheSdkOnTheVideoOrTheViewAndNothingOfTheVideoWithoutOne) {
  hl::Open(dlg_);
  ASSERT_NE(dlg_.m_hVideo, 0u);
  const std::string v = V(), view = View();
  // Deskew starts checked, the other check boxes unchecked: two clicks each go both ways.
  const struct {
    int id;
    // The calls of the first and the second click. The turning and mirroring buttons repeat the
    // same call, while the check boxes undo on the second click what the first did.
    std::vector<std::string> first, second;
  } cases[] = {
      {IDC_ROTATE_LEFT, {"QuivoVideo_RotateLeft(" + v + ") = 1"}, {"QuivoVideo_RotateLeft(" + v + ") = 1"}},
      {IDC_ROTATE_RIGHT, {"QuivoVideo_RotateRight(" + v + ") = 1"}, {"QuivoVideo_RotateRight(" + v + ") = 1"}},
      {IDC_MIRROR, {"QuivoVideo_Mirror(" + v + ") = 1"}, {"QuivoVideo_Mirror(" + v + ") = 1"}},
      {IDC_FLIP, {"QuivoVideo_Flip(" + v + ") = 1"}, {"QuivoVideo_Flip(" + v + ") = 1"}},
      {IDC_DESKEW, {"QuivoVideo_DisableDeskew(" + v + ") = 1"}, {"QuivoVideo_EnableDeskew(" + v + ", 0) = 1"}},
      {IDC_DEL_BKCOLOR, {"QuivoVideo_EnableDelBkColor(" + v + ", 0) = 1"}, {"QuivoVideo_DisableDelBkColor(" + v + ") = 1"}},
      {IDC_DENOISE, {"QuivoVideo_EnableSmooth(" + v + ", 0) = 1"}, {"QuivoVideo_DisableSmooth(" + v + ") = 1"}},
      {IDC_BOX_SELECT,
       {"QuivoView_SetState(" + view + ", 2) = 1"},
       {"QuivoView_SetSelectedRect(" + view + ", 0) = 1", "QuivoView_SetState(" + view + ", 1) = 1"}},
  };
  for (const auto& c : cases) {
    // After both clicks each check box is back where it started, which the loop without a video
    // relies on.
    EXPECT_EQ(CallsOf([&] { ASSERT_TRUE(hl::Click(dlg_, c.id)); }), c.first) << c.id;
    EXPECT_EQ(CallsOf([&] { ASSERT_TRUE(hl::Click(dlg_, c.id)); }), c.second) << c.id;
  }

  dlg_.OnBnClickedCloseVideo();
  ASSERT_EQ(dlg_.m_hVideo, 0u);
  // Box select is unchecked again by now, so this third click switches it on and has to give the
  // calls of the first one.
  for (const auto& c : cases) {
    const int before = dlg_.IsItemChecked(c.id);
    const std::vector<std::string> calls = CallsOf([&] { ASSERT_TRUE(hl::Click(dlg_, c.id)); });
    // Only box select acts on the view, which lives as long as the dialog.
    EXPECT_EQ(calls, c.id == IDC_BOX_SELECT ? c.first : std::vector<std::string>{}) << c.id;
    // The four excluded buttons have no check state that could change.
    if (c.id != IDC_ROTATE_LEFT && c.id != IDC_ROTATE_RIGHT && c.id != IDC_MIRROR && c.id != IDC_FLIP) {
      EXPECT_NE(dlg_.IsItemChecked(c.id), before) << c.id;  // the control keeps its new state
    }
  }
}

TEST_F(SwitchesTest, TheColourFormatSetsGreyOrBlackAndWhiteAndItsShortcutRadios) {
  hl::Open(dlg_);
  const std::string v = V();
  const struct {
    int index;
    std::vector<std::string> calls;
    bool radiosShown;
    // The expected check states of the two radios. Grey leaves them as they were and only hides
    // them: its 1 and 0 come from the row before, so the order of the rows matters.
    int doc, id;
  } cases[] = {
      {2, {"QuivoVideo_EnableAdaptiveThreshold(" + v + ", 0) = 1", "QuivoVideo_DisableGray(" + v + ") = 1"}, true, 1, 0},
      {1, {"QuivoVideo_EnableGray(" + v + ") = 1", "QuivoVideo_DisableAdaptiveThreshold(" + v + ") = 1"}, false, 1, 0},
      {0, {"QuivoVideo_DisableGray(" + v + ") = 1", "QuivoVideo_DisableAdaptiveThreshold(" + v + ") = 1"}, true, 0, 1},
  };
  // Grey and black and white exclude each other, so each choice also switches off the one it
  // doesn't use, and colour switches off both.
  for (const auto& c : cases) {
    EXPECT_EQ(CallsOf([&] { ASSERT_TRUE(hl::Select(dlg_, IDC_COLOR_FORMAT_LIST, c.index)); }), c.calls) << c.index;
    EXPECT_EQ(hl::State(dlg_, IDC_SCAN_DOC).visible, c.radiosShown) << c.index;
    EXPECT_EQ(hl::State(dlg_, IDC_SCAN_ID).visible, c.radiosShown) << c.index;
    EXPECT_EQ(dlg_.IsItemChecked(IDC_SCAN_DOC), c.doc) << c.index;
    EXPECT_EQ(dlg_.IsItemChecked(IDC_SCAN_ID), c.id) << c.index;
  }

  // The shortcuts: a document in black and white, an ID card in colour.
  EXPECT_EQ(CallsOf([&] { ASSERT_TRUE(hl::Click(dlg_, IDC_SCAN_DOC)); }),
            (std::vector<std::string>{"QuivoVideo_EnableAdaptiveThreshold(" + v + ", 0) = 1",
                                      "QuivoVideo_DisableGray(" + v + ") = 1"}));
  // The radio moves the list's selection along, so list, radios and SDK agree after a click on
  // either.
  EXPECT_EQ(dlg_.m_cmbColorFormat.GetCurSel(), 2);
  EXPECT_EQ(dlg_.IsItemChecked(IDC_SCAN_ID), 0);
  EXPECT_EQ(Processing().threshold, 1);
  EXPECT_EQ(CallsOf([&] { ASSERT_TRUE(hl::Click(dlg_, IDC_SCAN_ID)); }),
            (std::vector<std::string>{"QuivoVideo_DisableGray(" + v + ") = 1",
                                      "QuivoVideo_DisableAdaptiveThreshold(" + v + ") = 1"}));
  EXPECT_EQ(dlg_.m_cmbColorFormat.GetCurSel(), 0);
  EXPECT_EQ(dlg_.IsItemChecked(IDC_SCAN_DOC), 0);

  // No selection: no call, the radios shown.
  dlg_.m_cmbColorFormat.SetCurSel(-1);
  // The handler is called directly, because the selection was taken away in code and not by a
  // user's choice.
  EXPECT_TRUE(CallsOf([&] { dlg_.OnCbnSelchangeColorFormat(); }).empty());
  EXPECT_TRUE(hl::State(dlg_, IDC_SCAN_DOC).visible);
}

TEST_F(SwitchesTest, BoxSelectOffDropsTheMarkedFrame) {
  hl::Open(dlg_);
  ASSERT_TRUE(hl::Click(dlg_, IDC_BOX_SELECT));
  // The view accepts a mark only while box select is on: the same call returns 1 here and 0 at the
  // end of the test.
  ASSERT_EQ(QuivoSim_MarkView(dlg_.m_hView, 40, 30, 200, 100), 1);
  int mark[4] = {};
  ASSERT_EQ(QuivoSim_ViewMark(dlg_.m_hView, mark), 1);
  ASSERT_TRUE(hl::Click(dlg_, IDC_BOX_SELECT));
  EXPECT_EQ(QuivoSim_ViewMark(dlg_.m_hView, mark), 0);
  EXPECT_EQ(QuivoSim_MarkView(dlg_.m_hView, 40, 30, 200, 100), 0);  // a plain view takes no mark
}

TEST_F(SwitchesTest, ANewVideoGetsTheCheckBoxesAndTheColourFormatButNoTurn) {
  hl::Open(dlg_);
  // Deskew is not clicked, since it starts checked; it counts among the ones expected below all
  // the same.
  for (int id : {IDC_ROTATE_RIGHT, IDC_MIRROR, IDC_FLIP, IDC_DEL_BKCOLOR, IDC_DENOISE}) ASSERT_TRUE(hl::Click(dlg_, id));
  ASSERT_TRUE(hl::Select(dlg_, IDC_COLOR_FORMAT_LIST, 1));
  QuivoSimProcessing p = Processing();
  EXPECT_EQ((std::vector<int>{p.turns, p.mirror, p.flip, p.deskew, p.delBkColor, p.gray, p.threshold, p.smooth}),
            (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 1}));

  // Kept to prove that choosing a resolution really gave another video and that the values below
  // are not those of the old one.
  const QuivoVideo old = dlg_.m_hVideo;
  ASSERT_TRUE(hl::Select(dlg_, IDC_RESOLUTION_LIST, 3));  // the video opens again
  ASSERT_NE(dlg_.m_hVideo, old);
  p = Processing();
  // Turns, mirror and flip go back to 0, as no control remembers them. Deskew, background removal,
  // grey and smoothing are 1 again because they are taken from the controls.
  EXPECT_EQ((std::vector<int>{p.turns, p.mirror, p.flip, p.deskew, p.delBkColor, p.gray, p.threshold, p.smooth}),
            (std::vector<int>{0, 0, 0, 1, 1, 1, 0, 1}));
}

TEST_F(SwitchesTest, SwitchesSetByClicksComeBackInTheNextRunAndReachItsVideo) {
  hl::Open(dlg_);
  for (int id : {IDC_DEL_BKCOLOR, IDC_DENOISE, IDC_BOX_SELECT}) ASSERT_TRUE(hl::Click(dlg_, id));
  ASSERT_TRUE(hl::Select(dlg_, IDC_COLOR_FORMAT_LIST, 2));
  hl::CloseBox(dlg_);

  // The cameras are set back between the two runs, so that what the second dialog shows comes from
  // the settings file.
  ResetCameras();
  CquivoDllDemoDlg next;
  hl::Open(next);
  // IDC_DESKEW was never clicked: it comes back checked because its state is saved before closing
  // unchecks it.
  for (int id : {IDC_DEL_BKCOLOR, IDC_DENOISE, IDC_BOX_SELECT, IDC_DESKEW}) EXPECT_EQ(next.IsItemChecked(id), 1) << id;
  EXPECT_EQ(next.m_cmbColorFormat.GetCurSel(), 2);
  EXPECT_EQ(next.IsItemChecked(IDC_SCAN_DOC), 1);
  QuivoSimProcessing p{};
  ASSERT_EQ(QuivoSim_VideoProcessing(next.m_hVideo, &p), 1);
  EXPECT_EQ((std::vector<int>{p.deskew, p.delBkColor, p.gray, p.threshold, p.smooth}), (std::vector<int>{1, 1, 0, 1, 1}));
  EXPECT_EQ(QuivoSim_MarkView(next.m_hView, 10, 10, 50, 50), 1);  // the view takes a mark again
  // TearDown closes only dlg_, so this dialog must be closed here before the handles are counted.
  hl::CloseBox(next);
}

// What the switches do shows in the captures: the file's size and channels as the library wrote
// it, for a 640 x 480 video whose page is 285 x 403 at (177, 38).
TEST_F(SwitchesTest, CapturesShowTheSwitches) {
  // Deskew is off so that the first captures show the full frame, not the page. Box select is on
  // so that the view takes the mark at the end.
  platform::WriteIniString(L"App", L"enableDESKEW", L"0", settings_.CfgFile());
  platform::WriteIniString(L"App", L"enableDESKEW2", L"1", settings_.CfgFile());
  hl::Open(dlg_);
  ASSERT_TRUE(hl::Select(dlg_, IDC_RESOLUTION_LIST, 3));  // 640 x 480
  dlg_.m_cmbImageFormat.SetCurSel(2);  // png (the list is hidden)
  auto capture = [&]() -> QuivoSimImageInfo {
    // The count before the click is also the index of the thumbnail the click adds, as they are
    // counted from 0.
    const int before = QuivoSim_ThumbnailCount(dlg_.m_hThumbnail);
    EXPECT_TRUE(hl::Click(dlg_, IDC_CAPTURE));
    EXPECT_EQ(QuivoSim_ThumbnailCount(dlg_.m_hThumbnail), before + 1);
    wchar_t path[600] = {};
    QuivoSim_ThumbnailFile(dlg_.m_hThumbnail, before, path, 600);
    QuivoSimSavedFile file{};
    EXPECT_EQ(QuivoSim_SavedFile(path, &file), 1);
    return file.image;
  };
  QuivoSimImageInfo info = capture();
  EXPECT_EQ((std::vector<int>{info.width, info.height, info.channels}), (std::vector<int>{640, 480, 3}));
  ASSERT_TRUE(hl::Click(dlg_, IDC_ROTATE_LEFT));
  info = capture();
  EXPECT_EQ((std::vector<int>{info.width, info.height}), (std::vector<int>{480, 640}));
  // Takes back the left turn, so that the page comes out upright as 285 x 403 and not lying as 403
  // x 285.
  ASSERT_TRUE(hl::Click(dlg_, IDC_ROTATE_RIGHT));
  // Switches deskew on, since the stored setting started it off.
  ASSERT_TRUE(hl::Click(dlg_, IDC_DESKEW));
  info = capture();
  EXPECT_EQ((std::vector<int>{info.width, info.height}), (std::vector<int>{285, 403}));
  ASSERT_TRUE(hl::Click(dlg_, IDC_SCAN_DOC));
  info = capture();
  EXPECT_EQ(info.channels, 1);
  // A frame marked on the view, which shows this video at its own size, cuts the still.
  ASSERT_EQ(QuivoSim_MarkView(dlg_.m_hView, 20, 30, 100, 50), 1);
  // Deskew is still on, yet the size is that of the frame and not of the page. The single channel
  // shows that black and white applies to the cut still as well.
  info = capture();
  EXPECT_EQ((std::vector<int>{info.width, info.height, info.channels}), (std::vector<int>{100, 50, 1}));
}

}  // namespace
