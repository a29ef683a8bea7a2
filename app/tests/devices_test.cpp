// The camera list and the live video: arrivals and removals as the SDK reports them, the format and
// resolution lists, opening the video and the camera switch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QuivoDll.h"
#include "platform/profile.h"
#include "dialog_fixture.h"
#include "quivo_sim.h"
#include "sdk_calls.h"
#include "testing/environment.h"
#include "testing/temp_folder.h"
#include "ui/app.h"
#include "ui/headless.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;
using vistrel_test::CallLines;
using vistrel_test::CallNames;

int CountCalls(const std::string& name) {
  int n = 0;
  for (const std::string& s : CallNames()) n += s == name;
  return n;
}

// Cameras of the tests: id, name; the default main (1) and secondary (2) cameras are cleared first.
int Camera(int type, const wchar_t* name, int subtypes, std::vector<std::pair<int, int>> resolutions = {{640, 480}}) {
  const int id = QuivoSim_DefineCamera(type, name, subtypes);
  for (int bit : {QUIVO_SUBTYPE_YUY2, QUIVO_SUBTYPE_MJPG, QUIVO_SUBTYPE_UYVY})
    if (subtypes & bit)
      for (auto [w, h] : resolutions) QuivoSim_AddResolution(id, bit, w, h);
  return id;
}

class DevicesTest : public vistrel_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    QuivoSim_ClearCameras();
  }
  void TearDown() override {
    if (dlg_.IsOpen()) hl::CloseBox(dlg_);
    DialogTest::TearDown();
  }
  std::vector<std::wstring> Items(int id) { return hl::State(dlg_, id).items; }
  int Selection(int id) { return hl::State(dlg_, id).selection; }
  bool TimerRuns(int id) {
    for (const auto& t : hl::Timers(dlg_))
      if (t.id == id) return true;
    return false;
  }

  // Made after the fixture's folders, so its capture folder and settings files are the test's own.
  CquivoDllDemoDlg dlg_;
};

TEST_F(DevicesTest, OnlyASecondaryCameraIsListedButNotOpenedUntilTheSwitchButton) {
  QuivoSim_AttachCamera(Camera(2, L"Side", QUIVO_SUBTYPE_MJPG), QUIVOSIM_ON_CALLER);
  hl::Open(dlg_);
  EXPECT_EQ(Items(IDC_DEVICE_LIST), (std::vector<std::wstring>{L"Side"}));
  EXPECT_EQ(Selection(IDC_DEVICE_LIST), -1);
  EXPECT_EQ(dlg_.m_hVideo, 0u);
  EXPECT_FALSE(TimerRuns(TIMER_FOCUS_AUTO));

  ASSERT_TRUE(hl::Click(dlg_, IDC_SWITCH_CAMERA));
  EXPECT_EQ(Selection(IDC_DEVICE_LIST), 0);
  EXPECT_NE(dlg_.m_hVideo, 0u);
  EXPECT_EQ(dlg_.GetItemText(IDC_SWITCH_CAMERA), L"切换主头");
  EXPECT_TRUE(TimerRuns(TIMER_FOCUS_AUTO));
}

TEST_F(DevicesTest, OpeningTheVideoCallsTheSdkWithTheSelectionAndStartsTheTimers) {
  QuivoSim_AttachCamera(Camera(1, L"Doc", QUIVO_SUBTYPE_YUY2 | QUIVO_SUBTYPE_MJPG, {{2592, 1944}, {640, 480}}),
                        QUIVOSIM_ON_CALLER);
  hl::Open(dlg_);
  ASSERT_EQ(dlg_.m_vecDevices.size(), 1u);
  QuivoSim_ClearCalls();
  dlg_.CheckItem(IDC_AUTO_BRIGHTNESS, 1);
  ASSERT_TRUE(hl::Select(dlg_, IDC_RESOLUTION_LIST, 1));
  const std::string device = std::to_string(dlg_.m_vecDevices[0]);
  const std::vector<std::string> lines = CallLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(CallNames()[0], "QuivoVideo_Release");  // the video of the start
  EXPECT_EQ(lines[1].substr(0, lines[1].find(" =")), "QuivoDevice_CreateVideo(" + device + ", 1, 2, 0, 0, 0, 0, 0, 2)");
  EXPECT_EQ(CallNames()[2], "QuivoView_SelectVideo");
  wchar_t text[64] = {};
  EXPECT_GT(QuivoSim_ViewText(dlg_.m_hView, text, 64), 0);
  EXPECT_EQ(std::wstring(text), L"打开视频中，请等待...");
  EXPECT_EQ(QuivoSim_ViewTextColor(dlg_.m_hView), 16777215u);
  EXPECT_EQ(QuivoSim_ViewVideo(dlg_.m_hView), dlg_.m_hVideo);
  EXPECT_TRUE(TimerRuns(TIMER_FOCUS_AUTO));
  EXPECT_TRUE(TimerRuns(TIMER_EXPOSURE_AUTO));  // automatic brightness is checked
  // The resolution chosen is kept, at once, for the next start.
  EXPECT_EQ(platform::GetIniString(L"SETTING", L"分辨率", L"", 260, settings_.ConfigFile()), L"640 * 480");
}

