// Motion detection: a new page before the camera is reported from the worker, events are raised
// on demand on either thread, and none comes once detection is off or the video is gone.
#include <atomic>

#include "frames.h"
#include "quivo_fixture.h"

namespace {

// Drives motion detection through the API table and checks which events reach a callback and on
// which thread. The recorder notes both callback arguments and the thread under its mutex, then
// signals that it entered and waits at a gate. A test that closes the gate holds the worker inside
// one event while it queues another, disables detection or releases the video. The fixture opens
// one video on camera 0 and has two recorders, so a test can tell whose callback was called.
// Events on the worker arrive asynchronously, so tests wait for it to go idle before they count.
struct MotionEvents {
  struct Event {
    int a, b;
    bool onWorker;
  };
  platform::Mutex m;
  std::vector<Event> events;
  // Must be set before the recorder is passed to Enable, since Callback uses it without a null
  // check.
  const QuivoApi* api = nullptr;
  // While closed, a callback waits in it (on whatever thread it came), after saying it entered.
  platform::ManualResetEvent gate{true};
  // Stays set once a callback has come, so it needs a Reset before a test waits for a later one.
  platform::ManualResetEvent entered;

  static void PLATFORM_STDCALL Callback(int a, int b, void* user) {
    auto* self = static_cast<MotionEvents*>(user);
    const bool onWorker = self->api->QuivoSim_IsWorkerThread() == 1;
    {
      // The lock ends before the wait at the gate, so Count() still works while a callback is held
      // there.
      platform::MutexLock lock(self->m);
      self->events.push_back({a, b, onWorker});
    }
    self->entered.Set();
    self->gate.Wait(10000);
  }
  size_t Count() {
    platform::MutexLock lock(m);
    return events.size();
  }
};

class Motion : public QuivoTest {
 protected:
  void SetUp() override {
    QuivoTest::SetUp();
    events_.api = &q();
    other_.api = &q();
    camera_ = q().QuivoSim_CameraAt(0);
    device_ = q().QuivoGlobal_CreateDevice(1, 0);
    video_ = q().QuivoDevice_CreateVideo(device_, 3, 2, 0, 0, 0, 0, 0, 2);
    ASSERT_TRUE(device_ && video_);
  }
  void TearDown() override {
    // Both gates open before the handles go: a test that stopped at a failed ASSERT may have left
    // the worker waiting in a callback.
    events_.gate.Set();
    other_.gate.Set();
    q().QuivoVideo_Release(video_);
    q().QuivoDevice_Release(device_);
    QuivoTest::TearDown();
  }
  // The recorder's address is the user pointer, so it must outlive every event that can still
  // reach it.
  int Enable(QuivoVideo video, MotionEvents& events) {
    return q().QuivoVideo_EnableMoveDetec(video, 0, &MotionEvents::Callback, &events);
  }
  // A failed ASSERT here only leaves this helper; the calling test records the failure and goes
  // on.
  void Idle() { ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1); }

  MotionEvents events_, other_;
  int camera_ = 0;
  QuivoDevice device_ = 0;
  QuivoVideo video_ = 0;
};

