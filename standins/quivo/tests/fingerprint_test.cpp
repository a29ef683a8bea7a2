// The fingerprint calls as the application meets them: the scripted reader's contract, and the
// adapter road over ridgel_tirmune2, Dactalg and the DactalgCap stand-in lying beside the library.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dactalgcap_controls.h"
#include "platform/dynlib.h"
#include "platform/module.h"
#include "platform/thread.h"
#include "quivo_fixture.h"
#include "qv_sim.h"

namespace {

constexpr uint32_t kWaitMs = 10000;  // a bound for waits that end as soon as their event comes

// Reports as a host receives them; a test can hold the callback until it lets it go.
struct Reports {
  platform::Mutex m;
  std::vector<int> codes;
  std::vector<void*> users;
  std::vector<uint64_t> threads;
  platform::ManualResetEvent arrived;
  platform::ManualResetEvent release{true};
  std::atomic<bool> inside{false};
  std::atomic<bool> returned{false};

  static void PLATFORM_STDCALL Callback(int code, void* user) {
    auto* self = static_cast<Reports*>(user);
    self->returned = false;
    self->inside = true;
    {
      platform::MutexLock lock(self->m);
      self->codes.push_back(code);
      self->users.push_back(user);
      self->threads.push_back(platform::CurrentThreadId());
      self->arrived.Set();
    }
    self->release.Wait(kWaitMs);
    self->inside = false;
    self->returned = true;
  }
  bool WaitFor(size_t n) {
    for (;;) {
      {
        platform::MutexLock lock(m);
        if (codes.size() >= n) return true;
        arrived.Reset();
      }
      if (!arrived.Wait(kWaitMs)) {
        platform::MutexLock lock(m);
        return codes.size() >= n;
      }
    }
  }
  std::vector<int> Codes() {
    platform::MutexLock lock(m);
    return codes;
  }
};

// Waits until the call log holds a line that begins with prefix.
bool WaitForCall(const QuivoApi& q, const std::string& prefix) {
  for (int i = 0; i < 2000; ++i) {
    const int n = q.QuivoSim_CallCount();
    for (int k = 0; k < n; ++k) {
      char line[256];
      if (q.QuivoSim_GetCall(k, line, sizeof line) > 0 && std::string(line).rfind(prefix, 0) == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The fingerprint record of a card read from the reader, as a new memory handle.
QuivoMemory CardRecord(const QuivoApi& q, const unsigned char* bytes, int size) {
  EXPECT_EQ(q.QuivoSim_SetIdCardFingerprint(bytes, size), 1);
  EXPECT_EQ(q.QuivoGlobal_ReadIdCard(), 1);
  return q.QuivoGlobal_GetIdCardFingerprint();
}

// A print as the SDK hands it out: a grey 256 x 360 image at 500 DPI.
void ExpectPrint(const QuivoApi& q, QuivoImage print) {
  QuivoSimImageInfo info{};
  ASSERT_EQ(q.QuivoSim_ImageInfo(print, &info), 1);
  EXPECT_EQ(info.width, 256);
  EXPECT_EQ(info.height, 360);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.xdpi, 500);
  EXPECT_EQ(info.ydpi, 500);
}

class ScriptedFingerprintTest : public QuivoTest {
 protected:
  void SetUp() override {
    QuivoTest::SetUp();
    q().QuivoSim_ScriptFingerprints(1);
  }
  void TearDown() override {
    reports_.release.Set();
    EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    QuivoTest::TearDown();
  }
  // One capture of a kind from one press of finger; its record.
  QuivoMemory Capture(bool feature, int finger) {
    q().QuivoSim_SetAutoPress(-1);
    const size_t before = reports_.Codes().size();
    auto start = feature ? q().QuivoGlobal_GetRidgelFeature : q().QuivoGlobal_GetRidgelTemplate;
    EXPECT_EQ(start(&Reports::Callback, &reports_), 1);
    EXPECT_EQ(q().QuivoSim_PressFinger(finger), 1);
    EXPECT_TRUE(reports_.WaitFor(before + 1));
    EXPECT_EQ((feature ? q().QuivoGlobal_StopGetRidgelFeature : q().QuivoGlobal_StopGetRidgelTemplate)(), 1);
    return (feature ? q().QuivoGlobal_GetRidgelFeatureData : q().QuivoGlobal_GetRidgelTemplateData)();
  }
  Reports reports_;
};

TEST_F(ScriptedFingerprintTest, OneCaptureAtATimeEachReportingItsCodeFromAThreadOfItsOwn) {
  EXPECT_EQ(q().QuivoSim_FingerprintSeam(), QUIVOSIM_SEAM_SCRIPTED);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelTemplateData(), 0u);  // before any capture
  EXPECT_EQ(q().QuivoGlobal_GetRidgelFeatureData(), 0u);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelImage(), 0u);
  EXPECT_EQ(q().QuivoGlobal_StopGetRidgelTemplate(), 0);

  ASSERT_EQ(q().QuivoGlobal_GetRidgelTemplate(&Reports::Callback, &reports_), 1);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelTemplate(&Reports::Callback, &reports_), 0);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelFeature(&Reports::Callback, &reports_), 0);
  EXPECT_EQ(q().QuivoGlobal_StopGetRidgelFeature(), 0);  // the template capture goes on
  // The press of the default script: a second after the start, by the library's clock.
  q().QuivoSim_AdvanceClock(999);
  EXPECT_FALSE(reports_.arrived.Wait(50));
  q().QuivoSim_AdvanceClock(1);
  ASSERT_TRUE(reports_.WaitFor(1));
  EXPECT_EQ(q().QuivoSim_PressFinger(2), 1);  // each press reports again
  ASSERT_TRUE(reports_.WaitFor(2));
  EXPECT_EQ(q().QuivoGlobal_StopGetRidgelTemplate(), 1);
  EXPECT_EQ(q().QuivoSim_PressFinger(2), 0);  // no capture runs

