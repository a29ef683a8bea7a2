/* Dactalg: the exported FP_ interface of the fingerprint algorithm library.
 *
 * Every function uses the stdcall convention and returns 1 for success, -1 for a bad argument and
 * -2 when working memory cannot be had.  Images are 256 x 360 bytes of 8-bit grey, row by row;
 * feature records are 512 bytes.  The library writes only into the caller's buffers. */
#ifndef DACTALG_H
#define DACTALG_H

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DACTALG_IMAGE_BYTES 92160
#define DACTALG_RECORD_BYTES 512

/* Writes the four ASCII bytes "1403" (no terminating zero). */
int PLATFORM_STDCALL FP_GetVersion(unsigned char* version);
/* Turns on the locks of the compression and decompression operations; call once, first. */
int PLATFORM_STDCALL FP_Begin(void);
/* Turns them off again; call last. */
int PLATFORM_STDCALL FP_End(void);
/* Writes a type-1 feature record of the minutiae and quality score of a 256 x 360 image, with the two
 * header bytes in record bytes 2 and 5.  1; -1 for a null pointer and -2 when working memory runs out,
 * nothing written. */
int PLATFORM_STDCALL FP_FeatureExtract(unsigned char header2, unsigned char header5, const unsigned char* image,
                                       unsigned char* record);
/* Writes the similarity of two feature records, 0.03 to 0.48 or 1.0 (0.03 when either record
 * holds no minutiae).  -1 for a null pointer, nothing written; -2 when working memory runs out,
 * with the similarity 0.03 written. */
int PLATFORM_STDCALL FP_FeatureMatch(const unsigned char* first, const unsigned char* second, float* similarity);
/* Writes the similarity of an image to a feature record: 0.0 when the image's quality score is 0,
 * otherwise as FP_FeatureMatch of the image's record and the given one.  1; -1 for a null pointer and
 * -2 when working memory runs out, nothing written, except that -2 from the matcher comes with the
 * similarity 0.03 written. */
int PLATFORM_STDCALL FP_ImageMatch(const unsigned char* image, const unsigned char* record, float* similarity);
/* Writes the image's quality score 0..100 into one byte.  1; -1 for a null pointer and -2 when working
 * memory runs out, nothing written. */
int PLATFORM_STDCALL FP_GetQualityScore(const unsigned char* image, unsigned char* score);
/* An empty record of type 2 with the two header bytes given. */
int PLATFORM_STDCALL FP_GenFeatureFromEmpty1(unsigned char header2, unsigned char header5,
                                             unsigned char* record);
/* An empty record of type 3: header byte 2 is 0xFF. */
int PLATFORM_STDCALL FP_GenFeatureFromEmpty2(unsigned char header5, unsigned char* record);

#define DACTALG_COMPRESSED_BYTES 20480
/* Compresses an image into a 20,480-byte record at a ratio of 5 to 50; message (37 bytes or more)
 * receives a code page 936 text on failure.  1, -1 (ratio outside 5..50) or -9 (not compressible). */
int PLATFORM_STDCALL FP_Compress(int header1, int header2, int header3, const unsigned char* image, int ratio,
                                 unsigned char* record, char* message);
/* Restores the image of a compressed record.  1, -1 (bad stored length) or -3 (stream not decodable);
 * the image is untouched on failure. */
int PLATFORM_STDCALL FP_Decompress(const unsigned char* record, unsigned char* image, char* message);

/* Function types for hosts that bind the exports by name. */
typedef int(PLATFORM_STDCALL* FP_GetVersion_Fn)(unsigned char*);
typedef int(PLATFORM_STDCALL* FP_Begin_Fn)(void);
typedef int(PLATFORM_STDCALL* FP_End_Fn)(void);
typedef int(PLATFORM_STDCALL* FP_FeatureExtract_Fn)(unsigned char, unsigned char, const unsigned char*,
                                                    unsigned char*);
typedef int(PLATFORM_STDCALL* FP_ImageMatch_Fn)(const unsigned char*, const unsigned char*, float*);
typedef int(PLATFORM_STDCALL* FP_GetQualityScore_Fn)(const unsigned char*, unsigned char*);
typedef int(PLATFORM_STDCALL* FP_FeatureMatch_Fn)(const unsigned char*, const unsigned char*, float*);
typedef int(PLATFORM_STDCALL* FP_GenFeatureFromEmpty1_Fn)(unsigned char, unsigned char, unsigned char*);
typedef int(PLATFORM_STDCALL* FP_GenFeatureFromEmpty2_Fn)(unsigned char, unsigned char*);
typedef int(PLATFORM_STDCALL* FP_Compress_Fn)(int, int, int, const unsigned char*, int, unsigned char*, char*);
typedef int(PLATFORM_STDCALL* FP_Decompress_Fn)(const unsigned char*, unsigned char*, char*);

#ifdef __cplusplus
}
#endif

#endif