TEST_F(Motion, ANewPageIsReportedFromTheWorkerAndTheMovingBlockIsNot) {
  ASSERT_EQ(Enable(video_, events_), 1);
  EXPECT_EQ(q().QuivoSim_MotionEnabled(video_), 1);
  q().QuivoSim_SetViewEventThread(QUIVOSIM_ON_CALLER);
  const QuivoView view = q().QuivoGlobal_CreateView(nullptr, 0, 0);
  ASSERT_EQ(q().QuivoView_SelectVideo(view, video_, nullptr, nullptr), 1);
  for (int i = 0; i < 3; ++i) {
    q().QuivoSim_AdvanceClock(1000);
    Idle();
  }
  EXPECT_EQ(events_.Count(), 0u);

  ASSERT_EQ(q().QuivoSim_ChangePage(camera_), 1);
  Idle();
  // An ASSERT, because the lines below index events[0], which does not exist in an empty vector.
  ASSERT_EQ(events_.Count(), 1u);
  EXPECT_EQ(events_.events[0].a, 1);
  EXPECT_EQ(events_.events[0].b, 1);  // the first page change this camera saw
  EXPECT_TRUE(events_.events[0].onWorker);
  const std::vector<std::string> calls = Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "-> MotionEvent(1, 1)"), calls.end());

  // Frames and stills show the new page: its first line is longer than the old one's.
  const quivo::PageLayout l = quivo::LayoutPage(640, 480);
  const int textW = l.firstLine.x1 - l.firstLine.x0;
  ASSERT_LT(quivo::LinePercent(0, 0), 90);
  ASSERT_GT(quivo::LinePercent(1, 0), 90);
  // A point 90% along the text width: with text from x = 100 and 400 wide, that is 460. The two
  // asserts above make it paper on the old page and ink on the new one.
  const int x = l.firstLine.x0 + textW * 90 / 100, y = l.firstLine.y0;
  const int ink = (quivo::kInkColor.r << 16) | (quivo::kInkColor.g << 8) | quivo::kInkColor.b;
  const QuivoImage still = q().QuivoVideo_CreateImage(video_, 0, view);
  EXPECT_EQ(q().QuivoSim_ImagePixel(still, x, y), ink);
  // The still was made on request, but the view needs another frame before it can show the new
  // page.
  q().QuivoSim_AdvanceClock(100);
  Idle();
  EXPECT_EQ(q().QuivoSim_ViewPixel(view, x, y), ink);
  q().QuivoImage_Release(still);
  q().QuivoView_Release(view);

  EXPECT_EQ(q().QuivoSim_ChangePage(999), 0);
}

TEST_F(Motion, EachWatchingVideoOfTheCameraHearsOfItsPageOnly) {
  const QuivoVideo second = q().QuivoDevice_CreateVideo(device_, 0, 1, 0, 0, 0, 0, 0, 2);
  const QuivoDevice otherDevice = q().QuivoGlobal_CreateDevice(1, 1);
  const QuivoVideo otherCamera = q().QuivoDevice_CreateVideo(otherDevice, 0, 2, 0, 0, 0, 0, 0, 2);
  ASSERT_TRUE(second && otherCamera);
  ASSERT_EQ(Enable(video_, events_), 1);
  ASSERT_EQ(Enable(second, events_), 1);
  ASSERT_EQ(Enable(otherCamera, other_), 1);
  ASSERT_EQ(q().QuivoSim_ChangePage(camera_), 1);
  ASSERT_EQ(q().QuivoSim_ChangePage(camera_), 1);
  Idle();
  // Two page changes times two watching videos, all counted by one recorder, give four; the video
  // on device 1 adds none to its own.
  EXPECT_EQ(events_.Count(), 4u);
  EXPECT_EQ(other_.Count(), 0u);
  q().QuivoVideo_Release(second);
  q().QuivoVideo_Release(otherCamera);
  q().QuivoDevice_Release(otherDevice);
}

TEST_F(Motion, RaisedOnDemandOnEitherThread) {
  EXPECT_EQ(q().QuivoSim_RaiseMotion(video_, QUIVOSIM_ON_CALLER), 0);  // detection is off
  ASSERT_EQ(Enable(video_, events_), 1);
  ASSERT_EQ(q().QuivoSim_RaiseMotion(video_, QUIVOSIM_ON_CALLER), 1);
  // Counted without Idle(): a raise on the caller runs the callback before it returns.
  ASSERT_EQ(events_.Count(), 1u);
  EXPECT_FALSE(events_.events[0].onWorker);
  ASSERT_EQ(q().QuivoSim_RaiseMotion(video_, QUIVOSIM_ON_WORKER), 1);
  Idle();
  ASSERT_EQ(events_.Count(), 2u);
  EXPECT_TRUE(events_.events[1].onWorker);
  EXPECT_EQ(events_.events[1].a, 1);
  EXPECT_EQ(events_.events[1].b, 0);  // no page change yet
  EXPECT_EQ(q().QuivoSim_RaiseMotion(video_, 7), 0);
  EXPECT_EQ(q().QuivoSim_RaiseMotion(0, QUIVOSIM_ON_CALLER), 0);
}

