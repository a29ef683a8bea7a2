// The exports of the DactalgCap stand-in: the device's functions and its test controls.
#include "dactalgcap_sim.h"
#include "device.h"

#ifdef DACTALGCAP_WITH_HELPER
#include "cap_assist.h"
#endif

using dactalgcap::Device;

extern "C" {

int PLATFORM_STDCALL LIVESCAN_Init(void) {
#ifdef DACTALGCAP_WITH_HELPER
  if (CapAssist_Ready() != 1) return 0;
#endif
  return Device::Instance().Init();
}
int PLATFORM_STDCALL LIVESCAN_Close(void) { return Device::Instance().Close(); }
int PLATFORM_STDCALL LIVESCAN_BeginCapture(int channel) { return Device::Instance().BeginCapture(channel); }
int PLATFORM_STDCALL LIVESCAN_GetFPRawData(int channel, unsigned char* image) {
  return Device::Instance().GetRawData(channel, image);
}
int PLATFORM_STDCALL LIVESCAN_EndCapture(int channel) { return Device::Instance().EndCapture(channel); }

int PLATFORM_STDCALL LIVESCAN_GetChannelCount(void) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_SetBright(int, int) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_SetContrast(int, int) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_GetBright(int, int*) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_GetContrast(int, int*) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_GetMaxImageSize(int, int*, int*) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_GetCaptWindow(int, int*, int*, int*, int*) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_SetCaptWindow(int, int, int, int, int) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_Setup(void) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_GetFPBmpData(int, unsigned char*) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_IsSupportSetup(void) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_GetVersion(void) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_GetDesc(char*) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_GetErrorInfo(int, char*) { return Device::Instance().Other(); }
int PLATFORM_STDCALL LIVESCAN_SetBufferEmpty(unsigned char*, int) { return Device::Instance().Other(); }

void PLATFORM_STDCALL DactalgCapSim_Reset(void) { Device::Instance().Reset(); }
void PLATFORM_STDCALL DactalgCapSim_SetInitResult(int result) { Device::Instance().SetInitResult(result); }
void PLATFORM_STDCALL DactalgCapSim_FailNext(int call, int n) { Device::Instance().FailNext(call, n); }
void PLATFORM_STDCALL DactalgCapSim_Unplug(int call) { Device::Instance().Unplug(call); }
void PLATFORM_STDCALL DactalgCapSim_PlugIn(void) { Device::Instance().PlugIn(); }
void PLATFORM_STDCALL DactalgCapSim_SetFinger(unsigned int seed, int pressDelayMs) {
  Device::Instance().SetFinger(seed, pressDelayMs);
}
int PLATFORM_STDCALL DactalgCapSim_QueueFrame(const unsigned char* frame) {
  return Device::Instance().QueueFrame(frame) ? 1 : 0;
}
void PLATFORM_STDCALL DactalgCapSim_HoldCaptures(int on) { Device::Instance().HoldCaptures(on != 0); }
void PLATFORM_STDCALL DactalgCapSim_SetHoldTimeout(int ms) { Device::Instance().SetHoldTimeout(ms); }
int PLATFORM_STDCALL DactalgCapSim_WaitHeld(int n, int timeoutMs) {
  return Device::Instance().WaitHeld(n, timeoutMs) ? 1 : 0;
}
int PLATFORM_STDCALL DactalgCapSim_Release(const unsigned char* frame) {
  return Device::Instance().Release(frame) ? 1 : 0;
}
int PLATFORM_STDCALL DactalgCapSim_WaitCalls(int call, int n, int timeoutMs) {
  return Device::Instance().WaitCalls(call, n, timeoutMs) ? 1 : 0;
}
int PLATFORM_STDCALL DactalgCapSim_CallCount(int call) { return Device::Instance().CallCount(call); }
int PLATFORM_STDCALL DactalgCapSim_OpenCaptures(void) { return Device::Instance().OpenCaptures(); }
int PLATFORM_STDCALL DactalgCapSim_IsOpen(void) { return Device::Instance().IsOpen() ? 1 : 0; }
unsigned long long PLATFORM_STDCALL DactalgCapSim_CaptureThread(void) { return Device::Instance().CaptureThread(); }

}  // extern "C"
