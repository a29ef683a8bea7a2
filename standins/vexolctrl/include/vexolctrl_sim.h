/* The test controls of the VexolCtrl stand-in, exported from the same library under the prefix
 * VexolSim_ (C convention).  A test reaches them by loading the very file it registered, so the
 * tests and the control's objects share one script and one log.  Waits take real milliseconds and
 * return as soon as what they wait for happens. */
#ifndef VEXOLCTRL_SIM_H
#define VEXOLCTRL_SIM_H

#include <stdint.h>
#include <wchar.h>

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Methods are named by their slot in IVexolCtrl's table. */
#define VEXOLSIM_INIT 7
#define VEXOLSIM_DEINIT 8
#define VEXOLSIM_BEGIN_FEATURE 9
#define VEXOLSIM_CANCEL_FEATURE 10
#define VEXOLSIM_BEGIN_TEMPLATE 11
#define VEXOLSIM_CANCEL_TEMPLATE 12
#define VEXOLSIM_SELECT 20
#define VEXOLSIM_OPEN 26
#define VEXOLSIM_CLOSE 27
#define VEXOLSIM_SET_PARAMETER 28
#define VEXOLSIM_MATCH 37
#define VEXOLSIM_UNADVISE 100 /* the connection point's Unadvise, for VexolSim_ReleaseOnCall */

/* How a successful Begin delivers its events. */
#define VEXOLSIM_FROM_THREAD 0 /* from the control's event thread, at once */
#define VEXOLSIM_INSIDE_BEGIN 1 /* on the caller's thread, before Begin returns */
#define VEXOLSIM_HELD 2 /* from the event thread once VexolSim_Release is called; a Cancel drops it */
#define VEXOLSIM_LATE 3 /* from the event thread after the Cancel that should have dropped it */

/* Malformed events. */
#define VEXOLSIM_WELL_FORMED 0
#define VEXOLSIM_TOO_FEW_ARGS 1 /* one parameter short (the first of the event's own order missing) */
#define VEXOLSIM_TEXT_NOT_BSTR 2 /* the text parameter is a 32-bit number */

/* Back to the state after loading: every method answers 0, MatchTemplate writes 0, the template
 * text L"TPL-1" (size 5), the feature text L"FEA-1" (size 5), press times 3, feature number 1,
 * gType 0, no image events, delivery from the event thread, plugged in, well-formed events,
 * connection points offered, no release-on-call, Begins answering at once, an empty log and zero
 * counts. */
void PLATFORM_CDECL VexolSim_Reset(void);
/* What the method at that slot writes as its result from now on. */
void PLATFORM_CDECL VexolSim_SetResult(int slot, int result);
/* The similarity MatchTemplate writes; written 0: it writes nothing. */
void PLATFORM_CDECL VexolSim_SetSimilarity(int similarity, int written);
/* The data event of a template (kind 0) or feature (kind 1): the text and the size it reports. */
void PLATFORM_CDECL VexolSim_SetData(int kind, const wchar_t* text, int size);
/* Appends an image event sent before each data event; VexolSim_ClearImages drops them all. */
void PLATFORM_CDECL VexolSim_AddImage(const wchar_t* hex, int count, int width, int height, int status, int quality);
void PLATFORM_CDECL VexolSim_ClearImages(void);
void PLATFORM_CDECL VexolSim_SetDelivery(int mode);
/* Unplugged: every Begin answers -1 and sends nothing. */
void PLATFORM_CDECL VexolSim_SetUnplugged(int unplugged);
void PLATFORM_CDECL VexolSim_SetMalformed(int kind);
/* Objects created from now on offer no IConnectionPointContainer (0) or do (1). */
void PLATFORM_CDECL VexolSim_SetConnectionPoints(int offered);
/* Each Begin takes ms before it answers (a slow device), unless VexolSim_Release ends it earlier;
 * WaitHeld counts it as held.  0: Begins answer at once. */
void PLATFORM_CDECL VexolSim_SetBeginHold(int ms);
/* Cancels that came while a Begin of their kind was still running. */
int PLATFORM_CDECL VexolSim_CancelsDuringBegin(void);
/* The held delivery is released when the method at that slot (or VEXOLSIM_UNADVISE) is next
 * called, inside the call; meanwhile a Cancel keeps it held.  0 switches this off. */