TEST_F(Motion, EnablingNeedsAVideoAndACallbackAndReplacesTheEarlierOne) {
  EXPECT_EQ(q().QuivoVideo_EnableMoveDetec(video_, 0, nullptr, &events_), 0);
  EXPECT_EQ(q().QuivoSim_MotionEnabled(video_), 0);
  EXPECT_EQ(Enable(0, events_), 0);
  // A live handle of the wrong kind is refused just like 0.
  EXPECT_EQ(Enable(device_, events_), 0);
  EXPECT_EQ(q().QuivoVideo_DisableMoveDetec(0), 0);
  EXPECT_EQ(q().QuivoVideo_DisableMoveDetec(video_), 1);  // off already
  ASSERT_EQ(Enable(video_, events_), 1);
  ASSERT_EQ(Enable(video_, other_), 1);
  ASSERT_EQ(q().QuivoSim_RaiseMotion(video_, QUIVOSIM_ON_CALLER), 1);
  EXPECT_EQ(events_.Count(), 0u);
  EXPECT_EQ(other_.Count(), 1u);
}

// The worker is held inside a first event's callback while a second one waits behind it.
TEST_F(Motion, NoEventStartsAfterDisableOrReleaseOrOnceTheCameraIsGone) {
  ASSERT_EQ(Enable(video_, events_), 1);
  // Closed before the raise; otherwise the first callback could finish before anything is queued
  // behind it.
  events_.gate.Reset();
  ASSERT_EQ(q().QuivoSim_RaiseMotion(video_, QUIVOSIM_ON_WORKER), 1);
  ASSERT_TRUE(events_.entered.Wait(10000));
  ASSERT_EQ(q().QuivoSim_ChangePage(camera_), 1);  // queued behind the first
  // Called with the gate still closed, so the queued event cannot have started before detection
  // goes off.
  ASSERT_EQ(q().QuivoVideo_DisableMoveDetec(video_), 1);
  EXPECT_EQ(q().QuivoSim_MotionEnabled(video_), 0);
  events_.gate.Set();
  Idle();
  EXPECT_EQ(events_.Count(), 1u);
  EXPECT_EQ(q().QuivoSim_RaiseMotion(video_, QUIVOSIM_ON_WORKER), 0);

  // Enabled again, then released with an event on its way.
  ASSERT_EQ(Enable(video_, events_), 1);
  events_.gate.Reset();
  // Still set from the first round; without this the wait below would return at once, perhaps
  // before the worker is in the callback.
  events_.entered.Reset();
  ASSERT_EQ(q().QuivoSim_RaiseMotion(video_, QUIVOSIM_ON_WORKER), 1);
  ASSERT_TRUE(events_.entered.Wait(10000));
  ASSERT_EQ(q().QuivoSim_RaiseMotion(video_, QUIVOSIM_ON_WORKER), 1);
  q().QuivoVideo_Release(video_);
  // Keeps TearDown from releasing the old handle again if the test stops before a new video is
  // made.
  video_ = 0;
  events_.gate.Set();
  Idle();
  // One event from the first round and the one held here; the raise queued behind it was dropped.
  EXPECT_EQ(events_.Count(), 2u);

  // A camera pulled out shows no new page.
  video_ = q().QuivoDevice_CreateVideo(device_, 3, 2, 0, 0, 0, 0, 0, 2);
  ASSERT_EQ(Enable(video_, events_), 1);
  ASSERT_EQ(q().QuivoSim_RemoveCamera(camera_, QUIVOSIM_ON_CALLER), 1);
  ASSERT_EQ(q().QuivoSim_ChangePage(camera_), 1);
  Idle();
  EXPECT_EQ(events_.Count(), 2u);
}

}  // namespace
