// The fingerprint requests: their texts, the module's reports brought to the UI thread, the saved
// prints, the comparisons and the card's; on the stand-in's scripted reader, and end to end over
// the real adapter, Dactalg and the capture library's synthetic fingers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "QuivoDll.h"
#include "dactalgcap_controls.h"
#include "dialog_fixture.h"
#include "platform/dynlib.h"
#include "platform/environment.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "quivo_sim.h"
#include "qv_sim.h"
#include "sdk_calls.h"
#include "testing/environment.h"
#include "testing/ridges.h"
#include "testing/temp_folder.h"
#include "ui/headless.h"
#include "ui/ui_thread.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;
using vistrel_test::CallLines;
using vistrel_test::CallNames;

constexpr unsigned kWaitMs = 10000;  // a bound for waits that end as soon as their event comes

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class FingerprintBase : public vistrel_test::DialogTest {
 protected:
  void OpenDialog() {
    hl::Open(dlg_);
    QuivoSim_ClearCalls();
    hl::MessageBoxes().clear();
  }
  void TearDown() override {
    hl::SetMessageBoxHandler(nullptr);
    if (dlg_.IsOpen()) hl::CloseBox(dlg_);
    hl::PumpUiCalls();  // reports still queued for the closed dialog are dropped
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    EXPECT_EQ(QuivoSim_LiveStrings(), 0);
    EXPECT_EQ(qvSim_LiveImages(), 0);
    DialogTest::TearDown();
  }
  std::vector<std::wstring> Texts() {
    std::vector<std::wstring> texts;
    for (const auto& box : hl::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
  void Click(int id) { dlg_.SendCommand(id, ui::kBnClicked); }  // hidden and disabled: a command

  CquivoDllDemoDlg dlg_;
#if !defined(_WIN32)
  // D: of these runs (under wine the test prefix gives D: a folder of the build).
  testing_support::TempFolder driveD_;
  testing_support::ScopedEnvironmentValue d_{L"WS_DRIVE_D", driveD_.Path().wstring()};
#endif
};

// ---- on the scripted reader -------------------------------------------------------------------

class FingerprintTest : public FingerprintBase {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    QuivoSim_ScriptFingerprints(1);
    QuivoSim_SetAutoPress(-1);
    ASSERT_EQ(QuivoSim_FingerprintSeam(), QUIVOSIM_SEAM_SCRIPTED);
    OpenDialog();
  }
  // Presses a finger for the running capture and handles its report here, on the UI thread.
  void PressAndHandle(int finger) {
    ASSERT_EQ(QuivoSim_PressFinger(finger), 1);
    ASSERT_TRUE(hl::WaitForUiCall(kWaitMs));
  }
  void Capture(int id, int finger) {
    Click(id);
    ASSERT_NO_FATAL_FAILURE(PressAndHandle(finger));
  }
};

TEST_F(FingerprintTest, RequestsSayPressOrTheirFailure) {
  const struct {
    int id;
    const char* fault;
    const wchar_t* failure;
  } cases[] = {
      {IDC_GET_TEMPLATE, "QuivoGlobal_GetRidgelTemplate", L"获取指纹模板失败！"},
      {IDC_GET_FEATURE, "QuivoGlobal_GetRidgelFeature", L"获取指纹特征失败！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    hl::MessageBoxes().clear();
    QuivoSim_FailNext(c.fault, 1);
    Click(c.id);
    Click(c.id);
    Click(c.id);  // refused while the capture runs
    Click(c.id == IDC_GET_TEMPLATE ? IDC_GET_FEATURE : IDC_GET_TEMPLATE);  // either kind
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{c.failure, L"请按压手指！", c.failure,
                                                  c.id == IDC_GET_TEMPLATE ? L"获取指纹特征失败！" : L"获取指纹模板失败！"}));
    for (const auto& box : hl::MessageBoxes()) {
      EXPECT_EQ(box.owner, &dlg_);
      EXPECT_EQ(box.caption, ui::AppName());
    }
    ASSERT_NO_FATAL_FAILURE(PressAndHandle(1));
  }
  EXPECT_NE(dlg_.m_hTemplate, 0u);
  EXPECT_NE(dlg_.m_hFeature, 0u);
}

