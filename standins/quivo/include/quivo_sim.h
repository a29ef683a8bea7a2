/* The test control surface of the QuivoDll stand-in, exported from the same library under the
 * prefix QuivoSim_.  Hosts never call these; tests script cameras, faults and threads with them and
 * look at what the library saw and shows.  All use stdcall.
 *
 * Cameras are described by an id (from QuivoSim_DefineCamera; the default cameras are 1 and 2)
 * and attached to the enumeration, where they get their index.  None of these calls may be made
 * from inside a callback of the library, except the read-only ones. */
#ifndef QUIVO_SIM_H
#define QUIVO_SIM_H

#include <stdint.h>
#include <wchar.h>

#include "QuivoDll.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where an event is raised: on the thread making the call, or on the library's worker thread. */
#define QUIVOSIM_ON_CALLER 0
#define QUIVOSIM_ON_WORKER 1

/* Handle families of QuivoSim_LiveHandles; 0 counts all. */
#define QUIVOSIM_FAMILY_ALL 0
#define QUIVOSIM_FAMILY_DEVICE 1
#define QUIVOSIM_FAMILY_VIDEO 2
#define QUIVOSIM_FAMILY_VIEW 3
#define QUIVOSIM_FAMILY_IMAGE 4
#define QUIVOSIM_FAMILY_IMAGELIST 5
#define QUIVOSIM_FAMILY_THUMBNAIL 6
#define QUIVOSIM_FAMILY_RECT 7
#define QUIVOSIM_FAMILY_TYPEFACE 8
#define QUIVOSIM_FAMILY_MEMORY 9
#define QUIVOSIM_FAMILY_RECORDER 10

/* File formats of QuivoSim_SavedFile, by extension. */
#define QUIVOSIM_FORMAT_JPG 1
#define QUIVOSIM_FORMAT_BMP 2
#define QUIVOSIM_FORMAT_PNG 3
#define QUIVOSIM_FORMAT_TIF 4
#define QUIVOSIM_FORMAT_TGA 5
#define QUIVOSIM_FORMAT_PCX 6
#define QUIVOSIM_FORMAT_RAS 7

/* An image as the library holds it: size, 3 (RGB) or 1 (grey) channels, resolution (0: none). */
typedef struct QuivoSimImageInfo {
  int width;
  int height;
  int channels;
  int xdpi;
  int ydpi;
} QuivoSimImageInfo;

/* A file the library wrote: its format, the image as it was written and the file's length. */
typedef struct QuivoSimSavedFile {
  int format;
  QuivoSimImageInfo image;
  uint32_t bytes;
} QuivoSimSavedFile;

/* Property groups of QuivoSim_SetProperty / QuivoSim_GetProperty. */
#define QUIVOSIM_PROCAMP 1       /* QuivoDevice_Get/SetVideoProcAmp */
#define QUIVOSIM_CAMERACONTROL 2 /* QuivoDevice_Get/SetCameraControl */

/* Back to the state after loading: every handle and string freed (handles still held by a test
 * become stale), the enumeration ended, the worker stopped, the log, faults, modes, barcode script
 * and results and the record of saved files cleared, the system clock in use, and the two default
 * cameras attached, each at 200 x 200 DPI and its first page:
 *   id 1, index 0: main type, "USB Document Camera", YUY2 | MJPG; MJPG 1600x1200, 2592x1944,
 *                  1280x960, 640x480; YUY2 640x480, 1280x960; brightness -64..64 (0), exposure
 *                  -13..-1 (-6), focus 0..1000 (500, found automatically at 612);
 *   id 2, index 1: secondary type, "USB Camera", YUY2 | MJPG; MJPG 1280x720, 640x480; YUY2
 *                  640x480, 352x288; brightness -64..64 (0), exposure -13..-1 (-6), focus fixed 0..0. */
void PLATFORM_STDCALL QuivoSim_Reset(void);
/* Detaches every camera without any event. */
void PLATFORM_STDCALL QuivoSim_ClearCameras(void);

/* A new, detached camera of that type, name and format bits, without resolutions, with the
 * properties and resolution (200 DPI) of the default main camera; its id, or 0 for a null name. */
int PLATFORM_STDCALL QuivoSim_DefineCamera(int type, const wchar_t* name, int subtypes);
/* Appends a resolution to the list of one format (a single bit), sides 1 to 8192; 1, or 0 for bad
 * arguments. */
int PLATFORM_STDCALL QuivoSim_AddResolution(int camera, int subtype, int width, int height);
/* Gives the camera a property (number 0..31) with its range, current value and the value its
 * automatic control settles on; min > max removes the property.  1, or 0 for bad arguments. */
