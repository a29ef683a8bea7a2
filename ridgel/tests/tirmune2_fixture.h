// A started or unstarted ridgel_tirmune2 in a host of its own, over the fake Dactalg and the
// DactalgCap stand-in, whose captures are held until the test gives them a frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "qv_sim.h"

namespace ridgel_test {

using Libraries = std::vector<std::pair<std::filesystem::path, std::string>>;

inline Libraries StandardLibraries() { return {{FakeDactalg(), "Dactalg"}, {StandInDactalgCap(), "DactalgCap"}}; }

enum class Kind { kTemplate, kFeature };

class Tirmune2Test : public ::testing::Test {
 protected:
  static constexpr int kHoldMs = 5000;

  void SetUp() override { qvSim_Reset(); }

  void TearDown() override {
    if (host_ && host_->Loaded()) {
      if (cap_.lib.IsOpen()) cap_.SetHoldTimeout(0);
      while (host_->DeinitRidgel() == 0) {
      }
    }
  }

  // The host over these libraries, with the controls of those present opened and reset (unless
  // the test wants the adapter to be the first to load them).
  void MakeHost(const Libraries& libraries = StandardLibraries(), bool openControls = true) {
    host_ = std::make_unique<AdapterHost>(libraries);
    ASSERT_TRUE(host_->Loaded());
    if (!openControls) return;
    if (std::filesystem::exists(host_->FileOf("DactalgCap"))) {
      ASSERT_TRUE(cap_.Open(host_->FileOf("DactalgCap")));
      cap_.Reset();
      cap_.HoldCaptures(1);
      cap_.SetHoldTimeout(kHoldMs);
    }
    if (std::filesystem::exists(host_->FileOf("Dactalg")) && libraries[0].first == FakeDactalg()) {
      ASSERT_TRUE(fake_.Open(host_->FileOf("Dactalg")));
      fake_.Reset();
    }
  }

  // Started, with the log of the start-up cleared.
  void MakeStarted() {
    ASSERT_NO_FATAL_FAILURE(MakeHost());
    ASSERT_EQ(host_->InitRidgel(), 0);
    qvSim_Reset();
  }

  int Start(Kind kind, RidgelCallback callback, void* user) {
    return kind == Kind::kTemplate ? host_->GetRidgelTemplate(callback, user) : host_->GetRidgelFeature(callback, user);
  }
  int Stop(Kind kind) {
    return kind == Kind::kTemplate ? host_->StopGetRidgelTemplate() : host_->StopGetRidgelFeature();
  }
  int Data(Kind kind, char* buffer) {
    return kind == Kind::kTemplate ? host_->GetRidgelTemplateData(buffer) : host_->GetRidgelFeatureData(buffer);
  }

  // Gives the held capture a frame and returns once the next capture is held: by then the worker
  // has handled the frame wholly, its callback included.
  void Give(const std::vector<unsigned char>& frame) {
    ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1) << "no capture held";
    ASSERT_EQ(cap_.Release(frame.data()), 1);
    ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1) << "the worker did not come back for the next frame";
  }

  // Stops a capture whose next capture is held: the held capture fails at once.
  int StopHeld(Kind kind) {
    cap_.SetHoldTimeout(0);
    const int r = Stop(kind);
    cap_.SetHoldTimeout(kHoldMs);
    return r;
  }

  std::unique_ptr<AdapterHost> host_;
  CapSim cap_;
  FakeSim fake_;
  Recorder recorder_;
};

}  // namespace ridgel_test
