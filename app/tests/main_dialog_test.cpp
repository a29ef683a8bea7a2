// The main dialog's start-up and shut-down against the stand-in camera SDK, on the headless
// dialog backend: the SDK calls in order, the controls after start, and what each way out releases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "QuivoDll.h"
#include "dialog_fixture.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "quivo_sim.h"
#include "sdk_calls.h"
#include "testing/environment.h"
#include "testing/temp_folder.h"
#include "ui/app.h"
#include "ui/headless.h"
#include "vistrel/app.h"
#include "vistrel/dialog_templates.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;
using vistrel_test::CallLines;
using vistrel_test::CallNames;

// The tests build the dialog as a local, so it is destroyed before the fixture's own tear-down
// runs. The dialog's constructor already sets the capture folder, which is why a test can put
// files there before it opens the dialog.
class MainDialogTest : public vistrel_test::DialogTest {
 protected:
  // A file in the capture folder, made before the dialog starts or between start and end.
  std::filesystem::path PutCapture(const std::wstring& folder, const std::wstring& name) {
    // The stream is a temporary, so the file is written and closed at the end of this statement
    // and is complete on disk when the path is returned.
    std::filesystem::path p = platform::ToNativePath(folder + L"\\" + name);
    std::ofstream(p) << "capture";
    return p;
  }
};

