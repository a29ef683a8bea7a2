// OCR as a host meets it: image lists that own their images, images read from files, one
// recognition at a time, the list's reports on the library's thread and the stop that ends them.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/paths.h"
#include "quivo_fixture.h"
#include "testing/temp_folder.h"

namespace {

// Runs text recognition through the API table, covering who owns the images, how files are read
// back, and how a run reports, fails and is stopped. A list takes over the images added to it, so
// the fixture releases the list and then expects no live handle of any family. Callback sorts a
// list's reports into atomic counters, because they come from another thread than the one that
// reads them. Tests wait for recognition to go idle before reading the counters, and the paced
// test lets a run advance only by explicit steps, so that it can be caught halfway.
struct Reports {
  std::atomic<int> progress{0}, done{0}, failed{0}, onCaller{0};
  // Taken where the object is built, so a Reports must be created on the thread that makes the API
  // calls.
  std::thread::id caller = std::this_thread::get_id();
  static void PLATFORM_STDCALL Callback(int type, int status, void* user) {
    auto* r = static_cast<Reports*>(user);
    // Other types are left uncounted. Of type 1, status 1 is progress, 0 the end and anything else
    // a failure, so a full run over three images gives progress 3 and done 1.
    if (type != 1) return;
    (status == 1 ? r->progress : status == 0 ? r->done : r->failed)++;
    if (std::this_thread::get_id() == r->caller) r->onCaller++;
  }
};

class Ocr : public QuivoTest {
 protected:
  void TearDown() override {
    q().QuivoImageList_Release(list_);
    // A test cut short by a failed ASSERT has not released its own handles, so the leak check
    // would only add noise.
    if (!HasFatalFailure()) {
      EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    }
    QuivoTest::TearDown();
  }
  // A list of n blank images.
  void MakeList(int n) {
    list_ = q().QuivoGlobal_CreateImageList();
    ASSERT_NE(list_, 0u);
    // The new image's handle is not kept, since the list owns it once Add returns 1.
    for (int i = 0; i < n; ++i) ASSERT_EQ(q().QuivoImageList_Add(list_, q().QuivoGlobal_CreateImage(20, 10, 3)), 1);
  }
  QuivoImageList list_ = 0;
  Reports reports_;
};

TEST_F(Ocr, AListHoldsItsImagesAndReleasesThemWithItself) {
  MakeList(2);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 2);
  const QuivoImage other = q().QuivoGlobal_CreateImage(4, 4, 1);
  const QuivoImage stray = q().QuivoGlobal_CreateImage(4, 4, 1);
  const QuivoImageList second = q().QuivoGlobal_CreateImageList();
  EXPECT_EQ(q().QuivoImageList_Add(second, other), 1);
  EXPECT_EQ(q().QuivoImageList_Add(list_, other), 0);  // held by one list already
  EXPECT_EQ(q().QuivoImageList_Add(list_, 0), 0);
  EXPECT_EQ(q().QuivoImageList_Add(0, stray), 0);  // refused: the image stays the host's
  q().QuivoImageList_Release(second);
  q().QuivoImageList_Release(list_);
  // The list is gone already; zero keeps TearDown from passing the old handle again.
  list_ = 0;
  // Four images were alive: two in the list, one in the second list and the stray. Both lists took
  // theirs along, which leaves the stray.
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 1);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGELIST), 0);
  q().QuivoImage_Release(other);  // stale by now: nothing happens
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 1);
  q().QuivoImage_Release(stray);
}

TEST_F(Ocr, ImagesAreReadBackFromFilesAndOtherFilesGiveNone) {
  testing_support::TempFolder folder;
  const QuivoImage image = q().QuivoGlobal_CreateImage(7, 5, 3);
  // The last pixel of the first row, with three different colour bytes: a file read back mirrored,
  // upside down or with red and blue swapped would fail the check below.
  ASSERT_EQ(q().QuivoSim_SetImagePixel(image, 6, 0, 0x123456u), 1);
  for (const wchar_t* name : {L"a.png", L"a.bmp", L"a.tga"}) {
    // Each name is five characters long; a longer one would be cut short in the trace.
    SCOPED_TRACE(std::string(name, name + 5));
    ASSERT_NE(q().QuivoImage_Save(image, folder.AppPath(name).c_str(), 0), 0);
    const QuivoImage back = q().QuivoGlobal_CreateImageFromFile(folder.AppPath(name).c_str(), 0);
    ASSERT_NE(back, 0u);
    EXPECT_EQ(q().QuivoImage_GetWidth(back), 7);
    EXPECT_EQ(q().QuivoImage_GetHeight(back), 5);
    EXPECT_EQ(q().QuivoSim_ImagePixel(back, 6, 0), 0x123456);  // lossless formats: the very pixel
    EXPECT_EQ(q().QuivoSim_ImagePixel(back, 0, 0), 0xFFFFFF);
    q().QuivoImage_Release(back);
  }
  q().QuivoImage_Release(image);
  ASSERT_TRUE(folder.WriteFile("junk.jpg", "not a picture at all"));
  EXPECT_EQ(q().QuivoGlobal_CreateImageFromFile(folder.AppPath(L"junk.jpg").c_str(), 0), 0u);
  ASSERT_TRUE(folder.WriteFile("empty.png", ""));
  EXPECT_EQ(q().QuivoGlobal_CreateImageFromFile(folder.AppPath(L"empty.png").c_str(), 0), 0u);
  EXPECT_EQ(q().QuivoGlobal_CreateImageFromFile(folder.AppPath(L"missing.png").c_str(), 0), 0u);
  EXPECT_EQ(q().QuivoGlobal_CreateImageFromFile(nullptr, 0), 0u);
}