TEST_F(FingerprintTest, TheReportIsHandledOnTheUiThreadWithoutTheSdksThreadWaitingAndALaterOneIsDropped) {
  bool successOnUiThread = false;
  bool imageBeforeSuccessBox = true;
  const std::thread::id ui = std::this_thread::get_id();
  hl::SetMessageBoxHandler([&](const hl::MessageBoxRecord& box) {
    if (box.text == L"获取指纹模板成功") {
      successOnUiThread = ui::IsUiThread() && std::this_thread::get_id() == ui;
      // The success box shows before the print is asked for and saved.
      imageBeforeSuccessBox = Count(CallNames(), "QuivoGlobal_GetRidgelImage") != 0 ||
                              QuivoSim_SavedFile(L"D:\\template.jpg", nullptr) != 0;
    }
    return 0;
  });
  Click(IDC_GET_TEMPLATE);
  ASSERT_EQ(QuivoSim_PressFinger(3), 1);
  ASSERT_TRUE(hl::WaitForPendingUiCall(kWaitMs));
  // The reader's thread was not held by its report: it takes the next press and reports again.
  ASSERT_EQ(QuivoSim_PressFinger(3), 1);
  for (int i = 0; i < 2000 && Count(CallLines(), "-> FingerprintEvent(4)") < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(Count(CallLines(), "-> FingerprintEvent(4)"), 2u) << "the SDK's thread waited for its report";
  EXPECT_EQ(dlg_.m_hTemplate, 0u);  // nothing handled off the UI thread

  hl::PumpUiCalls();
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"请按压手指！", L"获取指纹模板成功"}));
  EXPECT_TRUE(successOnUiThread);
  EXPECT_FALSE(imageBeforeSuccessBox);
  EXPECT_NE(dlg_.m_hTemplate, 0u);
  const auto names = CallNames();
  EXPECT_EQ(Count(names, "QuivoGlobal_StopGetRidgelTemplate"), 1u);  // the second report was dropped
  EXPECT_EQ(Count(names, "QuivoGlobal_GetRidgelTemplateData"), 1u);
  QuivoSimSavedFile file{};
  ASSERT_EQ(QuivoSim_SavedFile(L"D:\\template.jpg", &file), 1);
  EXPECT_EQ(file.format, QUIVOSIM_FORMAT_JPG);
  EXPECT_EQ(file.image.width, 256);
  EXPECT_EQ(file.image.height, 360);
  EXPECT_EQ(file.image.channels, 1);
  std::error_code ec;
  EXPECT_GT(std::filesystem::file_size(platform::ToNativePath(L"D:\\template.jpg"), ec), 0u);

  Capture(IDC_GET_FEATURE, 3);
  EXPECT_EQ(Texts().back(), L"获取指纹特征成功");
  EXPECT_EQ(QuivoSim_SavedFile(L"D:\\feature.jpg", &file), 1);
}

