// OCR of the frame and of the two files D:\1.jpg and D:\2.jpg: the SDK calls, the message boxes,
// the list's life through the background reports and the close that stops a running request.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drive_fixture.h"
#include "sdk_calls.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;

// The frame and the list flow end with the same two texts, so a test knows which flow spoke by the
// command it sent.
constexpr wchar_t kSucceeded[] = L"ocr识别成功！";
constexpr wchar_t kFailed[] = L"ocr识别失败！";

// The dialog dlg_ comes from the base fixture and is opened in SetUp, so each test starts with a
// running video and with none of the four files on D:.
class OcrTest : public vistrel_test::DriveDTest {
 protected:
  void SetUp() override {
    DriveDTest::SetUp();
    // Files left by an earlier test would count as fresh output or as inputs, so outputs and
    // inputs are both removed first.
    RemoveOnD(L"ocr.pdf");
    RemoveOnD(L"ocrList.pdf");
    RemoveOnD(L"1.jpg");
    RemoveOnD(L"2.jpg");
    hl::Open(dlg_);
    ASSERT_TRUE(hl::Select(dlg_, IDC_RESOLUTION_LIST, 3));  // 640 x 480
    ASSERT_NE(dlg_.m_hVideo, 0u);
  }
  // The list's two inputs, written through the SDK as a user's files would be there.
  void WriteInputs(bool first = true, bool second = true) {
    // One picture is landscape and one portrait, and the flags let a test leave either of them
    // out.
    for (auto [wanted, name, w, h] : {std::tuple{first, L"D:\\1.jpg", 320, 240}, std::tuple{second, L"D:\\2.jpg", 240, 320}}) {
      if (!wanted) continue;
      const QuivoImage image = QuivoGlobal_CreateImage(w, h, 3);
      ASSERT_NE(QuivoImage_Save(image, name, 0), 0);
      // The image handle is released here so that later checks for zero live images count just
      // what the dialog holds.
      QuivoImage_Release(image);
    }
    // The calls made to write the files are dropped, so the log a test reads begins with its own
    // request.
    QuivoSim_ClearCalls();
  }
  void Ocr() { dlg_.SendCommand(IDC_OCR, ui::kBnClicked); }
  void OcrList() { dlg_.SendCommand(IDC_OCR_LIST, ui::kBnClicked); }
  // Lets the recognition take images more steps and brings its reports to the dialog.
  void Step(int images) {
    // The order matters: let the recognition advance, wait until it rests, then run the queued
    // reports. Pumping before the wait could miss a report still on its way.
    QuivoSim_StepOcr(images);
    ASSERT_EQ(QuivoSim_WaitOcrIdle(), 1);
    hl::PumpUiCalls();
  }
  // Checks the owner and caption of each box on the way. The boxes are not cleared, so a test that
  // expects new ones clears Boxes() first.
  std::vector<std::wstring> BoxTexts() {
    std::vector<std::wstring> texts;
    for (const auto& b : Boxes()) {
      EXPECT_EQ(b.owner, &dlg_);
      EXPECT_EQ(b.caption, L"quivoDllDemo");  // the application's name
      texts.push_back(b.text);
    }
    return texts;
  }
  static int Count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }
};

TEST_F(OcrTest, WithoutAVideoTellsSoAndRecognisesNothing) {
  dlg_.SendCommand(IDC_CLOSE_VIDEO, ui::kBnClicked);
  QuivoSim_ClearCalls();
  Ocr();
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"视频未打开！"});
  // The missing video is noticed before any SDK call, not through a call that fails.
  EXPECT_TRUE(vistrel_test::CallNames().empty());
}

