// ridgel_tirmune2 as a host meets it: loaded by its full path from a folder of its own, every
// export bound by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "platform/module.h"
#include "platform/thread.h"
#include "qv.h"
#include "tirmune2_fixture.h"

namespace ridgel_test {
namespace {

using Lines = std::vector<std::pair<int, std::string>>;

const char kTemplateLabel[] = "QVXridgelImpl2::GetRidgelTemplFun";
const char kFeatureLabel[] = "QVXridgelImpl2::GetRidgelFeatureFun";

std::string Line(const char* label, const char* text) { return std::string("(") + label + ") " + text; }

size_t CountOf(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
}

// ---- count ------------------------------------------------------------------------------------

TEST_F(Tirmune2Test, CountsStartsAndRefusesEverythingBeforeTheFirst) {
  ASSERT_NO_FATAL_FAILURE(MakeHost());
  char buffer[4] = {'a', 'b', 'c', 'd'};
  const std::vector<unsigned char> image(kFrameBytes);
  EXPECT_EQ(host_->DeinitRidgel(), -1);
  EXPECT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), -1);
  EXPECT_EQ(host_->StopGetRidgelTemplate(), -1);
  EXPECT_EQ(host_->GetRidgelTemplateData(buffer), -1);
  EXPECT_EQ(host_->GetRidgelFeature(Recorder::Callback, &recorder_), -1);
  EXPECT_EQ(host_->StopGetRidgelFeature(), -1);
  EXPECT_EQ(host_->GetRidgelFeatureData(buffer), -1);
  EXPECT_EQ(host_->GetRidgelImage(), nullptr);
  EXPECT_EQ(host_->RidgelVerify(buffer, buffer), -1);
  EXPECT_EQ(host_->RidgelImageMatch(image.data(), buffer), -1);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(cap_.CallCount(DACTALGCAPSIM_INIT), 0);

  const int results[] = {host_->InitRidgel(), host_->InitRidgel(), host_->DeinitRidgel(), host_->DeinitRidgel(),
                         host_->DeinitRidgel()};
  EXPECT_EQ(std::vector<int>(std::begin(results), std::end(results)), (std::vector<int>{0, 0, 0, 0, -1}));
  EXPECT_EQ(cap_.CallCount(DACTALGCAPSIM_INIT), 1);
  EXPECT_EQ(cap_.CallCount(DACTALGCAPSIM_CLOSE), 1);
  EXPECT_EQ(fake_.Count(FAKE_BEGIN), 1);
  EXPECT_EQ(fake_.Count(FAKE_END), 1);
}

TEST_F(Tirmune2Test, AfterAFailedStartUpTheNextInitStarts) {
  ASSERT_NO_FATAL_FAILURE(MakeHost());
  cap_.SetInitResult(0);
  EXPECT_EQ(host_->InitRidgel(), -1);
  EXPECT_EQ(host_->DeinitRidgel(), -1);  // the count stayed 0
  cap_.SetInitResult(1);
  EXPECT_EQ(host_->InitRidgel(), 0);
  EXPECT_EQ(cap_.CallCount(DACTALGCAPSIM_INIT), 2);
  EXPECT_EQ(host_->DeinitRidgel(), 0);
  EXPECT_EQ(host_->DeinitRidgel(), -1);
}

// ---- start-up ---------------------------------------------------------------------------------

struct StartUpFailure {
  const char* name;
  bool dactalg;
  bool noQualityScore;  // the Dactalg build without FP_GetQualityScore
  bool dactalgCap;
  bool noRawData;  // the DactalgCap build without LIVESCAN_GetFPRawData
  int initResult;
  int beginResult;
  const char* line;
  bool deviceOpened;
};

const StartUpFailure kStartUpFailures[] = {
    {"no Dactalg", false, false, true, false, 1, 1, "load library Dactalg.dll failed", false},
    {"Dactalg without a name", true, true, true, false, 1, 1, "load library Dactalg.dll failed", false},
    {"no DactalgCap", true, false, false, false, 1, 1, "load library DactalgCap.dll failed", false},
    {"DactalgCap without a name", true, false, true, true, 1, 1, "load library DactalgCap.dll failed", false},
    {"device not ready", true, false, true, false, 0, 1, "init ridgel device failed", false},
    {"algorithm not started", true, false, true, false, 1, 0, "init ridgel algorithm library failed", true},
};

