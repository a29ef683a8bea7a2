/* A fake Dactalg for the adapter's tests: the eleven FP_ names and FakeDactalg_ controls (stdcall).
 *
 * Frames carry their own script: pixel 0 is the quality the fake scores, pixel 1 a fault mark
 * (FAKE_FAIL_QUALITY or FAKE_FAIL_EXTRACT), pixel 2 a tag.  An extraction writes a record naming
 * its frame: "FRAME", the tag and the quality as two hex digits each and a '/', repeated over the
 * 512 bytes (no zero byte among them). */
#ifndef FAKE_DACTALG_H
#define FAKE_DACTALG_H

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FAKE_FAIL_QUALITY 0xF1
#define FAKE_FAIL_EXTRACT 0xF2

/* The calls counted by FakeDactalg_Count. */
#define FAKE_BEGIN 1
#define FAKE_END 2
#define FAKE_QUALITY 3
#define FAKE_EXTRACT 4
#define FAKE_FEATURE_MATCH 5
#define FAKE_IMAGE_MATCH 6

typedef void(PLATFORM_STDCALL* FakeDactalg_Hook)(void* context);

/* Counts 0, FP_Begin answers 1, matches write 0.25, no hook. */
void PLATFORM_STDCALL FakeDactalg_Reset(void);
void PLATFORM_STDCALL FakeDactalg_SetBeginResult(int result);
/* What both matches write; write 0 leaves the caller's similarity untouched. */
void PLATFORM_STDCALL FakeDactalg_SetSimilarity(float similarity, int write);
int PLATFORM_STDCALL FakeDactalg_Count(int call);
/* Called inside FP_End, before it returns. */
void PLATFORM_STDCALL FakeDactalg_SetEndHook(FakeDactalg_Hook hook, void* context);
/* The first 16 bytes of each input of the last match (for an image match: the image's). */
void PLATFORM_STDCALL FakeDactalg_LastMatch(unsigned char* first16, unsigned char* second16);

typedef void(PLATFORM_STDCALL* FakeDactalg_Reset_Fn)(void);
typedef void(PLATFORM_STDCALL* FakeDactalg_SetBeginResult_Fn)(int);
typedef void(PLATFORM_STDCALL* FakeDactalg_SetSimilarity_Fn)(float, int);
typedef int(PLATFORM_STDCALL* FakeDactalg_Count_Fn)(int);
typedef void(PLATFORM_STDCALL* FakeDactalg_SetEndHook_Fn)(FakeDactalg_Hook, void*);
typedef void(PLATFORM_STDCALL* FakeDactalg_LastMatch_Fn)(unsigned char*, unsigned char*);

#ifdef __cplusplus
}
#endif

#endif