  ASSERT_EQ(q().QuivoGlobal_GetRidgelFeature(&Reports::Callback, &reports_), 1);
  q().QuivoSim_AdvanceClock(1000);
  ASSERT_TRUE(reports_.WaitFor(3));
  EXPECT_EQ(q().QuivoGlobal_StopGetRidgelFeature(), 1);
  EXPECT_EQ(reports_.Codes(), (std::vector<int>{4, 4, 8}));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(reports_.users[i], &reports_);
    EXPECT_NE(reports_.threads[i], platform::CurrentThreadId());
  }
  const auto calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "-> FingerprintEvent(4)"), 2);
}

TEST_F(ScriptedFingerprintTest, TheStopStartsNoReportOnceEnteredAndWaitsForTheOneThatRuns) {
  q().QuivoSim_SetAutoPress(-1);
  reports_.release.Reset();
  ASSERT_EQ(q().QuivoGlobal_GetRidgelTemplate(&Reports::Callback, &reports_), 1);
  ASSERT_EQ(q().QuivoSim_PressFinger(1), 1);
  ASSERT_TRUE(reports_.WaitFor(1));
  ASSERT_EQ(q().QuivoSim_PressFinger(1), 1);  // two presses wait behind the report that runs
  ASSERT_EQ(q().QuivoSim_PressFinger(1), 1);
  std::atomic<bool> returnedWhenStopped{false};
  std::thread stopper([&] {
    EXPECT_EQ(q().QuivoGlobal_StopGetRidgelTemplate(), 1);
    returnedWhenStopped = reports_.returned.load();
  });
  ASSERT_TRUE(WaitForCall(q(), "QuivoGlobal_StopGetRidgelTemplate("));
  reports_.release.Set();
  stopper.join();
  EXPECT_TRUE(returnedWhenStopped);
  EXPECT_EQ(reports_.Codes(), (std::vector<int>{4}));
}

