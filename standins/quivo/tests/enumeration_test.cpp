// The device enumeration: arrivals reported inside InitDevs, later ones from the worker or the
// calling thread, index shifts on removal, and silence once DeinitDevs has been entered.
#include <atomic>

#include "platform/thread.h"
#include "quivo_fixture.h"

namespace {

using Enumeration = QuivoTest;
using Event = DeviceEventLog::Event;

// The name of the camera a device event's index denotes right now, as a host looks it up.
std::wstring NameAt(const QuivoApi& q, int index) {
  const QuivoDevice d = q.QuivoGlobal_CreateDevice(1, index);
  wchar_t* name = q.QuivoDevice_GetFriendlyName(d);
  std::wstring s = name ? name : L"<none>";
  q.QuivoGlobal_DestroyString(name);
  q.QuivoDevice_Release(d);
  return s;
}

// (event, index) of each event, for comparing a sequence at a glance.
std::vector<std::pair<int, int>> EventIndices(const std::vector<Event>& events) {
  std::vector<std::pair<int, int>> out;
  for (const Event& e : events) out.emplace_back(e.event, e.index);
  return out;
}
using Pairs = std::vector<std::pair<int, int>>;

struct NamingLog : DeviceEventLog {
  std::vector<std::wstring> names;
  static void PLATFORM_STDCALL Callback(int kind, int index, int event, void* user) {
    auto* self = static_cast<NamingLog*>(user);
    if (event == 1) self->names.push_back(NameAt(*self->api, index));
    DeviceEventLog::Callback(kind, index, event, user);
  }
};

TEST_F(Enumeration, InitDevsReportsTheAttachedCamerasInOrderBeforeItReturns) {
  const int third = q().QuivoSim_DefineCamera(1, L"Third", 2);
  ASSERT_EQ(q().QuivoSim_AttachCamera(third, QUIVOSIM_ON_CALLER), 1);  // not enumerating: no event
  NamingLog log;
  log.api = &q();
  ASSERT_EQ(q().QuivoGlobal_InitDevs(&NamingLog::Callback, &log), 1);
  const std::vector<Event> events = log.Take();
  EXPECT_EQ(EventIndices(events), (Pairs{{1, 0}, {1, 1}, {1, 2}}));
  for (const Event& e : events) {
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.thread, std::this_thread::get_id());
  }
  EXPECT_EQ(log.names, (std::vector<std::wstring>{L"USB Document Camera", L"USB Camera", L"Third"}));
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 0);
  EXPECT_EQ(q().QuivoGlobal_InitDevs(&NamingLog::Callback, &log), 0);  // already running
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(q().QuivoGlobal_DeinitDevs(), 1);
  EXPECT_EQ(q().QuivoGlobal_DeinitDevs(), 0);
}

TEST_F(Enumeration, StartsEmptyWithoutCameras) {
  q().QuivoSim_ClearCameras();
  DeviceEventLog log;
  ASSERT_EQ(q().QuivoGlobal_InitDevs(&DeviceEventLog::Callback, &log), 1);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(q().QuivoGlobal_CreateDevice(1, 0), 0u);
}

TEST_F(Enumeration, LaterArrivalsAndRemovalsComeFromTheChosenThreadAndShiftIndices) {
  for (const int thread : {QUIVOSIM_ON_WORKER, QUIVOSIM_ON_CALLER}) {
    SCOPED_TRACE(thread == QUIVOSIM_ON_WORKER ? "worker" : "caller");
    q().QuivoSim_Reset();
    DeviceEventLog log;
    log.api = &q();
    ASSERT_EQ(q().QuivoGlobal_InitDevs(&DeviceEventLog::Callback, &log), 1);
    ASSERT_EQ(log.Take().size(), 2u);

    const int extra = q().QuivoSim_DefineCamera(2, L"Extra", 1);
    ASSERT_EQ(q().QuivoSim_AttachCamera(extra, thread), 1);
    ASSERT_EQ(q().QuivoSim_RemoveCamera(1, thread), 1);  // the main camera, index 0
    ASSERT_TRUE(log.WaitFor(2));
    const std::vector<Event> events = log.Take();
    EXPECT_EQ(EventIndices(events), (Pairs{{1, 2}, {2, 0}}));
    for (const Event& e : events) {
      EXPECT_EQ(e.thread == std::this_thread::get_id(), thread == QUIVOSIM_ON_CALLER);
      EXPECT_EQ(e.onWorker, thread == QUIVOSIM_ON_WORKER);
    }
    // The cameras after the removed one moved down.
    EXPECT_EQ(NameAt(q(), 0), L"USB Camera");
    EXPECT_EQ(NameAt(q(), 1), L"Extra");
    EXPECT_EQ(NameAt(q(), 2), L"<none>");
  }
}