TEST_F(Tirmune2Test, StartUpFailuresSayWhyCloseWhatTheyOpenedAndFreeBothLibraries) {
  for (const StartUpFailure& c : kStartUpFailures) {
    SCOPED_TRACE(c.name);
    qvSim_Reset();
    DecoyFolder current;  // a Dactalg in the current folder must never be what loads
    current.Plant(Built("decoy_dactalg", "Dactalg"), "Dactalg");
    Libraries libraries;
    if (c.dactalg)
      libraries.emplace_back(c.noQualityScore ? Built("fake_dactalg_noquality", "Dactalg") : FakeDactalg(), "Dactalg");
    if (c.dactalgCap)
      libraries.emplace_back(c.noRawData ? Built("dactalgcap_noraw", "DactalgCap") : StandInDactalgCap(), "DactalgCap");
    AdapterHost host(libraries);
    ASSERT_TRUE(host.Loaded());
    {
      CapSim cap;
      FakeSim fake;
      if (c.dactalgCap) {
        ASSERT_TRUE(cap.Open(host.FileOf("DactalgCap")));
        cap.Reset();
        cap.SetInitResult(c.initResult);
      }
      if (c.dactalg) {
        ASSERT_TRUE(fake.Open(host.FileOf("Dactalg")));
        fake.Reset();
        fake.SetBeginResult(c.beginResult);
      }
      EXPECT_EQ(host.InitRidgel(), -1);
      EXPECT_EQ(QvLines(), (Lines{{1, std::string("(QVXridgelImpl2::Init) ") + c.line}}));
      if (c.dactalgCap) {
        EXPECT_EQ(cap.IsOpen(), 0);
        EXPECT_EQ(cap.CallCount(DACTALGCAPSIM_CLOSE), c.deviceOpened ? 1 : 0);
      }
      if (c.dactalg) {
        EXPECT_EQ(fake.Count(FAKE_END), 0);
      }
    }
    EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(host.FileOf("Dactalg")));
    EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(host.FileOf("DactalgCap")));
    EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(current.Path() / platform::SharedLibraryFileName("Dactalg")));
    EXPECT_EQ(host.DeinitRidgel(), -1);
  }
}

TEST_F(Tirmune2Test, ACaptureLibraryFindsItsOwnHelperBesideIt) {
  ASSERT_NO_FATAL_FAILURE(MakeHost({{FakeDactalg(), "Dactalg"},
                                    {Built("dactalgcap_helper", "DactalgCap"), "DactalgCap"},
                                    {Built("dactalgcap_helper", "CapAssist"), "CapAssist"}},
                                   false));
  EXPECT_EQ(host_->InitRidgel(), 0);
  EXPECT_EQ(QvLines(), (Lines{{1, "(QVXridgelImpl2::Init) init ridgel success"}}));
  EXPECT_EQ(host_->DeinitRidgel(), 0);
}

// ---- captures ---------------------------------------------------------------------------------

TEST_F(Tirmune2Test, EachKindCallsBackOnItsOwnWorkerWithTheUserUnchanged) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  for (Kind kind : {Kind::kTemplate, Kind::kFeature}) {
    Recorder recorder;
    ASSERT_EQ(Start(kind, Recorder::Callback, &recorder), 0);
    // The start returned while the device holds the worker's first capture.
    ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1);
    EXPECT_TRUE(recorder.Events().empty());
    ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(5)));
    ASSERT_EQ(recorder.Events().size(), 1u);
    const Event e = recorder.Events()[0];
    EXPECT_EQ(e.code, kind == Kind::kTemplate ? RIDGEL_TEMPLATE_READY : RIDGEL_FEATURE_READY);
    EXPECT_EQ(e.user, &recorder);
    EXPECT_EQ(e.thread, cap_.CaptureThread());
    EXPECT_NE(e.thread, platform::CurrentThreadId());
    EXPECT_EQ(StopHeld(kind), 0);
  }
}

