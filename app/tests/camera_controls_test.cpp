// The camera controls: brightness and focus restored at each video start, the focus and exposure
// timers, the sliders and their keys in quivoconfig.ini, the automatic modes, the hidden exposure
// controls and the focus button.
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

constexpr int kMainCamera = 1;  // the default cameras of the stand-in
// Win32 scroll codes. The tests mix them to show that the kind of notification makes no
// difference.
constexpr int kSbLineLeft = 0, kSbThumbTrack = 5, kSbEndScroll = 8;

// Holds a dialog that is not yet open. A test first prepares the settings file and the simulated
// cameras and then opens it, because opening starts the video and applies what is stored.
class CameraControlsTest : public vistrel_test::DialogTest {
 protected:
  void TearDown() override {
    // The dialog closes before the count, since an open one still holds SDK handles. Tests with a
    // dialog of their own must close it themselves.
    if (dlg_.IsOpen()) hl::CloseBox(dlg_);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    DialogTest::TearDown();
  }
  // Has to run before the dialog opens for the value to count at the video start.
  void Put(const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(platform::WriteIniString(L"SETTING", key, value, settings_.ConfigFile()));
  }
  // The default text tells a key that was never written from one stored empty.
  std::wstring Stored(const wchar_t* key) {
    return platform::GetIniString(L"SETTING", key, L"<missing>", 260, settings_.ConfigFile());
  }
  // Clears the call log first, so the result holds only what the action caused; an empty list
  // shows that no logged SDK call was made. An ASSERT inside the action leaves just the action,
  // not the test.
  template <typename Action>
  std::vector<std::string> CallsOf(Action action) {
    QuivoSim_ClearCalls();
    action();
    return CallLines();
  }
  // A timer that runs with another period counts as not running.
  bool Runs(int id, unsigned period) {
    for (const auto& t : hl::Timers(dlg_))
      if (t.id == id) return t.periodMs == period;
    return false;
  }
  bool Runs(int id) {
    for (const auto& t : hl::Timers(dlg_))
      if (t.id == id) return true;
    return false;
  }
  // The selected device as it stands in the logged calls. Read it after opening the dialog, which
  // selects the camera.
  std::string D() const { return std::to_string(dlg_.SelectedDevice()); }
  CquivoDllDemoDlg dlg_;
};

TEST_F(CameraControlsTest, AVideoStartSetsTheStoredBrightnessAndFocusAfterFocus423) {
  Put(L"亮度", L"bright");  // no number: shown as stored, 0 for the camera and the slider
  Put(L"焦点", L"300");
  hl::Open(dlg_);
  ASSERT_NE(dlg_.m_hVideo, 0u);
  const std::string d = D();
  // Opening has already loaded the controls once; the second call on its own keeps the other calls
  // of a video start out of the list.
  const std::vector<std::string> calls =
      CallsOf([&] { dlg_.LoadCameraControls(dlg_.SelectedDevice()); });
  // The order is part of the check: 423 goes out before the focus range is read and before the
  // stored 300. In the Get calls a last argument of 1 asks for the minimum, 2 for the maximum and
  // 5 for the current value; in the Set calls it is 0 for by hand and 1 for automatic.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "QuivoDevice_GetVideoProcAmp(" + d + ", 1, 1) = -64",
                       "QuivoDevice_GetVideoProcAmp(" + d + ", 1, 2) = 64",
                       "QuivoDevice_SetVideoProcAmp(" + d + ", 1, 0, 0) = 1",
                       "QuivoDevice_SetCameraControl(" + d + ", 7, 423, 0) = 1",
                       "QuivoDevice_GetCameraControl(" + d + ", 7, 1) = 0",
                       "QuivoDevice_GetCameraControl(" + d + ", 7, 2) = 1000",
                       "QuivoDevice_SetCameraControl(" + d + ", 7, 300, 0) = 1",
                   }));
  const hl::ControlState b = hl::State(dlg_, IDC_BRIGHTNESS), f = hl::State(dlg_, IDC_FOCUS_SLIDER);
  EXPECT_EQ((std::vector<int>{b.sliderMin, b.sliderMax, b.sliderPos, b.ticFrequency}), (std::vector<int>{-64, 64, 0, 1}));
  EXPECT_EQ((std::vector<int>{f.sliderMin, f.sliderMax, f.sliderPos, f.ticFrequency}), (std::vector<int>{0, 1000, 300, 1}));
  EXPECT_EQ(dlg_.GetItemText(IDC_BRIGHTNESS_VALUE), L"bright");
  EXPECT_EQ(dlg_.GetItemText(IDC_FOCUS_VALUE), L"300");
  EXPECT_TRUE(f.enabled);
  // The hidden sliders keep the platform's default range.
  for (int id : {IDC_BRIGHTNESS2, IDC_EXPOSURE})
    EXPECT_EQ((std::vector<int>{hl::State(dlg_, id).sliderMin, hl::State(dlg_, id).sliderMax}), (std::vector<int>{0, 100}));
  // With 0 for the device nothing reaches a camera.
  EXPECT_TRUE(CallsOf([&] { dlg_.LoadCameraControls(0); }).empty());
}

