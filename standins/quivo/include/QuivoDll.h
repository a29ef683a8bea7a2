/* QuivoDll: the camera SDK of the document-camera station, as its host includes it.
 *
 * Objects are opaque 32-bit handles (one type per family, 0 = none or failure), taken from a table
 * inside the library: never pointers, so they are 32 bits on every target.  The host releases once
 * each handle that a create or get call hands it, with its family's _Release call (0 allowed;
 * a handle already released is ignored).  QuivoVideo_GetDevice hands out the video's own device
 * handle with one more reference, so it compares equal to the handle the video was made from.
 *
 * Texts are wchar_t (UTF-16 on Windows).  Texts returned are copies that the host gives back with
 * QuivoGlobal_DestroyString.  The text of QuivoView_SetText is a BSTR (platform::AllocBstr) that
 * belongs to the library from the call on: the library frees it, also when the call fails.
 *
 * Every function uses the stdcall convention except the five recorder calls QuivoGlobal_VideoCapPreCap,
 * QuivoGlobal_VideoCapAddVideoSrc, QuivoGlobal_VideoCapStart, QuivoGlobal_VideoCapStop and
 * QuivoGlobal_DestroyVideoCap, which use cdecl.  Callbacks are stdcall with the host's user pointer
 * last; the library picks their thread (see QuivoGlobal_InitDevs and QuivoView_SelectVideo).
 *
 * Window handles are passed as void* (HWND on Windows).  Paths are application paths: wide text
 * with '\' (or '/') between the parts. */
#ifndef QUIVODLL_H
#define QUIVODLL_H

#include <stdint.h>
#include <wchar.h>

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t QuivoDevice;
typedef uint32_t QuivoVideo;
typedef uint32_t QuivoView;
typedef uint32_t QuivoImage;
typedef uint32_t QuivoImageList;
typedef uint32_t QuivoThumbnail;
typedef uint32_t QuivoRect;
typedef uint32_t QuivoFont; /* a typeface */
typedef uint32_t QuivoMemory;
typedef uint32_t QuivoRecorder;

/* A BSTR: wide text preceded by its 32-bit byte length (platform/bstr.h). */
typedef wchar_t* QuivoBstr;

/* Device kinds and events of QuivoDeviceEventCallback. */
#define QUIVO_KIND_CAMERA 1
#define QUIVO_EVENT_ARRIVAL 1
#define QUIVO_EVENT_REMOVAL 2

/* Camera types of QuivoDevice_GetQuivoType: 1 the main (document) camera, anything else secondary. */
#define QUIVO_TYPE_MAIN 1
#define QUIVO_TYPE_SECONDARY 2

/* Video format (subtype) bits. */
#define QUIVO_SUBTYPE_YUY2 1
#define QUIVO_SUBTYPE_MJPG 2
#define QUIVO_SUBTYPE_UYVY 4

/* Queries of the Get property calls, and the flag of the Set calls. */
#define QUIVO_QUERY_MIN 1
#define QUIVO_QUERY_MAX 2
#define QUIVO_QUERY_STEP 3
#define QUIVO_QUERY_DEFAULT 4
#define QUIVO_QUERY_CURRENT 5
#define QUIVO_QUERY_FLAG 6 /* 1 while under automatic control */
#define QUIVO_FLAG_MANUAL 0
#define QUIVO_FLAG_AUTO 1

/* kind (1 camera), index of the device in the enumeration, event (1 arrival, 2 removal). */
typedef void(PLATFORM_STDCALL* QuivoDeviceEventCallback)(int kind, int index, int event, void* user);
/* Four values; the second and fourth 0: the video selected into the view now shows. */
typedef void(PLATFORM_STDCALL* QuivoViewEventCallback)(int a, int b, int c, int d, void* user);
/* Every call is a motion: (1, the number of scene changes the camera has seen). */
typedef void(PLATFORM_STDCALL* QuivoMotionCallback)(int a, int b, void* user);
/* 4 template ready, 8 feature ready. */
typedef void(PLATFORM_STDCALL* QuivoFingerprintCallback)(int event, void* user);
/* type 1; status 0 done, -1 failed. */
typedef void(PLATFORM_STDCALL* QuivoOcrListCallback)(int type, int status, void* user);

/* ---- QuivoGlobal_ ------------------------------------------------------------------------- */

