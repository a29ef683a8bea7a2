/* The fingerprint adapter interface as a host binds it: start and end by count, a capture of a
 * template or a feature on the adapter's worker thread reported through the host's callback, the
 * data getters, the last image, and the verification.  Every function uses the C calling
 * convention, takes and returns 32-bit values and throws nothing; 0 means success and -1 failure
 * unless said otherwise. */
#ifndef RIDGEL_H
#define RIDGEL_H

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Event codes of the callback. */
#define RIDGEL_TEMPLATE_READY 4
#define RIDGEL_FEATURE_READY 8

/* The host's callback: the event code and the user value given to the start call, unchanged. */
typedef void(PLATFORM_CDECL* RidgelCallback)(int code, void* user);

/* 0 started (or start counted), -1 start-up failed. */
int PLATFORM_CDECL InitRidgel(void);
/* 0 ended (or count lowered), -1 not started or shut-down failed. */
int PLATFORM_CDECL DeinitRidgel(void);
/* 0 capture started, -1 refused (a capture runs, or the adapter is not started). */
int PLATFORM_CDECL GetRidgelTemplate(RidgelCallback callback, void* user);
/* 0 capture stopped, -1 no template capture running. */
int PLATFORM_CDECL StopGetRidgelTemplate(void);
/* Null buffer: the size to allocate; a buffer: the copy's result; -1 refused. */
int PLATFORM_CDECL GetRidgelTemplateData(char* buffer);
int PLATFORM_CDECL GetRidgelFeature(RidgelCallback callback, void* user);
int PLATFORM_CDECL StopGetRidgelFeature(void);
int PLATFORM_CDECL GetRidgelFeatureData(char* buffer);
/* The image of the last capture, once; null when there is none.  The host owns it. */
void* PLATFORM_CDECL GetRidgelImage(void);
/* The score 0 ... 100 of a template against a feature, -1 failure. */
int PLATFORM_CDECL RidgelVerify(const char* templateData, const char* featureData);
/* The score 0 ... 100 of a 256 x 360 fingerprint image against a feature record, -1 failure. */
int PLATFORM_CDECL RidgelImageMatch(const unsigned char* image, const char* featureData);

/* Function types for hosts that bind the exports by name. */
typedef int(PLATFORM_CDECL* InitRidgel_Fn)(void);
typedef int(PLATFORM_CDECL* DeinitRidgel_Fn)(void);
typedef int(PLATFORM_CDECL* GetRidgelTemplate_Fn)(RidgelCallback, void*);
typedef int(PLATFORM_CDECL* StopGetRidgelTemplate_Fn)(void);
typedef int(PLATFORM_CDECL* GetRidgelTemplateData_Fn)(char*);
typedef int(PLATFORM_CDECL* GetRidgelFeature_Fn)(RidgelCallback, void*);
typedef int(PLATFORM_CDECL* StopGetRidgelFeature_Fn)(void);
typedef int(PLATFORM_CDECL* GetRidgelFeatureData_Fn)(char*);
typedef void*(PLATFORM_CDECL* GetRidgelImage_Fn)(void);
typedef int(PLATFORM_CDECL* RidgelVerify_Fn)(const char*, const char*);
typedef int(PLATFORM_CDECL* RidgelImageMatch_Fn)(const unsigned char*, const char*);

#ifdef __cplusplus
}
#endif

#endif