// Walks through the first four seconds of a video by firing the timers by hand, once with both
// automatic settings off and once with both on.
TEST_F(CameraControlsTest, TheTimersSettleTheFocusAndExposureOnceEach) {
  const struct {
    const wchar_t* autoBrightness;
    const wchar_t* autoFocus;
  } cases[] = {{L"0", L"0"}, {L"1", L"1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.autoBrightness[0] == L'1' ? "auto" : "manual"));
    Put(L"自动调亮", c.autoBrightness);
    Put(L"自动调焦", c.autoFocus);
    const bool autoB = c.autoBrightness[0] == L'1', autoF = c.autoFocus[0] == L'1';
    // The pass before left the focus at 612 in the simulated camera, so each pass starts from
    // fresh cameras.
    ResetCameras();
    // Each pass needs a newly opened dialog, so dlg_ stays closed here, and the local lambda
    // replaces Runs, which looks at dlg_.
    CquivoDllDemoDlg dlg;
    hl::Open(dlg);
    const std::string d = std::to_string(dlg.SelectedDevice());
    // 0 s: the timers of the start.
    auto runs = [&](int id, unsigned period) {
      for (const auto& t : hl::Timers(dlg))
        if (t.id == id) return t.periodMs == period;
      return false;
    };
    // The focus timer starts with either setting, the exposure timer only with automatic
    // brightness. The lock timer waits until the focus timer has fired.
    EXPECT_TRUE(runs(TIMER_FOCUS_AUTO, 2000));
    EXPECT_EQ(runs(TIMER_EXPOSURE_AUTO, 2000), autoB);
    EXPECT_FALSE(runs(TIMER_FOCUS_LOCK, 2000));

    // 2 s: focus automatic, exposure automatic with 1107.
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::FireTimer(dlg, TIMER_FOCUS_AUTO));
    if (autoB) {
      ASSERT_TRUE(hl::FireTimer(dlg, TIMER_EXPOSURE_AUTO));
    }
    std::vector<std::string> expected = {"QuivoDevice_SetCameraControl(" + d + ", 7, 1, 1) = 1"};
    if (autoB) expected.push_back("QuivoDevice_SetCameraControl(" + d + ", 1, 1, 1) = 1");
    EXPECT_EQ(CallLines(), expected);
    // The sliders follow the stored settings, not the camera: focus is automatic at this moment in
    // both passes, yet its slider is disabled only in the second.
    EXPECT_EQ(hl::State(dlg, IDC_FOCUS_SLIDER).enabled, !autoF);
    EXPECT_EQ(hl::State(dlg, IDC_BRIGHTNESS).enabled, !autoB);
    // Both timers stop after firing once, and the focus timer has started the lock timer.
    EXPECT_FALSE(runs(TIMER_FOCUS_AUTO, 2000));
    EXPECT_FALSE(runs(TIMER_EXPOSURE_AUTO, 2000));
    EXPECT_TRUE(runs(TIMER_FOCUS_LOCK, 2000));

    // 4 s: the focus found (612) fixed by hand, shown and stored.
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::FireTimer(dlg, TIMER_FOCUS_LOCK));
    // The focus is read, set by hand at the value read, and read once more for the slider, the
    // label and the stored key.
    EXPECT_EQ(CallLines(), (std::vector<std::string>{"QuivoDevice_GetCameraControl(" + d + ", 7, 5) = 612",
                                                     "QuivoDevice_SetCameraControl(" + d + ", 7, 612, 0) = 1",
                                                     "QuivoDevice_GetCameraControl(" + d + ", 7, 5) = 612"}));
    EXPECT_EQ(hl::State(dlg, IDC_FOCUS_SLIDER).sliderPos, 612);
    EXPECT_EQ(dlg.GetItemText(IDC_FOCUS_VALUE), L"612");
    EXPECT_EQ(Stored(L"焦点"), L"612");
    EXPECT_EQ(QuivoSim_GetProperty(kMainCamera, QUIVOSIM_CAMERACONTROL, 7, 6), 0);  // by hand again
    EXPECT_TRUE(hl::Timers(dlg).empty());
    // A count of 1 shows that each timer message was also passed on, exactly once.
    for (int id : {TIMER_FOCUS_AUTO, TIMER_FOCUS_LOCK}) EXPECT_EQ(hl::DefaultTimerCount(dlg, id), 1);
    hl::CloseBox(dlg);
  }
}