/* Starts the device enumeration.  Every camera already attached is reported with (1, i, 1) on the
 * calling thread before the call returns, i from 0 in enumeration order; later arrivals and
 * removals come from the library's worker thread (or another thread of its choice).  A removal
 * shifts the cameras after it down by one index.  1, or 0 when an enumeration already runs. */
int PLATFORM_STDCALL QuivoGlobal_InitDevs(QuivoDeviceEventCallback callback, void* user);
/* Ends the enumeration: from the moment it is entered no device event is started.  It does not
 * wait for an event already on its way (the host may be delivering that one to the very thread
 * that is inside this call), so a host that passes events on to another thread drops those that
 * reach it after this call.  1, or 0 when none ran. */
int PLATFORM_STDCALL QuivoGlobal_DeinitDevs(void);
/* A new handle of the camera at index of the enumeration (kind 1), or 0. */
QuivoDevice PLATFORM_STDCALL QuivoGlobal_CreateDevice(int kind, int index);
/* Gives back a text that the library returned; null allowed. */
void PLATFORM_STDCALL QuivoGlobal_DestroyString(wchar_t* text);
/* A live view placed in the host window (it fills the window's client area), or 0. */
QuivoView PLATFORM_STDCALL QuivoGlobal_CreateView(void* host, int reserved1, int reserved2);
/* A thumbnail strip placed in the host window, or 0. */
QuivoThumbnail PLATFORM_STDCALL QuivoGlobal_CreateThumbnail(void* host, int reserved1, int reserved2);
/* A new blank image of width x height pixels, every pixel white, with no resolution known (DPI 0);
 * channels 3 makes a colour image, 1 a grey one.  0 for other channel counts, a side below 1, more
 * than 100,000,000 pixels or when the memory cannot be had. */
QuivoImage PLATFORM_STDCALL QuivoGlobal_CreateImage(int width, int height, int channels);
/* A rectangle (x, y, width, height) for QuivoImage_Blend, or 0 when width or height is below 1. */
QuivoRect PLATFORM_STDCALL QuivoGlobal_CreateRect(int x, int y, int width, int height);
/* Runs barcode recognition on the image: its results replace those of the last recognition.  1, or
 * 0 (and no results) for a bad image. */
int PLATFORM_STDCALL QuivoGlobal_DiscernBarcode(QuivoImage image);
/* Number of barcodes the last recognition found. */
int PLATFORM_STDCALL QuivoGlobal_GetBarcodeCount(void);
/* The text of barcode index of the last recognition, a copy for QuivoGlobal_DestroyString; null for
 * a barcode without text or an index outside the results. */
wchar_t* PLATFORM_STDCALL QuivoGlobal_GetBarcodeData(int index);
/* Stops a running OCR recognition; 1 when one was stopped. */
int PLATFORM_STDCALL QuivoGlobal_StopOcrDiscern(void);
/* A new video recorder, or 0; it ends with QuivoGlobal_DestroyVideoCap. */
QuivoRecorder PLATFORM_STDCALL QuivoGlobal_CreatVideoCap(void);
/* Number of audio input devices a recording can take its sound from. */
int PLATFORM_STDCALL QuivoGlobal_VideoCapGetAudioDevNum(void);
/* Prepares the recorder once: creates the file at path in the container its extension names ("avi"
 * Motion JPEG, "wmv" WMV 8 in ASF, "flv" Sorenson H.263, "mp4" MPEG-4 Part 2; any case) for frames
 * of width x height at framesPerSecond (1 to 60) of the library's clock; audio is a device index
 * below the device count, or -1 for none.  No sound is recorded.  The two reserved values pass
 * unchanged.  Nonzero when prepared; 0 for another extension, a missing folder, a size the
 * container's encoder cannot code or a recorder already prepared (cdecl). */
int PLATFORM_CDECL QuivoGlobal_VideoCapPreCap(QuivoRecorder recorder, const wchar_t* path, int audio,
                                              int framesPerSecond, int reserved1, int width, int height,
                                              int reserved2);
/* The video the recorder records; nonzero when attached, 0 for a bad handle or while recording (cdecl). */
int PLATFORM_CDECL QuivoGlobal_VideoCapAddVideoSrc(QuivoRecorder recorder, QuivoVideo video);
/* Starts recording: from now on each frame time of the library's clock appends the video's
 * processed frame, resampled to the recorder's size.  Releasing the video finishes the file as a
 * stop does.  Nonzero when recording runs; 0 when not prepared, without a video or already started (cdecl). */