TEST_F(OcrTest, TheFrameIsRecognisedAndSavedToOcrPdf) {
  QuivoSim_ClearCalls();
  Ocr();
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kSucceeded});
  const std::vector<std::string> calls = vistrel_test::CallLines();
  // An assertion rather than an expectation, because the lines below index into the vector.
  ASSERT_EQ(calls.size(), 5u);
  // The handle is not known beforehand, so it is read from the end of the first line: a line
  // ending in ") = 7" gives "7". The later lines must then name the same image.
  const std::string image = calls[0].substr(calls[0].rfind(' ') + 1);
  EXPECT_EQ(calls[0], "QuivoVideo_CreateImage(" + std::to_string(dlg_.m_hVideo) + ", 0, " +
                          std::to_string(dlg_.m_hView) + ") = " + image);
  EXPECT_EQ(calls[1], "QuivoGlobal_DiscernOcr(1, " + image + ", 0, 0) = 1");
  EXPECT_EQ(calls[2], "QuivoGlobal_WaitOcrDiscern() = 1");
  // The log writes a path with its backslashes doubled, so D:\ocr.pdf appears with two of them;
  // the raw string spells that out.
  EXPECT_EQ(calls[3], R"(QuivoGlobal_SaveOcr("D:\\ocr.pdf", 0) = 1)");
  EXPECT_EQ(calls[4], "QuivoImage_Release(" + image + ")");
  EXPECT_TRUE(ExistsOnD(L"ocr.pdf"));
}

// Each step of the frame's OCR fails in turn. Whichever it is, the steps after it are skipped, the
// still is released and one failure box is shown.
TEST_F(OcrTest, AFailedRecognitionOrSaveTellsOfFailure) {
  struct Case {
    const char* fault;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"QuivoGlobal_DiscernOcr", {"QuivoVideo_CreateImage", "QuivoGlobal_DiscernOcr", "QuivoImage_Release"}},
      {"QuivoGlobal_WaitOcrDiscern",
       {"QuivoVideo_CreateImage", "QuivoGlobal_DiscernOcr", "QuivoGlobal_WaitOcrDiscern", "QuivoImage_Release"}},
      {"QuivoGlobal_SaveOcr",
       {"QuivoVideo_CreateImage", "QuivoGlobal_DiscernOcr", "QuivoGlobal_WaitOcrDiscern", "QuivoGlobal_SaveOcr",
        "QuivoImage_Release"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Boxes().clear();
    QuivoSim_ClearCalls();
    // The fault hits one call, so it is armed again for each row, and the steps before the failing
    // one work normally.
    ASSERT_EQ(QuivoSim_FailNext(c.fault, 1), 1);
    Ocr();
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kFailed});
    EXPECT_EQ(vistrel_test::CallNames(), c.calls);
    EXPECT_FALSE(ExistsOnD(L"ocr.pdf"));
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);
  }
  // No still: nothing to recognise and nothing to tell.
  Boxes().clear();
  // When the still itself cannot be made there is no handle, so the log must not show a release
  // either.
  ASSERT_EQ(QuivoSim_FailNext("QuivoVideo_CreateImage", 1), 1);
  QuivoSim_ClearCalls();
  Ocr();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(vistrel_test::CallNames(), std::vector<std::string>{"QuivoVideo_CreateImage"});
}

TEST_F(OcrTest, ProgressKeepsTheListAndTheEndSavesItsPages) {
  WriteInputs();
  // With this pace the recognition moves on when Step allows it, which lets the test look at the
  // dialog between the two images.
  QuivoSim_SetOcrPace(1);
  QuivoSim_ScriptOcrText(L"first");
  QuivoSim_ScriptOcrText(L"second");
  OcrList();
  EXPECT_TRUE(Boxes().empty());  // the handler returns at once
  ASSERT_NE(dlg_.m_hOcrList, 0u);
  // Kept in a local because the member goes back to 0 at the end, and the release is checked
  // against this value.
  const QuivoImageList list = dlg_.m_hOcrList;
  EXPECT_EQ(dlg_.m_bOcrListBusy, 1);
  const std::vector<std::string> calls = vistrel_test::CallLines();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0], "QuivoGlobal_CreateImageList() = " + std::to_string(list));
  // The line is cut before its result, as the new image's handle cannot be predicted.
  EXPECT_EQ(calls[1].substr(0, calls[1].find(" =")), R"(QuivoGlobal_CreateImageFromFile("D:\\1.jpg", 0))");
  EXPECT_EQ(calls[2].substr(0, calls[2].find(" =")), R"(QuivoGlobal_CreateImageFromFile("D:\\2.jpg", 0))");
  // Cutting at the first comma leaves the call and its first argument, enough to show that both
  // images go into this one list.
  EXPECT_EQ(calls[3].substr(0, calls[3].find(", ")), "QuivoImageList_Add(" + std::to_string(list));
  EXPECT_EQ(calls[4].substr(0, calls[4].find(", ")), "QuivoImageList_Add(" + std::to_string(list));
  // The cut drops the arguments from the first hexadecimal one on; the result after them is
  // checked separately on the next line.
  EXPECT_EQ(calls[5].substr(0, calls[5].find(", 0x")), "QuivoGlobal_DiscernOcrList(1, " + std::to_string(list));
  EXPECT_EQ(calls[5].substr(calls[5].size() - 4), " = 1");

  Step(1);  // one image done: a progress report
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(dlg_.m_hOcrList, list);
  EXPECT_EQ(dlg_.m_bOcrListBusy, 1);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGELIST), 1);

  QuivoSim_ClearCalls();
  Step(1);  // the second image and the end
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kSucceeded});
  EXPECT_EQ(dlg_.m_hOcrList, 0u);
  EXPECT_EQ(dlg_.m_bOcrListBusy, 0);
  // The second image brings a progress report and then the final one, whose second value is 0. The
  // list is released before the save, which does not take it as an argument.
  EXPECT_EQ(vistrel_test::CallLines(),
            (std::vector<std::string>{"-> OcrListEvent(1, 1)", "-> OcrListEvent(1, 0)",
                                      "QuivoImageList_Release(" + std::to_string(list) + ")",
                                      R"(QuivoGlobal_SaveOcr("D:\\ocrList.pdf", 0) = 1)"}));
  EXPECT_TRUE(ExistsOnD(L"ocrList.pdf"));
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);
}