TEST_F(FingerprintTest, NoRecordOrNoSavedPrintHaveTheirTexts) {
  const struct {
    int id;
    const char* fault;
    std::vector<std::wstring> texts;
    bool held;
  } cases[] = {
      {IDC_GET_TEMPLATE, "QuivoGlobal_GetRidgelTemplateData", {L"请按压手指！", L"获取指纹模板失败"}, false},
      {IDC_GET_TEMPLATE, "QuivoGlobal_GetRidgelImage",
       {L"请按压手指！", L"获取指纹模板成功", L"保存指纹图片到D:\\template.jpg失败！"}, true},
      {IDC_GET_TEMPLATE, "QuivoImage_Save",
       {L"请按压手指！", L"获取指纹模板成功", L"保存指纹图片到D:\\template.jpg失败！"}, true},
      {IDC_GET_FEATURE, "QuivoGlobal_GetRidgelFeatureData", {L"请按压手指！", L"获取指纹特征失败"}, false},
      {IDC_GET_FEATURE, "QuivoGlobal_GetRidgelImage",
       {L"请按压手指！", L"获取指纹特征成功", L"保存指纹图片到D:\\feature.jpg失败！"}, true},
      {IDC_GET_FEATURE, "QuivoImage_Save",
       {L"请按压手指！", L"获取指纹特征成功", L"保存指纹图片到D:\\feature.jpg失败！"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    hl::MessageBoxes().clear();
    QuivoSim_FailNext(c.fault, 1);
    ASSERT_NO_FATAL_FAILURE(Capture(c.id, 2));
    EXPECT_EQ(Texts(), c.texts);
    const QuivoMemory held = c.id == IDC_GET_TEMPLATE ? dlg_.m_hTemplate : dlg_.m_hFeature;
    EXPECT_EQ(held != 0, c.held);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);  // an image that was not saved goes too
  }
}

TEST_F(FingerprintTest, CompareReportsTheScoreAndWantsBothRecords) {
  Click(IDC_COMPARE);
  Capture(IDC_GET_TEMPLATE, 4);
  Click(IDC_COMPARE);
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"先获取模板！", L"请按压手指！", L"获取指纹模板成功", L"先获取特征！"}));
  EXPECT_EQ(Count(CallNames(), "QuivoGlobal_RidgelVerify"), 0u);
  Capture(IDC_GET_FEATURE, 4);

  const struct {
    int score;
    const wchar_t* text;
  } cases[] = {{49, L"匹配失败:49"}, {50, L"匹配成功:50"}, {-1, L"比对失败！"}, {-2, L"匹配失败:-2"}, {100, L"匹配成功:100"}};
  for (const auto& c : cases) {
    hl::MessageBoxes().clear();
    QuivoSim_QueueVerifyScore(c.score);
    Click(IDC_COMPARE);  // the records stay held: the compare repeats
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{c.text})) << c.score;
  }
  // The scripted reader's own scores: the same finger, then another.
  hl::MessageBoxes().clear();
  Click(IDC_COMPARE);
  Capture(IDC_GET_FEATURE, 5);
  Click(IDC_COMPARE);
  ASSERT_EQ(Texts().size(), 4u);
  EXPECT_EQ(Texts()[0].rfind(L"匹配成功:", 0), 0u);
  EXPECT_EQ(Texts()[3].rfind(L"匹配失败:", 0), 0u);
  const std::string verify = "QuivoGlobal_RidgelVerify(" + std::to_string(dlg_.m_hTemplate) + ", " +
                             std::to_string(dlg_.m_hFeature) + ")";
  EXPECT_EQ(CallLines().back().rfind(verify, 0), 0u);
}

TEST_F(FingerprintTest, TheOldTemplateStaysUntilTheNewCapturesReport) {
  Capture(IDC_GET_TEMPLATE, 6);
  const QuivoMemory first = dlg_.m_hTemplate;
  ASSERT_NE(first, 0u);
  Click(IDC_GET_TEMPLATE);
  EXPECT_EQ(dlg_.m_hTemplate, first);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_MEMORY), 1);
  QuivoSim_ClearCalls();
  ASSERT_NO_FATAL_FAILURE(PressAndHandle(7));
  EXPECT_NE(dlg_.m_hTemplate, first);
  EXPECT_NE(dlg_.m_hTemplate, 0u);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_MEMORY), 1);
  const auto lines = CallLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "QuivoMemory_Release(" + std::to_string(first) + ")");  // 1, before the stop
  EXPECT_EQ(lines[2].rfind("QuivoGlobal_StopGetRidgelTemplate()", 0), 0u);
}