TEST_F(CameraControlsTest, TheCaptureTimerRepeatsAndEveryTimerGoesOnToTheDefaultHandling) {
  hl::Open(dlg_);
  ASSERT_TRUE(hl::Click(dlg_, IDC_TIMED_CAPTURE));
  ASSERT_TRUE(Runs(TIMER_CAPTURE, 5000));
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_CAPTURE));
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_CAPTURE));
  // Each firing adds one capture to the thumbnails, and unlike the focus timers this one keeps
  // running.
  EXPECT_EQ(QuivoSim_ThumbnailCount(dlg_.m_hThumbnail), 2);
  EXPECT_TRUE(Runs(TIMER_CAPTURE, 5000));
  EXPECT_EQ(hl::DefaultTimerCount(dlg_, TIMER_CAPTURE), 2);
  // An id that the dialog does not know causes no SDK call but still gets the default handling.
  EXPECT_TRUE(CallsOf([&] { hl::SendTimer(dlg_, 999); }).empty());
  EXPECT_EQ(hl::DefaultTimerCount(dlg_, 999), 1);
}

TEST_F(CameraControlsTest, EveryScrollNotificationSetsTheCameraAndTheValue) {
  hl::Open(dlg_);
  const std::string d = D();
  // A null key marks the hidden sliders, whose values are not looked up in the settings file. The
  // exposure row expects the camera to refuse the value, with a result of 0, while the label still
  // shows 3.
  const struct {
    int slider, pos, code;
    std::string call;
    int label;
    const wchar_t* key;
  } cases[] = {
      {IDC_BRIGHTNESS, 10, kSbThumbTrack, "QuivoDevice_SetVideoProcAmp(" + d + ", 1, 10, 0) = 1", IDC_BRIGHTNESS_VALUE, L"亮度"},
      {IDC_BRIGHTNESS, 11, kSbEndScroll, "QuivoDevice_SetVideoProcAmp(" + d + ", 1, 11, 0) = 1", IDC_BRIGHTNESS_VALUE, L"亮度"},
      {IDC_FOCUS_SLIDER, 250, kSbLineLeft, "QuivoDevice_SetCameraControl(" + d + ", 7, 250, 0) = 1", IDC_FOCUS_VALUE, L"焦点"},
      {IDC_BRIGHTNESS2, 7, kSbThumbTrack, "QuivoDevice_SetVideoProcAmp(" + d + ", 1, 7, 0) = 1", IDC_BRIGHTNESS2_VALUE, nullptr},
      {IDC_EXPOSURE, 3, kSbEndScroll, "QuivoDevice_SetCameraControl(" + d + ", 1, 3, 0) = 0", IDC_EXPOSURE_VALUE, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallsOf([&] { ASSERT_TRUE(hl::Scroll(dlg_, c.slider, c.pos, c.code)); }),
              (std::vector<std::string>{c.call}))
        << c.slider;
    EXPECT_EQ(dlg_.GetItemText(c.label), std::to_wstring(c.pos)) << c.slider;
    if (c.key) {
      EXPECT_EQ(Stored(c.key), std::to_wstring(c.pos)) << c.slider;
    }
  }
  // The position is remembered although the camera refused it, and the next scroll is compared
  // with it.
  EXPECT_EQ(dlg_.m_nLastExposure, 3);
  // The same exposure again is not handed on.
  EXPECT_TRUE(CallsOf([&] { ASSERT_TRUE(hl::Scroll(dlg_, IDC_EXPOSURE, 3, kSbThumbTrack)); }).empty());
}