int PLATFORM_STDCALL QuivoSim_SetProperty(int camera, int group, int property, int min, int max,
                                          int current, int autoValue);
/* The property as the camera holds it, by the queries of QuivoDevice_GetVideoProcAmp. */
int PLATFORM_STDCALL QuivoSim_GetProperty(int camera, int group, int property, int query);

/* The resolution of the camera's stills, 1 to 65535 DPI each; 1, or 0 for bad arguments. */
int PLATFORM_STDCALL QuivoSim_SetCameraDpi(int camera, int xdpi, int ydpi);
/* Lays a new page before the camera: its frames and stills show other lines of text from now on,
 * and the worker raises the motion event of every video of that camera with motion detection on.
 * 1, or 0 for an unknown camera. */
int PLATFORM_STDCALL QuivoSim_ChangePage(int camera);
/* Raises the motion event of the video now, on the calling thread or by the worker; 1, or 0 when
 * the video's motion detection is off. */
int PLATFORM_STDCALL QuivoSim_RaiseMotion(QuivoVideo video, int thread);
/* 1 while the video's motion detection is on. */
int PLATFORM_STDCALL QuivoSim_MotionEnabled(QuivoVideo video);

/* Plugs the camera in at the end of the enumeration (now on the calling thread, or later by the
 * worker); while the enumeration runs the arrival is reported from that thread.  1, or 0 when the
 * camera is unknown or, for QUIVOSIM_ON_CALLER, already attached. */
int PLATFORM_STDCALL QuivoSim_AttachCamera(int camera, int thread);
/* Pulls the camera out (now or by the worker), reporting its removal with the index it had. */
int PLATFORM_STDCALL QuivoSim_RemoveCamera(int camera, int thread);
/* Number of attached cameras, and the id of the one at an index (0 outside). */
int PLATFORM_STDCALL QuivoSim_CameraCount(void);
int PLATFORM_STDCALL QuivoSim_CameraAt(int index);

/* The next count calls of the named SDK function fail (return 0 / null).  Fault points:
 * QuivoGlobal_CreateDevice, QuivoGlobal_CreateView, QuivoGlobal_CreateThumbnail,
 * QuivoGlobal_CreatVideoCap, QuivoGlobal_CreateImage, QuivoGlobal_CreateRect,
 * QuivoDevice_GetFriendlyName, QuivoDevice_CreateVideo, QuivoVideo_CreateImage,
 * QuivoView_SelectVideo, QuivoImage_Save (writes nothing), QuivoImage_Resize (the image stays
 * as it was), QuivoGlobal_VideoCapPreCap (makes no file), QuivoGlobal_VideoCapAddVideoSrc,
 * QuivoGlobal_VideoCapStart.  1, or 0 for a name that is no fault point. */
int PLATFORM_STDCALL QuivoSim_FailNext(const char* function, int count);

/* Where QuivoView_SelectVideo raises its view event (QUIVOSIM_ON_WORKER by default). */
void PLATFORM_STDCALL QuivoSim_SetViewEventThread(int thread);
/* Raises the view event of the view with these values, on the thread chosen for view events;
 * 1, or 0 when the view has no callback. */
int PLATFORM_STDCALL QuivoSim_RaiseViewEvent(QuivoView view, int a, int b, int c, int d);

/* Frames are made every 100 ms of the library's clock, by the worker, for every view that shows a
 * running video (one frame per wake when it is late); the picture moves once a second of video.
 * With the virtual clock time moves only by QuivoSim_AdvanceClock, which wakes the worker; it goes
 * on from where it stood at its last use.  QuivoSim_UseVirtualClock(0) puts the system clock back. */
void PLATFORM_STDCALL QuivoSim_UseVirtualClock(int on);
void PLATFORM_STDCALL QuivoSim_AdvanceClock(uint32_t ms);
/* Waits until the worker has nothing queued or due; 1, or 0 after a minute without that. */
int PLATFORM_STDCALL QuivoSim_WaitWorkerIdle(void);
/* 1 when called on the worker thread. */
int PLATFORM_STDCALL QuivoSim_IsWorkerThread(void);

/* The call log: one line per SDK call, "Name(arg, ...) = result" (no " = " for calls without a
 * result), in the order the calls were entered; callbacks raised are lines "-> DeviceEvent(kind,
 * index, event)", "-> ViewEvent(a, b, c, d)" and "-> MotionEvent(a, b)".  Numbers and handles are decimal, pointers "null"
 * or "0x" and lower-case hex digits, texts in double quotes (UTF-8) or null. */
