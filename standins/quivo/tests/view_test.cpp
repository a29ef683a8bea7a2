// The live view: a selected video shows, raises its view event once, then gets a frame every 100 ms
// of the library's clock whose lit block moves on each second; text over it; the BSTR taken over.
#include <atomic>

#include "frames.h"
#include "platform/bstr.h"
#include "quivo_fixture.h"

namespace {

struct ViewEvents {
  platform::Mutex m;
  std::vector<std::array<int, 4>> values;
  std::vector<std::thread::id> threads;
  platform::ManualResetEvent arrived;
  static void PLATFORM_STDCALL Callback(int a, int b, int c, int d, void* user) {
    auto* self = static_cast<ViewEvents*>(user);
    platform::MutexLock lock(self->m);
    self->values.push_back({a, b, c, d});
    self->threads.push_back(std::this_thread::get_id());
    self->arrived.Set();
  }
  size_t Count() {
    platform::MutexLock lock(m);
    return values.size();
  }
};

int Rgb(quivo::Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; }

// A video of 640 x 480 of the main camera, shown in a view without host window.
class LiveView : public QuivoTest {
 protected:
  void Open(int eventThread) {
    q().QuivoSim_SetViewEventThread(eventThread);
    device_ = q().QuivoGlobal_CreateDevice(1, 0);
    video_ = q().QuivoDevice_CreateVideo(device_, 3, 2, 0, 0, 0, 0, 0, 2);
    view_ = q().QuivoGlobal_CreateView(nullptr, 0, 0);
    ASSERT_TRUE(device_ && video_ && view_);
    ASSERT_EQ(q().QuivoView_SelectVideo(view_, video_, &ViewEvents::Callback, &events_), 1);
  }
  void Tick(uint32_t ms) {
    q().QuivoSim_AdvanceClock(ms);
    ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
  }
  int LitBlock() {
    const quivo::PageLayout l = quivo::LayoutPage(640, 480);
    const int w = l.firstBlock.x1 - l.firstBlock.x0;
    int lit = -1;
    for (int i = 0; i < quivo::kBlockCount; ++i) {
      const int px = q().QuivoSim_ViewPixel(view_, l.firstBlock.x0 + 2 * w * i + w / 2, l.firstBlock.y0);
      if (px == Rgb(quivo::kLitBlockColor)) {
        EXPECT_EQ(lit, -1) << "two lit blocks";
        lit = i;
      } else {
        EXPECT_EQ(px, Rgb(quivo::kBlockColor)) << i;
      }
    }
    return lit;
  }

