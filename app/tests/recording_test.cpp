// Recording from the hidden buttons 1025 and 1026: the resolution advice, the recorder's arguments,
// each failing step's message, and the recorder's file ended complete whichever way it goes.
//
// RecordingFilesTest also records each container for a few seconds and copies the files, with a
// manifest, into the folder named by VISTREL_RECORDINGS_DIR for readers that are not the writer
// (check_recordings.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "QuivoDll.h"
#include "dialog_fixture.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "quivo_sim.h"
#include "sdk_calls.h"
#include "testing/environment.h"
#include "testing/temp_folder.h"
#include "ui/headless.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;
using vistrel_test::CallLines;
using vistrel_test::CallNames;

constexpr wchar_t kAdvice[] =
    L"视频分辨率小于200万时，录制效果最佳，建议您切换到1600X1200或相近分辨率后继续录制视频\r\n是否继续录制？";
constexpr unsigned kYesNo = 4;  // MB_YESNO
constexpr int kYes = 6, kNo = 7;

// The default main camera's MJPG resolutions: 1600x1200, 2592x1944, 1280x960, 640x480.
constexpr int k1600 = 0, k2592 = 1, k640 = 3;

class RecordingTest : public vistrel_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Deskew would cut the video to the page, a size of its own.
    platform::WriteIniString(L"App", L"enableDESKEW", L"0", settings_.CfgFile());
    Restart();
    ASSERT_NE(d().m_hVideo, 0u);
  }
  void TearDown() override {
    if (d().IsOpen()) hl::CloseBox(d());
    dlg_.reset();
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    EXPECT_EQ(QuivoSim_LiveStrings(), 0);
    DialogTest::TearDown();
  }
  // A dialog started afresh over the stand-in's defaults, on the virtual clock.
  void Restart() {
    if (dlg_ && d().IsOpen()) hl::CloseBox(d());
    dlg_.reset();
    ResetCameras();
    QuivoSim_UseVirtualClock(1);
    dlg_.emplace();
    hl::Open(d());
  }
  CquivoDllDemoDlg& d() { return *dlg_; }
  void Resolution(int index) { ASSERT_TRUE(hl::Select(d(), IDC_RESOLUTION_LIST, index)); }
  void Format(const wchar_t* text) {
    const std::vector<std::wstring> items = hl::State(d(), IDC_VIDEO_FORMAT_LIST).items;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == text) d().m_cmbVideoFormat.SetCurSel(static_cast<int>(i));
  }
  void StartRecord() { d().SendCommand(IDC_START_RECORD, ui::kBnClicked); }
  void StopRecord() { d().SendCommand(IDC_STOP_RECORD, ui::kBnClicked); }
  // The boxes shown since the last call, as text and caption.
  std::vector<std::pair<std::wstring, std::wstring>> Boxes() {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (const auto& b : hl::MessageBoxes()) {
      EXPECT_EQ(b.owner, &d());
      EXPECT_EQ(b.type, b.text == kAdvice ? kYesNo : 0u);
      out.emplace_back(b.text, b.caption);
    }
    hl::MessageBoxes().clear();
    return out;
  }
  // The logged lines of one call.
  std::vector<std::string> Lines(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& l : CallLines())
      if (l.rfind(name + "(", 0) == 0) out.push_back(l);
    return out;
  }
  QuivoSimRecordedFile Recorded(const wchar_t* path) {
    QuivoSimRecordedFile f{};
    EXPECT_EQ(QuivoSim_RecordedFile(path, &f), 1) << platform::ToNativePath(path);
    return f;
  }
  int LiveRecorders() { return QuivoSim_LiveHandles(QUIVOSIM_FAMILY_RECORDER); }

  testing_support::TempFolder driveC_;
#if !defined(_WIN32)
  testing_support::ScopedEnvironmentValue c_{L"WS_DRIVE_C", driveC_.Path().wstring()};
#endif
  std::optional<CquivoDllDemoDlg> dlg_;
};

using Box = std::pair<std::wstring, std::wstring>;