int PLATFORM_STDCALL QuivoSim_CallCount(void);
/* Copies line index into buffer (size bytes, always terminated when size > 0); the length of the
 * line in bytes, or -1 outside the log. */
int PLATFORM_STDCALL QuivoSim_GetCall(int index, char* buffer, int size);
void PLATFORM_STDCALL QuivoSim_ClearCalls(void);

/* Handles alive in a family (QUIVOSIM_FAMILY_ALL: all), and strings handed out and not given back. */
int PLATFORM_STDCALL QuivoSim_LiveHandles(int family);
int PLATFORM_STDCALL QuivoSim_LiveStrings(void);

/* What a view shows: its video (0 none, also once that video is released), its text (copied into
 * buffer of size characters; the text's length, or -1 when it shows none or the view is unknown),
 * the text's colour, the frames it painted, the size of the last frame (1, or 0 before the first)
 * and one pixel of it as 0x00RRGGBB (-1 outside).  The last three also take a thumbnail strip. */
QuivoVideo PLATFORM_STDCALL QuivoSim_ViewVideo(QuivoView view);
int PLATFORM_STDCALL QuivoSim_ViewText(QuivoView view, wchar_t* buffer, int size);
uint32_t PLATFORM_STDCALL QuivoSim_ViewTextColor(QuivoView view);
int PLATFORM_STDCALL QuivoSim_ViewFrames(QuivoView view);
int PLATFORM_STDCALL QuivoSim_ViewFrameSize(QuivoView view, int* width, int* height);
int PLATFORM_STDCALL QuivoSim_ViewPixel(QuivoView view, int x, int y);
/* The host window a view or thumbnail strip was placed in, and whether it paints into a real one. */
void* PLATFORM_STDCALL QuivoSim_HostOf(uint32_t viewOrThumbnail);
int PLATFORM_STDCALL QuivoSim_HasNativeWindow(uint32_t viewOrThumbnail);

/* The smoothing level of a video (-1 off or unknown), and its format bit. */
int PLATFORM_STDCALL QuivoSim_VideoSmooth(QuivoVideo video);
int PLATFORM_STDCALL QuivoSim_VideoSubtype(QuivoVideo video);

/* The processing of a video (1, or 0 for a bad handle): its quarter turns to the right (0..3) and
 * its switches, each 0 or 1. */
typedef struct QuivoSimProcessing {
  int turns;
  int mirror;
  int flip;
  int deskew;
  int delBkColor;
  int gray;
  int threshold;
  int smooth;
} QuivoSimProcessing;
int PLATFORM_STDCALL QuivoSim_VideoProcessing(QuivoVideo video, QuivoSimProcessing* processing);

/* A watermark line of a video: the text line (line 0) or the date line (line 1), with the typeface
 * values it copied.  1 when that line is on, 0 when it is off or the video is bad. */
typedef struct QuivoSimOverlay {
  int x;
  int y;
  uint32_t color;
  int height, width, escapement, orientation, weight, italic, underline, strikeOut;
  wchar_t face[32];
  wchar_t text[256]; /* the text line's text, cut to 255 characters; empty for the date line */
  int drawnWidth;    /* the box the line is drawn in from (x, y), before the picture's edges cut it */
  int drawnHeight;
} QuivoSimOverlay;
int PLATFORM_STDCALL QuivoSim_VideoOverlay(QuivoVideo video, int line, QuivoSimOverlay* overlay);
/* Marks a frame on a view in state 2 showing a video, as a user's drag would, in the coordinates
 * of the frames it shows; a frame reaching outside them is cut to them.  1, or 0 when none could
 * be marked (a frame with nothing inside drops the mark).  QuivoSim_ViewMark gives the marked frame:
 * 1 and the rectangle (x, y, width, height), or 0 when there is none. */
int PLATFORM_STDCALL QuivoSim_MarkView(QuivoView view, int x, int y, int width, int height);
int PLATFORM_STDCALL QuivoSim_ViewMark(QuivoView view, int rect[4]);

/* The thumbnail strip's settings: the value of a menu item (-1 never set) and its language (-1). */
int PLATFORM_STDCALL QuivoSim_ThumbnailMenuItem(QuivoThumbnail thumbnail, int item);
int PLATFORM_STDCALL QuivoSim_ThumbnailLanguage(QuivoThumbnail thumbnail);
/* The files listed in the strip: their number (-1 for an unknown strip), and the path of one,
 * copied into buffer of size characters (the path's length, or -1 outside the list). */