TEST_F(FingerprintTest, TheCardCompareSaysWhatIsMissingInBoxesWithoutAnOwner) {
  Click(IDC_ID_FINGER_COMPARE);  // no record on the card
  std::vector<unsigned char> record(512, 0x43);
  ASSERT_EQ(QuivoSim_SetIdCardFingerprint(record.data(), 512), 1);
  ASSERT_EQ(QuivoGlobal_ReadIdCard(), 1);  // as a read of the card does
  Click(IDC_ID_FINGER_COMPARE);  // no feature held
  Capture(IDC_GET_FEATURE, 8);
  hl::MessageBoxes().erase(hl::MessageBoxes().begin() + 2, hl::MessageBoxes().end());
  QuivoSim_QueueVerifyScore(61);
  Click(IDC_ID_FINGER_COMPARE);
  QuivoSim_QueueVerifyScore(-1);
  Click(IDC_ID_FINGER_COMPARE);
  const auto& boxes = hl::MessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, L"没有采集到身份证内置指纹数据");
  EXPECT_EQ(boxes[1].text, L"没有采集到指纹特征数据");
  for (int i : {0, 1}) {
    EXPECT_EQ(boxes[i].owner, nullptr);
    EXPECT_EQ(boxes[i].caption, L"Msg");
  }
  EXPECT_EQ(boxes[2].text, L"匹配成功:61");
  EXPECT_EQ(boxes[3].text, L"比对失败！");
  for (int i : {2, 3}) {
    EXPECT_EQ(boxes[i].owner, &dlg_);
    EXPECT_EQ(boxes[i].caption, ui::AppName());
  }
  // The card's record is compared first, the feature second, and each record goes back.
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_MEMORY), 1);  // the feature alone
  const auto lines = CallLines();
  bool cardFirst = false;
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].rfind("QuivoGlobal_RidgelVerify(", 0) == 0) {
      const std::string card = lines[i - 1].substr(lines[i - 1].rfind(' ') + 1);
      cardFirst = lines[i] == "QuivoGlobal_RidgelVerify(" + card + ", " + std::to_string(dlg_.m_hFeature) + ") = 61";
      break;
    }
  EXPECT_TRUE(cardFirst);
}

TEST_F(FingerprintTest, ClosingMidCaptureStopsItAndDropsItsReports) {
  Click(IDC_GET_TEMPLATE);
  ASSERT_EQ(QuivoSim_PressFinger(1), 1);
  ASSERT_TRUE(hl::WaitForPendingUiCall(kWaitMs));  // a report waits for the dialog
  hl::CloseBox(dlg_);
  EXPECT_EQ(QuivoSim_PressFinger(1), 0);  // the capture ended with the session
  hl::MessageBoxes().clear();
  hl::PumpUiCalls();
  EXPECT_TRUE(hl::MessageBoxes().empty());
  EXPECT_EQ(dlg_.m_hTemplate, 0u);
}

// ---- end to end: the adapter, Dactalg and the capture library's fingers -------------------------

class AdapterRoadTest : public FingerprintBase {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Without the adapter every result here would be the scripted reader's.
    ASSERT_EQ(QuivoSim_FingerprintSeam(), QUIVOSIM_SEAM_ADAPTER) << "the adapter does not serve the fingerprint calls";
    static int anchor;
    ASSERT_TRUE(cap_.OpenBeside(&anchor));  // the one the adapter loads from the SDK's folder
    cap_.Reset();
    OpenDialog();
  }
  // A capture through the button's command, its first report handled.
  void Capture(int id) {
    QuivoMemory& held = id == IDC_GET_TEMPLATE ? dlg_.m_hTemplate : dlg_.m_hFeature;
    const QuivoMemory before = held;
    const size_t boxes = hl::MessageBoxes().size();
    Click(id);
    ASSERT_EQ(hl::MessageBoxes().size(), boxes + 1);
    ASSERT_EQ(hl::MessageBoxes().back().text, L"请按压手指！");
    for (int i = 0; i < 60 && hl::MessageBoxes().size() == boxes + 1; ++i) hl::WaitForUiCall(1000);
    ASSERT_GT(hl::MessageBoxes().size(), boxes + 1) << "no report came";
    EXPECT_NE(held, before);
    ASSERT_NE(held, 0u);
  }
  std::wstring Compare() {
    Click(IDC_COMPARE);
    return hl::MessageBoxes().back().text;
  }
  static int ScoreOf(const std::wstring& text) {
    const size_t colon = text.find(L':');
    return colon == std::wstring::npos ? -1000 : std::stoi(text.substr(colon + 1));
  }
  DactalgCapControls cap_;
};

