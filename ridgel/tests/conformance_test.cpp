// The rules every adapter keeps at its interface, as one table run over both adapters through the
// same host: each rule's calls give one list of results, with a column of what each adapter must
// answer.  Where the columns differ, the adapters differ at the interface.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "platform/thread.h"
#include "qv.h"
#include "qv_sim.h"
#include "tirmune_fixture.h"

namespace ridgel_test {
namespace {

enum class Kind { kTemplate, kFeature };

// One adapter in its host, with what it drives made to deliver one capture's data on demand.
class Rig {
 public:
  virtual ~Rig() = default;
  virtual bool Make() = 0;
  virtual void Finish() = 0;
  // The capture's data is made to come; its callback follows.
  virtual void Deliver() = 0;
  // Similarity 0.5 for the verification.
  virtual void SimilarityHalf() = 0;
  virtual int Stop(Kind kind) {
    return kind == Kind::kTemplate ? host->StopGetRidgelTemplate() : host->StopGetRidgelFeature();
  }
  std::unique_ptr<AdapterHost> host;
};

class Tirmune2Rig final : public Rig {
 public:
  bool Make() override {
    host = std::make_unique<AdapterHost>(
        std::vector<std::pair<std::filesystem::path, std::string>>{{FakeDactalg(), "Dactalg"},
                                                                   {StandInDactalgCap(), "DactalgCap"}});
    if (!host->Loaded() || !cap_.Open(host->FileOf("DactalgCap")) || !fake_.Open(host->FileOf("Dactalg")))
      return false;
    cap_.Reset();
    fake_.Reset();
    cap_.HoldCaptures(1);
    cap_.SetHoldTimeout(kHoldMs);
    return true;
  }
  void Finish() override {
    cap_.SetHoldTimeout(0);
    while (host && host->Loaded() && host->DeinitRidgel() == 0) {
    }
  }
  void Deliver() override {
    ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1);
    const std::vector<unsigned char> frame = ScriptedFrame(++quality_);
    ASSERT_EQ(cap_.Release(frame.data()), 1);
  }
  void SimilarityHalf() override { fake_.SetSimilarity(0.5f, 1); }
  // A held capture fails at once, so the stop need not wait for its time-out.
  int Stop(Kind kind) override {
    cap_.SetHoldTimeout(0);
    const int r = Rig::Stop(kind);
    cap_.SetHoldTimeout(kHoldMs);
    return r;
  }

 private:
  static constexpr int kHoldMs = 5000;
  CapSim cap_;
  FakeSim fake_;
  int quality_ = 0;
};

class TirmuneRig final : public Rig {
 public:
  bool Make() override {
    if (!sim_.Open(Built("", "VexolCtrl"))) return false;
    sim_.Reset();
    sim_.AddImage(L"0A1F", 4, 2, 1, 0, 0);
    if (sim_.Register() != platform::com::kS_OK) return false;
    host = std::make_unique<AdapterHost>(std::vector<std::pair<std::filesystem::path, std::string>>{},
                                         "ridgel_tirmune");
    return host->Loaded();
  }
  void Finish() override {
    while (host && host->Loaded() && host->DeinitRidgel() == 0) {
    }
    if (sim_.lib.IsOpen()) {
      EXPECT_EQ(sim_.LiveObjects(), 0);
      sim_.Unregister();
    }
  }
  void Deliver() override {}  // the control delivers each acquisition at once
  void SimilarityHalf() override { sim_.SetSimilarity(50, 1); }

