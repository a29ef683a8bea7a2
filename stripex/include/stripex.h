/* Stripex: the exported operations of the magnetic-stripe reader library.
 *
 * Every function uses the stdcall convention, opens the reader for the call and returns one
 * result byte: STRIPEX_OK, STRIPEX_NOT_FOUND, STRIPEX_WRITE_FAILED, STRIPEX_READ_FAILED or
 * STRIPEX_REFUSED.  Buffers are the caller's and have the sizes given; a null buffer is refused
 * (STRIPEX_REFUSED) before the reader is touched, and so is a call the library cannot get the
 * memory for. */
#ifndef STRIPEX_H
#define STRIPEX_H

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

#define STRIPEX_OK 0
#define STRIPEX_NOT_FOUND 1
#define STRIPEX_WRITE_FAILED 2
#define STRIPEX_READ_FAILED 3
#define STRIPEX_REFUSED 0xFF

#define STRIPEX_VERSION_BYTES 8
#define STRIPEX_DATA_BYTES 1024
#define STRIPEX_DUKPT_DATA_BYTES 1001
#define STRIPEX_PLAIN_DATA_BYTES 513

unsigned char PLATFORM_STDCALL getVersion(unsigned char* version);               /* 8 bytes */
unsigned char PLATFORM_STDCALL getData(unsigned char* data);                     /* 1,024 bytes */
unsigned char PLATFORM_STDCALL write3DESKey(const unsigned char* prefix,         /* 8 bytes */
                                            const unsigned char* key);           /* 16 bytes */
unsigned char PLATFORM_STDCALL redLedOn(void);
unsigned char PLATFORM_STDCALL redLedOff(void);
unsigned char PLATFORM_STDCALL turnBeepOn(int unused);
unsigned char PLATFORM_STDCALL turnBeepOff(void);
unsigned char PLATFORM_STDCALL setOutputOn(void);
unsigned char PLATFORM_STDCALL setOutputOff(void);
unsigned char PLATFORM_STDCALL writeDUKPTKey(const unsigned char* key,           /* 16 bytes */
                                             const unsigned char* ksn);          /* 10 bytes */
unsigned char PLATFORM_STDCALL getDukptData(unsigned char* data);                /* 1,001 bytes */
unsigned char PLATFORM_STDCALL getDukpt_HSMData(unsigned char* data);            /* 1,001 bytes */
unsigned char PLATFORM_STDCALL setWorkMode(int mode);
unsigned char PLATFORM_STDCALL setLock(void);
unsigned char PLATFORM_STDCALL setUnLock(const unsigned char* code);             /* 10 bytes */
unsigned char PLATFORM_STDCALL setMaxSpeed(void);
unsigned char PLATFORM_STDCALL getPlainData(unsigned char* data);                /* 513 bytes */

#ifdef __cplusplus
}
#endif

#endif
