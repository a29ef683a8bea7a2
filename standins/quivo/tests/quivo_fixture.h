// The stand-in loaded by name as a host loads it, every export bound once, and a fixture that puts
// it back to its defaults around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "QuivoDll.h"
#include "platform/sync.h"
#include "quivo_sim.h"

struct QuivoApi {
#define QUIVO_API_MEMBER(name) decltype(&::name) name = nullptr;
  QUIVO_DLL_FUNCTIONS(QUIVO_API_MEMBER)
  QUIVO_SIM_FUNCTIONS(QUIVO_API_MEMBER)
#undef QUIVO_API_MEMBER
};

// Loaded once and never unloaded, as the application does: the library's worker must not outlive
// its code.  Null (with the reason in error) when the library or an export cannot be found.
const QuivoApi* LoadQuivo(std::string* error);

// A pointer as the call log writes it.
std::string Hex(const void* p);

class QuivoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The call log, line by line.
  std::vector<std::string> Calls() const;

  const QuivoApi& q() const { return *api_; }

 private:
  const QuivoApi* api_ = nullptr;
};

// One 640 x 480 video of the main camera (MJPG, resolution 3) shown in a view without a host
// window, on the virtual clock with the view's events on the caller; every handle is given back
// and none is left alive afterwards.
class ShownVideoTest : public QuivoTest {
 protected:
  void SetUp() override {
    QuivoTest::SetUp();
    q().QuivoSim_UseVirtualClock(1);
    q().QuivoSim_SetViewEventThread(QUIVOSIM_ON_CALLER);
    device_ = q().QuivoGlobal_CreateDevice(1, 0);
    video_ = q().QuivoDevice_CreateVideo(device_, 3, 2, 0, 0, 0, 0, 0, 2);
    view_ = q().QuivoGlobal_CreateView(nullptr, 0, 0);
    ASSERT_TRUE(device_ && video_ && view_);
    ASSERT_EQ(q().QuivoView_SelectVideo(view_, video_, nullptr, nullptr), 1);
  }
  void TearDown() override {
    q().QuivoView_Release(view_);
    q().QuivoVideo_Release(video_);
    q().QuivoDevice_Release(device_);
    EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    QuivoTest::TearDown();
  }

  QuivoDevice device_ = 0;
  QuivoVideo video_ = 0;
  QuivoView view_ = 0;
};

// Device events as a host receives them, with the thread each came on.
struct DeviceEventLog {
  struct Event {
    int kind, index, event;
    std::thread::id thread;
    bool onWorker;
  };
  platform::Mutex m;
  std::vector<Event> events;
  platform::ManualResetEvent arrived;
  const QuivoApi* api = nullptr;

  static void PLATFORM_STDCALL Callback(int kind, int index, int event, void* user);
  std::vector<Event> Take();
  // Waits until at least n events arrived; false after ten seconds.
  bool WaitFor(size_t n);
};

// The text a view shows, or "<none>".
std::wstring ViewText(const QuivoApi& q, QuivoView view);