 private:
  CtrlSim sim_;
};

// Callbacks of the data kinds only: ridgel_tirmune also sends quality notices.  A capture goes on
// until it is stopped, so a slow stop may see a second callback of the same kind: a wait for one
// kind counts that kind's callbacks only (code 0: both kinds).
struct DataRecorder {
  Recorder all;
  bool WaitData(size_t n, int code = 0) {
    for (;;) {
      const size_t have = Count(code);
      if (have >= n) return true;
      if (!all.WaitFor(all.Events().size() + 1)) return Count(code) >= n;
    }
  }
  size_t Count(int code) {
    size_t n = 0;
    for (const Event& e : all.Events())
      n += code ? e.code == code : e.code == RIDGEL_TEMPLATE_READY || e.code == RIDGEL_FEATURE_READY;
    return n;
  }
};

using Results = std::vector<int>;

struct Rule {
  const char* name;
  std::function<Results(Rig&)> run;
  Results tirmune2;
  Results tirmune;
};

Results Count(Rig& r) {
  AdapterHost& h = *r.host;
  return {h.InitRidgel(), h.InitRidgel(), h.DeinitRidgel(), h.DeinitRidgel(), h.DeinitRidgel()};
}

Results RefusedBeforeTheStart(Rig& r) {
  AdapterHost& h = *r.host;
  DataRecorder rec;
  char buffer[4] = {'a', 'b', 'c', 'd'};
  Results out = {h.DeinitRidgel(),
                 h.GetRidgelTemplate(Recorder::Callback, &rec.all),
                 h.StopGetRidgelTemplate(),
                 h.GetRidgelTemplateData(buffer),
                 h.GetRidgelTemplateData(nullptr),
                 h.GetRidgelFeature(Recorder::Callback, &rec.all),
                 h.StopGetRidgelFeature(),
                 h.GetRidgelFeatureData(buffer),
                 h.GetRidgelImage() == nullptr,
                 h.RidgelVerify(buffer, buffer)};
  out.push_back(std::memcmp(buffer, "abcd", 4) == 0);
  return out;
}

Results GettersBeforeAnyCapture(Rig& r) {
  AdapterHost& h = *r.host;
  Results out = {h.InitRidgel(), h.GetRidgelTemplateData(nullptr), h.GetRidgelFeatureData(nullptr),
                 h.GetRidgelImage() == nullptr};
  out.push_back(h.DeinitRidgel());
  return out;
}

Results OneCaptureAtATime(Rig& r) {
  AdapterHost& h = *r.host;
  DataRecorder rec;
  Results out;
  out.push_back(h.InitRidgel());
  out.push_back(h.GetRidgelTemplate(Recorder::Callback, &rec.all));
  out.push_back(h.GetRidgelTemplate(Recorder::Callback, &rec.all));
  out.push_back(h.GetRidgelFeature(Recorder::Callback, &rec.all));
  out.push_back(h.StopGetRidgelFeature());  // the template capture goes on
  r.Deliver();
  out.push_back(rec.WaitData(1));
  out.push_back(r.Stop(Kind::kTemplate));
  out.push_back(h.StopGetRidgelTemplate());
  out.push_back(h.GetRidgelFeature(Recorder::Callback, &rec.all));
  out.push_back(h.GetRidgelTemplate(Recorder::Callback, &rec.all));
  out.push_back(h.StopGetRidgelTemplate());
  out.push_back(r.Stop(Kind::kFeature));
  out.push_back(h.DeinitRidgel());
  return out;
}

// The host's order: template, its data and image, feature, its data, verification, end.
Results TheHostsOrder(Rig& r) {
  AdapterHost& h = *r.host;
  DataRecorder rec;
  Results out;
  // One capture of a kind, its stop and its data as the host fetches it: size, then copy.
  const auto capture = [&](Kind kind) {
    const bool t = kind == Kind::kTemplate;
    out.push_back(t ? h.GetRidgelTemplate(Recorder::Callback, &rec.all)
                    : h.GetRidgelFeature(Recorder::Callback, &rec.all));
    r.Deliver();
    out.push_back(rec.WaitData(1, t ? RIDGEL_TEMPLATE_READY : RIDGEL_FEATURE_READY));
    out.push_back(r.Stop(kind));
    const int size = t ? h.GetRidgelTemplateData(nullptr) : h.GetRidgelFeatureData(nullptr);
    out.push_back(size);
    std::vector<char> data(static_cast<size_t>(size > 0 ? size : 1) + 1, 0);
    out.push_back(t ? h.GetRidgelTemplateData(data.data()) : h.GetRidgelFeatureData(data.data()));
    return data;
  };
  out.push_back(h.InitRidgel());
  const std::vector<char> templ = capture(Kind::kTemplate);
  void* image = h.GetRidgelImage();
  out.push_back(image != nullptr);
  qvReleaseImage(static_cast<qvImage>(image));
  out.push_back(h.GetRidgelImage() == nullptr);
  const std::vector<char> feature = capture(Kind::kFeature);
  r.SimilarityHalf();
  out.push_back(h.RidgelVerify(templ.data(), feature.data()));
  out.push_back(h.DeinitRidgel());
  // Every data callback handed the user back unchanged.
  for (const Event& e : rec.all.Events())
    if (e.user != &rec.all) out.push_back(-99);
  return out;
}

Results ANullTemplateCallback(Rig& r) {
  AdapterHost& h = *r.host;
  Results out = {h.InitRidgel(), h.GetRidgelTemplate(nullptr, nullptr)};
  out.push_back(r.Stop(Kind::kTemplate));
  out.push_back(h.GetRidgelTemplateData(nullptr));
  out.push_back(h.DeinitRidgel());
  return out;
}

// Two stops from inside the data callback, then the host's next capture.
Results StopsInsideTheCallback(Rig& r) {
  AdapterHost& h = *r.host;
  DataRecorder rec;
  int first = 99, second = 99;
  bool acted = false;
  rec.all.SetAction([&](int code) {
    if (code != RIDGEL_TEMPLATE_READY || acted) return;
    acted = true;
    first = h.StopGetRidgelTemplate();
    second = h.StopGetRidgelTemplate();
  });
  Results out = {h.InitRidgel(), h.GetRidgelTemplate(Recorder::Callback, &rec.all)};
  r.Deliver();
  out.push_back(rec.WaitData(1));
  out.push_back(first);
  out.push_back(second);
  DataRecorder next;
  out.push_back(h.GetRidgelTemplate(Recorder::Callback, &next.all));
  out.push_back(r.Stop(Kind::kTemplate));
  out.push_back(h.DeinitRidgel());
  return out;
}

const Rule kRules[] = {
    {"the count", Count, {0, 0, 0, 0, -1}, {0, 0, 0, 0, -1}},
    {"refused before the start", RefusedBeforeTheStart, {-1, -1, -1, -1, -1, -1, -1, -1, 1, -1, 1},
     {-1, -1, -1, -1, -1, -1, -1, -1, 1, -1, 1}},
    // ridgel_tirmune2: no template yet is 0 bytes, the feature 1; ridgel_tirmune: an empty text.
    {"the getters before any capture", GettersBeforeAnyCapture, {0, 0, 1, 1, 0}, {0, 1, 1, 1, 0}},
    {"one capture at a time, the other kind's start and stop refused", OneCaptureAtATime,
     {0, 0, -1, -1, -1, 1, 0, -1, 0, -1, -1, 0, 0}, {0, 0, -1, -1, -1, 1, 0, -1, 0, -1, -1, 0, 0}},
    // Records of 512 bytes (the feature with one byte after it) against texts "TPL-1", "FEA-1".
    {"the host's order of calls", TheHostsOrder, {0, 0, 1, 0, 512, 512, 1, 1, 0, 1, 0, 513, 0, 50, 0},
     {0, 0, 1, 0, 6, 5, 1, 1, 0, 1, 0, 6, 5, 50, 0}},
    // ridgel_tirmune refuses a template capture without a callback, after dropping its text.
    {"a template start without a callback", ANullTemplateCallback, {0, 0, 0, 0, 0}, {0, -1, -1, 1, 0}},
    // The second stop: ridgel_tirmune2 sees its stop flag set; ridgel_tirmune its mode, which stays
    // until the worker ends.
    {"stops inside the callback", StopsInsideTheCallback, {0, 0, 1, 0, -1, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}},
};

class Conformance : public ::testing::TestWithParam<const char*> {};

TEST_P(Conformance, EveryRuleGivesTheAdaptersResults) {
  const bool tirmune = std::string(GetParam()) == "ridgel_tirmune";
  for (const Rule& rule : kRules) {
    SCOPED_TRACE(rule.name);
    qvSim_Reset();
    std::unique_ptr<Rig> rig;
    if (tirmune)
      rig = std::make_unique<TirmuneRig>();
    else
      rig = std::make_unique<Tirmune2Rig>();
    // Each rule's host calls run on a fresh thread, which owns its apartment.
    platform::Thread t;
    ASSERT_TRUE(t.Start([&] {
      ASSERT_TRUE(rig->Make());
      EXPECT_EQ(rule.run(*rig), tirmune ? rule.tirmune : rule.tirmune2);
      rig->Finish();
    }));
    t.Join();
  }
}

INSTANTIATE_TEST_SUITE_P(BothAdapters, Conformance, ::testing::Values("ridgel_tirmune2", "ridgel_tirmune"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace ridgel_test