struct Shot {
  int quality;
  int mark;
};

struct CaptureRun {
  const char* name;
  std::vector<Shot> shots;
  std::vector<int> calledBackAt;  // indices of the shots whose record came back
  size_t notBetter;               // passes that kept the best of the capture
};

const CaptureRun kRuns[] = {
    {"all of quality 0", {{0, 0}, {0, 0}}, {}, 2},
    {"only strictly better", {{5, 0}, {5, 0}, {7, 0}, {3, 0}, {8, 0}}, {0, 2, 4}, 2},
    {"a failed extraction keeps the best raised", {{5, FAKE_FAIL_EXTRACT}, {5, 0}, {6, 0}}, {2}, 1},
};

TEST_F(Tirmune2Test, RunsCallBackOnlyForBetterImagesEachWithItsOwnRecord) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  for (Kind kind : {Kind::kTemplate, Kind::kFeature}) {
    for (const CaptureRun& run : kRuns) {
      SCOPED_TRACE(std::string(run.name) + (kind == Kind::kTemplate ? " (template)" : " (feature)"));
      qvSim_Reset();
      Recorder recorder;
      std::vector<std::vector<unsigned char>> records;
      recorder.SetAction([&](int) {
        std::vector<unsigned char> record(513);
        Data(kind, reinterpret_cast<char*>(record.data()));
        record.resize(512);
        records.push_back(record);
      });
      ASSERT_EQ(Start(kind, Recorder::Callback, &recorder), 0);
      for (size_t i = 0; i < run.shots.size(); ++i)
        ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(run.shots[i].quality, static_cast<int>(i), run.shots[i].mark)));
      ASSERT_EQ(StopHeld(kind), 0);
      std::vector<std::vector<unsigned char>> expected;
      for (int i : run.calledBackAt) expected.push_back(RecordOf(run.shots[static_cast<size_t>(i)].quality, i));
      EXPECT_EQ(records, expected);
      const char* label = kind == Kind::kTemplate ? kTemplateLabel : kFeatureLabel;
      const char* notBetter = kind == Kind::kTemplate ? "pnTemplateScore>=score" : "pnFeatureScore>=score";
      EXPECT_EQ(CountOf(QvTexts(4), Line(label, notBetter)), run.notBetter);
    }
  }
}

TEST_F(Tirmune2Test, AfterAStopTheNextCaptureStartsFromQualityZero) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  for (Kind kind : {Kind::kTemplate, Kind::kFeature}) {
    Recorder first, second;
    ASSERT_EQ(Start(kind, Recorder::Callback, &first), 0);
    ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(9)));
    ASSERT_EQ(StopHeld(kind), 0);
    ASSERT_EQ(Start(kind, Recorder::Callback, &second), 0);
    ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(1)));
    EXPECT_EQ(second.Events().size(), 1u);
    ASSERT_EQ(StopHeld(kind), 0);
    EXPECT_EQ(first.Events().size(), 1u);
  }
}

TEST_F(Tirmune2Test, ACaptureWithoutACallbackCapturesSilently) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  for (Kind kind : {Kind::kTemplate, Kind::kFeature}) {
    ASSERT_EQ(Start(kind, nullptr, &recorder_), 0);
    ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(5, 3)));
    ASSERT_EQ(StopHeld(kind), 0);
    std::vector<unsigned char> record(513);
    Data(kind, reinterpret_cast<char*>(record.data()));
    record.resize(512);
    EXPECT_EQ(record, RecordOf(5, 3));
  }
  EXPECT_EQ(CountOf(QvTexts(4), Line(kTemplateLabel, "m_pTemplateData length=512")), 0u);
  EXPECT_EQ(CountOf(QvTexts(4), Line(kFeatureLabel, "m_pFeatureData length=512")), 0u);
}

