/* The test controls of the DactalgCap stand-in, exported from the same library under the prefix
 * DactalgCapSim_ (stdcall).  A test reaches them by loading the very file the adapter loaded, so
 * both see one device.  Waits take real milliseconds and return early when what they wait for
 * happens. */
#ifndef DACTALGCAP_SIM_H
#define DACTALGCAP_SIM_H

#include "dactalgcap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The calls counted by DactalgCapSim_CallCount. */
#define DACTALGCAPSIM_INIT 1
#define DACTALGCAPSIM_CLOSE 2
#define DACTALGCAPSIM_BEGIN 3
#define DACTALGCAPSIM_RAWDATA 4
#define DACTALGCAPSIM_END 5
#define DACTALGCAPSIM_OTHER 6 /* any of the fifteen functions the device does not offer */

/* Back to the state after loading: LIVESCAN_Init answers 1, no faults, no held captures (hold
 * time-out 2000 ms), no queued frames, counts 0, finger 1 pressed 1000 ms after LIVESCAN_Init. */
void PLATFORM_STDCALL DactalgCapSim_Reset(void);
/* What LIVESCAN_Init answers from now on (1 opens the device). */
void PLATFORM_STDCALL DactalgCapSim_SetInitResult(int result);
/* The next n calls of DACTALGCAPSIM_BEGIN or DACTALGCAPSIM_RAWDATA fail (answer 0). */
void PLATFORM_STDCALL DactalgCapSim_FailNext(int call, int n);
/* That call fails from now on, as with the device unplugged, until DactalgCapSim_PlugIn. */
void PLATFORM_STDCALL DactalgCapSim_Unplug(int call);
void PLATFORM_STDCALL DactalgCapSim_PlugIn(void);
/* The finger whose impressions the device serves, and the delay after LIVESCAN_Init before it is
 * pressed (blank frames, every pixel 255, until then). */
void PLATFORM_STDCALL DactalgCapSim_SetFinger(unsigned int seed, int pressDelayMs);
/* Queues one frame of DACTALGCAP_IMAGE_BYTES bytes, served before any impression; 1, or 0 for null. */
int PLATFORM_STDCALL DactalgCapSim_QueueFrame(const unsigned char* frame);
/* While on, each LIVESCAN_GetFPRawData is held until the test gives it a frame or a failure, or its
 * time-out (which a change applies to the capture held now too) ends it with a failure. */
void PLATFORM_STDCALL DactalgCapSim_HoldCaptures(int on);
void PLATFORM_STDCALL DactalgCapSim_SetHoldTimeout(int ms);
/* 1 once the n-th held capture (counted from the reset, from 1) or a later one is held now. */
int PLATFORM_STDCALL DactalgCapSim_WaitHeld(int n, int timeoutMs);
/* Ends the held capture with that frame (null: a failure); 1, or 0 when none is held. */
int PLATFORM_STDCALL DactalgCapSim_Release(const unsigned char* frame);
/* 1 once the call was made n times since the reset. */
int PLATFORM_STDCALL DactalgCapSim_WaitCalls(int call, int n, int timeoutMs);
int PLATFORM_STDCALL DactalgCapSim_CallCount(int call);
/* Successful LIVESCAN_BeginCapture calls not yet ended by LIVESCAN_EndCapture. */
int PLATFORM_STDCALL DactalgCapSim_OpenCaptures(void);
/* 1 while the device is open: LIVESCAN_Init succeeded and LIVESCAN_Close has not come since. */
int PLATFORM_STDCALL DactalgCapSim_IsOpen(void);
/* The system id of the thread of the last LIVESCAN_GetFPRawData, 0 before the first. */
unsigned long long PLATFORM_STDCALL DactalgCapSim_CaptureThread(void);

/* Function types for binding the controls by name. */
typedef void(PLATFORM_STDCALL* DactalgCapSim_Reset_Fn)(void);
typedef void(PLATFORM_STDCALL* DactalgCapSim_SetInitResult_Fn)(int);
typedef void(PLATFORM_STDCALL* DactalgCapSim_FailNext_Fn)(int, int);
typedef void(PLATFORM_STDCALL* DactalgCapSim_Unplug_Fn)(int);
typedef void(PLATFORM_STDCALL* DactalgCapSim_PlugIn_Fn)(void);
typedef void(PLATFORM_STDCALL* DactalgCapSim_SetFinger_Fn)(unsigned int, int);
typedef int(PLATFORM_STDCALL* DactalgCapSim_QueueFrame_Fn)(const unsigned char*);
typedef void(PLATFORM_STDCALL* DactalgCapSim_HoldCaptures_Fn)(int);
typedef void(PLATFORM_STDCALL* DactalgCapSim_SetHoldTimeout_Fn)(int);
typedef int(PLATFORM_STDCALL* DactalgCapSim_WaitHeld_Fn)(int, int);
typedef int(PLATFORM_STDCALL* DactalgCapSim_Release_Fn)(const unsigned char*);
typedef int(PLATFORM_STDCALL* DactalgCapSim_WaitCalls_Fn)(int, int, int);
typedef int(PLATFORM_STDCALL* DactalgCapSim_CallCount_Fn)(int);
typedef int(PLATFORM_STDCALL* DactalgCapSim_OpenCaptures_Fn)(void);
typedef int(PLATFORM_STDCALL* DactalgCapSim_IsOpen_Fn)(void);
typedef unsigned long long(PLATFORM_STDCALL* DactalgCapSim_CaptureThread_Fn)(void);

#ifdef __cplusplus
}
#endif

#endif