TEST_F(Enumeration, ACameraPulledOutAndPluggedInAgainComesBackAtTheEnd) {
  const int extra = q().QuivoSim_DefineCamera(2, L"Extra", 1);
  ASSERT_EQ(q().QuivoSim_AttachCamera(extra, QUIVOSIM_ON_CALLER), 1);
  DeviceEventLog log;
  ASSERT_EQ(q().QuivoGlobal_InitDevs(&DeviceEventLog::Callback, &log), 1);
  log.Take();

  ASSERT_EQ(q().QuivoSim_RemoveCamera(2, QUIVOSIM_ON_CALLER), 1);  // the middle one
  EXPECT_EQ(q().QuivoSim_RemoveCamera(2, QUIVOSIM_ON_CALLER), 0);  // not attached any more
  ASSERT_EQ(q().QuivoSim_AttachCamera(2, QUIVOSIM_ON_CALLER), 1);
  EXPECT_EQ(q().QuivoSim_AttachCamera(2, QUIVOSIM_ON_CALLER), 0);
  EXPECT_EQ(q().QuivoSim_AttachCamera(99, QUIVOSIM_ON_CALLER), 0);
  EXPECT_EQ(q().QuivoSim_AttachCamera(2, 5), 0);
  EXPECT_EQ(EventIndices(log.Take()), (Pairs{{2, 1}, {1, 2}}));
  EXPECT_EQ(q().QuivoSim_CameraAt(1), extra);
  EXPECT_EQ(q().QuivoSim_CameraAt(2), 2);
}

TEST_F(Enumeration, AfterDeinitDevsCamerasComeAndGoWithoutEvents) {
  DeviceEventLog log;
  ASSERT_EQ(q().QuivoGlobal_InitDevs(&DeviceEventLog::Callback, &log), 1);
  ASSERT_EQ(q().QuivoGlobal_DeinitDevs(), 1);
  log.Take();
  const int extra = q().QuivoSim_DefineCamera(2, L"Extra", 1);
  ASSERT_EQ(q().QuivoSim_AttachCamera(extra, QUIVOSIM_ON_CALLER), 1);
  ASSERT_EQ(q().QuivoSim_RemoveCamera(1, QUIVOSIM_ON_CALLER), 1);
  ASSERT_EQ(q().QuivoSim_RemoveCamera(2, QUIVOSIM_ON_WORKER), 1);
  ASSERT_EQ(q().QuivoSim_AttachCamera(1, QUIVOSIM_ON_WORKER), 1);
  ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(q().QuivoSim_CameraCount(), 2);
  EXPECT_EQ(q().QuivoSim_CameraAt(0), extra);
  EXPECT_EQ(q().QuivoSim_CameraAt(1), 1);
}

// Removals pour in from the worker while the test thread ends the enumeration.  The worker raises
// one event at a time, so at most the one already on its way may still begin after DeinitDevs.
struct RacingLog {
  std::atomic<bool> deinitReturned{false};
  std::atomic<int> total{0};
  std::atomic<int> late{0};
  platform::ManualResetEvent underway;

  static void PLATFORM_STDCALL Callback(int, int, int event, void* user) {
    auto* self = static_cast<RacingLog*>(user);
    if (self->deinitReturned.load()) ++self->late;
    if (event == 2 && ++self->total == 20) self->underway.Set();
  }
};

TEST_F(Enumeration, NoEventBeginsOnceDeinitDevsHasReturnedWhileTheWorkerRemovesCameras) {
  constexpr int kCameras = 200;
  for (int round = 0; round < 10; ++round) {
    q().QuivoSim_Reset();
    std::vector<int> ids;
    for (int i = 0; i < kCameras; ++i) {
      ids.push_back(q().QuivoSim_DefineCamera(2, L"Extra", 1));
      ASSERT_EQ(q().QuivoSim_AttachCamera(ids.back(), QUIVOSIM_ON_CALLER), 1);
    }
    RacingLog log;
    ASSERT_EQ(q().QuivoGlobal_InitDevs(&RacingLog::Callback, &log), 1);
    for (int id : ids) ASSERT_EQ(q().QuivoSim_RemoveCamera(id, QUIVOSIM_ON_WORKER), 1);
    ASSERT_TRUE(log.underway.Wait(10000));
    ASSERT_EQ(q().QuivoGlobal_DeinitDevs(), 1);
    log.deinitReturned = true;
    ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
    EXPECT_LE(log.late.load(), 1) << "round " << round;
    EXPECT_LE(log.total.load(), kCameras);
    EXPECT_EQ(q().QuivoSim_CameraCount(), 2);  // every removal happened, reported or not
  }
}

// The callback in flight waits for DeinitDevs to return, as a host's UI thread would be busy in
// DeinitDevs while the worker's event waits to be delivered to it.
struct BlockingLog {
  platform::ManualResetEvent inCallback;
  platform::ManualResetEvent deinitDone;
  std::atomic<bool> timedOut{false};
  static void PLATFORM_STDCALL Callback(int, int, int event, void* user) {
    auto* self = static_cast<BlockingLog*>(user);
    if (event != 1) return;
    self->inCallback.Set();
    if (!self->deinitDone.Wait(20000)) self->timedOut = true;
  }
};

TEST_F(Enumeration, DeinitDevsDoesNotWaitForTheCallbackInFlight) {
  q().QuivoSim_ClearCameras();
  BlockingLog log;
  ASSERT_EQ(q().QuivoGlobal_InitDevs(&BlockingLog::Callback, &log), 1);
  ASSERT_EQ(q().QuivoSim_AttachCamera(1, QUIVOSIM_ON_WORKER), 1);
  ASSERT_TRUE(log.inCallback.Wait(10000));
  EXPECT_EQ(q().QuivoGlobal_DeinitDevs(), 1);
  log.deinitDone.Set();
  ASSERT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
  EXPECT_FALSE(log.timedOut.load());
}

}  // namespace