int PLATFORM_STDCALL QuivoSim_ThumbnailCount(QuivoThumbnail thumbnail);
int PLATFORM_STDCALL QuivoSim_ThumbnailFile(QuivoThumbnail thumbnail, int index, wchar_t* buffer, int size);
/* Capture effects the view played. */
int PLATFORM_STDCALL QuivoSim_CaptureEffects(QuivoView view);

/* Images: what one holds (1, or 0 for a bad handle), one pixel as 0x00RRGGBB (grey repeated; -1
 * outside), and a pixel set from 0x00RRGGBB (a grey image takes its luma; 1, or 0 outside). */
int PLATFORM_STDCALL QuivoSim_ImageInfo(QuivoImage image, QuivoSimImageInfo* info);
int PLATFORM_STDCALL QuivoSim_ImagePixel(QuivoImage image, int x, int y);
int PLATFORM_STDCALL QuivoSim_SetImagePixel(QuivoImage image, int x, int y, uint32_t rgb);
/* The last file saved under exactly this path: 1 and its description, or 0 when none was. */
int PLATFORM_STDCALL QuivoSim_SavedFile(const wchar_t* path, QuivoSimSavedFile* file);

/* Appends a barcode to those the next QuivoGlobal_DiscernBarcode finds (null: one without text);
 * that recognition uses the script up.  1, or 0 when no memory can be had. */
int PLATFORM_STDCALL QuivoSim_ScriptBarcode(const wchar_t* text);

/* OCR.  A still of a camera reads as the words its page shows; every other image reads as the next
 * text scripted here (in the order of recognition; none left: no text).  1, or 0 without memory.
 * QuivoSim_Reset also stops a list recognition and forgets the scripted texts, the pace, a failure
 * to come and the last result.  Fault points of QuivoSim_FailNext here: QuivoGlobal_DiscernOcr,
 * QuivoGlobal_WaitOcrDiscern (the recognition fails), QuivoGlobal_SaveOcr (writes nothing),
 * QuivoGlobal_CreateImageList, QuivoGlobal_CreateImageFromFile, QuivoImageList_Add,
 * QuivoGlobal_DiscernOcrList (not started), and of the reader QuivoGlobal_ReadIdCard,
 * QuivoGlobal_GetIdCardData, QuivoGlobal_GetIdCardImage and QuivoGlobal_GetIdCardFingerprint. */
int PLATFORM_STDCALL QuivoSim_ScriptOcrText(const wchar_t* text);
/* Manual pace (1): each image of a list recognition waits until QuivoSim_StepOcr lets it be
 * recognised; 0 (the default) recognises them straight on. */
void PLATFORM_STDCALL QuivoSim_SetOcrPace(int manual);
void PLATFORM_STDCALL QuivoSim_StepOcr(int images);
/* The next list recognition fails when it comes to its image of that index (from 0), reporting
 * (1, -1); -1 takes the failure back. */
void PLATFORM_STDCALL QuivoSim_FailOcrListAt(int image);
/* Waits until no list recognition runs or it waits for a step, its reports so far made; 1, or 0
 * after a minute.  QuivoSim_OcrRunning: 1 while a list recognition runs. */
int PLATFORM_STDCALL QuivoSim_WaitOcrIdle(void);
int PLATFORM_STDCALL QuivoSim_OcrRunning(void);

/* The ID-card reader.  QuivoSim_LayIdCard(1) lays the sample card (fields 1 to 15 of made-up data,
 * 16 to 18 empty, a 102 x 126 photo, no fingerprint record), as after a reset; (0) takes the card
 * away.  The other calls change the card on the reader (0 without one or for bad arguments):
 * field 1 to 18 (null or "": empty), the photo (rgb: width x height pixels of R, G, B, sides up to
 * 4096; null: none) and the fingerprint record (size 0 to 65536 bytes; 0: none). */
void PLATFORM_STDCALL QuivoSim_LayIdCard(int sample);
int PLATFORM_STDCALL QuivoSim_SetIdCardField(int field, const wchar_t* text);
int PLATFORM_STDCALL QuivoSim_SetIdCardPhoto(const uint8_t* rgb, int width, int height);
int PLATFORM_STDCALL QuivoSim_SetIdCardFingerprint(const uint8_t* bytes, int size);

/* Property pages shown so far, and the owner window of the last one. */
int PLATFORM_STDCALL QuivoSim_PropertyPagesShown(void);
void* PLATFORM_STDCALL QuivoSim_LastPropertyPageOwner(void);

