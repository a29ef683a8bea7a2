/* A helper library that one build of the DactalgCap stand-in imports, so that a test can show the
 * capture library's own dependencies are found beside it. */
#ifndef CAP_ASSIST_H
#define CAP_ASSIST_H

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Always 1. */
int PLATFORM_STDCALL CapAssist_Ready(void);

#ifdef __cplusplus
}
#endif

#endif