TEST_F(ScriptedFingerprintTest, RecordsOfOneFingerMatchAndOfTwoDoNot) {
  const QuivoMemory tpl = Capture(false, 5);
  const QuivoMemory same = Capture(true, 5);
  const QuivoMemory other = Capture(true, 6);
  ASSERT_NE(tpl, 0u);
  ASSERT_NE(same, 0u);
  EXPECT_GE(q().QuivoGlobal_RidgelVerify(tpl, same), 50);
  EXPECT_LE(q().QuivoGlobal_RidgelVerify(tpl, same), 100);
  EXPECT_LT(q().QuivoGlobal_RidgelVerify(tpl, other), 50);
  EXPECT_GE(q().QuivoGlobal_RidgelVerify(tpl, other), 0);
  // Scores a test queued come first, in order.
  q().QuivoSim_QueueVerifyScore(49);
  q().QuivoSim_QueueVerifyScore(-2);
  EXPECT_EQ(q().QuivoGlobal_RidgelVerify(tpl, other), 49);
  EXPECT_EQ(q().QuivoGlobal_RidgelVerify(tpl, other), -2);
  // A whole record that this reader did not make; then handles that hold no whole record.
  std::vector<unsigned char> foreign(512, 0x43);
  const QuivoMemory card = CardRecord(q(), foreign.data(), 512);
  EXPECT_EQ(q().QuivoGlobal_RidgelVerify(card, same), -1);
  const QuivoMemory shortCard = CardRecord(q(), foreign.data(), 511);
  ASSERT_NE(shortCard, 0u);
  q().QuivoSim_QueueVerifyScore(90);  // never reached: the short record is refused first
  EXPECT_EQ(q().QuivoGlobal_RidgelVerify(shortCard, same), -1);
  EXPECT_EQ(q().QuivoGlobal_RidgelVerify(tpl, 0u), -1);
  EXPECT_EQ(q().QuivoGlobal_RidgelVerify(tpl, tpl + 1000), -1);
  EXPECT_EQ(q().QuivoGlobal_RidgelVerify(tpl, same), 90);

  const QuivoImage print = q().QuivoGlobal_GetRidgelImage();
  ExpectPrint(q(), print);
  for (QuivoMemory m : {tpl, same, other, card, shortCard}) q().QuivoMemory_Release(m);
  q().QuivoImage_Release(print);
}

TEST_F(ScriptedFingerprintTest, FaultPointsFailTheirCallOnce) {
  const QuivoMemory tpl = Capture(false, 1);
  struct Fault {
    const char* name;
    std::function<bool()> failed;
  };
  const Fault faults[] = {
      {"QuivoGlobal_GetRidgelTemplate", [&] { return q().QuivoGlobal_GetRidgelTemplate(&Reports::Callback, &reports_) == 0; }},
      {"QuivoGlobal_GetRidgelFeature", [&] { return q().QuivoGlobal_GetRidgelFeature(&Reports::Callback, &reports_) == 0; }},
      {"QuivoGlobal_GetRidgelTemplateData", [&] { return q().QuivoGlobal_GetRidgelTemplateData() == 0; }},
      {"QuivoGlobal_GetRidgelFeatureData", [&] { return q().QuivoGlobal_GetRidgelFeatureData() == 0; }},
      {"QuivoGlobal_GetRidgelImage", [&] { return q().QuivoGlobal_GetRidgelImage() == 0; }},
      {"QuivoGlobal_RidgelVerify", [&] { return q().QuivoGlobal_RidgelVerify(tpl, tpl) == -1; }},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(q().QuivoSim_FailNext(f.name, 1), 1);
    EXPECT_TRUE(f.failed());
  }
  q().QuivoSim_ClearCalls();
  q().QuivoMemory_Release(tpl);
}