TEST_F(Tirmune2Test, OneCaptureAtATimeAndTheOtherKindsCallsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  Recorder other;
  ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
  EXPECT_EQ(host_->GetRidgelFeature(Recorder::Callback, &other), -1);
  EXPECT_EQ(host_->StopGetRidgelFeature(), -1);
  EXPECT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &other), -1);
  ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(5)));  // the template capture went on
  EXPECT_EQ(recorder_.Events().size(), 1u);
  ASSERT_EQ(StopHeld(Kind::kTemplate), 0);
  EXPECT_TRUE(other.Events().empty());
  EXPECT_EQ(host_->StopGetRidgelTemplate(), -1);
  ASSERT_EQ(host_->GetRidgelFeature(Recorder::Callback, &other), 0);
  ASSERT_EQ(StopHeld(Kind::kFeature), 0);
}

TEST_F(Tirmune2Test, PluggingTheDeviceBackInResumesTheCapture) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  cap_.Unplug(DACTALGCAPSIM_BEGIN);
  ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
  ASSERT_EQ(cap_.WaitCalls(DACTALGCAPSIM_BEGIN, 3, kWaitMs), 1);
  EXPECT_TRUE(recorder_.Events().empty());
  cap_.PlugIn();
  ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(5)));
  EXPECT_EQ(recorder_.Events().size(), 1u);
  ASSERT_EQ(StopHeld(Kind::kTemplate), 0);
  EXPECT_GE(CountOf(QvTexts(4), Line(kTemplateLabel, "LIVESCAN_BeginCapture failed")), 3u);
}

struct ClosesAtEnd {
  CapSim* cap;
  int closes;
};

void PLATFORM_STDCALL RecordClosesAtEnd(void* context) {
  auto* seen = static_cast<ClosesAtEnd*>(context);
  seen->closes = seen->cap->CallCount(DACTALGCAPSIM_CLOSE);
}

TEST_F(Tirmune2Test, TheAlgorithmEndsBeforeTheDeviceCloses) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  ClosesAtEnd seen{&cap_, -1};
  fake_.SetEndHook(RecordClosesAtEnd, &seen);
  EXPECT_EQ(host_->DeinitRidgel(), 0);
  EXPECT_EQ(seen.closes, 0);
  EXPECT_EQ(cap_.CallCount(DACTALGCAPSIM_CLOSE), 1);
}

TEST_F(Tirmune2Test, WritesTheLinesOfOnePassOfEachKind) {
  ASSERT_NO_FATAL_FAILURE(MakeHost());
  ASSERT_EQ(host_->InitRidgel(), 0);
  EXPECT_EQ(QvLines(), (Lines{{1, "(QVXridgelImpl2::Init) init ridgel success"}}));
  for (Kind kind : {Kind::kTemplate, Kind::kFeature}) {
    qvSim_Reset();
    ASSERT_EQ(Start(kind, Recorder::Callback, &recorder_), 0);
    ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(5)));
    ASSERT_EQ(StopHeld(kind), 0);
    const Lines lines = QvLines();
    const Lines expected =
        kind == Kind::kTemplate
            ? Lines{{4, "(QVXridgelImpl2::ThreadFunc) thread begin"},
                    {4, "(QVXridgelImpl2::GetRidgelTemplFun) GetRidgelTemplFun in"},
                    {4, "(QVXridgelImpl2::GetRidgelTemplFun) m_pTemplateData length=512"},
                    {4, "(QVXridgelImpl2::thread_fun) thread_fun"},
                    {4, "(QVXridgelImpl2::GetRidgelTemplFun) GetRidgelTemplFun in"}}
            : Lines{{4, "(QVXridgelImpl2::ThreadFunc) thread begin"},
                    {4, "(QVXridgelImpl2::GetRidgelFeatureFun) m_pFeatureData length=512"},
                    {4, "(QVXridgelImpl2::thread_fun) thread_fun"}};
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
    // Then only the failed captures of the held device after the stop, and the end.
    const char* label = kind == Kind::kTemplate ? kTemplateLabel : kFeatureLabel;
    for (size_t i = expected.size(); i + 1 < lines.size(); ++i) {
      const std::string& t = lines[i].second;
      EXPECT_TRUE(t == Line(label, "LIVESCAN_GetFPRawData failed") || t == "(QVXridgelImpl2::thread_fun) thread_fun" ||
                  t == Line(kTemplateLabel, "GetRidgelTemplFun in"))
          << t;
    }
    EXPECT_EQ(lines.back(), (std::pair<int, std::string>{4, "(QVXridgelImpl2::ThreadFunc) thread end"}));
  }
}

