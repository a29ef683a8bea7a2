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
  DactalgCapSim_SetFinger_Fn SetFinger = nullptr;
  DactalgCapSim_QueueFrame_Fn QueueFrame = nullptr;
  DactalgCapSim_CallCount_Fn CallCount = nullptr;
  DactalgCapSim_IsOpen_Fn IsOpen = nullptr;

  // The DactalgCap in the folder of the module that holds anchor (a test program's bin folder).
  bool OpenBeside(const void* anchor) {
    const auto file = platform::ModulePathOf(anchor).parent_path() / platform::SharedLibraryFileName("DactalgCap");
    return lib.Open(file) && lib.Bind("DactalgCapSim_Reset", Reset) &&
           lib.Bind("DactalgCapSim_SetInitResult", SetInitResult) && lib.Bind("DactalgCapSim_SetFinger", SetFinger) &&
           lib.Bind("DactalgCapSim_QueueFrame", QueueFrame) && lib.Bind("DactalgCapSim_CallCount", CallCount) &&
           lib.Bind("DactalgCapSim_IsOpen", IsOpen);
  }
};