TEST_F(RecordingTest, AdviceAboveTwoMillionPixelsAndTheRecordersSize) {
  const struct {
    const char* what;
    int resolution;
    int answer;  // 0: no advice expected
    const char* precap;  // the logged arguments after the recorder, or null for no recording
  } rows[] = {
      {"1600 x 1200 is 1,920,000 exactly: no advice", k1600, 0, "\"C:\\\\quivoDLLDemo.avi\", -1, 15, 1, 1600, 1200, 1"},
      {"2592 x 1944, No: ends silently", k2592, kNo, nullptr},
      {"2592 x 1944, Yes: recorded at 1600 x 1200", k2592, kYes, "\"C:\\\\quivoDLLDemo.avi\", -1, 15, 1, 1600, 1200, 1"},
      {"640 x 480 at its size", k640, 0, "\"C:\\\\quivoDLLDemo.avi\", -1, 15, 1, 640, 480, 1"},
  };
  for (const auto& row : rows) {
    Resolution(row.resolution);
    hl::MessageBoxes().clear();
    QuivoSim_ClearCalls();
    if (row.answer) hl::QueueAnswer(row.answer);
    StartRecord();
    std::vector<Box> expected;
    if (row.answer) expected.push_back({kAdvice, L"录像"});
    if (row.precap) expected.push_back({L"开始录像", L""});
    EXPECT_EQ(Boxes(), expected) << row.what;
    if (!row.precap) {
      EXPECT_EQ(CallNames(), (std::vector<std::string>{"QuivoVideo_GetWidth", "QuivoVideo_GetHeight"})) << row.what;
      continue;
    }
    const auto precap = Lines("QuivoGlobal_VideoCapPreCap");
    ASSERT_EQ(precap.size(), 1u) << row.what;
    EXPECT_NE(precap[0].find(std::string(", ") + row.precap + ") = 1"), std::string::npos) << precap[0];
    EXPECT_EQ(Lines("QuivoGlobal_VideoCapStart").size(), 1u);
    // The video keeps its resolution.
    const int widths[] = {1600, 2592, 1280, 640};
    EXPECT_EQ(QuivoVideo_GetWidth(d().m_hVideo), widths[row.resolution]);
    StopRecord();
    EXPECT_EQ(Boxes(), (std::vector<Box>{{L"录像已停止", L""}}));
    EXPECT_EQ(d().m_hRecorder, 0u);
  }
}

TEST_F(RecordingTest, TheAudioDeviceFollowsTheDeviceCount) {
  for (const auto& [devices, audio] : {std::pair{0, "-1"}, {1, "0"}, {3, "0"}}) {
    QuivoSim_SetAudioDevices(devices);
    QuivoSim_ClearCalls();
    StartRecord();
    const auto precap = Lines("QuivoGlobal_VideoCapPreCap");
    ASSERT_EQ(precap.size(), 1u);
    EXPECT_NE(precap[0].find(std::string("\", ") + audio + ", 15, "), std::string::npos) << precap[0];
    EXPECT_EQ(Lines("QuivoGlobal_VideoCapGetAudioDevNum").size(), 1u);
  }
  StopRecord();
}