TEST_F(CameraControlsTest, AutomaticBrightnessAndFocusGoToTheCameraAndBack) {
  // Brightness settles at 30 under automatic control, focus at 612.
  QuivoSim_SetProperty(kMainCamera, QUIVOSIM_PROCAMP, 1, -64, 64, 5, 30);
  hl::Open(dlg_);
  const std::string d = D();
  // Both check boxes follow the same steps, so one table drives them with their own calls,
  // property numbers and keys.
  const struct {
    int check, slider, edit;
    const char* get;
    const char* set;
    int property;
    const wchar_t* key;
    const wchar_t* checkKey;
    int manual, automatic;  // the current values before and under automatic control
  } cases[] = {
      {IDC_AUTO_BRIGHTNESS, IDC_BRIGHTNESS, IDC_BRIGHTNESS_VALUE, "QuivoDevice_GetVideoProcAmp",
       "QuivoDevice_SetVideoProcAmp", 1, L"亮度", L"自动调亮", 0, 30},
      {IDC_AUTO_FOCUS, IDC_FOCUS_SLIDER, IDC_FOCUS_VALUE, "QuivoDevice_GetCameraControl",
       "QuivoDevice_SetCameraControl", 7, L"焦点", L"自动调焦", 0, 612},
  };
  for (const auto& c : cases) {
    const std::string p = ", " + std::to_string(c.property);
    const std::string get = std::string(c.get) + "(" + d + p + ", 5) = ";
    // Switching on reads the current value, sets automatic control with the value 0, and reads
    // again. The second reading, 30 or 612, is the one shown and stored.
    EXPECT_EQ(CallsOf([&] { ASSERT_TRUE(hl::Click(dlg_, c.check)); }),
              (std::vector<std::string>{get + std::to_string(c.manual), std::string(c.set) + "(" + d + p + ", 0, 1) = 1",
                                        get + std::to_string(c.automatic)}))
        << c.check;
    EXPECT_FALSE(hl::State(dlg_, c.slider).enabled);
    EXPECT_EQ(hl::State(dlg_, c.slider).sliderPos, c.automatic);
    EXPECT_EQ(dlg_.GetItemText(c.edit), std::to_wstring(c.automatic));
    EXPECT_EQ(Stored(c.key), std::to_wstring(c.automatic));
    EXPECT_EQ(Stored(c.checkKey), L"1");

    // Off: by hand at the value read before the click.
    EXPECT_EQ(CallsOf([&] { ASSERT_TRUE(hl::Click(dlg_, c.check)); }),
              (std::vector<std::string>{get + std::to_string(c.automatic),
                                        std::string(c.set) + "(" + d + p + ", " + std::to_string(c.automatic) + ", 0) = 1",
                                        get + std::to_string(c.automatic)}))
        << c.check;
    // Only the slider and the check box's key go back; the value found automatically stays as the
    // manual setting.
    EXPECT_TRUE(hl::State(dlg_, c.slider).enabled);
    EXPECT_EQ(Stored(c.checkKey), L"0");
  }
}

