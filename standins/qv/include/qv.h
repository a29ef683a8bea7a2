/* qv: the logger and the image object that the fingerprint adapters use, and through which an
 * adapter hands a fingerprint image to its host (here the project's stand-in).  Every function uses
 * the C calling convention. */
#ifndef QV_H
#define QV_H

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An image object; the host that receives one owns it and gives it back with qvReleaseImage. */
typedef struct qvImageObject* qvImage;

/* Writes one log line of a level from a printf-style format ("%s", "%d", ...); returns 0. */
int PLATFORM_CDECL qvWriteInfo(int level, const char* format, ...);
/* A new image of size[0] x size[1] 8-bit grey pixels copied from pixels, row after row stride bytes
 * apart (kind 1: grey; copy 1: copy the pixels).  Null for a null size or pixels, a side outside
 * 1 .. 65535, a stride below the width, or a kind or copy other than 1. */
qvImage PLATFORM_CDECL qvCreateImage(const int* size, int kind, const unsigned char* pixels, int stride, int copy);
/* Frees an image; a null image is ignored. */
void PLATFORM_CDECL qvReleaseImage(qvImage image);
/* The image's width, height and pixels (width bytes a row, valid until the image is released);
 * 1, or 0 for a null image (nothing written). */
int PLATFORM_CDECL qvReadImage(qvImage image, int* width, int* height, const unsigned char** pixels);

#ifdef __cplusplus
}
#endif

#endif