TEST_F(RecordingTest, EachFailingStepHasItsMessageAndTheRecorderIsHeldUntilTheNextStartStopOrClose) {
  const struct {
    const char* fault;
    const wchar_t* message;
    bool held;
  } rows[] = {
      {"QuivoGlobal_CreatVideoCap", L"创建录像对象失败", false},
      {"QuivoGlobal_VideoCapPreCap", L"录像预处理失败", true},
      {"QuivoGlobal_VideoCapAddVideoSrc", L"添加视频源失败", true},
      {"QuivoGlobal_VideoCapStart", L"开始录像失败", true},
  };
  for (const auto& row : rows) {
    for (const char* end : {"start", "stop", "close"}) {
      SCOPED_TRACE(std::string(row.fault) + " then " + end);
      if (!d().IsOpen()) Restart();
      hl::MessageBoxes().clear();
      ASSERT_EQ(QuivoSim_FailNext(row.fault, 1), 1);
      StartRecord();
      EXPECT_EQ(Boxes(), (std::vector<Box>{{row.message, L""}}));
      EXPECT_EQ(d().m_hRecorder != 0, row.held);
      EXPECT_EQ(LiveRecorders(), row.held ? 1 : 0);
      const QuivoRecorder failed = d().m_hRecorder;
      QuivoSim_ClearCalls();
      if (std::string(end) == "start") {
        StartRecord();
        EXPECT_EQ(Boxes(), (std::vector<Box>{{L"开始录像", L""}}));
        if (row.held) {
          const auto stop = Lines("QuivoGlobal_VideoCapStop");
          ASSERT_EQ(stop.size(), 1u);
          EXPECT_EQ(stop[0], "QuivoGlobal_VideoCapStop(" + std::to_string(failed) + ") = 1");
          EXPECT_EQ(Lines("QuivoGlobal_DestroyVideoCap")[0], "QuivoGlobal_DestroyVideoCap(" + std::to_string(failed) + ")");
        }
        EXPECT_EQ(LiveRecorders(), 1);
        StopRecord();
        Boxes();
      } else if (std::string(end) == "stop") {
        StopRecord();
        const std::vector<Box> stopped = {{L"录像已停止", L""}};
        EXPECT_EQ(Boxes(), row.held ? stopped : std::vector<Box>());
        EXPECT_EQ(Lines("QuivoGlobal_DestroyVideoCap").size(), row.held ? 1u : 0u);
      } else {
        hl::CloseBox(d());
        EXPECT_EQ(Lines("QuivoGlobal_DestroyVideoCap").size(), row.held ? 1u : 0u);
        EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
      }
      EXPECT_EQ(LiveRecorders(), 0);
    }
  }
}

TEST_F(RecordingTest, StoppingEndsTheFileCompleteWithAnEmptyCaption) {
  Resolution(k640);  // small frames: the file is what matters here
  StartRecord();
  QuivoSim_AdvanceClock(2000);
  ASSERT_EQ(QuivoSim_WaitWorkerIdle(), 1);
  hl::MessageBoxes().clear();
  QuivoSim_ClearCalls();
  StopRecord();
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"QuivoGlobal_VideoCapStop", "QuivoGlobal_DestroyVideoCap"}));
  EXPECT_EQ(Boxes(), (std::vector<Box>{{L"录像已停止", L""}}));
  const QuivoSimRecordedFile f = Recorded(L"C:\\quivoDLLDemo.avi");
  EXPECT_EQ(f.complete, 1);
  EXPECT_EQ(f.frames, 30);  // two seconds at 15 a second
  EXPECT_EQ(f.container, QUIVOSIM_CONTAINER_AVI);
#if !defined(_WIN32)
  EXPECT_TRUE(std::filesystem::exists(driveC_.Path() / "quivoDLLDemo.avi"));
#endif
}

TEST_F(RecordingTest, AModeChangeMidRecordingEndsTheFileComplete) {
  Resolution(k640);  // small frames: the file is what matters here
  Format(L"mp4");
  StartRecord();
  QuivoSim_AdvanceClock(1000);
  ASSERT_EQ(QuivoSim_WaitWorkerIdle(), 1);
  ASSERT_TRUE(hl::Select(d(), IDC_MODE_LIST, 0));  // YUY2: another video opens
  EXPECT_EQ(Recorded(L"C:\\quivoDLLDemo.mp4").complete, 1);
  EXPECT_EQ(Recorded(L"C:\\quivoDLLDemo.mp4").frames, 15);
  EXPECT_NE(d().m_hRecorder, 0u);  // the dialog's steps leave the recorder alone
  QuivoSim_AdvanceClock(1000);
  ASSERT_EQ(QuivoSim_WaitWorkerIdle(), 1);
  hl::MessageBoxes().clear();
  StopRecord();
  EXPECT_EQ(Boxes(), (std::vector<Box>{{L"录像已停止", L""}}));
  EXPECT_EQ(Recorded(L"C:\\quivoDLLDemo.mp4").frames, 15);
}