TEST_F(CameraControlsTest, TheHiddenExposureRadiosAndTheFocusButton) {
  hl::Open(dlg_);
  const std::string d = D();
  // Leaves the slider at 40, the value that the manual radio has to pick up further down.
  ASSERT_TRUE(hl::Scroll(dlg_, IDC_EXPOSURE, 40, kSbEndScroll));
  dlg_.CheckItem(IDC_EXPOSURE_AUTO, 1);  // a host checks the radio, then sends its command
  dlg_.CheckItem(IDC_EXPOSURE_MANUAL, 0);
  // The current exposure is read and handed back with the automatic flag, so the label shows the
  // camera's -6 and not the slider's 40.
  EXPECT_EQ(CallsOf([&] { dlg_.SendCommand(IDC_EXPOSURE_AUTO, ui::kBnClicked); }),
            (std::vector<std::string>{"QuivoDevice_GetCameraControl(" + d + ", 1, 5) = -6",
                                      "QuivoDevice_SetCameraControl(" + d + ", 1, -6, 1) = 1"}));
  EXPECT_FALSE(hl::State(dlg_, IDC_EXPOSURE).enabled);
  EXPECT_EQ(dlg_.GetItemText(IDC_EXPOSURE_VALUE), L"-6");

  dlg_.CheckItem(IDC_EXPOSURE_AUTO, 0);
  dlg_.CheckItem(IDC_EXPOSURE_MANUAL, 1);
  // The scroll above left 40 here; clearing it shows that the manual command itself stores the
  // value again.
  dlg_.m_nLastExposure = 0;
  EXPECT_EQ(CallsOf([&] { dlg_.SendCommand(IDC_EXPOSURE_MANUAL, ui::kBnClicked); }),
            (std::vector<std::string>{"QuivoDevice_SetCameraControl(" + d + ", 1, 40, 0) = 0"}));
  EXPECT_TRUE(hl::State(dlg_, IDC_EXPOSURE).enabled);
  EXPECT_EQ(dlg_.m_nLastExposure, 40);
  EXPECT_EQ(dlg_.GetItemText(IDC_EXPOSURE_VALUE), L"40");

  // A command from a radio that is not checked does nothing.
  dlg_.CheckItem(IDC_EXPOSURE_MANUAL, 0);
  EXPECT_TRUE(CallsOf([&] { dlg_.SendCommand(IDC_EXPOSURE_MANUAL, ui::kBnClicked); }).empty());

  // The button makes a single call that sets the focus to automatic.
  EXPECT_EQ(CallsOf([&] { dlg_.SendCommand(IDC_FOCUS, ui::kBnClicked); }),
            (std::vector<std::string>{"QuivoDevice_SetCameraControl(" + d + ", 7, 0, 1) = 1"}));
}

TEST_F(CameraControlsTest, WithoutACameraTheControlsStillWriteWhatTheyShow) {
  // The cameras go before the dialog opens, so it starts without a device or a video.
  QuivoSim_ClearCameras();
  hl::Open(dlg_);
  // The slider is set directly; the click that follows has to carry the 9 to the label and the
  // settings file.
  dlg_.m_sldBrightness.SetPos(9);
  EXPECT_TRUE(CallsOf([&] { ASSERT_TRUE(hl::Click(dlg_, IDC_AUTO_BRIGHTNESS)); }).empty());
  EXPECT_TRUE(hl::State(dlg_, IDC_BRIGHTNESS).enabled);  // nothing is automatic without a camera
  EXPECT_EQ(dlg_.GetItemText(IDC_BRIGHTNESS_VALUE), L"9");
  EXPECT_EQ(Stored(L"亮度"), L"9");
  // The check is stored even though the slider stays enabled, so the wish is kept for a later run.
  EXPECT_EQ(Stored(L"自动调亮"), L"1");
  EXPECT_TRUE(CallsOf([&] { ASSERT_TRUE(hl::Scroll(dlg_, IDC_FOCUS_SLIDER, 33, kSbThumbTrack)); }).empty());
  EXPECT_EQ(Stored(L"焦点"), L"33");
  EXPECT_TRUE(CallsOf([&] {
                // SendTimer delivers the message whether or not such a timer is running. Without a
                // camera none of these handlers may call the SDK or alter the 33 on the label.
                hl::SendTimer(dlg_, TIMER_FOCUS_LOCK);
                hl::SendTimer(dlg_, TIMER_EXPOSURE_AUTO);
                dlg_.SendCommand(IDC_FOCUS, ui::kBnClicked);
              }).empty());
  EXPECT_EQ(dlg_.GetItemText(IDC_FOCUS_VALUE), L"33");
}