// A copy of the library alone in a folder of the build, with no adapter beside it: its reader is
// the scripted one.  Loaded once and never unloaded, as its threads must not outlive its code.
TEST(FingerprintSeam, WithoutTheAdapterBesideItTheScriptedReaderServes) {
  static platform::DynamicLibrary* alone = new platform::DynamicLibrary;
  static int anchor;
  const auto file = platform::ModulePathOf(&anchor).parent_path() / "quivo_alone" /
                    platform::SharedLibraryFileName("QuivoDll");
  ASSERT_FALSE(std::filesystem::exists(file.parent_path() / platform::SharedLibraryFileName("ridgel_tirmune2")));
  ASSERT_TRUE(alone->IsOpen() || alone->Open(file)) << alone->LastError();
  decltype(&QuivoSim_FingerprintSeam) seam = nullptr;
  decltype(&QuivoSim_SetAutoPress) autoPress = nullptr;
  decltype(&QuivoSim_PressFinger) press = nullptr;
  decltype(&QuivoGlobal_GetRidgelTemplate) start = nullptr;
  decltype(&QuivoGlobal_StopGetRidgelTemplate) stop = nullptr;
  decltype(&QuivoGlobal_GetRidgelTemplateData) data = nullptr;
  decltype(&QuivoMemory_Release) release = nullptr;
  ASSERT_TRUE(alone->Bind("QuivoSim_FingerprintSeam", seam) && alone->Bind("QuivoSim_SetAutoPress", autoPress) &&
              alone->Bind("QuivoSim_PressFinger", press) && alone->Bind("QuivoGlobal_GetRidgelTemplate", start) &&
              alone->Bind("QuivoGlobal_StopGetRidgelTemplate", stop) &&
              alone->Bind("QuivoGlobal_GetRidgelTemplateData", data) && alone->Bind("QuivoMemory_Release", release));
  EXPECT_EQ(seam(), QUIVOSIM_SEAM_SCRIPTED);
  autoPress(-1);
  Reports reports;
  ASSERT_EQ(start(&Reports::Callback, &reports), 1);
  ASSERT_EQ(press(9), 1);
  EXPECT_TRUE(reports.WaitFor(1));
  EXPECT_EQ(stop(), 1);
  const QuivoMemory record = data();
  EXPECT_NE(record, 0u);
  release(record);
  EXPECT_EQ(seam(), QUIVOSIM_SEAM_SCRIPTED);
}

// ---- the adapter road -------------------------------------------------------------------------

std::filesystem::path Adapter() {
  static int anchor;
  return platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("ridgel_tirmune2");
}

class AdapterFingerprintTest : public QuivoTest {
 protected:
  void SetUp() override {
    QuivoTest::SetUp();
    static int anchor;
    ASSERT_TRUE(cap_.OpenBeside(&anchor));
    cap_.Reset();
    cap_.SetFinger(21, 0);
    qvSim_Reset();
  }
  void TearDown() override {
    q().QuivoGlobal_DeinitDevs();  // ends the adapter
    EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    EXPECT_EQ(qvSim_LiveImages(), 0);
    QuivoTest::TearDown();
  }
  DactalgCapControls cap_;
  Reports reports_;
};