int PLATFORM_CDECL QuivoGlobal_VideoCapStart(QuivoRecorder recorder);
/* Ends a recording: the frames due by now are written and the file is complete.  Nonzero when the
 * recorder exists (cdecl). */
int PLATFORM_CDECL QuivoGlobal_VideoCapStop(QuivoRecorder recorder);
/* Frees the recorder, stopping it first; 0 allowed (cdecl). */
void PLATFORM_CDECL QuivoGlobal_DestroyVideoCap(QuivoRecorder recorder);

/* ---- OCR and the ID-card reader ----------------------------------------------------------- */

/* OCR reads a still of a camera as the words its page shows; one recognition runs at a time.
 * Starts recognising the image (type 1; the last two values are not used): nonzero when started;
 * 0 for a bad image or while another recognition runs.  The image may be released right after. */
int PLATFORM_STDCALL QuivoGlobal_DiscernOcr(int type, QuivoImage image, int reserved1, int reserved2);
/* Waits until the recognition DiscernOcr started has ended; nonzero when it recognised its image,
 * which becomes the last result; 0 when none was started or it failed. */
int PLATFORM_STDCALL QuivoGlobal_WaitOcrDiscern(void);
/* Writes the last result as a PDF file, one page per image, each its picture with the recognised
 * text laid over it (invisible, so it can be found and extracted).  Nonzero when written; 0
 * without a result, for a folder that does not exist or a failed write (no partial file). */
int PLATFORM_STDCALL QuivoGlobal_SaveOcr(const wchar_t* path, int reserved);
/* A new empty image list, or 0. */
QuivoImageList PLATFORM_STDCALL QuivoGlobal_CreateImageList(void);
/* A new image read from a file (JPEG, PNG, BMP, TGA and the other formats the decoder knows), with
 * no resolution known; 0 for a file that is missing or no image it can read. */
QuivoImage PLATFORM_STDCALL QuivoGlobal_CreateImageFromFile(const wchar_t* path, int reserved);
/* The image joins the end of the list, which holds it from now on and releases it with itself.
 * 1, or 0 (the image stays the host's) for a bad list or image or one a list already holds. */
int PLATFORM_STDCALL QuivoImageList_Add(QuivoImageList list, QuivoImage image);
/* Recognises the list's images (type 1) on a thread of the library's: after each image the
 * callback gets (1, 1), at the end (1, 0), and the pages become the last result; a failure ends
 * with (1, -1).  The list may be released once the last report came.  Nonzero when started; 0 for
 * a bad or empty list, a null callback or while another recognition runs. */
int PLATFORM_STDCALL QuivoGlobal_DiscernOcrList(int type, QuivoImageList list, QuivoOcrListCallback callback,
                                                void* user);
/* Reads the card on the reader: 1, or 0 without a card.  What the three calls below give is of the
 * last card read. */
int PLATFORM_STDCALL QuivoGlobal_ReadIdCard(void);
/* Field 1 to 18 (1 name, 2 sex, 3 ethnic group, 4 to 6 birth year, month, day, 7 address, 8 card
 * number, 9 issuing authority, 10 to 15 validity from and to, year, month, day, 17 pass number,
 * 18 visa count), a copy for QuivoGlobal_DestroyString; null for an empty field or another number. */
wchar_t* PLATFORM_STDCALL QuivoGlobal_GetIdCardData(int field);
/* Kind 1: a new colour image of the card's photo; 0 for a card without one or another kind. */
QuivoImage PLATFORM_STDCALL QuivoGlobal_GetIdCardImage(int kind);
/* A new memory handle holding the fingerprint record stored on the card, or 0 when it holds none. */
QuivoMemory PLATFORM_STDCALL QuivoGlobal_GetIdCardFingerprint(void);

/* ---- QuivoDevice_ ------------------------------------------------------------------------- */