TEST_F(DevicesTest, AFailedVideoLeavesNoVideoAndStartsNoTimer) {
  QuivoSim_AttachCamera(Camera(1, L"Doc", QUIVO_SUBTYPE_MJPG), QUIVOSIM_ON_CALLER);
  QuivoSim_FailNext("QuivoDevice_CreateVideo", 1);
  hl::Open(dlg_);
  EXPECT_EQ(dlg_.m_hVideo, 0u);
  EXPECT_TRUE(hl::Timers(dlg_).empty());
  EXPECT_EQ(CountCalls("QuivoView_SelectVideo"), 0);
}

TEST_F(DevicesTest, FormatsAreOfferedInOrderWithMjpgPreferred) {
  const struct {
    int subtypes;
    std::vector<std::wstring> modes;
    int selected;
  } cases[] = {
      {QUIVO_SUBTYPE_YUY2 | QUIVO_SUBTYPE_MJPG | QUIVO_SUBTYPE_UYVY, {L"YUY2", L"MJPG", L"UYVY"}, 1},
      {QUIVO_SUBTYPE_UYVY | QUIVO_SUBTYPE_YUY2, {L"YUY2", L"UYVY"}, 0},
      {QUIVO_SUBTYPE_UYVY, {L"UYVY"}, 0},
      {0, {}, -1},
  };
  for (const auto& c : cases) {
    QuivoSim_Reset();
    QuivoSim_ClearCameras();
    QuivoSim_SetViewEventThread(QUIVOSIM_ON_CALLER);
    QuivoSim_AttachCamera(Camera(1, L"Doc", c.subtypes), QUIVOSIM_ON_CALLER);
    CquivoDllDemoDlg dlg;
    hl::Open(dlg);
    EXPECT_EQ(hl::State(dlg, IDC_MODE_LIST).items, c.modes) << c.subtypes;
    EXPECT_EQ(hl::State(dlg, IDC_MODE_LIST).selection, c.selected) << c.subtypes;
    // No format at all: subtype 0 and no resolution are asked for.
    if (c.subtypes == 0) {
      bool asked = false;
      for (const std::string& line : CallLines())
        if (line.rfind("QuivoDevice_CreateVideo(", 0) == 0) asked = line.find(", -1, 0, ") != std::string::npos;
      EXPECT_TRUE(asked);
    }
    hl::CloseBox(dlg);
  }
}