TEST_F(AdapterFingerprintTest, TheAdapterBesideTheLibraryServesThroughATrampolineAndHandsOutWholeRecords) {
  ASSERT_EQ(q().QuivoSim_FingerprintSeam(), QUIVOSIM_SEAM_ADAPTER);
  EXPECT_EQ(cap_.CallCount(DACTALGCAPSIM_INIT), 0);  // nothing starts before the first request
  ASSERT_EQ(q().QuivoGlobal_GetRidgelTemplate(&Reports::Callback, &reports_), 1);
  EXPECT_EQ(cap_.CallCount(DACTALGCAPSIM_INIT), 1);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelFeature(&Reports::Callback, &reports_), 0);  // one capture at a time
  ASSERT_TRUE(reports_.WaitFor(1));
  EXPECT_EQ(q().QuivoGlobal_StopGetRidgelTemplate(), 1);
  EXPECT_EQ(reports_.Codes()[0], 4);
  EXPECT_EQ(reports_.users[0], &reports_);
  EXPECT_NE(reports_.threads[0], platform::CurrentThreadId());
  // A template, no feature yet: the feature's size 1 gives none.
  const QuivoMemory tpl = q().QuivoGlobal_GetRidgelTemplateData();
  ASSERT_NE(tpl, 0u);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelFeatureData(), 0u);
  const QuivoImage print = q().QuivoGlobal_GetRidgelImage();
  ExpectPrint(q(), print);
  EXPECT_EQ(qvSim_LiveImages(), 0);  // the adapter's image went back to qv
  EXPECT_EQ(q().QuivoGlobal_GetRidgelImage(), 0u);  // handed out once

  ASSERT_EQ(q().QuivoGlobal_GetRidgelFeature(&Reports::Callback, &reports_), 1);
  ASSERT_TRUE(reports_.WaitFor(2));
  EXPECT_EQ(q().QuivoGlobal_StopGetRidgelFeature(), 1);
  const QuivoMemory feature = q().QuivoGlobal_GetRidgelFeatureData();
  ASSERT_NE(feature, 0u);
  EXPECT_GE(q().QuivoGlobal_RidgelVerify(tpl, feature), 50);  // two impressions of finger 21
  q().QuivoImage_Release(print);
  q().QuivoMemory_Release(tpl);
  q().QuivoMemory_Release(feature);
  EXPECT_EQ(q().QuivoSim_FingerprintSeam(), QUIVOSIM_SEAM_ADAPTER);
}

TEST_F(AdapterFingerprintTest, AShortRecordIsRefusedBeforeTheAdapterIsAsked) {
  std::vector<unsigned char> record(511, 0x43);
  const QuivoMemory card = CardRecord(q(), record.data(), 511);
  EXPECT_EQ(q().QuivoGlobal_RidgelVerify(card, card), -1);
  EXPECT_EQ(cap_.CallCount(DACTALGCAPSIM_INIT), 0);
  EXPECT_EQ(qvSim_LineCount(), 0);
  q().QuivoMemory_Release(card);
}

TEST_F(AdapterFingerprintTest, AnAdapterThatCannotStartRefusesEveryRequestWithoutAFallback) {
  cap_.SetInitResult(0);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelTemplate(&Reports::Callback, &reports_), 0);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelFeature(&Reports::Callback, &reports_), 0);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelTemplateData(), 0u);
  EXPECT_EQ(q().QuivoSim_FingerprintSeam(), QUIVOSIM_SEAM_ADAPTER);
  EXPECT_EQ(q().QuivoSim_PressFinger(1), 0);  // no scripted capture took its place
  EXPECT_FALSE(reports_.arrived.Wait(100));
  EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(Adapter()));
  cap_.SetInitResult(1);
  EXPECT_EQ(q().QuivoGlobal_GetRidgelTemplate(&Reports::Callback, &reports_), 1);  // the next one tries again
  EXPECT_EQ(q().QuivoGlobal_StopGetRidgelTemplate(), 1);
}

TEST_F(AdapterFingerprintTest, TheSessionsEndStopsACaptureThatRunsAndUnloadsTheAdapter) {
  ASSERT_EQ(q().QuivoGlobal_GetRidgelTemplate(&Reports::Callback, &reports_), 1);
  ASSERT_TRUE(reports_.WaitFor(1));
  EXPECT_TRUE(platform::DynamicLibrary::IsLoaded(Adapter()));
  EXPECT_EQ(cap_.IsOpen(), 1);
  q().QuivoGlobal_DeinitDevs();
  EXPECT_EQ(cap_.IsOpen(), 0);  // the adapter's shut-down closed the device before it went
  EXPECT_EQ(cap_.CallCount(DACTALGCAPSIM_CLOSE), 1);
  EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(Adapter()));
  reports_.arrived.Reset();
  const size_t seen = reports_.Codes().size();
  reports_.arrived.Wait(100);
  EXPECT_EQ(reports_.Codes().size(), seen);
}

}  // namespace
