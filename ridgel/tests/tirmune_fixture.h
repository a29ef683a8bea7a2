// ridgel_tirmune in a host of its own over the VexolCtrl stand-in, which the fixture registers with
// its own DllRegisterServer and reaches through the very file registered.  Each case's host calls
// run on a fresh thread, as a host's thread that owns its apartment.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "host.h"
#include "platform/com.h"
#include "platform/thread.h"
#include "qv_sim.h"
#include "vexolctrl_sim.h"

namespace ridgel_test {

// The controls of the loaded VexolCtrl stand-in.
struct CtrlSim {
  bool Open(const std::filesystem::path& file);
  std::string Log();
  platform::DynamicLibrary lib;
  platform::com::HRESULT(PLATFORM_STDCALL* Register)() = nullptr;
  platform::com::HRESULT(PLATFORM_STDCALL* Unregister)() = nullptr;
  VexolSim_Reset_Fn Reset = nullptr;
  VexolSim_SetResult_Fn SetResult = nullptr;
  VexolSim_SetSimilarity_Fn SetSimilarity = nullptr;
  VexolSim_SetData_Fn SetData = nullptr;
  VexolSim_AddImage_Fn AddImage = nullptr;
  VexolSim_ClearImages_Fn ClearImages = nullptr;
  VexolSim_SetDelivery_Fn SetDelivery = nullptr;
  VexolSim_SetUnplugged_Fn SetUnplugged = nullptr;
  VexolSim_SetMalformed_Fn SetMalformed = nullptr;
  VexolSim_SetConnectionPoints_Fn SetConnectionPoints = nullptr;
  VexolSim_SetBeginHold_Fn SetBeginHold = nullptr;
  VexolSim_CancelsDuringBegin_Fn CancelsDuringBegin = nullptr;
  VexolSim_ReleaseOnCall_Fn ReleaseOnCall = nullptr;
  VexolSim_WaitHeld_Fn WaitHeld = nullptr;
  VexolSim_Release_Fn Release = nullptr;
  VexolSim_CallCount_Fn CallCount = nullptr;
  VexolSim_WaitCalls_Fn WaitCalls = nullptr;
  VexolSim_Log_Fn LogText = nullptr;
  VexolSim_Delivered_Fn Delivered = nullptr;
  VexolSim_WaitDelivered_Fn WaitDelivered = nullptr;
  VexolSim_LiveObjects_Fn LiveObjects = nullptr;
  VexolSim_References_Fn References = nullptr;
  VexolSim_Advised_Fn Advised = nullptr;
  VexolSim_EventThread_Fn EventThread = nullptr;
};

class TirmuneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvSim_Reset();
    ASSERT_TRUE(sim_.Open(Built("", "VexolCtrl")));
    sim_.Reset();
    ASSERT_EQ(sim_.Register(), platform::com::kS_OK);
    host_ = std::make_unique<AdapterHost>(std::vector<std::pair<std::filesystem::path, std::string>>{},
                                          "ridgel_tirmune");
    ASSERT_TRUE(host_->Loaded());
  }

  void TearDown() override {
    if (sim_.lib.IsOpen()) {
      EXPECT_EQ(sim_.LiveObjects(), 0) << "a control object outlived the shut-down";
      EXPECT_EQ(sim_.Advised(), 0);
      sim_.Unregister();
    }
  }

  // Runs the case's host calls on a fresh thread and waits for it.
  static void OnHost(const std::function<void()>& body) {
    platform::Thread t;
    ASSERT_TRUE(t.Start(body));
    t.Join();
  }

  // Started on the calling thread, with the log of the start-up cleared.
  void Started() {
    ASSERT_EQ(host_->InitRidgel(), 0);
    qvSim_Reset();
  }

  std::unique_ptr<AdapterHost> host_;
  CtrlSim sim_;
  Recorder recorder_;
};

}  // namespace ridgel_test