/* The camera's display name, a copy for QuivoGlobal_DestroyString; null for a bad handle. */
wchar_t* PLATFORM_STDCALL QuivoDevice_GetFriendlyName(QuivoDevice device);
/* 1 main camera, another value secondary; 0 for a bad handle. */
int PLATFORM_STDCALL QuivoDevice_GetQuivoType(QuivoDevice device);
/* The set of offered format bits. */
int PLATFORM_STDCALL QuivoDevice_GetSubtype(QuivoDevice device);
/* Number of resolutions of one format (a single bit); 0 when it is not offered. */
int PLATFORM_STDCALL QuivoDevice_GetResolutionCountEx(QuivoDevice device, int subtype);
/* Width and height of resolution index of that format; 0 outside the list. */
int PLATFORM_STDCALL QuivoDevice_GetResolutionWidthEx(QuivoDevice device, int subtype, int index);
int PLATFORM_STDCALL QuivoDevice_GetResolutionHeightEx(QuivoDevice device, int subtype, int index);
/* A new running video of resolution index of the format, or 0 (no such format or resolution, or
 * the camera is gone).  The five reserved values and the mode are not used. */
QuivoVideo PLATFORM_STDCALL QuivoDevice_CreateVideo(QuivoDevice device, int resolution, int subtype,
                                                   int reserved1, int reserved2, int reserved3,
                                                   int reserved4, int reserved5, int mode);
/* Shows the camera's property page owned by the window; 1 when shown. */
int PLATFORM_STDCALL QuivoDevice_ShowProperty(QuivoDevice device, void* owner);
/* Camera properties: the video amplifier (1 brightness, ...) and the camera control (1 exposure,
 * 7 focus, ...).  Get answers a query (1 min, 2 max, 3 step, 4 default, 5 current, 6 flag); 0 for
 * a property the camera lacks.  Set with flag 1 puts the property under automatic control (the
 * value is kept as given), with flag 0 sets the value by hand; 1 when done, 0 when the property is
 * missing, the value is outside its range or the camera is gone. */
int PLATFORM_STDCALL QuivoDevice_GetVideoProcAmp(QuivoDevice device, int property, int query);
int PLATFORM_STDCALL QuivoDevice_SetVideoProcAmp(QuivoDevice device, int property, int value, int flag);
int PLATFORM_STDCALL QuivoDevice_GetCameraControl(QuivoDevice device, int property, int query);
int PLATFORM_STDCALL QuivoDevice_SetCameraControl(QuivoDevice device, int property, int value, int flag);
void PLATFORM_STDCALL QuivoDevice_Release(QuivoDevice device);

/* ---- QuivoVideo_ -------------------------------------------------------------------------- */

/* The device the video was made from, with one more reference (release it); 0 for a null video. */
QuivoDevice PLATFORM_STDCALL QuivoVideo_GetDevice(QuivoVideo video);
/* Frame size in pixels as the video's processing makes it (a quarter turn swaps the sides, deskew
 * cuts the page out); 0 for a bad handle. */