TEST_F(RecordingTest, AStartWhileRecordingEndsTheFirstFileCompleteAtTheSamePath) {
  Resolution(k640);  // small frames: the file is what matters here
  Format(L"flv");
  StartRecord();
  const QuivoRecorder first = d().m_hRecorder;
  QuivoSim_AdvanceClock(1000);
  ASSERT_EQ(QuivoSim_WaitWorkerIdle(), 1);
  QuivoSim_ClearCalls();
  StartRecord();
  const std::vector<std::string> names = CallNames();
  const std::vector<std::string> expected = {
      "QuivoVideo_GetWidth",       "QuivoVideo_GetHeight",           "QuivoGlobal_VideoCapStop",
      "QuivoGlobal_DestroyVideoCap", "QuivoGlobal_CreatVideoCap",    "QuivoGlobal_VideoCapGetAudioDevNum",
      "QuivoGlobal_VideoCapPreCap", "QuivoGlobal_VideoCapAddVideoSrc", "QuivoGlobal_VideoCapStart"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(Lines("QuivoGlobal_VideoCapStop")[0], "QuivoGlobal_VideoCapStop(" + std::to_string(first) + ") = 1");
  const auto precap = Lines("QuivoGlobal_VideoCapPreCap");
  ASSERT_EQ(precap.size(), 1u);
  EXPECT_NE(precap[0].find("\"C:\\\\quivoDLLDemo.flv\""), std::string::npos);
  EXPECT_NE(d().m_hRecorder, first);
  EXPECT_EQ(LiveRecorders(), 1);
  QuivoSim_AdvanceClock(2000);
  StopRecord();
  EXPECT_EQ(Recorded(L"C:\\quivoDLLDemo.flv").frames, 30);  // the second file, from its own start
  EXPECT_EQ(Recorded(L"C:\\quivoDLLDemo.flv").complete, 1);
}

TEST_F(RecordingTest, WithoutAVideoStartAndStopDoNothing) {
  StartRecord();
  hl::MessageBoxes().clear();
  // The next video cannot be made: the old one goes, the recorder stays held.
  ASSERT_EQ(QuivoSim_FailNext("QuivoDevice_CreateVideo", 1), 1);
  ASSERT_TRUE(hl::Select(d(), IDC_MODE_LIST, 0));
  ASSERT_EQ(d().m_hVideo, 0u);
  ASSERT_NE(d().m_hRecorder, 0u);
  QuivoSim_ClearCalls();
  StopRecord();
  StartRecord();
  EXPECT_EQ(CallNames(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<Box>{});
  EXPECT_EQ(LiveRecorders(), 1);  // the close releases it
}

// ---- files for the readers --------------------------------------------------------------------

using RecordingFilesTest = RecordingTest;

TEST_F(RecordingFilesTest, EachContainerRecordedForThreeSeconds) {
  testing_support::OutputFolder out(L"VISTREL_RECORDINGS_DIR");
  ASSERT_TRUE(out.Ready());
  std::ofstream manifest(platform::ToNativePath(out.AppPath() + L"\\manifest.txt"));
  // Each container in colour, and once more in grey: the file shows the video's processed frames.
  const struct {
    const wchar_t* format;
    bool grey;
  } rows[] = {{L"avi", false}, {L"wmv", false}, {L"flv", false}, {L"mp4", false}, {L"avi", true}};
  for (const auto& row : rows) {
    const wchar_t* format = row.format;
    Resolution(k640);  // a video opened afresh: each file begins with the first block lit
    if (row.grey) {
      ASSERT_EQ(QuivoVideo_EnableGray(d().m_hVideo), 1);
    }
    Format(format);
    StartRecord();
    // 2990 ms: frames at 0 to 2933 ms, all of them in the lit block's third second.
    for (int i = 0; i < 13; ++i) QuivoSim_AdvanceClock(230);
    ASSERT_EQ(QuivoSim_WaitWorkerIdle(), 1);
    StopRecord();
    const std::wstring path = std::wstring(L"C:\\quivoDLLDemo.") + format;
    const QuivoSimRecordedFile f = Recorded(path.c_str());
    EXPECT_EQ(f.frames, 45);
    EXPECT_EQ(f.complete, 1);
    const std::wstring name = std::wstring(row.grey ? L"grey." : L"recording.") + format;
    std::filesystem::copy_file(platform::ToNativePath(path), platform::ToNativePath(out.AppPath() + L"\\" + name),
                               std::filesystem::copy_options::overwrite_existing);
    manifest << platform::ToNativePath(name).string() << " 640 480 15 45 " << (row.grey ? "grey" : "colour") << "\n";
  }
}

}  // namespace