/* Recording: the audio devices QuivoGlobal_VideoCapGetAudioDevNum counts (0 after a reset), and
 * what the last recorder prepared at exactly this path recorded: 1 and its description, or 0 when
 * none was.  container is the QUIVOSIM_CONTAINER_ of the extension; complete is 1 once the file's
 * trailer is written (stop, destruction or the release of the recorded video). */
#define QUIVOSIM_CONTAINER_AVI 1
#define QUIVOSIM_CONTAINER_WMV 2
#define QUIVOSIM_CONTAINER_FLV 3
#define QUIVOSIM_CONTAINER_MP4 4
typedef struct QuivoSimRecordedFile {
  int container;
  int width;
  int height;
  int framesPerSecond;
  int frames;
  int complete;
} QuivoSimRecordedFile;
void PLATFORM_STDCALL QuivoSim_SetAudioDevices(int count);
int PLATFORM_STDCALL QuivoSim_RecordedFile(const wchar_t* path, QuivoSimRecordedFile* file);

/* Every test hook, once: X(name). */
#define QUIVO_SIM_FUNCTIONS(X)         \
  X(QuivoSim_Reset)                    \
  X(QuivoSim_ClearCameras)             \
  X(QuivoSim_DefineCamera)             \
  X(QuivoSim_AddResolution)            \
  X(QuivoSim_SetCameraDpi)             \
  X(QuivoSim_ChangePage)               \
  X(QuivoSim_RaiseMotion)              \
  X(QuivoSim_MotionEnabled)            \
  X(QuivoSim_SetProperty)              \
  X(QuivoSim_GetProperty)              \
  X(QuivoSim_AttachCamera)             \
  X(QuivoSim_RemoveCamera)             \
  X(QuivoSim_CameraCount)              \
  X(QuivoSim_CameraAt)                 \
  X(QuivoSim_FailNext)                 \
  X(QuivoSim_SetViewEventThread)       \
  X(QuivoSim_RaiseViewEvent)           \
  X(QuivoSim_UseVirtualClock)          \
  X(QuivoSim_AdvanceClock)             \
  X(QuivoSim_WaitWorkerIdle)           \
  X(QuivoSim_IsWorkerThread)           \
  X(QuivoSim_CallCount)                \
  X(QuivoSim_GetCall)                  \
  X(QuivoSim_ClearCalls)               \
  X(QuivoSim_LiveHandles)              \
  X(QuivoSim_LiveStrings)              \
  X(QuivoSim_ViewVideo)                \
  X(QuivoSim_ViewText)                 \
  X(QuivoSim_ViewTextColor)            \
  X(QuivoSim_ViewFrames)               \
  X(QuivoSim_ViewFrameSize)            \
  X(QuivoSim_ViewPixel)                \
  X(QuivoSim_HostOf)                   \
  X(QuivoSim_HasNativeWindow)          \
  X(QuivoSim_VideoSmooth)              \
  X(QuivoSim_VideoSubtype)             \
  X(QuivoSim_VideoProcessing)          \
  X(QuivoSim_VideoOverlay)             \
  X(QuivoSim_MarkView)                 \
  X(QuivoSim_ViewMark)                 \
  X(QuivoSim_ThumbnailMenuItem)        \
  X(QuivoSim_ThumbnailLanguage)        \
  X(QuivoSim_ThumbnailCount)           \
  X(QuivoSim_ThumbnailFile)            \
  X(QuivoSim_CaptureEffects)           \
  X(QuivoSim_ImageInfo)                \
  X(QuivoSim_ImagePixel)               \
  X(QuivoSim_SetImagePixel)            \
  X(QuivoSim_SavedFile)                \
  X(QuivoSim_ScriptBarcode)            \
  X(QuivoSim_ScriptOcrText)            \
  X(QuivoSim_SetOcrPace)               \
  X(QuivoSim_StepOcr)                  \
  X(QuivoSim_FailOcrListAt)            \
  X(QuivoSim_WaitOcrIdle)              \
  X(QuivoSim_OcrRunning)               \
  X(QuivoSim_LayIdCard)                \
  X(QuivoSim_SetIdCardField)           \
  X(QuivoSim_SetIdCardPhoto)           \
  X(QuivoSim_SetIdCardFingerprint)     \
  X(QuivoSim_PropertyPagesShown)       \
  X(QuivoSim_LastPropertyPageOwner)   \
  X(QuivoSim_SetAudioDevices)          \
  X(QuivoSim_RecordedFile)

#ifdef __cplusplus
}
#endif

#endif