TEST_F(AdapterRoadTest, TwoImpressionsOfOneFingerMatchAndTwoFingersDoNot) {
  cap_.SetFinger(31, 0);  // every capture from now on a fresh impression: another turn, shift and noise
  Capture(IDC_GET_TEMPLATE);
  Capture(IDC_GET_FEATURE);
  const std::wstring same = Compare();
  EXPECT_EQ(same.rfind(L"匹配成功:", 0), 0u) << std::string(same.begin(), same.end());
  EXPECT_GE(ScoreOf(same), 50);
  EXPECT_LE(ScoreOf(same), 100);

  cap_.SetFinger(32, 0);
  Capture(IDC_GET_FEATURE);
  const std::wstring other = Compare();
  EXPECT_EQ(other.rfind(L"匹配失败:", 0), 0u) << std::string(other.begin(), other.end());
  EXPECT_LT(ScoreOf(other), 50);
  EXPECT_GE(ScoreOf(other), 0);
  for (const wchar_t* file : {L"D:\\template.jpg", L"D:\\feature.jpg"}) {
    QuivoSimSavedFile saved{};
    ASSERT_EQ(QuivoSim_SavedFile(file, &saved), 1);
    EXPECT_EQ(saved.image.width, 256);
    EXPECT_EQ(saved.image.height, 360);
    EXPECT_EQ(saved.image.channels, 1);
  }
  EXPECT_EQ(QuivoSim_FingerprintSeam(), QUIVOSIM_SEAM_ADAPTER);
}

// The print the device gave is the JPEG the dialog saved: the frame and the file go to the folder
// FP_PRINTS_DIR names, where a decoder that is not the writer compares them.
TEST_F(AdapterRoadTest, TheDevicesPrintIsSavedAsA256By360Jpeg) {
  testing_support::FingerOptions options;
  options.seed = 41;
  const testing_support::RidgeImage finger = testing_support::Finger(options);
  ASSERT_EQ(finger.pixels.size(), 256u * 360u);
  cap_.SetFinger(41, 1 << 30);  // after this frame only blank ones, which never beat it
  ASSERT_EQ(cap_.QueueFrame(finger.pixels.data()), 1);
  Capture(IDC_GET_TEMPLATE);
  EXPECT_EQ(hl::MessageBoxes().back().text, L"获取指纹模板成功");
  QuivoSimSavedFile saved{};
  ASSERT_EQ(QuivoSim_SavedFile(L"D:\\template.jpg", &saved), 1);
  EXPECT_EQ(saved.format, QUIVOSIM_FORMAT_JPG);

  const auto out = platform::GetEnvironmentValue(L"FP_PRINTS_DIR");
  if (!out) return;
  const std::filesystem::path folder = platform::ToNativePath(*out);
  std::filesystem::create_directories(folder);
  std::error_code ec;
  std::filesystem::copy_file(platform::ToNativePath(L"D:\\template.jpg"), folder / "template.jpg",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  std::ofstream pgm(folder / "template_frame.pgm", std::ios::binary);
  pgm << "P5\n256 360\n255\n";
  pgm.write(reinterpret_cast<const char*>(finger.pixels.data()), static_cast<std::streamsize>(finger.pixels.size()));
  ASSERT_TRUE(pgm.good());
}

}  // namespace