// A format without resolutions: a mode change keeps the list as it was; a camera change leaves it
// empty and asks for resolution -1, which the SDK refuses, so no video and no timer start.
TEST_F(DevicesTest, AFormatWithoutResolutionsKeepsOrEmptiesTheResolutionList) {
  const int doc = QuivoSim_DefineCamera(1, L"Doc", QUIVO_SUBTYPE_YUY2 | QUIVO_SUBTYPE_UYVY);
  QuivoSim_AddResolution(doc, QUIVO_SUBTYPE_YUY2, 640, 480);
  QuivoSim_AddResolution(doc, QUIVO_SUBTYPE_YUY2, 320, 240);  // and none for UYVY
  const int side = Camera(2, L"Side", QUIVO_SUBTYPE_MJPG, {});
  for (int c : {doc, side}) QuivoSim_AttachCamera(c, QUIVOSIM_ON_CALLER);
  hl::Open(dlg_);
  ASSERT_EQ(Items(IDC_MODE_LIST), (std::vector<std::wstring>{L"YUY2", L"UYVY"}));
  ASSERT_NE(dlg_.m_hVideo, 0u);
  const std::string docDevice = std::to_string(dlg_.m_vecDevices[0]);
  const std::string sideDevice = std::to_string(dlg_.m_vecDevices[1]);

  const struct {
    const char* what;
    std::function<bool()> act;
    std::vector<std::wstring> resolutions;
    int selection;
    std::string request;
  } cases[] = {
      {"mode change", [&] { return hl::Select(dlg_, IDC_MODE_LIST, 1); }, {L"640 * 480", L"320 * 240"}, 0,
       "QuivoDevice_CreateVideo(" + docDevice + ", 0, 4, 0, 0, 0, 0, 0, 2)"},
      {"camera change", [&] { return hl::Click(dlg_, IDC_SWITCH_CAMERA); }, {}, -1,
       "QuivoDevice_CreateVideo(" + sideDevice + ", -1, 2, 0, 0, 0, 0, 0, 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& t : hl::Timers(dlg_)) dlg_.KillTimer(t.id);  // only timers started from here on count
    QuivoSim_ClearCalls();
    ASSERT_TRUE(c.act());
    EXPECT_EQ(Items(IDC_RESOLUTION_LIST), c.resolutions);
    EXPECT_EQ(Selection(IDC_RESOLUTION_LIST), c.selection);
    std::string request;
    for (const std::string& line : CallLines())
      if (line.rfind("QuivoDevice_CreateVideo(", 0) == 0) request = line.substr(0, line.find(" ="));
    EXPECT_EQ(request, c.request);
    EXPECT_EQ(dlg_.m_hVideo, 0u);  // refused
    EXPECT_TRUE(hl::Timers(dlg_).empty());
  }
}

TEST_F(DevicesTest, AMainCameraArrivingLaterIsListedWithItsFormatsButNotOpened) {
  hl::Open(dlg_);
  ASSERT_TRUE(Items(IDC_DEVICE_LIST).empty());
  QuivoSim_AttachCamera(Camera(1, L"Doc", QUIVO_SUBTYPE_MJPG, {{1600, 1200}}), QUIVOSIM_ON_CALLER);
  EXPECT_EQ(Selection(IDC_DEVICE_LIST), 0);
  EXPECT_EQ(Items(IDC_MODE_LIST), (std::vector<std::wstring>{L"MJPG"}));
  EXPECT_EQ(Items(IDC_RESOLUTION_LIST), (std::vector<std::wstring>{L"1600 * 1200"}));
  EXPECT_EQ(dlg_.m_hVideo, 0u);

  QuivoSim_ClearCalls();
  ASSERT_TRUE(hl::Click(dlg_, IDC_SWITCH_CAMERA));  // no secondary camera: nothing happens
  EXPECT_EQ(CountCalls("QuivoDevice_CreateVideo"), 0);
  ASSERT_TRUE(hl::Select(dlg_, IDC_MODE_LIST, 0));
  EXPECT_NE(dlg_.m_hVideo, 0u);
}

TEST_F(DevicesTest, RemovingTheOpenCameraMovesToTheFirstRemainingOne) {
  const int doc = Camera(1, L"Doc", QUIVO_SUBTYPE_MJPG);
  const int side = Camera(2, L"Side", QUIVO_SUBTYPE_MJPG);
  const int doc2 = Camera(1, L"Doc2", QUIVO_SUBTYPE_MJPG);
  for (int c : {side, doc, doc2}) QuivoSim_AttachCamera(c, QUIVOSIM_ON_CALLER);
  hl::Open(dlg_);
  ASSERT_EQ(Selection(IDC_DEVICE_LIST), 1);  // the first main camera
  ASSERT_NE(dlg_.m_hVideo, 0u);
  dlg_.CheckItem(IDC_DESKEW, 1);
  dlg_.SetItemText(IDC_SCALE, L"77");
  const QuivoVideo first = dlg_.m_hVideo;

  QuivoSim_RemoveCamera(doc, QUIVOSIM_ON_CALLER);
  // The settings were saved as the video closed, deskew still on.
  EXPECT_EQ(platform::GetIniString(L"App", L"Scale", L"", 260, settings_.CfgFile()), L"77");
  EXPECT_EQ(platform::GetIniString(L"App", L"enableDESKEW", L"", 260, settings_.CfgFile()), L"1");
  EXPECT_EQ(Items(IDC_DEVICE_LIST), (std::vector<std::wstring>{L"Side", L"Doc2"}));
  EXPECT_EQ(Selection(IDC_DEVICE_LIST), 0);  // of either kind
  EXPECT_EQ(dlg_.IsItemChecked(IDC_DESKEW), 0);
  EXPECT_NE(dlg_.m_hVideo, 0u);
  EXPECT_NE(dlg_.m_hVideo, first);
  EXPECT_EQ(dlg_.GetItemText(IDC_SWITCH_CAMERA), L"切换主头");

  // Removing another camera leaves the selection and the video alone.
  const QuivoVideo video = dlg_.m_hVideo;
  QuivoSim_RemoveCamera(doc2, QUIVOSIM_ON_CALLER);
  EXPECT_EQ(Items(IDC_DEVICE_LIST), (std::vector<std::wstring>{L"Side"}));
  EXPECT_EQ(Selection(IDC_DEVICE_LIST), 0);
  EXPECT_EQ(dlg_.m_hVideo, video);

  QuivoSim_RemoveCamera(side, QUIVOSIM_ON_CALLER);
  EXPECT_TRUE(Items(IDC_DEVICE_LIST).empty());
  EXPECT_TRUE(Items(IDC_MODE_LIST).empty());
  EXPECT_TRUE(Items(IDC_RESOLUTION_LIST).empty());
  EXPECT_EQ(dlg_.m_hVideo, 0u);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_DEVICE), 0);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_VIDEO), 0);
}

