/* The test controls of the qv stand-in, exported from the same library under the prefix qvSim_.
 * Lines may be written from any thread; the record takes a lock. */
#ifndef QV_SIM_H
#define QV_SIM_H

#include "qv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets every line written and turns the failing create off; live images stay (they are the
 * host's). */
void PLATFORM_CDECL qvSim_Reset(void);
/* The number of lines written since the last reset. */
int PLATFORM_CDECL qvSim_LineCount(void);
/* Line index (from 0): its level and its text, of which at most size - 1 bytes and a zero byte are
 * copied; returns the text's whole length, or -1 for an index not written. */
int PLATFORM_CDECL qvSim_Line(int index, int* level, char* text, int size);
/* The number of images created and not yet released. */
int PLATFORM_CDECL qvSim_LiveImages(void);
/* While fail is nonzero every qvCreateImage returns null. */
void PLATFORM_CDECL qvSim_FailCreate(int fail);

#ifdef __cplusplus
}
#endif

#endif