// ---- faults of the device ---------------------------------------------------------------------

struct DeviceFault {
  const char* name;
  int unplug;        // a call failing until plugged in, or 0
  int failRawData;   // the next n raw images fail
  int qualityMark;   // frames marked to fail the quality score
  const char* line;
};

const DeviceFault kDeviceFaults[] = {
    {"unplugged", DACTALGCAPSIM_BEGIN, 0, 0, "LIVESCAN_BeginCapture failed"},
    {"raw image failing", 0, 3, 0, "LIVESCAN_GetFPRawData failed"},
    {"quality failing", 0, 0, FAKE_FAIL_QUALITY, "FP_GetQualityScore failed"},
};

TEST_F(Tirmune2Test, DeviceFaultsWriteOneLinePerPassAndKeepCapturesBalanced) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  for (const DeviceFault& f : kDeviceFaults) {
    SCOPED_TRACE(f.name);
    qvSim_Reset();
    cap_.Reset();
    cap_.HoldCaptures(f.qualityMark != 0);
    cap_.SetHoldTimeout(kHoldMs);
    if (f.unplug) {
      cap_.Unplug(f.unplug);
    }
    if (f.failRawData) {
      cap_.FailNext(DACTALGCAPSIM_RAWDATA, f.failRawData);
    }
    Recorder recorder;
    ASSERT_EQ(host_->GetRidgelFeature(Recorder::Callback, &recorder), 0);
    if (f.qualityMark) {
      for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(50, i, f.qualityMark)));
      EXPECT_EQ(StopHeld(Kind::kFeature), 0);
    } else {
      const int call = f.unplug ? DACTALGCAPSIM_BEGIN : DACTALGCAPSIM_RAWDATA;
      ASSERT_EQ(cap_.WaitCalls(call, 3, kWaitMs), 1);
      cap_.HoldCaptures(1);  // the passes after the faults wait, so the count of failures stays known
      if (f.failRawData) {
        ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1);
      }
      EXPECT_EQ(StopHeld(Kind::kFeature), 0);
    }
    EXPECT_TRUE(recorder.Events().empty());
    EXPECT_EQ(cap_.OpenCaptures(), 0);
    const std::vector<std::string> texts = QvTexts(4);
    EXPECT_GE(CountOf(texts, Line(kFeatureLabel, f.line)), 3u);
    // One failure line in each pass, whichever step failed (the held pass ends failing too).
    const size_t failures = static_cast<size_t>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
      return t.size() > 7 && t.compare(t.size() - 7, 7, " failed") == 0;
    }));
    EXPECT_EQ(failures, CountOf(texts, "(QVXridgelImpl2::thread_fun) thread_fun"));
  }
}

TEST_F(Tirmune2Test, AStopDuringAHeldCaptureReturnsAtItsTimeOut) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  cap_.SetHoldTimeout(200);
  ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
  ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1);
  EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
  const int captures = cap_.CallCount(DACTALGCAPSIM_RAWDATA);
  EXPECT_EQ(captures, 1);
  EXPECT_EQ(cap_.OpenCaptures(), 0);
  EXPECT_EQ(QvLines().back(), (std::pair<int, std::string>{4, "(QVXridgelImpl2::ThreadFunc) thread end"}));
  EXPECT_EQ(fake_.Count(FAKE_QUALITY), 0);
  EXPECT_TRUE(recorder_.Events().empty());
}

TEST_F(Tirmune2Test, DeinitEndsARunningCaptureAndLeavesNoThread) {
  ASSERT_NO_FATAL_FAILURE(MakeHost());
  cap_.HoldCaptures(0);
  cap_.SetFinger(7, 0);
  const int threads = platform::ProcessThreadCount();
  ASSERT_EQ(host_->InitRidgel(), 0);
  ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
  ASSERT_TRUE(recorder_.WaitFor(1));
  EXPECT_EQ(host_->DeinitRidgel(), 0);
  EXPECT_EQ(cap_.IsOpen(), 0);
  EXPECT_EQ(cap_.OpenCaptures(), 0);
  EXPECT_EQ(platform::ProcessThreadCount(), threads);
}