  ViewEvents events_;
  QuivoDevice device_ = 0;
  QuivoVideo video_ = 0;
  QuivoView view_ = 0;
};

TEST_F(LiveView, OnTheCallerTheVideoShowsBeforeSelectVideoReturns) {
  Open(QUIVOSIM_ON_CALLER);
  ASSERT_EQ(events_.Count(), 1u);
  EXPECT_EQ(events_.values[0], (std::array<int, 4>{1, 0, 0, 0}));
  EXPECT_EQ(events_.threads[0], std::this_thread::get_id());
  EXPECT_EQ(q().QuivoSim_ViewFrames(view_), 1);
  EXPECT_EQ(q().QuivoSim_ViewVideo(view_), video_);
}

TEST_F(LiveView, FromTheWorkerTheEventComesOnceOnAnotherThread) {
  Open(QUIVOSIM_ON_WORKER);
  ASSERT_TRUE(events_.arrived.Wait(10000));
  ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
  ASSERT_EQ(events_.Count(), 1u);
  EXPECT_EQ(events_.values[0][1], 0);
  EXPECT_EQ(events_.values[0][3], 0);
  EXPECT_NE(events_.threads[0], std::this_thread::get_id());
  EXPECT_EQ(q().QuivoSim_ViewFrames(view_), 1);
  Tick(300);
  EXPECT_EQ(events_.Count(), 1u);  // frames go on without events
}

TEST_F(LiveView, FramesShowAPageOnADeskWithABlockMovingEachSecond) {
  Open(QUIVOSIM_ON_CALLER);
  int w = 0, h = 0;
  ASSERT_EQ(q().QuivoSim_ViewFrameSize(view_, &w, &h), 1);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  const quivo::PageLayout l = quivo::LayoutPage(640, 480);
  EXPECT_EQ(q().QuivoSim_ViewPixel(view_, 0, 0), Rgb(quivo::kDeskColor));
  EXPECT_EQ(q().QuivoSim_ViewPixel(view_, l.page.x0, l.page.y0), Rgb(quivo::kPaperColor));
  EXPECT_EQ(q().QuivoSim_ViewPixel(view_, l.firstLine.x0, l.firstLine.y0), Rgb(quivo::kInkColor));
  EXPECT_EQ(q().QuivoSim_ViewPixel(view_, 640, 0), -1);
  EXPECT_EQ(LitBlock(), 0);

  Tick(900);
  EXPECT_EQ(q().QuivoSim_ViewFrames(view_), 2);  // one frame per wake: a late worker skips frames
  EXPECT_EQ(LitBlock(), 0);
  Tick(100);
  EXPECT_EQ(q().QuivoSim_ViewFrames(view_), 3);
  EXPECT_EQ(LitBlock(), 1);
  Tick(50);
  EXPECT_EQ(q().QuivoSim_ViewFrames(view_), 3);  // not due yet
  Tick(7000);
  EXPECT_EQ(LitBlock(), 0);  // 8.05 s: round the row once
}

TEST_F(LiveView, ALargeVideoIsShownAtThePreviewSizeAndStillsKeepTheirs) {
  Open(QUIVOSIM_ON_CALLER);
  const QuivoVideo large = q().QuivoDevice_CreateVideo(device_, 0, 2, 0, 0, 0, 0, 0, 2);  // MJPG 1600 x 1200
  ASSERT_EQ(q().QuivoView_SelectVideo(view_, large, &ViewEvents::Callback, &events_), 1);
  int w = 0, h = 0;
  ASSERT_EQ(q().QuivoSim_ViewFrameSize(view_, &w, &h), 1);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  const QuivoImage still = q().QuivoVideo_CreateImage(large, 0, view_);
  EXPECT_EQ(q().QuivoImage_GetWidth(still), 1600);
  EXPECT_EQ(q().QuivoImage_GetHeight(still), 1200);
  q().QuivoImage_Release(still);
  q().QuivoVideo_Release(large);
}

TEST_F(LiveView, AVideoReleasedOrACameraPulledOutGetsNoMoreFrames) {
  Open(QUIVOSIM_ON_CALLER);
  q().QuivoVideo_Release(video_);
  EXPECT_EQ(q().QuivoSim_ViewVideo(view_), 0u);
  Tick(500);
  EXPECT_EQ(q().QuivoSim_ViewFrames(view_), 1);

  const QuivoVideo second = q().QuivoDevice_CreateVideo(device_, 0, 1, 0, 0, 0, 0, 0, 2);
  ASSERT_EQ(q().QuivoView_SelectVideo(view_, second, &ViewEvents::Callback, &events_), 1);
  EXPECT_EQ(q().QuivoSim_ViewFrames(view_), 2);
  ASSERT_EQ(q().QuivoSim_RemoveCamera(q().QuivoSim_CameraAt(0), QUIVOSIM_ON_CALLER), 1);
  Tick(500);
  EXPECT_EQ(q().QuivoSim_ViewFrames(view_), 2);
  EXPECT_EQ(events_.Count(), 2u);
  q().QuivoVideo_Release(second);
}

TEST_F(LiveView, ASelectionReplacedBeforeItShowsRaisesOnlyTheLatestEvent) {
  Open(QUIVOSIM_ON_WORKER);
  const QuivoVideo other = q().QuivoDevice_CreateVideo(device_, 0, 1, 0, 0, 0, 0, 0, 2);
  ASSERT_EQ(q().QuivoView_SelectVideo(view_, other, &ViewEvents::Callback, &events_), 1);
  ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
  // The first selection may have shown before the second came; the second always does, last.
  ASSERT_GE(events_.Count(), 1u);
  ASSERT_LE(events_.Count(), 2u);
  EXPECT_EQ(q().QuivoSim_ViewVideo(view_), other);
  int w = 0, h = 0;
  ASSERT_EQ(q().QuivoSim_ViewFrameSize(view_, &w, &h), 1);
  EXPECT_EQ(w, 640);  // YUY2 resolution 0

  ASSERT_EQ(q().QuivoView_SelectVideo(view_, 0, nullptr, nullptr), 1);  // nothing shown
  EXPECT_EQ(q().QuivoSim_ViewVideo(view_), 0u);
  EXPECT_EQ(q().QuivoView_SelectVideo(view_, 12345, nullptr, nullptr), 0);
  EXPECT_EQ(q().QuivoView_SelectVideo(0, other, nullptr, nullptr), 0);
  q().QuivoVideo_Release(other);
}

TEST_F(LiveView, RaisedEventsCarryTheirValuesOnTheChosenThread) {
  Open(QUIVOSIM_ON_CALLER);
  ASSERT_EQ(q().QuivoSim_RaiseViewEvent(view_, 3, 1, 4, 1), 1);
  ASSERT_EQ(events_.Count(), 2u);
  EXPECT_EQ(events_.values[1], (std::array<int, 4>{3, 1, 4, 1}));
  q().QuivoSim_SetViewEventThread(QUIVOSIM_ON_WORKER);
  ASSERT_EQ(q().QuivoSim_RaiseViewEvent(view_, 5, 0, 9, 2), 1);
  ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
  ASSERT_EQ(events_.Count(), 3u);
  EXPECT_EQ(events_.values[2], (std::array<int, 4>{5, 0, 9, 2}));
  EXPECT_NE(events_.threads[2], std::this_thread::get_id());
  const QuivoView bare = q().QuivoGlobal_CreateView(nullptr, 0, 0);
  EXPECT_EQ(q().QuivoSim_RaiseViewEvent(bare, 1, 0, 0, 0), 0);  // no callback given
}

TEST_F(LiveView, TextIsShownInItsColourAndTheBstrIsTakenOver) {
  Open(QUIVOSIM_ON_CALLER);
  EXPECT_EQ(ViewText(q(), view_), L"<none>");
  const std::wstring wait = L"\x6253\x5f00\x89c6\x9891\x4e2d...";
  ASSERT_EQ(q().QuivoView_SetText(view_, platform::AllocBstr(wait.c_str()), 16777215u), 1);
  EXPECT_EQ(ViewText(q(), view_), wait);
  EXPECT_EQ(q().QuivoSim_ViewTextColor(view_), 16777215u);
  ASSERT_EQ(q().QuivoView_SetText(view_, platform::AllocBstr(L""), 255u), 1);
  EXPECT_EQ(ViewText(q(), view_), L"");
  ASSERT_EQ(q().QuivoView_SetText(view_, nullptr, 0), 1);
  EXPECT_EQ(ViewText(q(), view_), L"<none>");
  // Freed by the library even when the call fails (a leak would stop the sanitised build).
  EXPECT_EQ(q().QuivoView_SetText(0, platform::AllocBstr(L"lost"), 0), 0);
  EXPECT_EQ(q().QuivoView_SetText(device_, platform::AllocBstr(L"lost"), 0), 0);
  const wchar_t inner[] = {L'a', L'\0', L'b'};
  ASSERT_EQ(q().QuivoView_SetText(view_, platform::AllocBstrLen(inner, 3), 0), 1);
  EXPECT_EQ(q().QuivoSim_ViewText(view_, nullptr, 0), 3);
}

TEST_F(LiveView, AWaitTextGivenWhileTheVideoOpensGoesOnceItHasOpened) {
  Open(QUIVOSIM_ON_WORKER);
  ASSERT_EQ(q().QuivoView_SetText(view_, platform::AllocBstr(L"wait"), 16777215u), 1);
  Tick(500);
  EXPECT_EQ(ViewText(q(), view_), L"wait");
  Tick(600);
  EXPECT_EQ(ViewText(q(), view_), L"<none>");
  // A text given once the video shows stays.
  ASSERT_EQ(q().QuivoView_SetText(view_, platform::AllocBstr(L"note"), 255u), 1);
  Tick(3000);
  EXPECT_EQ(ViewText(q(), view_), L"note");
}

}  // namespace