TEST_F(OcrTest, AFailureReportTellsOfFailureAndReleasesTheList) {
  WriteInputs();
  // No pace is set in this test, so the recognition runs to its failure without being stepped.
  QuivoSim_FailOcrListAt(1);
  OcrList();
  ASSERT_EQ(QuivoSim_WaitOcrIdle(), 1);
  hl::PumpUiCalls();
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kFailed});
  EXPECT_EQ(dlg_.m_hOcrList, 0u);
  EXPECT_EQ(dlg_.m_bOcrListBusy, 0);
  EXPECT_FALSE(ExistsOnD(L"ocrList.pdf"));
  const std::vector<std::string> names = vistrel_test::CallNames();
  EXPECT_EQ(Count(names, "QuivoGlobal_SaveOcr"), 0);
  // One release exactly: none would leak the list, and two would release a handle that is already
  // gone.
  EXPECT_EQ(Count(names, "QuivoImageList_Release"), 1);
}

TEST_F(OcrTest, AMissingInputIsToldAndItsEmptyListGoesBeforeTheNext) {
  // The first pass writes just 2.jpg and the second just 1.jpg, so each input is missing once.
  for (bool first : {false, true}) {
    SCOPED_TRACE(first ? "2.jpg missing" : "1.jpg missing");
    RemoveOnD(L"1.jpg");
    RemoveOnD(L"2.jpg");
    WriteInputs(first, !first);
    Boxes().clear();
    // This is 0 in the first pass. In the second it is the empty list that the first request left
    // behind, so the block below runs then.
    const QuivoImageList before = dlg_.m_hOcrList;
    OcrList();
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"没有找到1.jpg或2.jpg"});
    ASSERT_NE(dlg_.m_hOcrList, 0u);  // the empty list stays held
    EXPECT_EQ(dlg_.m_bOcrListBusy, 0);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);  // the one that loaded is released
    // One live list after two requests shows that the earlier one was not leaked.
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGELIST), 1);
    if (before) {
      // The list of the earlier request went before the new one was made.
      const std::vector<std::string> calls = vistrel_test::CallLines();
      ASSERT_GE(calls.size(), 2u);
      EXPECT_EQ(calls[0], "QuivoImageList_Release(" + std::to_string(before) + ")");
      EXPECT_EQ(calls[1].substr(0, calls[1].find('(')), "QuivoGlobal_CreateImageList");
    }
  }
  // The close releases the list still held, after stopping the recognition.
  QuivoSim_ClearCalls();
  hl::CloseBox(dlg_);
  const std::vector<std::string> names = vistrel_test::CallNames();
  const auto stop = std::find(names.begin(), names.end(), "QuivoGlobal_StopOcrDiscern");
  ASSERT_NE(stop, names.end());
  // The release comes directly after the stop, so the recognition is no longer running when its
  // list goes away.
  EXPECT_EQ(*(stop + 1), "QuivoImageList_Release");
}