TEST_F(MainDialogTest, StartUpCallsTheSdkInOrderAndSetsUpTheControls) {
  CquivoDllDemoDlg dlg;
  ASSERT_FALSE(dlg.m_strCaptureFolder.empty());
#if !defined(_WIN32)
  EXPECT_EQ(dlg.m_strCaptureFolder, appData_.AppPath(L"QuivoDllDemoImg"));  // never the user's own folder
#endif
  // The folder exists before the dialog opens, so making it belongs to the constructor and not to
  // the start-up steps.
  EXPECT_TRUE(std::filesystem::is_directory(platform::ToNativePath(dlg.m_strCaptureFolder)));
  // Clearing the log here keeps calls made up to now out of the list compared below, which then
  // covers the opening alone.
  QuivoSim_ClearCalls();
  hl::Open(dlg);

  // Entries that begin with "-> " are calls from the SDK back into the program; the others are
  // calls the program makes. Their position shows which work happens in answer to an event.
  std::vector<std::string> expected = {
      "QuivoGlobal_CreateView", "QuivoGlobal_CreateThumbnail", "QuivoThumbnail_SetMenuItem",
      "QuivoThumbnail_SetMenuItem",
      // the texts, with the strip's language
      "QuivoThumbnail_SetLanguage", "QuivoGlobal_InitDevs",
      // the main camera arrives and is selected, with its modes and resolutions
      "-> DeviceEvent", "QuivoGlobal_CreateDevice", "QuivoDevice_GetFriendlyName", "QuivoGlobal_DestroyString",
      "QuivoDevice_GetQuivoType", "QuivoDevice_GetSubtype", "QuivoDevice_GetResolutionCountEx"};
  // One width and one height query for each of the four resolutions adds eight entries, in the
  // order in which the resolution list is filled.
  for (int i = 0; i < 4; ++i) {
    expected.push_back("QuivoDevice_GetResolutionWidthEx");
    expected.push_back("QuivoDevice_GetResolutionHeightEx");
  }
  // the secondary camera is listed only
  for (const char* name : {"-> DeviceEvent", "QuivoGlobal_CreateDevice", "QuivoDevice_GetFriendlyName",
                           "QuivoGlobal_DestroyString"})
    expected.push_back(name);
  // the main camera's video opens and, once it shows, gets the image processing again
  for (const char* name : {"QuivoVideo_Release", "QuivoDevice_CreateVideo", "QuivoView_SelectVideo", "-> ViewEvent",
                           "QuivoVideo_DisableGray", "QuivoVideo_DisableAdaptiveThreshold", "QuivoVideo_EnableDeskew",
                           "QuivoView_SetSelectedRect", "QuivoView_SetState", "QuivoVideo_DisableDelBkColor",
                           // the watermark, off by default
                           "QuivoVideo_DisableAddText", "QuivoVideo_DisableDate",
                           "QuivoVideo_DisableSmooth", "QuivoView_SetText",
                           // the camera controls take the stored brightness and focus
                           "QuivoDevice_GetVideoProcAmp", "QuivoDevice_GetVideoProcAmp", "QuivoDevice_SetVideoProcAmp",
                           "QuivoDevice_SetCameraControl", "QuivoDevice_GetCameraControl",
                           "QuivoDevice_GetCameraControl", "QuivoDevice_SetCameraControl"})
    expected.push_back(name);
  // The whole vectors are compared, so an added, missing or swapped SDK call fails here. A
  // deliberate change to the start-up steps needs the same change in the list above.
  EXPECT_EQ(CallNames(), expected);

  EXPECT_EQ(QuivoSim_HostOf(dlg.m_hView), dlg.ItemHandle(IDC_VIEW_HOST));
  EXPECT_EQ(QuivoSim_HostOf(dlg.m_hThumbnail), dlg.ItemHandle(IDC_THUMBNAIL_HOST));
  EXPECT_EQ(QuivoSim_ThumbnailMenuItem(dlg.m_hThumbnail, 1), 1);
  EXPECT_EQ(QuivoSim_ThumbnailMenuItem(dlg.m_hThumbnail, 4), 13);
  // Both cameras are held, although just the first one was asked for its type, modes and
  // resolutions.
  EXPECT_EQ(dlg.m_vecDevices.size(), 2u);

  EXPECT_EQ(dlg.GetWindowText(), L"Larqen Vistrel V2.0");
  // The camera row is hidden but still filled and selected, so code that reads the list's
  // selection works without the user seeing it.
  EXPECT_FALSE(hl::State(dlg, IDC_DEVICE_LABEL).visible);
  EXPECT_FALSE(hl::State(dlg, IDC_DEVICE_LIST).visible);
  EXPECT_EQ(hl::State(dlg, IDC_DEVICE_LIST).items, (std::vector<std::wstring>{L"USB Document Camera", L"USB Camera"}));
  EXPECT_EQ(hl::State(dlg, IDC_DEVICE_LIST).selection, 0);
  EXPECT_EQ(hl::State(dlg, IDC_MODE_LIST).items, (std::vector<std::wstring>{L"YUY2", L"MJPG"}));
  // MJPG is preselected although YUY2 comes first in the list. The resolutions checked next are
  // the ones that go with this choice.
  EXPECT_EQ(hl::State(dlg, IDC_MODE_LIST).selection, 1);
  EXPECT_EQ(hl::State(dlg, IDC_RESOLUTION_LIST).items,
            (std::vector<std::wstring>{L"1600 * 1200", L"2592 * 1944", L"1280 * 960", L"640 * 480"}));
  EXPECT_EQ(hl::State(dlg, IDC_RESOLUTION_LIST).selection, 0);
  // Both path lists are filled with the same drives and start at the first one.
  for (int list : {IDC_SAVE_PATH_LIST, IDC_CAPTURE_PATH_LIST}) {
    EXPECT_EQ(hl::State(dlg, list).items, (std::vector<std::wstring>{L"C:\\", L"D:\\"}));
    EXPECT_EQ(hl::State(dlg, list).selection, 0);
  }
  EXPECT_EQ(hl::State(dlg, IDC_IMAGE_FORMAT_LIST).items,
            (std::vector<std::wstring>{L"jpg", L"bmp", L"png", L"tif", L"tga", L"pcx", L"ras"}));
  EXPECT_EQ(hl::State(dlg, IDC_IMAGE_FORMAT_LIST).selection, 0);
  EXPECT_EQ(hl::State(dlg, IDC_VIDEO_FORMAT_LIST).items, (std::vector<std::wstring>{L"avi", L"flv", L"mp4", L"wmv"}));
  EXPECT_EQ(dlg.GetItemText(IDC_VIDEO_FORMAT_LIST), L"avi");
  EXPECT_EQ(dlg.GetItemText(IDC_INTERVAL), L"5");
  EXPECT_FALSE(hl::State(dlg, IDC_MERGE_VERTICAL).enabled);  // merge is off
  EXPECT_FALSE(hl::State(dlg, IDC_MERGE_HORIZONTAL).enabled);
  EXPECT_TRUE(hl::ToolTipsEnabled(dlg));
  EXPECT_EQ(hl::Icon(dlg, true), nullptr);
  // A picture button has one bitmap for its normal state and one for its pressed state; one button
  // is sampled for each.
  EXPECT_EQ(hl::State(dlg, IDC_ROTATE_LEFT).bitmapNormal, IDB_ROTATE_LEFT);
  EXPECT_EQ(hl::State(dlg, IDC_MIRROR).bitmapPressed, IDB_MIRROR_DOWN);

  // The mode and resolution rows move up into the place of the hidden camera row.
  ui::Dialog asDrawn(kMainDialogTemplate);  // the template without the start-up's moves
  hl::Open(asDrawn);
  // Each pair is a control and the distance it moves up: 30 for the mode row, 20 for the
  // resolution row and 10 for the camera switch button. The distances are in the units of the
  // rectangles that the headless backend reports.
  for (auto [id, up] : {std::pair{IDC_MODE_LABEL, 30}, std::pair{IDC_MODE_LIST, 30},
                        std::pair{IDC_RESOLUTION_LABEL, 20}, std::pair{IDC_RESOLUTION_LIST, 20},
                        std::pair{IDC_SWITCH_CAMERA, 10}}) {
    ui::Rect expectedRect = hl::State(asDrawn, id).rect;
    // Top and bottom shift by the same amount, so a control that moved but changed its height or
    // its left and right edges fails the comparison too.
    expectedRect.top -= up;
    expectedRect.bottom -= up;
    EXPECT_EQ(hl::State(dlg, id).rect, expectedRect) << id;
  }

  // The settings files live beside the program (here the sandbox's; settings_test shows the
  // executable's own folder).
  EXPECT_EQ(std::wstring(dlg.m_szCfgFile), settings_.Folder() + L"\\QuivoCfg.ini");
  // Two different settings files are in play: the dialog's member names QuivoCfg.ini, the global
  // names quivoconfig.ini. Both must point into the sandbox, or the tests would touch real
  // settings.
  EXPECT_EQ(g_strConfigFile, settings_.Folder() + L"\\quivoconfig.ini");
  hl::CloseBox(dlg);
}

