// ridgel_tirmune as a host meets it, over the VexolCtrl stand-in: start-up and shut-down with the
// control's calls in order, captures with their callbacks and quality notices, the getters, the
// stop against every delivery, calls from inside the callbacks, the image, malformed events,
// verification and an unplugged device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "qv.h"
#include "tirmune/impl.h"
#include "tirmune_fixture.h"

namespace com = platform::com;

namespace ridgel_test {

namespace {

constexpr int kWait = static_cast<int>(kWaitMs);
const char kStartUp[] = "SetParameter(0,1,0)\nSetParameter(0,2,7)\nSelectDevice()\nOpenDevice()\nInitControl()\n";
const char kShutDown[] = "DeinitControl()\nCloseDevice()\nUnadvise(1)\n";

std::vector<int> Codes(const std::vector<Event>& events) {
  std::vector<int> codes;
  for (const Event& e : events) codes.push_back(e.code);
  return codes;
}

std::string TextOf(AdapterHost& host, bool feature) {
  const int size = feature ? host.GetRidgelFeatureData(nullptr) : host.GetRidgelTemplateData(nullptr);
  if (size < 1) return "<refused>";
  std::string text(static_cast<size_t>(size), 'x');
  const int copied = feature ? host.GetRidgelFeatureData(&text[0]) : host.GetRidgelTemplateData(&text[0]);
  EXPECT_EQ(copied, size - 1);
  EXPECT_EQ(text.back(), '\0');
  text.pop_back();
  return text;
}

// ---- start-up and shut-down ------------------------------------------------------------------

struct StartUpFailure {
  const char* name;
  bool mta;         // the host's thread is in a multithreaded apartment
  bool registered;  // the class is registered
  int failing;      // the device call that fails, 0 none
  const char* line;
  const char* calls;  // the control's calls, in order
};

TEST_F(TirmuneTest, StartUpFailuresLeaveNoControlAndTheApartmentBalanced) {
  const StartUpFailure cases[] = {
      {"MTA thread", true, true, 0, "(QVXridgelImpl::Init)(must be single-thread mode)\r\n", ""},
      {"not registered", false, false, 0, "(QVXridgelImpl::Init)(CoCreateInstance)\r\n", ""},
      {"SelectDevice", false, true, VEXOLSIM_SELECT, "(QVXridgelImpl::Init) Select And Open Device failed!\r\n",
       "SetParameter(0,1,0)\nSetParameter(0,2,7)\nSelectDevice()\nUnadvise(1)\n"},
      {"OpenDevice", false, true, VEXOLSIM_OPEN, "(QVXridgelImpl::Init) Select And Open Device failed!\r\n",
       "SetParameter(0,1,0)\nSetParameter(0,2,7)\nSelectDevice()\nOpenDevice()\nUnadvise(1)\n"},
      {"InitControl", false, true, VEXOLSIM_INIT, "(QVXridgelImpl::Init) Select And Open Device failed!\r\n",
       "SetParameter(0,1,0)\nSetParameter(0,2,7)\nSelectDevice()\nOpenDevice()\nInitControl()\nCloseDevice()\n"
       "Unadvise(1)\n"},
  };
  for (const StartUpFailure& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.Reset();
    qvSim_Reset();
    if (!c.registered) sim_.Unregister();
    if (c.failing) sim_.SetResult(c.failing, -1);
    OnHost([&] {
      if (c.mta) {
        ASSERT_EQ(com::CoInitializeEx(nullptr, com::kCOINIT_MULTITHREADED), com::kS_OK);
      }
      EXPECT_EQ(host_->InitRidgel(), -1);
      EXPECT_EQ(QvTexts(2), std::vector<std::string>{c.line});
      EXPECT_EQ(sim_.Log(), c.calls);
      EXPECT_EQ(sim_.LiveObjects(), 0);
      EXPECT_EQ(sim_.Advised(), 0);
      EXPECT_EQ(host_->DeinitRidgel(), -1);  // not started
      if (c.mta) {
        EXPECT_EQ(com::CoInitialize(nullptr), com::kRPC_E_CHANGED_MODE);
        com::CoUninitialize();
      }
      EXPECT_EQ(com::CoInitialize(nullptr), com::kS_OK) << "the adapter left its apartment entered";
      com::CoUninitialize();
    });
    sim_.Register();
  }
}

TEST_F(TirmuneTest, StartsAndShutsDownWithTheControlsCallsInOrder) {
  OnHost([&] {
    const int threads = platform::ProcessThreadCount();
    ASSERT_EQ(host_->InitRidgel(), 0);
    EXPECT_EQ(QvTexts(4), std::vector<std::string>{"(QVXridgelImpl::Init) Init Success\r\n"});
    EXPECT_EQ(sim_.LiveObjects(), 1);
    EXPECT_EQ(sim_.Advised(), 1);
    EXPECT_EQ(sim_.Log(), kStartUp);
    ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
    ASSERT_TRUE(recorder_.WaitFor(1));
    EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
    qvSim_Reset();
    EXPECT_EQ(host_->InitRidgel(), 0);  // counted only
    EXPECT_EQ(host_->DeinitRidgel(), 0);
    EXPECT_EQ(sim_.LiveObjects(), 1);
    EXPECT_EQ(host_->DeinitRidgel(), 0);
    EXPECT_EQ(QvTexts(4), std::vector<std::string>{"(QVXridgelImpl::Deinit)(Deinit Success)\r\n"});
    const std::string log = sim_.Log();
    EXPECT_EQ(log.substr(log.size() - std::strlen(kShutDown)), kShutDown);
    EXPECT_EQ(sim_.LiveObjects(), 0);
    EXPECT_EQ(sim_.References(), 0);
    EXPECT_EQ(host_->DeinitRidgel(), -1);
    EXPECT_EQ(platform::ProcessThreadCount(), threads) << "a worker or event thread outlived the shut-down";
    EXPECT_EQ(com::CoInitialize(nullptr), com::kS_OK);
    com::CoUninitialize();
  });
}

TEST_F(TirmuneTest, AClassWithoutConnectionPointsStartsAndSendsNothing) {
  sim_.SetConnectionPoints(0);
  OnHost([&] {
    ASSERT_EQ(host_->InitRidgel(), 0);
    EXPECT_EQ(sim_.Advised(), 0);
    ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
    ASSERT_EQ(sim_.WaitCalls(VEXOLSIM_BEGIN_TEMPLATE, 1, kWait), 1);
    EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
    EXPECT_EQ(sim_.Delivered(), 0);
    EXPECT_TRUE(recorder_.Events().empty());
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

// ---- captures -----------------------------------------------------------------------------------

TEST_F(TirmuneTest, ACaptureCallsBackOnTheWorkerAndNoticesOnTheEventThread) {
  sim_.AddImage(L"0A1F", 4, 2, 1, 0, 0);
  sim_.SetData(0, L"TEMPLATE-A", 10);
  sim_.SetData(1, L"FEATURE-BB", 10);
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    // The start returns at once: the first delivery is still held.
    sim_.SetDelivery(VEXOLSIM_HELD);
    ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
    ASSERT_EQ(sim_.WaitHeld(kWait), 1);
    EXPECT_TRUE(recorder_.Events().empty());
    sim_.SetDelivery(VEXOLSIM_FROM_THREAD);
    ASSERT_EQ(sim_.Release(), 1);
    ASSERT_TRUE(recorder_.WaitFor(2));
    EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
    const std::vector<Event> events = recorder_.Events();
    EXPECT_EQ(Codes(events).at(0), 9);
    EXPECT_EQ(Codes(events).at(1), 4);
    for (const Event& e : events) EXPECT_EQ(e.user, &recorder_);
    EXPECT_EQ(events[0].thread, sim_.EventThread());
    EXPECT_NE(events[1].thread, events[0].thread);
    EXPECT_NE(events[1].thread, platform::CurrentThreadId());
    EXPECT_EQ(TextOf(*host_, false), "TEMPLATE-A");

    void* image = host_->GetRidgelImage();
    ASSERT_NE(image, nullptr);
    int w = 0, h = 0;
    const unsigned char* pixels = nullptr;
    ASSERT_EQ(qvReadImage(static_cast<qvImage>(image), &w, &h, &pixels), 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(pixels[0], 0x0A);
    EXPECT_EQ(pixels[1], 0x1F);
    qvReleaseImage(static_cast<qvImage>(image));
    EXPECT_EQ(host_->GetRidgelImage(), nullptr) << "handed out twice";

    // A feature capture: 8 on the worker as well.
    Recorder features;
    ASSERT_EQ(host_->GetRidgelFeature(Recorder::Callback, &features), 0);
    ASSERT_TRUE(features.WaitFor(2));
    EXPECT_EQ(host_->StopGetRidgelFeature(), 0);
    const std::vector<Event> featureEvents = features.Events();
    EXPECT_EQ(Codes(featureEvents).at(0), 9);
    EXPECT_EQ(Codes(featureEvents).at(1), 8);
    EXPECT_EQ(featureEvents[1].user, &features);
    EXPECT_NE(featureEvents[1].thread, featureEvents[0].thread);
    EXPECT_NE(featureEvents[1].thread, platform::CurrentThreadId());
    EXPECT_EQ(TextOf(*host_, true), "FEATURE-BB");
    EXPECT_EQ(TextOf(*host_, false), "TEMPLATE-A") << "a feature start dropped the template";

    // A feature start without a callback is accepted, and calls nobody back.
    const int delivered = sim_.Delivered();
    ASSERT_EQ(host_->GetRidgelFeature(nullptr, nullptr), 0);
    ASSERT_EQ(sim_.WaitDelivered(delivered + 2, kWait), 1);
    EXPECT_EQ(host_->StopGetRidgelFeature(), 0);
    EXPECT_EQ(TextOf(*host_, true), "FEATURE-BB");
    EXPECT_EQ(recorder_.Events().size(), events.size());
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

TEST_F(TirmuneTest, EachQualityGivesItsNoticeAndStatusMinusOneNone) {
  // quality → code: 0 → 9, 2 → 11, 3 → 12, 4 → 13, 15 → 10, any other → 14.
  const int qualities[] = {0, 2, 3, 4, 15, 1, 5, 16, -3};
  const int codes[] = {9, 11, 12, 13, 10, 14, 14, 14, 14};
  for (int q : qualities) sim_.AddImage(L"0102", 4, 2, 1, 0, q);
  sim_.AddImage(L"FFFFFFFF", 8, 4, 2, -1, 0);  // ignored: the image stays the last one
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
    ASSERT_TRUE(recorder_.WaitFor(10));
    EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
    std::vector<int> expected(std::begin(codes), std::end(codes));
    expected.push_back(4);
    std::vector<int> seen = Codes(recorder_.Events());
    seen.resize(std::min(seen.size(), expected.size()));
    EXPECT_EQ(seen, expected);
    const std::vector<std::string> lines = QvTexts(4);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "(CVexolCtrlCallback::Invoke)(get FingerPrint image data completed) \xcb\xa2\xb5\xc4\xb2\xbb"
                        "\xb4\xed width = 2, heigth = 1, len = 4\r\n"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "(CVexolCtrlCallback::Invoke)(Get Template completed) templateSize=5, pressTimes=3, "
                        "featureNum=1, gType=0\r\n"),
              lines.end());
    void* image = host_->GetRidgelImage();
    ASSERT_NE(image, nullptr);
    int w = 0, h = 0;
    const unsigned char* pixels = nullptr;
    qvReadImage(static_cast<qvImage>(image), &w, &h, &pixels);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    qvReleaseImage(static_cast<qvImage>(image));
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

TEST_F(TirmuneTest, WhileStoppingNoNoticeIsSentButTheImageIsKept) {
  sim_.AddImage(L"0A0B", 4, 2, 1, 0, 0);
  sim_.SetDelivery(VEXOLSIM_LATE);
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
    ASSERT_EQ(sim_.WaitHeld(kWait), 1);
    EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
    ASSERT_EQ(sim_.WaitDelivered(2, kWait), 1);  // after the Cancel
    EXPECT_TRUE(recorder_.Events().empty());
    void* image = host_->GetRidgelImage();
    EXPECT_NE(image, nullptr);
    qvReleaseImage(static_cast<qvImage>(image));
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

// ---- getters and the stop ---------------------------------------------------------------------

TEST_F(TirmuneTest, GettersAreRefusedWhileAnAcquisitionWaitsAndAStopCancelsItOnce) {
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    // A first template, after which the next acquisition is held.
    recorder_.SetAction([&](int) { sim_.SetDelivery(VEXOLSIM_HELD); });
    ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
    ASSERT_TRUE(recorder_.WaitFor(1));
    ASSERT_EQ(sim_.WaitHeld(kWait), 1);
    EXPECT_EQ(host_->GetRidgelTemplateData(nullptr), -1);
    EXPECT_EQ(host_->GetRidgelFeatureData(nullptr), -1);
    char buffer[8] = "abcdefg";
    EXPECT_EQ(host_->GetRidgelTemplateData(buffer), -1);
    EXPECT_EQ(std::string(buffer), "abcdefg");
    EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
    EXPECT_EQ(sim_.CallCount(VEXOLSIM_CANCEL_TEMPLATE), 1);
    const std::string log = sim_.Log();
    EXPECT_LT(log.rfind("BeginTemplate()"), log.find("CancelTemplate()")) << log;
    EXPECT_EQ(TextOf(*host_, false), "TPL-1");

    // A template start with a null callback drops the text and is refused.
    EXPECT_EQ(host_->GetRidgelTemplate(nullptr, nullptr), -1);
    EXPECT_EQ(host_->GetRidgelTemplateData(nullptr), 1);
    EXPECT_EQ(host_->StopGetRidgelTemplate(), -1);
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

TEST_F(TirmuneTest, AStopDuringABeginLeavesTheCancelToTheWorkerOnceBeginReturns) {
  sim_.SetBeginHold(300);  // a slow device: the stop comes while Begin still runs
  sim_.SetDelivery(VEXOLSIM_HELD);
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
    ASSERT_EQ(sim_.WaitHeld(kWait), 1);
    EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
    EXPECT_EQ(sim_.CallCount(VEXOLSIM_CANCEL_TEMPLATE), 1);
    EXPECT_EQ(sim_.CancelsDuringBegin(), 0) << "the Cancel came before its Begin returned";
    EXPECT_EQ(sim_.WaitHeld(0), 0) << "the acquisition was not cancelled";
    EXPECT_EQ(host_->GetRidgelTemplateData(nullptr), 1);
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

TEST_F(TirmuneTest, AStopWhileTheDataEventIsSignalledDoesNotCancel) {
  const int modes[] = {VEXOLSIM_FROM_THREAD, VEXOLSIM_INSIDE_BEGIN};
  for (int mode : modes) {
    SCOPED_TRACE(mode);
    sim_.Reset();
    sim_.SetDelivery(mode);
    Recorder recorder;
    // After the first template every Begin fails, which leaves the event signalled.
    recorder.SetAction([&](int) { sim_.SetUnplugged(1); });
    OnHost([&] {
      ASSERT_NO_FATAL_FAILURE(Started());
      ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder), 0);
      ASSERT_TRUE(recorder.WaitFor(1));
      ASSERT_EQ(sim_.WaitCalls(VEXOLSIM_BEGIN_TEMPLATE, 2, kWait), 1);
      EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
      EXPECT_EQ(sim_.CallCount(VEXOLSIM_CANCEL_TEMPLATE), 0);
      EXPECT_EQ(TextOf(*host_, false), "TPL-1");
      EXPECT_EQ(host_->DeinitRidgel(), 0);
    });
  }
}

TEST_F(TirmuneTest, StartAndStopCyclesOverEveryDeliveryNeverHangOrLeaveTheGettersRefused) {
  const int modes[] = {VEXOLSIM_FROM_THREAD, VEXOLSIM_INSIDE_BEGIN, VEXOLSIM_HELD, VEXOLSIM_LATE};
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    for (int mode : modes) {
      sim_.SetDelivery(mode);
      for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " cycle " << cycle);
        const bool feature = cycle % 2 == 1;
        const int begins = sim_.CallCount(feature ? VEXOLSIM_BEGIN_FEATURE : VEXOLSIM_BEGIN_TEMPLATE);
        ASSERT_EQ(feature ? host_->GetRidgelFeature(Recorder::Callback, &recorder_)
                          : host_->GetRidgelTemplate(Recorder::Callback, &recorder_),
                  0);
        if (cycle < 2) {
          ASSERT_EQ(sim_.WaitCalls(feature ? VEXOLSIM_BEGIN_FEATURE : VEXOLSIM_BEGIN_TEMPLATE, begins + 1, kWait), 1);
        }
        ASSERT_EQ(feature ? host_->StopGetRidgelFeature() : host_->StopGetRidgelTemplate(), 0);
        EXPECT_GE(host_->GetRidgelTemplateData(nullptr), 1);
        EXPECT_GE(host_->GetRidgelFeatureData(nullptr), 1);
      }
    }
    // No Cancel ever preceded its Begin.
    const std::string log = sim_.Log();
    int open[2] = {0, 0};
    size_t at = 0;
    while (at < log.size()) {
      const size_t end = log.find('\n', at);
      const std::string call = log.substr(at, end - at);
      at = end + 1;
      const int k = call.find("Feature") != std::string::npos ? 1 : 0;
      if (call.rfind("Begin", 0) == 0) open[k] = 1;
      if (call.rfind("Cancel", 0) == 0) {
        EXPECT_EQ(open[k], 1) << "a Cancel without its Begin";
        open[k] = 0;
      }
    }
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

// ---- inside the callbacks ---------------------------------------------------------------------

struct Inside {
  int stop = 99, secondStop = 99, start = 99, deinit = 99, size = 99;
};

TEST_F(TirmuneTest, InsideTheCallbacksStopAndGettersWorkAStartAndTheLastDeinitAreRefused) {
  struct Case {
    const char* name;
    bool feature;
    int code;  // the callback that acts
  };
  const Case cases[] = {{"template ready, on the worker", false, 4}, {"quality notice, on the event thread", true, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.Reset();
    sim_.AddImage(L"00", 2, 1, 1, 0, 0);
    Recorder recorder;
    Inside seen;
    bool acted = false;
    recorder.SetAction([&](int code) {
      if (code != c.code || acted) return;
      acted = true;
      seen.stop = c.feature ? host_->StopGetRidgelFeature() : host_->StopGetRidgelTemplate();
      seen.secondStop = c.feature ? host_->StopGetRidgelFeature() : host_->StopGetRidgelTemplate();
      seen.size = host_->GetRidgelTemplateData(nullptr);
      seen.start = host_->GetRidgelTemplate(Recorder::Callback, &recorder);
      seen.deinit = host_->DeinitRidgel();
    });
    OnHost([&] {
      ASSERT_NO_FATAL_FAILURE(Started());
      ASSERT_EQ(c.feature ? host_->GetRidgelFeature(Recorder::Callback, &recorder)
                          : host_->GetRidgelTemplate(Recorder::Callback, &recorder),
                0);
      ASSERT_TRUE(recorder.WaitFor(c.feature ? 1 : 2));
      ASSERT_EQ(sim_.WaitDelivered(2, kWait), 1);
      EXPECT_EQ(seen.stop, 0);
      EXPECT_EQ(seen.secondStop, 0);  // the mode stays until the worker ends
      EXPECT_EQ(seen.start, -1);
      EXPECT_EQ(seen.deinit, -1);
      // The host's next start joins the stopped worker.
      ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
      EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
      EXPECT_EQ(host_->DeinitRidgel(), 0);
    });
    EXPECT_GE(seen.size, 1);
  }
}

// ---- the image ------------------------------------------------------------------------------------

TEST(TirmuneDecodeHexImage, DigitsAndUpperCaseLettersOnly) {
  struct Case {
    const char* text;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"0A1F", {0x0A, 0x1F}},
      {"0a", {0x00}},        // a lower-case letter ends the byte
      {"1g", {0x01}},
      {"g1", {0x00}},        // so does a first character that is no digit
      {"FF00", {0xFF, 0x00}},
      {"9Z30", {0x09, 0x30}},  // the next byte starts at its own characters whatever happened
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> out(c.bytes.size(), 0xEE);
    tirmune::DecodeHexImage(c.text, static_cast<int>(out.size()), out.data());
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}

TEST_F(TirmuneTest, TheImageIsMadeOnlyWhenItsSizeFitsItsText) {
  struct Case {
    const wchar_t* hex;
    int count, width, height;
    int kept;                           // the text's length kept, as the event's line reports it
    std::vector<unsigned char> pixels;  // empty: no image
  };
  const Case cases[] = {
      {L"0A1F", 4, 2, 1, 4, {0x0A, 0x1F}},
      {L"0a1g", 4, 1, 2, 4, {0x00, 0x01}},
      {L"0A1F", 4, 2, 2, 4, {0x0A, 0x1F, 0x00, 0x00}},  // the pixel buffer holds as many bytes as the text
      {L"0A1F", 40, 2, 1, 4, {0x0A, 0x1F}},             // a count past the text keeps the text
      {L"0102030405060708090A0B0C0D0E0F10", 4000, 4, 2, 32, {1, 2, 3, 4, 5, 6, 7, 8}},
      {L"0A1F0A", 4, 2, 1, 4, {0x0A, 0x1F}},           // a count within the text keeps that much
      {L"0A1", 3, 1, 1, 3, {}},                         // odd
      {L"0A1F", 4, 5, 1, 4, {}},                        // 5 pixels past a 4-byte buffer
      {L"0A1F", 4, 0, 1, 4, {}},
      {L"0A1F", 4, 2, -1, 4, {}},
      {L"0A1F", -4, 2, 1, 0, {}},                       // a negative count keeps nothing
  };
  // Delivered inside Begin, so no event of one case is still on its way in the next.
  sim_.SetDelivery(VEXOLSIM_INSIDE_BEGIN);
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.count << " " << c.width << "x" << c.height);
      sim_.ClearImages();
      sim_.AddImage(c.hex, c.count, c.width, c.height, 0, 0);
      const int delivered = sim_.Delivered();
      ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
      ASSERT_EQ(sim_.WaitDelivered(delivered + 2, kWait), 1);
      ASSERT_EQ(host_->StopGetRidgelTemplate(), 0);
      const std::vector<std::string> lines = QvTexts(4);
      const std::string len = " len = " + std::to_string(c.kept) + "\r\n";
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find("image data completed") != std::string::npos && l.size() > len.size() &&
               l.compare(l.size() - len.size(), len.size(), len) == 0;
      })) << "no image line ending" << len;
      qvSim_Reset();
      void* image = host_->GetRidgelImage();
      if (c.pixels.empty()) {
        EXPECT_EQ(image, nullptr);
        continue;
      }
      ASSERT_NE(image, nullptr);
      int w = 0, h = 0;
      const unsigned char* pixels = nullptr;
      qvReadImage(static_cast<qvImage>(image), &w, &h, &pixels);
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
      EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + w * h), c.pixels);
      qvReleaseImage(static_cast<qvImage>(image));
      EXPECT_EQ(host_->GetRidgelImage(), nullptr);
    }
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

// ---- malformed events -------------------------------------------------------------------------

TEST_F(TirmuneTest, MalformedEventsAreCutOrIgnored) {
  struct Case {
    const char* name;
    int malformed;
    const wchar_t* text;
    int size;
    const char* kept;  // nullptr: the event is ignored, the acquisition goes on waiting
  };
  const Case cases[] = {
      {"size past the text", VEXOLSIM_WELL_FORMED, L"ABC", 50, "ABC"},
      {"size within the text", VEXOLSIM_WELL_FORMED, L"ABCDEF", 2, "AB"},
      {"negative size", VEXOLSIM_WELL_FORMED, L"ABC", -2, ""},
      {"too few parameters", VEXOLSIM_TOO_FEW_ARGS, L"ABC", 3, nullptr},
      {"text no BSTR", VEXOLSIM_TEXT_NOT_BSTR, L"ABC", 3, nullptr},
  };
  sim_.SetDelivery(VEXOLSIM_INSIDE_BEGIN);
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      sim_.SetMalformed(c.malformed);
      sim_.SetData(0, c.text, c.size);
      sim_.ClearImages();
      sim_.AddImage(L"0A1F", c.size, 2, 1, 0, 0);
      const int delivered = sim_.Delivered();
      ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
      ASSERT_EQ(sim_.WaitDelivered(delivered + 2, kWait), 1);
      if (!c.kept) {
        EXPECT_EQ(host_->GetRidgelTemplateData(nullptr), -1) << "an ignored event set the event";
      }
      ASSERT_EQ(host_->StopGetRidgelTemplate(), 0);
      EXPECT_EQ(TextOf(*host_, false), c.kept ? c.kept : "");
      void* image = host_->GetRidgelImage();
      if (image) qvReleaseImage(static_cast<qvImage>(image));
    }
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

// ---- verification -------------------------------------------------------------------------------

TEST_F(TirmuneTest, VerifyGivesTheControlsSimilarityOrMinusOne) {
  struct Case {
    int similarity;
    int written;
    int expected;
  };
  const Case cases[] = {{61, 1, 61}, {0, 1, 0}, {-5, 1, -1}, {77, 0, -1}};
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    for (const Case& c : cases) {
      sim_.SetSimilarity(c.similarity, c.written);
      EXPECT_EQ(host_->RidgelVerify("T1", "F22"), c.expected) << c.similarity;
    }
    EXPECT_NE(sim_.Log().find("MatchTemplate(T1,F22)"), std::string::npos);
    const int calls = sim_.CallCount(VEXOLSIM_MATCH);
    EXPECT_EQ(host_->RidgelVerify(nullptr, "F22"), -1);
    EXPECT_EQ(host_->RidgelVerify("T1", nullptr), -1);
    EXPECT_EQ(sim_.CallCount(VEXOLSIM_MATCH), calls);
    EXPECT_EQ(QvTexts(4).front(), "(QVXridgelImpl::Verify)(Verify result) similarity=61\r\n");
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

// ---- an unplugged device and a late delivery at shut-down -------------------------------------

TEST_F(TirmuneTest, UnpluggedTheWorkerTriesOncePerPauseUntilStopped) {
  sim_.SetUnplugged(1);
  OnHost([&] {
    ASSERT_NO_FATAL_FAILURE(Started());
    const uint64_t before = platform::NowMs();
    ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
    ASSERT_EQ(sim_.WaitCalls(VEXOLSIM_BEGIN_TEMPLATE, 4, kWait), 1);
    const uint64_t elapsed = platform::NowMs() - before;
    EXPECT_GE(elapsed, 3u * 200u) << "four tries came faster than one per 200 ms";
    EXPECT_EQ(host_->StopGetRidgelTemplate(), 0);
    EXPECT_EQ(sim_.CallCount(VEXOLSIM_CANCEL_TEMPLATE), 0);
    EXPECT_TRUE(recorder_.Events().empty());
    EXPECT_EQ(host_->DeinitRidgel(), 0);
  });
}

TEST_F(TirmuneTest, ADeliveryReleasedDuringTheShutDownMeetsNoDestroyedSink) {
  sim_.AddImage(L"0A1F", 4, 2, 1, 0, 0);
  const int points[] = {VEXOLSIM_DEINIT, VEXOLSIM_CLOSE, VEXOLSIM_UNADVISE};
  for (int point : points) {
    SCOPED_TRACE(point);
    sim_.SetDelivery(VEXOLSIM_HELD);
    sim_.ReleaseOnCall(point);
    OnHost([&] {
      ASSERT_NO_FATAL_FAILURE(Started());
      ASSERT_EQ(host_->GetRidgelTemplate(Recorder::Callback, &recorder_), 0);
      ASSERT_EQ(sim_.WaitHeld(kWait), 1);
      // The stop inside the shut-down cancels, yet the control delivers while the shut-down goes on.
      EXPECT_EQ(host_->DeinitRidgel(), 0);
    });
    EXPECT_EQ(sim_.LiveObjects(), 0);
  }
}

}  // namespace
}  // namespace ridgel_test
