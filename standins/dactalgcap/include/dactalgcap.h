/* DactalgCap: the fingerprint capture library that ridgel_tirmune2 loads beside itself (here the
 * project's stand-in).  Every function uses the stdcall convention and returns 1 for success.
 * Images are 256 x 360 bytes of 8-bit grey, row by row; channel 0 is the only channel. */
#ifndef DACTALGCAP_H
#define DACTALGCAP_H

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DACTALGCAP_WIDTH 256
#define DACTALGCAP_HEIGHT 360
#define DACTALGCAP_IMAGE_BYTES (DACTALGCAP_WIDTH * DACTALGCAP_HEIGHT)

/* Opens the device: 1 when it is ready. */
int PLATFORM_STDCALL LIVESCAN_Init(void);
/* Closes the device. */
int PLATFORM_STDCALL LIVESCAN_Close(void);
/* Starts one capture on the channel; each successful start is ended by LIVESCAN_EndCapture. */
int PLATFORM_STDCALL LIVESCAN_BeginCapture(int channel);
/* Writes one raw image of DACTALGCAP_IMAGE_BYTES bytes into image. */
int PLATFORM_STDCALL LIVESCAN_GetFPRawData(int channel, unsigned char* image);
/* Ends the capture of the channel. */
int PLATFORM_STDCALL LIVESCAN_EndCapture(int channel);

/* The device's further functions, which the adapter binds but never calls; this library does not
 * offer what they stand for and answers each with -1. */
int PLATFORM_STDCALL LIVESCAN_GetChannelCount(void);
int PLATFORM_STDCALL LIVESCAN_SetBright(int channel, int bright);
int PLATFORM_STDCALL LIVESCAN_SetContrast(int channel, int contrast);
int PLATFORM_STDCALL LIVESCAN_GetBright(int channel, int* bright);
int PLATFORM_STDCALL LIVESCAN_GetContrast(int channel, int* contrast);
int PLATFORM_STDCALL LIVESCAN_GetMaxImageSize(int channel, int* width, int* height);
int PLATFORM_STDCALL LIVESCAN_GetCaptWindow(int channel, int* left, int* top, int* width, int* height);
int PLATFORM_STDCALL LIVESCAN_SetCaptWindow(int channel, int left, int top, int width, int height);
int PLATFORM_STDCALL LIVESCAN_Setup(void);
int PLATFORM_STDCALL LIVESCAN_GetFPBmpData(int channel, unsigned char* bitmap);
int PLATFORM_STDCALL LIVESCAN_IsSupportSetup(void);
int PLATFORM_STDCALL LIVESCAN_GetVersion(void);
int PLATFORM_STDCALL LIVESCAN_GetDesc(char* description);
int PLATFORM_STDCALL LIVESCAN_GetErrorInfo(int code, char* text);
int PLATFORM_STDCALL LIVESCAN_SetBufferEmpty(unsigned char* image, int value);

/* Function types for binding by name, in the order the adapter keeps them. */
typedef int(PLATFORM_STDCALL* LIVESCAN_Init_Fn)(void);
typedef int(PLATFORM_STDCALL* LIVESCAN_Close_Fn)(void);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetChannelCount_Fn)(void);
typedef int(PLATFORM_STDCALL* LIVESCAN_SetBright_Fn)(int, int);
typedef int(PLATFORM_STDCALL* LIVESCAN_SetContrast_Fn)(int, int);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetBright_Fn)(int, int*);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetContrast_Fn)(int, int*);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetMaxImageSize_Fn)(int, int*, int*);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetCaptWindow_Fn)(int, int*, int*, int*, int*);
typedef int(PLATFORM_STDCALL* LIVESCAN_SetCaptWindow_Fn)(int, int, int, int, int);
typedef int(PLATFORM_STDCALL* LIVESCAN_Setup_Fn)(void);
typedef int(PLATFORM_STDCALL* LIVESCAN_BeginCapture_Fn)(int);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetFPRawData_Fn)(int, unsigned char*);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetFPBmpData_Fn)(int, unsigned char*);
typedef int(PLATFORM_STDCALL* LIVESCAN_EndCapture_Fn)(int);
typedef int(PLATFORM_STDCALL* LIVESCAN_IsSupportSetup_Fn)(void);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetVersion_Fn)(void);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetDesc_Fn)(char*);
typedef int(PLATFORM_STDCALL* LIVESCAN_GetErrorInfo_Fn)(int, char*);
typedef int(PLATFORM_STDCALL* LIVESCAN_SetBufferEmpty_Fn)(unsigned char*, int);

#ifdef __cplusplus
}
#endif

#endif