TEST_F(MainDialogTest, StartWithoutCamerasLeavesTheListsEmpty) {
  // The cameras must go before the dialog opens, because the start-up enumerates them and selects
  // the first one that arrives.
  QuivoSim_ClearCameras();
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  EXPECT_TRUE(hl::State(dlg, IDC_DEVICE_LIST).items.empty());
  EXPECT_TRUE(hl::State(dlg, IDC_MODE_LIST).items.empty());
  EXPECT_TRUE(hl::State(dlg, IDC_RESOLUTION_LIST).items.empty());
  // With no camera there is no video, so no focus or other timer may be left running.
  EXPECT_TRUE(hl::Timers(dlg).empty());
  EXPECT_EQ(dlg.m_hVideo, 0u);
  hl::CloseBox(dlg);
}

TEST_F(MainDialogTest, StartEmptiesTheCapturesOfAnEarlierRun) {
  CquivoDllDemoDlg dlg;
  // Written between construction and opening: the folder is known by now, and the opening is the
  // step that empties it.
  const auto old = PutCapture(dlg.m_strCaptureFolder, L"0223104658007.jpg");
  const auto hidden = PutCapture(dlg.m_strCaptureFolder, L".keep");
  hl::Open(dlg);
  EXPECT_FALSE(std::filesystem::exists(old));
  // A name that begins with a dot survives the emptying, so the clean-up does not simply delete
  // whatever is in the folder.
  EXPECT_TRUE(std::filesystem::exists(hidden));
  hl::CloseBox(dlg);
  // The start leaves this file alone, so the test removes it itself.
  std::filesystem::remove(hidden);
}

enum class WayOut { kCloseBox, kEscape, kSubmit };