int PLATFORM_STDCALL QuivoVideo_GetWidth(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_GetHeight(QuivoVideo video);
/* A new image of the video's current frame at the video's size, processed as its frames are, with
 * the resolution of its camera (200 DPI unless the camera says otherwise); 0 when the video is bad
 * or its camera is gone.  When the view shows this video and holds a marked frame, the image is cut
 * to that frame, scaled from the view's frames to the image. */
QuivoImage PLATFORM_STDCALL QuivoVideo_CreateImage(QuivoVideo video, int reserved, QuivoView view);
/* Motion detection: from now on the callback is called, from the library's worker thread, each
 * time the scene before the camera changes (a new page, not the moving parts of one); 1 when on, 0
 * for a bad video or a null callback.  Enabling again replaces callback and user.  Disabling, or
 * releasing the video, ends it: from the moment that call is entered no motion event is started
 * (one already on its way is not waited for).  1 when the video exists. */
int PLATFORM_STDCALL QuivoVideo_EnableMoveDetec(QuivoVideo video, int reserved, QuivoMotionCallback callback,
                                                void* user);
int PLATFORM_STDCALL QuivoVideo_DisableMoveDetec(QuivoVideo video);
/* Smoothing of the frames on (at a level) or off; 1 when done. */
int PLATFORM_STDCALL QuivoVideo_EnableSmooth(QuivoVideo video, int level);
int PLATFORM_STDCALL QuivoVideo_DisableSmooth(QuivoVideo video);
/* Processing of every frame the view shows and every image taken, in this order whatever the order
 * of the calls: deskew's cut to the page, the quarter turns, mirror (left-right), flip
 * (top-bottom), background removal (the paper white), smoothing, and last grey or black and white
 * (adaptive threshold: only 0 and 255; it wins over grey).  Grey and black-and-white images have
 * one channel.  A quarter turn swaps the sides that QuivoVideo_GetWidth and GetHeight give; so does
 * deskew's cut.  The second argument of the enable calls is not used.  1, or 0 (nothing changes)
 * for a bad video. */
int PLATFORM_STDCALL QuivoVideo_RotateLeft(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_RotateRight(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_Mirror(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_Flip(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_EnableDeskew(QuivoVideo video, int mode);
int PLATFORM_STDCALL QuivoVideo_DisableDeskew(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_EnableDelBkColor(QuivoVideo video, int mode);
int PLATFORM_STDCALL QuivoVideo_DisableDelBkColor(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_EnableGray(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_DisableGray(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_EnableAdaptiveThreshold(QuivoVideo video, int mode);
int PLATFORM_STDCALL QuivoVideo_DisableAdaptiveThreshold(QuivoVideo video);
/* The watermark lines.  A typeface holds the nine values of a font description (height in
 * logical units, negative for the character height; width, escapement, orientation, weight 1 for
 * the regular weight, italic, underline, strike-out and the face name, cut to 31 characters); 0 for
 * a height of 0 or one taller than 4096 pixels, which no picture of the library shows.  The overlay
 * calls copy what they need of it, so it may be released right after them.  The text line and the
 * date line (the local time as "2019/02/23 10:46:58") are drawn in colour (0x00BBGGRR) with their
 * top-left corner at (x, y) into every frame a view paints and every still image, in that picture's
 * coordinates, after the cut, turns and filters of the switches and before their grey or
 * black-and-white step; what lies outside the picture is left out.  Each enable call replaces its
 * line; with a typeface that is no live typeface (0 included) the line is gone and the call gives 0.
 * The last argument is not used.  1, or 0 for a bad video. */
QuivoFont PLATFORM_STDCALL QuivoGlobal_CreateTypeface(int height, int width, int escapement, int orientation,
                                                      int weight, int italic, int underline, int strikeOut,
                                                      const wchar_t* faceName);
int PLATFORM_STDCALL QuivoVideo_EnableAddText(QuivoVideo video, QuivoFont font, int x, int y, const wchar_t* text,
                                              uint32_t color, int reserved);
int PLATFORM_STDCALL QuivoVideo_DisableAddText(QuivoVideo video);
int PLATFORM_STDCALL QuivoVideo_EnableDate(QuivoVideo video, QuivoFont font, int x, int y, uint32_t color,
                                           int reserved);
int PLATFORM_STDCALL QuivoVideo_DisableDate(QuivoVideo video);
void PLATFORM_STDCALL QuivoVideo_Release(QuivoVideo video);

/* ---- QuivoView_ --------------------------------------------------------------------------- */

/* Shows the video in the view (0: none) and calls back once it shows, with (1, 0, 0, 0): from the
 * library's worker thread, or on the calling thread before this call returns.  1 when done. */
int PLATFORM_STDCALL QuivoView_SelectVideo(QuivoView view, QuivoVideo video,
                                           QuivoViewEventCallback callback, void* user);
/* Shows text over the video in a colour (0x00BBGGRR); a null text shows none.  The BSTR is the
 * library's from here on and is freed by it.  1 when done. */
int PLATFORM_STDCALL QuivoView_SetText(QuivoView view, QuivoBstr text, uint32_t color);
/* Plays the capture effect: the picture flashes lighter until the next frame.  1 for a view. */
int PLATFORM_STDCALL QuivoView_PlayCaptureEffect(QuivoView view);
/* State 1: a plain view; 2: the user can mark a frame on it (a drag), to which the images taken of
 * its video with this view are cut, in the coordinates of the frames it shows, while the view
 * keeps the whole frame with the mark outlined.  A mark stays until it is dropped.  1, or 0 for a
 * bad view or another state. */
int PLATFORM_STDCALL QuivoView_SetState(QuivoView view, int state);
/* Marks the rectangle on a view in state 2, cut to its frames; 0 drops the mark.  1 when done, 0
 * for a bad view or rect or one with nothing inside the frames. */
int PLATFORM_STDCALL QuivoView_SetSelectedRect(QuivoView view, QuivoRect rect);
void PLATFORM_STDCALL QuivoView_Release(QuivoView view);

/* ---- QuivoThumbnail_ ---------------------------------------------------------------------- */

/* Sets the strip's context-menu item to a value; 1 when done. */
int PLATFORM_STDCALL QuivoThumbnail_SetMenuItem(QuivoThumbnail thumbnail, int item, int value);
/* Lists an existing file at the end of the strip, which shows small pictures of its last files
 * (of those this library saved; a plain card for others).  1, or 0 for a bad strip, a null path or
 * a path that is no file. */
int PLATFORM_STDCALL QuivoThumbnail_Add(QuivoThumbnail thumbnail, const wchar_t* path);
/* The language of the strip's own texts; 1 when done. */
int PLATFORM_STDCALL QuivoThumbnail_SetLanguage(QuivoThumbnail thumbnail, int language);
void PLATFORM_STDCALL QuivoThumbnail_Release(QuivoThumbnail thumbnail);

/* ---- QuivoImage_ -------------------------------------------------------------------------- */

/* Size in pixels, and resolution in dots per inch (0: none known); 0 for a bad handle. */
int PLATFORM_STDCALL QuivoImage_GetWidth(QuivoImage image);
int PLATFORM_STDCALL QuivoImage_GetHeight(QuivoImage image);
int PLATFORM_STDCALL QuivoImage_GetXDPI(QuivoImage image);
int PLATFORM_STDCALL QuivoImage_GetYDPI(QuivoImage image);
/* Stores a resolution of 1 to 65535 DPI; the pixels stay.  1, or 0 (nothing changes) otherwise. */
int PLATFORM_STDCALL QuivoImage_SetXDPI(QuivoImage image, int dpi);
int PLATFORM_STDCALL QuivoImage_SetYDPI(QuivoImage image, int dpi);
/* Resamples the image in place to width x height, keeping its resolution.  1, or 0 (the image
 * unchanged) for a side below 1, more than 100,000,000 pixels or no memory. */
int PLATFORM_STDCALL QuivoImage_Resize(QuivoImage image, int width, int height, int mode);
/* Copies the region srcRect of src into the region dstRect of dst, scaled when their sizes differ
 * and converted between colour and grey.  Whatever of either rectangle lies outside its image is
 * left out, the rest staying where it maps.  src may be dst.  1, or 0 for a bad handle. */
int PLATFORM_STDCALL QuivoImage_Blend(QuivoImage dst, QuivoRect dstRect, QuivoImage src, QuivoRect srcRect,
                                      int reserved1, int reserved2);
/* Writes the image to a file; the path's extension picks the format, in any case: "jpg" (JFIF,
 * quality 90), "bmp" (24-bit), "png", "tif" (uncompressed), "tga" (run-length encoded), "pcx"
 * (version 5) or "ras" (Sun raster).  The resolution goes where the format has a place for it
 * (all but tga and ras).  Nonzero on success; 0 for another extension, a folder that does not
 * exist, a size the format cannot hold or a failed write (no partial file is left). */
int PLATFORM_STDCALL QuivoImage_Save(QuivoImage image, const wchar_t* path, int reserved);

/* ---- release calls of the other families -------------------------------------------------- */

void PLATFORM_STDCALL QuivoImage_Release(QuivoImage image);
void PLATFORM_STDCALL QuivoImageList_Release(QuivoImageList list);
void PLATFORM_STDCALL QuivoRect_Release(QuivoRect rect);
void PLATFORM_STDCALL QuivoFont_Release(QuivoFont font);
void PLATFORM_STDCALL QuivoMemory_Release(QuivoMemory memory);

/* Every export, once: X(name).  A host that binds the library by name walks this list, taking
 * each function's type from its declaration above (decltype(&name) in C++). */
#define QUIVO_DLL_FUNCTIONS(X)           \
  X(QuivoGlobal_InitDevs)                \
  X(QuivoGlobal_DeinitDevs)              \
  X(QuivoGlobal_CreateDevice)            \
  X(QuivoGlobal_DestroyString)           \
  X(QuivoGlobal_CreateView)              \
  X(QuivoGlobal_CreateThumbnail)         \
  X(QuivoGlobal_CreateImage)             \
  X(QuivoGlobal_CreateRect)              \
  X(QuivoGlobal_CreateTypeface)          \
  X(QuivoGlobal_DiscernBarcode)          \
  X(QuivoGlobal_GetBarcodeCount)         \
  X(QuivoGlobal_GetBarcodeData)          \
  X(QuivoGlobal_StopOcrDiscern)          \
  X(QuivoGlobal_CreatVideoCap)           \
  X(QuivoGlobal_VideoCapGetAudioDevNum)  \
  X(QuivoGlobal_VideoCapPreCap)          \
  X(QuivoGlobal_VideoCapAddVideoSrc)     \
  X(QuivoGlobal_VideoCapStart)           \
  X(QuivoGlobal_VideoCapStop)            \
  X(QuivoGlobal_DestroyVideoCap)         \
  X(QuivoGlobal_DiscernOcr)              \
  X(QuivoGlobal_WaitOcrDiscern)          \
  X(QuivoGlobal_SaveOcr)                 \
  X(QuivoGlobal_CreateImageList)         \
  X(QuivoGlobal_CreateImageFromFile)     \
  X(QuivoImageList_Add)                  \
  X(QuivoGlobal_DiscernOcrList)          \
  X(QuivoGlobal_ReadIdCard)              \
  X(QuivoGlobal_GetIdCardData)           \
  X(QuivoGlobal_GetIdCardImage)          \
  X(QuivoGlobal_GetIdCardFingerprint)    \
  X(QuivoDevice_GetFriendlyName)         \
  X(QuivoDevice_GetQuivoType)            \
  X(QuivoDevice_GetSubtype)              \
  X(QuivoDevice_GetResolutionCountEx)    \
  X(QuivoDevice_GetResolutionWidthEx)    \
  X(QuivoDevice_GetResolutionHeightEx)   \
  X(QuivoDevice_CreateVideo)             \
  X(QuivoDevice_ShowProperty)            \
  X(QuivoDevice_GetVideoProcAmp)         \
  X(QuivoDevice_SetVideoProcAmp)         \
  X(QuivoDevice_GetCameraControl)        \
  X(QuivoDevice_SetCameraControl)        \
  X(QuivoDevice_Release)                 \
  X(QuivoVideo_GetDevice)                \
  X(QuivoVideo_GetWidth)                 \
  X(QuivoVideo_GetHeight)                \
  X(QuivoVideo_CreateImage)              \
  X(QuivoVideo_EnableMoveDetec)          \
  X(QuivoVideo_DisableMoveDetec)         \
  X(QuivoVideo_EnableSmooth)             \
  X(QuivoVideo_DisableSmooth)            \
  X(QuivoVideo_RotateLeft)               \
  X(QuivoVideo_RotateRight)              \
  X(QuivoVideo_Mirror)                   \
  X(QuivoVideo_Flip)                     \
  X(QuivoVideo_EnableDeskew)             \
  X(QuivoVideo_DisableDeskew)            \
  X(QuivoVideo_EnableDelBkColor)         \
  X(QuivoVideo_DisableDelBkColor)        \
  X(QuivoVideo_EnableGray)               \
  X(QuivoVideo_DisableGray)              \
  X(QuivoVideo_EnableAdaptiveThreshold)  \
  X(QuivoVideo_DisableAdaptiveThreshold) \
  X(QuivoVideo_EnableAddText)            \
  X(QuivoVideo_DisableAddText)           \
  X(QuivoVideo_EnableDate)               \
  X(QuivoVideo_DisableDate)              \
  X(QuivoVideo_Release)                  \
  X(QuivoView_SelectVideo)               \
  X(QuivoView_SetText)                   \
  X(QuivoView_PlayCaptureEffect)         \
  X(QuivoView_SetState)                  \
  X(QuivoView_SetSelectedRect)           \
  X(QuivoView_Release)                   \
  X(QuivoThumbnail_SetMenuItem)          \
  X(QuivoThumbnail_Add)                  \
  X(QuivoThumbnail_SetLanguage)          \
  X(QuivoThumbnail_Release)              \
  X(QuivoImage_GetWidth)                 \
  X(QuivoImage_GetHeight)                \
  X(QuivoImage_GetXDPI)                  \
  X(QuivoImage_GetYDPI)                  \
  X(QuivoImage_SetXDPI)                  \
  X(QuivoImage_SetYDPI)                  \
  X(QuivoImage_Resize)                   \
  X(QuivoImage_Blend)                    \
  X(QuivoImage_Save)                     \
  X(QuivoImage_Release)                  \
  X(QuivoImageList_Release)              \
  X(QuivoRect_Release)                   \
  X(QuivoFont_Release)                   \
  X(QuivoMemory_Release)

#ifdef __cplusplus
}
#endif

#endif