TEST_F(CameraControlsTest, AFixedFocusCameraDisablesFocusUntilAnAdjustableOneOpens) {
  hl::Open(dlg_);
  ASSERT_TRUE(hl::Click(dlg_, IDC_SWITCH_CAMERA));  // the secondary camera: focus fixed at 0..0
  // A focus range of 0..0 leaves nothing to adjust, so the slider and the automatic box are both
  // disabled.
  EXPECT_FALSE(hl::State(dlg_, IDC_FOCUS_SLIDER).enabled);
  EXPECT_FALSE(hl::State(dlg_, IDC_AUTO_FOCUS).enabled);
  EXPECT_TRUE(hl::FireTimer(dlg_, TIMER_FOCUS_AUTO));  // the timers run all the same
  // The second click returns to the main camera, whose range of 0..1000 enables both controls
  // again.
  ASSERT_TRUE(hl::Click(dlg_, IDC_SWITCH_CAMERA));
  EXPECT_TRUE(hl::State(dlg_, IDC_FOCUS_SLIDER).enabled);
  EXPECT_TRUE(hl::State(dlg_, IDC_AUTO_FOCUS).enabled);
}

TEST_F(CameraControlsTest, DraggedBrightnessAndFocusReachTheCameraOfTheNextRunAndLightenIt) {
  hl::Open(dlg_);
  // Takes a still and cuts the red byte out of its first pixel: 0x285078 shifted right by 16 gives
  // 0x28, or 40. The still has to be released, or the handle count in TearDown fails.
  const auto deskRed = [](const CquivoDllDemoDlg& dlg) {
    const QuivoImage still = QuivoVideo_CreateImage(dlg.m_hVideo, 0, dlg.m_hView);
    const int red = (QuivoSim_ImagePixel(still, 0, 0) >> 16) & 0xFF;
    QuivoImage_Release(still);
    return red;
  };
  // The whole frame, its focus settled: the desk at (0, 0), sharp.
  ASSERT_TRUE(hl::Click(dlg_, IDC_DESKEW));
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_FOCUS_AUTO));
  ASSERT_TRUE(hl::FireTimer(dlg_, TIMER_FOCUS_LOCK));
  // Measured only after the lock timer, so that the brightness is the one thing that changes
  // before the comparison.
  const int before = deskRed(dlg_);
  ASSERT_TRUE(hl::Drag(dlg_, IDC_BRIGHTNESS, 20));
  EXPECT_EQ(deskRed(dlg_), before + 20);  // a higher brightness, a lighter picture
  ASSERT_TRUE(hl::Drag(dlg_, IDC_FOCUS_SLIDER, 300));
  hl::CloseBox(dlg_);

  // Fresh cameras forget the 20 and the 300, so the next dialog can only have them from the
  // settings file.
  ResetCameras();
  CquivoDllDemoDlg next;
  hl::Open(next);
  // Asks the simulated camera itself for its current values, so the check does not rest on what
  // the dialog shows.
  EXPECT_EQ(QuivoSim_GetProperty(kMainCamera, QUIVOSIM_PROCAMP, 1, 5), 20);
  EXPECT_EQ(QuivoSim_GetProperty(kMainCamera, QUIVOSIM_CAMERACONTROL, 7, 5), 300);
  EXPECT_EQ(hl::State(next, IDC_BRIGHTNESS).sliderPos, 20);
  EXPECT_EQ(next.GetItemText(IDC_FOCUS_VALUE), L"300");
  ASSERT_EQ(next.IsItemChecked(IDC_DESKEW), 0);  // as the first run left it
  EXPECT_EQ(deskRed(next), before + 20);
  // TearDown closes only dlg_, so this dialog has to give back its handles here.
  hl::CloseBox(next);
}

}  // namespace