// The three ways out share one release sequence and differ in the dialog's result and in what
// happens to the captures.
TEST_F(MainDialogTest, EveryWayOutReleasesInOrderAndOnlyClosingDeletesTheCaptures) {
  const struct {
    WayOut way;
    int result;
    bool capturesKept;
  } cases[] = {{WayOut::kCloseBox, ui::kIdCancel, false},
               {WayOut::kEscape, ui::kIdCancel, false},
               {WayOut::kSubmit, ui::kIdOk, true}};
  for (const auto& c : cases) {
    QuivoSim_Reset();
    // View events are delivered on the calling thread here, so their place among the other calls
    // does not depend on thread timing.
    QuivoSim_SetViewEventThread(QUIVOSIM_ON_CALLER);
    CquivoDllDemoDlg dlg;
    hl::Open(dlg);
    // The capture is made after the opening, since the start-up would have deleted it.
    const auto capture = PutCapture(dlg.m_strCaptureFolder, L"1231095500123.jpg");
    QuivoSim_ClearCalls();
    switch (c.way) {
      case WayOut::kCloseBox: hl::CloseBox(dlg); break;
      case WayOut::kEscape: hl::PressEscape(dlg); break;
      case WayOut::kSubmit: ASSERT_TRUE(hl::Click(dlg, IDC_SUBMIT)); break;
    }
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(dlg.Result(), c.result);
    // What depends on something goes first: the video and the image before the two devices, the
    // devices before the enumeration ends, and the two windows last. QuivoDevice_Release appears
    // twice because both the main and the secondary camera are held.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"QuivoView_SetText", "QuivoVideo_Release", "QuivoImage_Release",
                                                     "QuivoDevice_Release", "QuivoDevice_Release",
                                                     "QuivoGlobal_DeinitDevs", "QuivoThumbnail_Release",
                                                     "QuivoView_Release"}));
    // The dialog object still exists at this point, so a count of zero shows that closing released
    // the handles, not the destructor.
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    EXPECT_EQ(QuivoSim_LiveStrings(), 0);
    EXPECT_TRUE(dlg.m_vecDevices.empty());
    EXPECT_EQ(std::filesystem::exists(capture), c.capturesKept);
    // Needed for the submit row, whose capture is kept. For the other rows the file is already
    // gone, and removing a missing file is no error.
    std::filesystem::remove(capture);
  }
}

// In an ordinary dialog Enter triggers the OK command. Here it must do nothing, or a user typing
// in a field would end the session.
TEST_F(MainDialogTest, EnterDoesNotEndTheDialog) {
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  hl::PressEnter(dlg);
  EXPECT_TRUE(dlg.IsOpen());
  hl::CloseBox(dlg);
}

TEST_F(MainDialogTest, SubmitWithAnIntervalOutsideItsRangeKeepsTheDialogAndItsObjects) {
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  // The count with the dialog fully started is the baseline; a refused submit must leave it
  // unchanged.
  const int live = QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL);
  // 25 lies above the range and 0 below it, and both get the range message. "abc" is no number at
  // all and gets the other one.
  const struct {
    const wchar_t* typed;
    const wchar_t* message;
  } cases[] = {{L"25", L"请输入一个 1 至 20 之间的整数。"}, {L"0", L"请输入一个 1 至 20 之间的整数。"},
               {L"abc", L"请输入一个正整数。"}};
  for (const auto& c : cases) {
    // Boxes and calls are cleared for each row, so the single box and the zero calls expected
    // below belong to this row alone.
    hl::MessageBoxes().clear();
    QuivoSim_ClearCalls();
    ASSERT_TRUE(hl::Type(dlg, IDC_INTERVAL, c.typed));
    ASSERT_TRUE(hl::Click(dlg, IDC_SUBMIT));
    EXPECT_TRUE(dlg.IsOpen()) << c.typed;
    ASSERT_EQ(hl::MessageBoxes().size(), 1u) << c.typed;
    EXPECT_EQ(hl::MessageBoxes()[0].text, c.message);
    EXPECT_EQ(hl::MessageBoxes()[0].caption, L"quivoDllDemo");
    // No SDK call at all means the interval is checked before any object is released, so the user
    // can correct it and carry on.
    EXPECT_EQ(QuivoSim_CallCount(), 0) << c.typed;
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), live);
  }
  // 20 is the upper end and is accepted, so the range includes its limit. The same click now
  // closes the dialog, and the typed value reaches m_nInterval.
  ASSERT_TRUE(hl::Type(dlg, IDC_INTERVAL, L"20"));
  ASSERT_TRUE(hl::Click(dlg, IDC_SUBMIT));
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(dlg.m_nInterval, 20u);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
}

TEST_F(MainDialogTest, TheAboutBoxOpensForItsSystemCommandOnly) {
  std::vector<int> opened;
  // The handler stands in for the modal loop: it notes which template was opened and ends that
  // dialog at once, so the command returns to the test.
  hl::SetModalHandler([&](ui::Dialog& d) {
    opened.push_back(d.Template().id);
    d.EndDialog(ui::kIdOk);
  });
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  // Windows keeps the low four bits of a system command for itself, so they are masked off before
  // comparing: 0x1F & 0xFFF0 is 0x10, and both values open the box.
  for (unsigned command : {0x10u, 0x1Fu}) hl::SysCommand(dlg, command);
  // With the low bits masked off, these stay 0x20 and 0xF020, so neither matches and the count of
  // opened boxes stays at two.
  for (unsigned command : {0x20u, 0xF020u /* minimise */}) hl::SysCommand(dlg, command);
  EXPECT_EQ(opened, (std::vector<int>{IDD_ABOUTBOX, IDD_ABOUTBOX}));
  EXPECT_TRUE(dlg.IsOpen());
  hl::SysCommand(dlg, 0xF060);  // close
  EXPECT_FALSE(dlg.IsOpen());
}

