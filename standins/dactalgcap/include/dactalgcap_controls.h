// The DactalgCapSim_ controls of a loaded DactalgCap, for the tests of a host that reaches the device
// through an adapter: the test opens the very file the adapter loaded, so both see one device.
#pragma once

#include <filesystem>

#include "dactalgcap_sim.h"
#include "platform/dynlib.h"
#include "platform/module.h"

struct DactalgCapControls {
  platform::DynamicLibrary lib;
  DactalgCapSim_Reset_Fn Reset = nullptr;
  DactalgCapSim_SetInitResult_Fn SetInitResult = nullptr;
  DactalgCapSim_FailNext_Fn FailNext = nullptr;
  DactalgCapSim_Unplug_Fn Unplug = nullptr;
  DactalgCapSim_PlugIn_Fn PlugIn = nullptr;
  DactalgCapSim_SetFinger_Fn SetFinger = nullptr;
  DactalgCapSim_QueueFrame_Fn QueueFrame = nullptr;
  DactalgCapSim_HoldCaptures_Fn HoldCaptures = nullptr;
  DactalgCapSim_SetHoldTimeout_Fn SetHoldTimeout = nullptr;
  DactalgCapSim_WaitHeld_Fn WaitHeld = nullptr;
  DactalgCapSim_Release_Fn Release = nullptr;
  DactalgCapSim_WaitCalls_Fn WaitCalls = nullptr;
  DactalgCapSim_CallCount_Fn CallCount = nullptr;
  DactalgCapSim_OpenCaptures_Fn OpenCaptures = nullptr;
  DactalgCapSim_IsOpen_Fn IsOpen = nullptr;
  DactalgCapSim_CaptureThread_Fn CaptureThread = nullptr;

  // False unless the file loads and every control is bound.
  bool Open(const std::filesystem::path& file) {
    return lib.Open(file) && lib.Bind("DactalgCapSim_Reset", Reset) &&
           lib.Bind("DactalgCapSim_SetInitResult", SetInitResult) && lib.Bind("DactalgCapSim_FailNext", FailNext) &&
           lib.Bind("DactalgCapSim_Unplug", Unplug) && lib.Bind("DactalgCapSim_PlugIn", PlugIn) &&
           lib.Bind("DactalgCapSim_SetFinger", SetFinger) && lib.Bind("DactalgCapSim_QueueFrame", QueueFrame) &&
           lib.Bind("DactalgCapSim_HoldCaptures", HoldCaptures) &&
           lib.Bind("DactalgCapSim_SetHoldTimeout", SetHoldTimeout) && lib.Bind("DactalgCapSim_WaitHeld", WaitHeld) &&
           lib.Bind("DactalgCapSim_Release", Release) && lib.Bind("DactalgCapSim_WaitCalls", WaitCalls) &&
           lib.Bind("DactalgCapSim_CallCount", CallCount) && lib.Bind("DactalgCapSim_OpenCaptures", OpenCaptures) &&
           lib.Bind("DactalgCapSim_IsOpen", IsOpen) && lib.Bind("DactalgCapSim_CaptureThread", CaptureThread);
  }

  // The DactalgCap in the folder of the module that holds anchor (a test program's bin folder).
  bool OpenBeside(const void* anchor) {
    return Open(platform::ModulePathOf(anchor).parent_path() / platform::SharedLibraryFileName("DactalgCap"));
  }
};