TEST_F(Ocr, AListReportsEachImageThenItsEndFromTheLibrarysThread) {
  MakeList(3);
  ASSERT_NE(q().QuivoGlobal_DiscernOcrList(1, list_, &Reports::Callback, &reports_), 0);
  ASSERT_EQ(q().QuivoSim_WaitOcrIdle(), 1);
  EXPECT_EQ(reports_.progress.load(), 3);
  EXPECT_EQ(reports_.done.load(), 1);
  EXPECT_EQ(reports_.failed.load(), 0);
  EXPECT_EQ(reports_.onCaller.load(), 0);
  EXPECT_EQ(q().QuivoSim_OcrRunning(), 0);

  // A failure at the second image: one progress report, then the failure, and no result is kept.
  Reports failing;
  // Counted from 0, so 1 is the second image and only the first one reports progress.
  q().QuivoSim_FailOcrListAt(1);
  ASSERT_NE(q().QuivoGlobal_DiscernOcrList(1, list_, &Reports::Callback, &failing), 0);
  // Also needed because failing is a local: the library's thread holds its address until the run
  // is over.
  ASSERT_EQ(q().QuivoSim_WaitOcrIdle(), 1);
  EXPECT_EQ(failing.progress.load(), 1);
  EXPECT_EQ(failing.failed.load(), 1);
  EXPECT_EQ(failing.done.load(), 0);
}

TEST_F(Ocr, OneRecognitionRunsAtATimeAndTheStopEndsItsReports) {
  MakeList(2);
  // Set before the start, so the run cannot finish by itself and is still going when the next two
  // starts are refused.
  q().QuivoSim_SetOcrPace(1);
  ASSERT_NE(q().QuivoGlobal_DiscernOcrList(1, list_, &Reports::Callback, &reports_), 0);
  Reports second;
  EXPECT_EQ(q().QuivoGlobal_DiscernOcrList(1, list_, &Reports::Callback, &second), 0);
  const QuivoImage image = q().QuivoGlobal_CreateImage(8, 8, 3);
  EXPECT_EQ(q().QuivoGlobal_DiscernOcr(1, image, 0, 0), 0);
  q().QuivoSim_StepOcr(1);
  // Idle here does not mean finished: after its single step the run is still there for the stop
  // below to end.
  ASSERT_EQ(q().QuivoSim_WaitOcrIdle(), 1);
  EXPECT_EQ(reports_.progress.load(), 1);
  EXPECT_EQ(q().QuivoGlobal_StopOcrDiscern(), 1);
  EXPECT_EQ(q().QuivoSim_OcrRunning(), 0);
  // Steps given after the stop must not revive the run, so progress stays at 1 and done at 0.
  q().QuivoSim_StepOcr(5);
  EXPECT_EQ(reports_.progress.load(), 1);
  EXPECT_EQ(reports_.done.load(), 0);
  EXPECT_EQ(q().QuivoGlobal_StopOcrDiscern(), 0);  // nothing runs
  EXPECT_EQ(second.progress.load() + second.done.load(), 0);

  // The single image: started, waited for and saved; nothing to wait for or save before.
  EXPECT_EQ(q().QuivoGlobal_WaitOcrDiscern(), 0);
  testing_support::TempFolder folder;
  EXPECT_EQ(q().QuivoGlobal_SaveOcr(folder.AppPath(L"none.pdf").c_str(), 0), 0);
  // A refused save must not leave an empty file behind either.
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "none.pdf"));
  ASSERT_NE(q().QuivoGlobal_DiscernOcr(1, image, 0, 0), 0);
  q().QuivoImage_Release(image);  // the recognition keeps what it needs
  EXPECT_NE(q().QuivoGlobal_WaitOcrDiscern(), 0);
  EXPECT_NE(q().QuivoGlobal_SaveOcr(folder.AppPath(L"one.pdf").c_str(), 0), 0);
  EXPECT_GT(std::filesystem::file_size(folder.Path() / "one.pdf"), 100u);
  // The result was saved just above, so it is the missing folder that makes this fail; saving does
  // not create folders.
  EXPECT_EQ(q().QuivoGlobal_SaveOcr(folder.AppPath(L"no\\such\\one.pdf").c_str(), 0), 0);
}

}  // namespace