// ---- inside the callback ----------------------------------------------------------------------

TEST_F(Tirmune2Test, TheHostsFlowRunsInsideTheCallback) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  for (Kind kind : {Kind::kTemplate, Kind::kFeature}) {
    SCOPED_TRACE(kind == Kind::kTemplate ? "template" : "feature");
    struct Inside {
      int stop = 99, secondStop = 99, size = 99, copy = 99, start = 99, deinit = 99;
      std::vector<unsigned char> record = std::vector<unsigned char>(513, 0xEE);
      void* image = nullptr;
    } inside;
    Recorder recorder;
    recorder.SetAction([&](int) {
      inside.stop = Stop(kind);
      inside.size = Data(kind, nullptr);
      inside.copy = Data(kind, reinterpret_cast<char*>(inside.record.data()));
      inside.image = host_->GetRidgelImage();
      inside.secondStop = Stop(kind);
      inside.start = Start(kind, Recorder::Callback, &recorder);
      inside.deinit = host_->DeinitRidgel();
    });
    ASSERT_EQ(Start(kind, Recorder::Callback, &recorder), 0);
    ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1);
    const auto frame = ScriptedFrame(5, 1);
    ASSERT_EQ(cap_.Release(frame.data()), 1);
    ASSERT_TRUE(recorder.WaitFor(1));
    recorder.SetAction(nullptr);
    EXPECT_EQ(inside.stop, 0);
    EXPECT_EQ(inside.size, kind == Kind::kTemplate ? 512 : 513);
    EXPECT_EQ(inside.copy, kind == Kind::kTemplate ? 512 : 0);
    EXPECT_EQ(std::vector<unsigned char>(inside.record.begin(), inside.record.begin() + 512), RecordOf(5, 1));
    EXPECT_NE(inside.image, nullptr);
    qvReleaseImage(static_cast<qvImage>(inside.image));
    EXPECT_EQ(inside.secondStop, -1);
    EXPECT_EQ(inside.start, -1);
    EXPECT_EQ(inside.deinit, -1);
    // The next start from the host's thread joins the stopped worker and starts afresh.
    Recorder next;
    ASSERT_EQ(Start(kind, Recorder::Callback, &next), 0);
    ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(1, 2)));
    EXPECT_EQ(next.Events().size(), 1u);
    ASSERT_EQ(StopHeld(kind), 0);
    EXPECT_EQ(recorder.Events().size(), 1u);
  }
}

TEST_F(Tirmune2Test, DeinitWaitsForAWorkerStoppedInsideItsCallback) {
  ASSERT_NO_FATAL_FAILURE(MakeHost());
  const int threads = platform::ProcessThreadCount();
  ASSERT_EQ(host_->InitRidgel(), 0);
  int stop = 99;
  recorder_.SetAction([&](int) { stop = host_->StopGetRidgelTemplate(); });
  ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
  ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1);
  const auto frame = ScriptedFrame(5);
  ASSERT_EQ(cap_.Release(frame.data()), 1);
  ASSERT_TRUE(recorder_.WaitFor(1));
  EXPECT_EQ(stop, 0);
  EXPECT_EQ(host_->DeinitRidgel(), 0);
  EXPECT_EQ(QvLines().back(), (std::pair<int, std::string>{4, "(QVXridgelImpl2::ThreadFunc) thread end"}));
  EXPECT_EQ(platform::ProcessThreadCount(), threads);
}

// ---- getters ----------------------------------------------------------------------------------