TEST_F(OcrTest, ARequestWhileOneRunsIsRefusedWithoutAnSdkCall) {
  WriteInputs();
  QuivoSim_SetOcrPace(1);
  OcrList();
  const QuivoImageList list = dlg_.m_hOcrList;
  ASSERT_NE(list, 0u);
  // One of two images is done, so the recognition is still busy when the second request comes.
  Step(1);
  QuivoSim_ClearCalls();
  OcrList();
  EXPECT_TRUE(vistrel_test::CallLines().empty());
  EXPECT_TRUE(Boxes().empty());
  // The refused request must not replace the held list, since the running recognition still uses
  // it and its end releases it.
  EXPECT_EQ(dlg_.m_hOcrList, list);
  Step(1);
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kSucceeded});
  // Once it ended, the next request runs.
  Boxes().clear();
  // The input files are still on D:, so the new request needs no preparation.
  OcrList();
  // Two steps cover both images, and with them the end of the recognition.
  Step(2);
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kSucceeded});
}

// The request fails either when the list is handed over or earlier, when an image is added. Both
// must leave the dialog ready for another try.
TEST_F(OcrTest, ARequestTheSdkDoesNotStartEndsAtOnce) {
  for (const char* fault : {"QuivoGlobal_DiscernOcrList", "QuivoImageList_Add"}) {
    SCOPED_TRACE(fault);
    WriteInputs();
    Boxes().clear();
    ASSERT_EQ(QuivoSim_FailNext(fault, 1), 1);
    OcrList();
    // The box is there without any pumping, so the handler itself reports this failure instead of
    // waiting for a background report.
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kFailed});
    EXPECT_EQ(dlg_.m_hOcrList, 0u);
    EXPECT_EQ(dlg_.m_bOcrListBusy, 0);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGELIST), 0);
  }
}

TEST_F(OcrTest, ACloseMidRecognitionStopsItAndDropsItsLateReport) {
  WriteInputs();
  QuivoSim_SetOcrPace(1);
  OcrList();
  ASSERT_NE(dlg_.m_hOcrList, 0u);
  // Step is not used here because it would also run the queued report, and this test needs it
  // still waiting when the dialog closes.
  QuivoSim_StepOcr(1);
  ASSERT_EQ(QuivoSim_WaitOcrIdle(), 1);
  ASSERT_TRUE(hl::WaitForPendingUiCall(10000));  // a progress report queued, not yet run
  EXPECT_EQ(QuivoSim_OcrRunning(), 1);
  QuivoSim_ClearCalls();
  hl::CloseBox(dlg_);
  EXPECT_EQ(QuivoSim_OcrRunning(), 0);  // the stop waited for the recognition to end
  const std::vector<std::string> names = vistrel_test::CallNames();
  const auto stop = std::find(names.begin(), names.end(), "QuivoGlobal_StopOcrDiscern");
  ASSERT_NE(stop, names.end());
  EXPECT_EQ(*(stop + 1), "QuivoImageList_Release");
  EXPECT_EQ(dlg_.m_hOcrList, 0u);
  // The queued report runs now, after the close. It must find nothing to do: no box and no saved
  // file.
  hl::PumpUiCalls();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Count(vistrel_test::CallNames(), "QuivoGlobal_SaveOcr"), 0);
}

TEST_F(OcrTest, AFinalReportQueuedBeforeTheCloseIsDropped) {
  WriteInputs();
  // Without a pace the recognition runs through on its own, so even its final report is queued
  // before the close.
  OcrList();
  ASSERT_EQ(QuivoSim_WaitOcrIdle(), 1);  // all three reports made, none run yet
  ASSERT_TRUE(hl::WaitForPendingUiCall(10000));
  EXPECT_EQ(QuivoSim_OcrRunning(), 0);
  hl::CloseBox(dlg_);
  // Cleared after the close, so the calls of the shut-down are left out and anything logged below
  // would come from a late report.
  QuivoSim_ClearCalls();
  hl::PumpUiCalls();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(vistrel_test::CallNames().empty());
}

}  // namespace