TEST_F(DevicesTest, TheSwitchButtonGoesBetweenTheKindsAndNamesTheOtherOne) {
  for (int c : {Camera(1, L"Doc", QUIVO_SUBTYPE_MJPG), Camera(1, L"Doc2", QUIVO_SUBTYPE_MJPG),
                Camera(2, L"Side", QUIVO_SUBTYPE_MJPG)})
    QuivoSim_AttachCamera(c, QUIVOSIM_ON_CALLER);
  hl::Open(dlg_);
  dlg_.m_nLanguage = 1;
  ASSERT_TRUE(hl::Click(dlg_, IDC_SWITCH_CAMERA));
  EXPECT_EQ(Selection(IDC_DEVICE_LIST), 2);
  EXPECT_EQ(dlg_.GetItemText(IDC_SWITCH_CAMERA), L"Switch Main");
  ASSERT_TRUE(hl::Click(dlg_, IDC_SWITCH_CAMERA));
  EXPECT_EQ(Selection(IDC_DEVICE_LIST), 0);  // the first main camera from the start of the list
  EXPECT_EQ(dlg_.GetItemText(IDC_SWITCH_CAMERA), L"Switch Assistant");
}

TEST_F(DevicesTest, TheViewReportReappliesProcessingOnlyWhenTheVideoShows) {
  QuivoSim_AttachCamera(Camera(1, L"Doc", QUIVO_SUBTYPE_MJPG), QUIVOSIM_ON_CALLER);
  hl::Open(dlg_);
  const struct {
    int b, d;
    bool denoise;
    const char* expected;
  } cases[] = {{0, 0, false, "QuivoVideo_DisableSmooth"}, {0, 0, true, "QuivoVideo_EnableSmooth"},
               {1, 0, true, nullptr}, {0, 3, true, nullptr}};
  for (const auto& c : cases) {
    dlg_.CheckItem(IDC_DENOISE, c.denoise);
    QuivoSim_ClearCalls();
    QuivoSim_RaiseViewEvent(dlg_.m_hView, 1, c.b, 0, c.d);
    std::vector<std::string> names = CallNames();
    ASSERT_FALSE(names.empty());
    names.erase(names.begin());  // the report itself
    // The colour format (colour), deskew (on by default), box select (off), background removal
    // (off), the watermark (off), then smoothing.
    std::vector<std::string> expected;
    if (c.expected)
      expected = {"QuivoVideo_DisableGray",    "QuivoVideo_DisableAdaptiveThreshold", "QuivoVideo_EnableDeskew",
                  "QuivoView_SetSelectedRect", "QuivoView_SetState",                  "QuivoVideo_DisableDelBkColor",
                  "QuivoVideo_DisableAddText", "QuivoVideo_DisableDate",              c.expected};
    EXPECT_EQ(names, expected) << c.b << c.d;
  }
  EXPECT_EQ(QuivoSim_VideoSmooth(dlg_.m_hVideo), 0);
}

TEST_F(DevicesTest, ThePropertyPageBelongsToTheDialogAndItsDeviceHandleIsGivenBack) {
  QuivoSim_AttachCamera(Camera(1, L"Doc", QUIVO_SUBTYPE_MJPG), QUIVOSIM_ON_CALLER);
  hl::Open(dlg_);
  const int devices = QuivoSim_LiveHandles(QUIVOSIM_FAMILY_DEVICE);
  ASSERT_TRUE(hl::Click(dlg_, IDC_PROPERTY));
  EXPECT_EQ(QuivoSim_PropertyPagesShown(), 1);
  EXPECT_EQ(QuivoSim_LastPropertyPageOwner(), dlg_.WindowHandle());
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_DEVICE), devices);
}

}  // namespace