TEST_F(Tirmune2Test, GettersHandOutTheRecordsSizedAsTheHostAsks) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  EXPECT_EQ(host_->GetRidgelTemplateData(nullptr), 0);
  EXPECT_EQ(host_->GetRidgelFeatureData(nullptr), 1);
  EXPECT_EQ(host_->GetRidgelImage(), nullptr);

  ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
  ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(5, 1)));
  ASSERT_EQ(StopHeld(Kind::kTemplate), 0);
  ASSERT_EQ(host_->GetRidgelFeature(Recorder::Callback, &recorder_), 0);
  ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(6, 2)));
  ASSERT_EQ(StopHeld(Kind::kFeature), 0);

  EXPECT_EQ(host_->GetRidgelTemplateData(nullptr), 512);
  std::vector<unsigned char> buffer(520, 0xEE);
  EXPECT_EQ(host_->GetRidgelTemplateData(reinterpret_cast<char*>(buffer.data())), 512);
  EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 512), RecordOf(5, 1));
  EXPECT_EQ(buffer[512], 0xEE);

  EXPECT_EQ(host_->GetRidgelFeatureData(nullptr), 513);
  buffer.assign(520, 0xEE);
  EXPECT_EQ(host_->GetRidgelFeatureData(reinterpret_cast<char*>(buffer.data())), 0);
  EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 512), RecordOf(6, 2));
  EXPECT_EQ(buffer[512], 0);
  EXPECT_EQ(buffer[513], 0xEE);
}

std::vector<unsigned char> PixelsOf(void* image) {
  int w = 0, h = 0;
  const unsigned char* p = nullptr;
  if (!qvReadImage(static_cast<qvImage>(image), &w, &h, &p) || w != 256 || h != 360) return {};
  return std::vector<unsigned char>(p, p + static_cast<size_t>(w) * static_cast<size_t>(h));
}

TEST_F(Tirmune2Test, TheImageIsTheFrameOfTheLastRecordHandedOutOnce) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  const int liveBefore = qvSim_LiveImages();
  const auto accepted = ScriptedFrame(5, 1), rejected = ScriptedFrame(3, 2), later = ScriptedFrame(9, 3);
  ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
  ASSERT_NO_FATAL_FAILURE(Give(accepted));
  ASSERT_NO_FATAL_FAILURE(Give(rejected));
  void* image = host_->GetRidgelImage();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(PixelsOf(image) == accepted);
  EXPECT_EQ(host_->GetRidgelImage(), nullptr);
  ASSERT_NO_FATAL_FAILURE(Give(later));
  ASSERT_EQ(StopHeld(Kind::kTemplate), 0);
  void* again = host_->GetRidgelImage();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(PixelsOf(again) == later);
  EXPECT_EQ(qvSim_LiveImages(), liveBefore + 2);  // the host's two, nothing the adapter kept
  qvReleaseImage(static_cast<qvImage>(image));
  qvReleaseImage(static_cast<qvImage>(again));
  EXPECT_EQ(host_->DeinitRidgel(), 0);
  EXPECT_EQ(qvSim_LiveImages(), liveBefore);
}

TEST_F(Tirmune2Test, AnImageThatCannotBeMadeGivesNullAndKeepsNothing) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  const int liveBefore = qvSim_LiveImages();
  ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
  ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(5, 1)));
  ASSERT_EQ(StopHeld(Kind::kTemplate), 0);
  qvSim_FailCreate(1);
  EXPECT_EQ(host_->GetRidgelImage(), nullptr);
  qvSim_FailCreate(0);
  EXPECT_EQ(host_->GetRidgelImage(), nullptr);  // handed out, if only as nothing
  EXPECT_EQ(qvSim_LiveImages(), liveBefore);
}

TEST_F(Tirmune2Test, NoRecordByteReachesTheLog) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  for (Kind kind : {Kind::kTemplate, Kind::kFeature}) {
    ASSERT_EQ(Start(kind, Recorder::Callback, &recorder_), 0);
    ASSERT_NO_FATAL_FAILURE(Give(ScriptedFrame(5, 1)));
    ASSERT_EQ(StopHeld(kind), 0);
  }
  ASSERT_EQ(recorder_.Events().size(), 2u);
  for (const auto& line : QvLines()) EXPECT_EQ(line.second.find("FRAME"), std::string::npos) << line.second;
}

// ---- scores -----------------------------------------------------------------------------------

struct Similarity {
  float value;
  bool written;
  int score;
};

const Similarity kSimilarities[] = {
    {0.03f, true, 2},   {0.48f, true, 47},  {1.0f, true, 100}, {0.25f, true, 25},
    {-0.5f, true, -1},  {0.7f, false, -1},  // negative, or nothing written
    {1.5f, true, -1},   {std::numeric_limits<float>::quiet_NaN(), true, -1},  // no matcher gives these
};