TEST_F(MainDialogTest, DeviceEventsFromTheSdkThreadRunOnTheUiThreadAndStopWithTheEnumeration) {
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  const int camera = QuivoSim_DefineCamera(1, L"Desk Camera", QUIVO_SUBTYPE_MJPG);
  ASSERT_NE(camera, 0);
  ASSERT_TRUE(QuivoSim_AttachCamera(camera, QUIVOSIM_ON_WORKER));
  // The worker waits for the UI thread; nothing changes before this thread runs the call.
  ASSERT_TRUE(hl::WaitForUiCall(30000));
  // The two cameras from the start plus the new one; the list control and the device vector must
  // grow together.
  EXPECT_EQ(hl::State(dlg, IDC_DEVICE_LIST).items.size(), 3u);
  EXPECT_EQ(dlg.m_vecDevices.size(), 3u);

  // Index 1 is the secondary camera, so the entry in the middle goes and "Desk Camera" moves up
  // behind the selected one.
  ASSERT_TRUE(QuivoSim_RemoveCamera(QuivoSim_CameraAt(1), QUIVOSIM_ON_WORKER));
  ASSERT_TRUE(hl::WaitForUiCall(30000));
  EXPECT_EQ(hl::State(dlg, IDC_DEVICE_LIST).items,
            (std::vector<std::wstring>{L"USB Document Camera", L"Desk Camera"}));
  EXPECT_EQ(hl::State(dlg, IDC_DEVICE_LIST).selection, 0);  // the selected camera stays

  hl::CloseBox(dlg);
  ASSERT_TRUE(QuivoSim_AttachCamera(QuivoSim_DefineCamera(1, L"Late", QUIVO_SUBTYPE_MJPG), QUIVOSIM_ON_WORKER));
  // The worker must be idle before the pump below. Pumping earlier could find an empty queue just
  // because the worker had not got that far.
  QuivoSim_WaitWorkerIdle();
  EXPECT_EQ(hl::PumpUiCalls(), 0);
  EXPECT_TRUE(dlg.m_vecDevices.empty());
}

TEST_F(MainDialogTest, AReportThatArrivesAfterTheDialogIsGoneTouchesNothing) {
  // Set before the opening, so the view events of the start-up come from the worker as well.
  QuivoSim_SetViewEventThread(QUIVOSIM_ON_WORKER);
  {
    CquivoDllDemoDlg dlg;
    hl::Open(dlg);
    ASSERT_TRUE(QuivoSim_RaiseViewEvent(dlg.m_hView, 1, 0, 0, 0));
    // The SDK's thread now waits for the UI thread, which lets the dialog go first.
    ASSERT_TRUE(hl::WaitForPendingUiCall(30000));
    // The report is queued but not run when the dialog closes, and the end of this block then
    // destroys the dialog. That is the order of events under test.
    hl::CloseBox(dlg);
  }
  // Run late, the report finds no dialog (the sanitizers would see one that is gone).
  EXPECT_TRUE(hl::WaitForUiCall(30000));
  // The worker was blocked until its call ran on this thread; its becoming idle shows that the
  // late report let it go.
  EXPECT_EQ(QuivoSim_WaitWorkerIdle(), 1);
}

TEST_F(MainDialogTest, TheProgramRunsTheDialogModallyAndEnds) {
  bool sawDialog = false;
  CquivoDllDemoApp app;
  // The handler must be in place before InitInstance, which opens the dialog modally and does not
  // return until it is closed.
  hl::SetModalHandler([&](ui::Dialog& d) {
    sawDialog = ui::App::Current()->MainWindow() == &d && d.Template().id == IDD_MAIN;
    hl::CloseBox(d);
  });
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(app.RegistryKey(), L"应用程序向导生成的本地应用程序");
  EXPECT_EQ(app.RestartManagerSupport(), 1u);
  // The main dialog is gone once InitInstance returns, so a main window pointer still set here
  // would dangle.
  EXPECT_EQ(app.MainWindow(), nullptr);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
}

}  // namespace