void PLATFORM_CDECL VexolSim_ReleaseOnCall(int slot);

/* 1 once a delivery is held (within timeoutMs), else 0. */
int PLATFORM_CDECL VexolSim_WaitHeld(int timeoutMs);
/* Releases the held delivery; 1, or 0 when none is held. */
int PLATFORM_CDECL VexolSim_Release(void);
/* Number of calls of the method at that slot (VEXOLSIM_UNADVISE: of Unadvise). */
int PLATFORM_CDECL VexolSim_CallCount(int slot);
/* 1 once that method was called count times (within timeoutMs), else 0. */
int PLATFORM_CDECL VexolSim_WaitCalls(int slot, int count, int timeoutMs);
/* The log, one call a line ("SetParameter(0,1,0)"), MatchTemplate with its texts in the ANSI code
 * page; copies at most size - 1 bytes and a zero, returns the whole length. */
int PLATFORM_CDECL VexolSim_Log(char* buffer, int size);
/* Events fully delivered (Invoke returned), and a wait for them. */
int PLATFORM_CDECL VexolSim_Delivered(void);
int PLATFORM_CDECL VexolSim_WaitDelivered(int count, int timeoutMs);
/* Control objects alive, the references they hold in all, sinks advised now. */
int PLATFORM_CDECL VexolSim_LiveObjects(void);
int PLATFORM_CDECL VexolSim_References(void);
int PLATFORM_CDECL VexolSim_Advised(void);
/* The id of the thread the last event was delivered on (0 before any). */
uint64_t PLATFORM_CDECL VexolSim_EventThread(void);

typedef void(PLATFORM_CDECL* VexolSim_Reset_Fn)(void);
typedef void(PLATFORM_CDECL* VexolSim_SetResult_Fn)(int, int);
typedef void(PLATFORM_CDECL* VexolSim_SetSimilarity_Fn)(int, int);
typedef void(PLATFORM_CDECL* VexolSim_SetData_Fn)(int, const wchar_t*, int);
typedef void(PLATFORM_CDECL* VexolSim_AddImage_Fn)(const wchar_t*, int, int, int, int, int);
typedef void(PLATFORM_CDECL* VexolSim_ClearImages_Fn)(void);
typedef void(PLATFORM_CDECL* VexolSim_SetDelivery_Fn)(int);
typedef void(PLATFORM_CDECL* VexolSim_SetUnplugged_Fn)(int);
typedef void(PLATFORM_CDECL* VexolSim_SetMalformed_Fn)(int);
typedef void(PLATFORM_CDECL* VexolSim_SetConnectionPoints_Fn)(int);
typedef void(PLATFORM_CDECL* VexolSim_SetBeginHold_Fn)(int);
typedef int(PLATFORM_CDECL* VexolSim_CancelsDuringBegin_Fn)(void);
typedef void(PLATFORM_CDECL* VexolSim_ReleaseOnCall_Fn)(int);
typedef int(PLATFORM_CDECL* VexolSim_WaitHeld_Fn)(int);
typedef int(PLATFORM_CDECL* VexolSim_Release_Fn)(void);
typedef int(PLATFORM_CDECL* VexolSim_CallCount_Fn)(int);
typedef int(PLATFORM_CDECL* VexolSim_WaitCalls_Fn)(int, int, int);
typedef int(PLATFORM_CDECL* VexolSim_Log_Fn)(char*, int);
typedef int(PLATFORM_CDECL* VexolSim_Delivered_Fn)(void);
typedef int(PLATFORM_CDECL* VexolSim_WaitDelivered_Fn)(int, int);
typedef int(PLATFORM_CDECL* VexolSim_LiveObjects_Fn)(void);
typedef int(PLATFORM_CDECL* VexolSim_References_Fn)(void);
typedef int(PLATFORM_CDECL* VexolSim_Advised_Fn)(void);
typedef uint64_t(PLATFORM_CDECL* VexolSim_EventThread_Fn)(void);

#ifdef __cplusplus
}
#endif

#endif