TEST_F(Tirmune2Test, ScoresAreTheSimilarityTimesAHundredTruncated) {
  ASSERT_NO_FATAL_FAILURE(MakeStarted());
  const auto templateData = RecordOf(5, 1), featureData = RecordOf(6, 2);
  const auto image = ScriptedFrame(7, 3);
  const char* t = reinterpret_cast<const char*>(templateData.data());
  const char* f = reinterpret_cast<const char*>(featureData.data());
  for (const Similarity& s : kSimilarities) {
    SCOPED_TRACE(s.value);
    qvSim_Reset();
    fake_.SetSimilarity(s.value, s.written);
    EXPECT_EQ(host_->RidgelVerify(t, f), s.score);
    EXPECT_EQ(host_->RidgelImageMatch(image.data(), f), s.score);
    const std::string score = std::to_string(s.score);
    EXPECT_EQ(QvLines(), (Lines{{4, "(QVXridgelImpl2::Verify)(Verify result) similarity=" + score + "\r\n"},
                                {4, "[RidgelImageMatch][what f*k3]"},
                                {4, "(QVXridgelImpl2::ImageMatch)(ImageMatch result) similarity=" + score + "\r\n"}}));
  }
  // The template goes first, the image first in the image match.
  unsigned char first[16], second[16];
  host_->RidgelVerify(t, f);
  fake_.LastMatch(first, second);
  EXPECT_EQ(std::memcmp(first, templateData.data(), 16), 0);
  EXPECT_EQ(std::memcmp(second, featureData.data(), 16), 0);
  host_->RidgelImageMatch(image.data(), f);
  fake_.LastMatch(first, second);
  EXPECT_EQ(std::memcmp(first, image.data(), 16), 0);
  EXPECT_EQ(std::memcmp(second, featureData.data(), 16), 0);

  const int matches = fake_.Count(FAKE_FEATURE_MATCH) + fake_.Count(FAKE_IMAGE_MATCH);
  EXPECT_EQ(host_->RidgelVerify(nullptr, f), -1);
  EXPECT_EQ(host_->RidgelVerify(t, nullptr), -1);
  EXPECT_EQ(host_->RidgelImageMatch(nullptr, f), -1);
  EXPECT_EQ(host_->RidgelImageMatch(image.data(), nullptr), -1);
  EXPECT_EQ(fake_.Count(FAKE_FEATURE_MATCH) + fake_.Count(FAKE_IMAGE_MATCH), matches);
}

// ---- with the real Dactalg --------------------------------------------------------------------

TEST_F(Tirmune2Test, WithTheRealDactalgOneFingerMatchesItselfAndNotAnother) {
  {
    platform::DynamicLibrary real;
    ASSERT_TRUE(real.Open(RealDactalg())) << real.LastError();
    for (const char* name : {"FP_GetQualityScore", "FP_FeatureExtract", "FP_ImageMatch"})
      if (!real.Symbol(name)) GTEST_SKIP() << "Dactalg does not export " << name << " yet (the extraction is not built)";
  }
  ASSERT_NO_FATAL_FAILURE(MakeHost({{RealDactalg(), "Dactalg"}, {StandInDactalgCap(), "DactalgCap"}}));
  cap_.HoldCaptures(0);
  ASSERT_EQ(host_->InitRidgel(), 0);
  auto capture = [&](Kind kind, unsigned finger) {
    cap_.SetFinger(finger, 0);
    Recorder recorder;
    EXPECT_EQ(Start(kind, Recorder::Callback, &recorder), 0);
    EXPECT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(Stop(kind), 0);
    std::vector<char> record(513);
    Data(kind, record.data());
    return record;
  };
  const auto templateData = capture(Kind::kTemplate, 11);
  const auto same = capture(Kind::kFeature, 11);
  EXPECT_GE(host_->RidgelVerify(templateData.data(), same.data()), 50);
  const auto other = capture(Kind::kFeature, 12);
  EXPECT_LT(host_->RidgelVerify(templateData.data(), other.data()), 50);
}

}  // namespace
}  // namespace ridgel_test
