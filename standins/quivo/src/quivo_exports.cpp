// The exported SDK functions: each logs its call and hands it to the stand-in's state.
#include "QuivoDll.h"
#include "export_call.h"
#include "ocr.h"
#include "platform/bstr.h"

using quivo::Family;
using quivo::Logged;
using quivo::LoggedVoid;
using quivo::PropertyGroup;
using quivo::Ptr;
using quivo::Sim;
using quivo::Text;
using quivo::TextOf;

namespace {

// Shorthand for the one Sim instance. The exports share it, so a handle made by one call can be
// looked up by another.
Sim& S() { return Sim::Instance(); }

// One overload for each callback shape, so the compiler picks the right one from the callback's
// type. A function pointer needs reinterpret_cast to become an object pointer; the result serves
// the log as an address and is not called through.
Ptr FnPtr(void (PLATFORM_STDCALL* fn)(int, int, int, void*)) { return {reinterpret_cast<const void*>(fn)}; }
Ptr FnPtr(void (PLATFORM_STDCALL* fn)(int, int, int, int, void*)) { return {reinterpret_cast<const void*>(fn)}; }
Ptr FnPtr(void (PLATFORM_STDCALL* fn)(int, int, void*)) { return {reinterpret_cast<const void*>(fn)}; }

}  // namespace

extern "C" {

// ---- QuivoGlobal_ -----------------------------------------------------------------------------

int PLATFORM_STDCALL QuivoGlobal_InitDevs(QuivoDeviceEventCallback callback, void* user) {
  // Sim gets the callback and the user pointer as they came; the log is given their addresses
  // only.
  return Logged("QuivoGlobal_InitDevs", 0, [&] { return S().InitDevs(callback, user); }, FnPtr(callback),
                Ptr{user});
}

int PLATFORM_STDCALL QuivoGlobal_DeinitDevs(void) {
  return Logged("QuivoGlobal_DeinitDevs", 0, [&] { return S().DeinitDevs(); });
}

QuivoDevice PLATFORM_STDCALL QuivoGlobal_CreateDevice(int kind, int index) {
  return Logged("QuivoGlobal_CreateDevice", 0u, [&] { return S().CreateDevice(kind, index); }, kind, index);
}

// The log gets the address through Ptr, not the characters through TextOf as for the path
// arguments further down, because this call is the one that gives the string up.
void PLATFORM_STDCALL QuivoGlobal_DestroyString(wchar_t* text) {
  LoggedVoid("QuivoGlobal_DestroyString", [&] { S().DestroyString(text); }, Ptr{text});
}

// The reserved arguments are logged and go no further. They must stay in the signature all the
// same: under stdcall on 32-bit x86 the callee takes its arguments off the stack, so dropping one
// would unbalance the caller's stack.
QuivoView PLATFORM_STDCALL QuivoGlobal_CreateView(void* host, int reserved1, int reserved2) {
  return Logged("QuivoGlobal_CreateView", 0u, [&] { return S().CreateView(host); }, Ptr{host}, reserved1,
                reserved2);
}

// Works as QuivoGlobal_CreateView does: the host window pointer alone reaches Sim, so other
// reserved values change nothing but the log line.
QuivoThumbnail PLATFORM_STDCALL QuivoGlobal_CreateThumbnail(void* host, int reserved1, int reserved2) {
  return Logged("QuivoGlobal_CreateThumbnail", 0u, [&] { return S().CreateThumbnail(host); }, Ptr{host},
                reserved1, reserved2);
}

QuivoImage PLATFORM_STDCALL QuivoGlobal_CreateImage(int width, int height, int channels) {
  return Logged("QuivoGlobal_CreateImage", 0u, [&] { return S().CreateBlankImage(width, height, channels); },
                width, height, channels);
}

// Returns a handle, not the rectangle itself. QuivoView_SetSelectedRect and QuivoImage_Blend take
// such handles, and QuivoRect_Release is the matching release.
QuivoRect PLATFORM_STDCALL QuivoGlobal_CreateRect(int x, int y, int width, int height) {
  return Logged("QuivoGlobal_CreateRect", 0u, [&] { return S().CreateRect(x, y, width, height); }, x, y, width,
                height);
}

// The findings are read back with the two calls below. Those take no image, so their answers come
// from state kept behind S() and not from an argument.
int PLATFORM_STDCALL QuivoGlobal_DiscernBarcode(QuivoImage image) {
  return Logged("QuivoGlobal_DiscernBarcode", 0, [&] { return S().DiscernBarcode(image); }, image);
}

int PLATFORM_STDCALL QuivoGlobal_GetBarcodeCount(void) {
  return Logged("QuivoGlobal_GetBarcodeCount", 0, [&] { return S().BarcodeCount(); });
}

// The cast gives the second argument the same type as the result; a bare nullptr would have the
// type nullptr_t. The index is passed on unchecked.
wchar_t* PLATFORM_STDCALL QuivoGlobal_GetBarcodeData(int index) {
  return Logged("QuivoGlobal_GetBarcodeData", static_cast<wchar_t*>(nullptr), [&] { return S().BarcodeText(index); },
                index);
}

// Goes to Sim, whereas the other OCR calls in this group of exports go to the Ocr instance
// directly.
int PLATFORM_STDCALL QuivoGlobal_StopOcrDiscern(void) {
  return Logged("QuivoGlobal_StopOcrDiscern", 0, [&] { return S().StopOcrDiscern(); });
}

// The spelling without the final e is part of the exported name, and callers that link by name
// depend on it.
QuivoRecorder PLATFORM_STDCALL QuivoGlobal_CreatVideoCap(void) {
  return Logged("QuivoGlobal_CreatVideoCap", 0u, [&] { return S().CreateRecorder(); });
}

int PLATFORM_STDCALL QuivoGlobal_VideoCapGetAudioDevNum(void) {
  return Logged("QuivoGlobal_VideoCapGetAudioDevNum", 0, [&] { return S().AudioDeviceCount(); });
}

// This call and the recorder calls after it are cdecl, while the rest of the exports are stdcall.
// On 32-bit x86 the two differ in who clears the stack, so the convention has to match the one the
// caller was built with.
int PLATFORM_CDECL QuivoGlobal_VideoCapPreCap(QuivoRecorder recorder, const wchar_t* path, int audio,
                                              int framesPerSecond, int reserved1, int width, int height,
                                              int reserved2) {
  // Sim is given six of the eight arguments. The log lists all eight in the order of the
  // signature, so a log line can be read against the declaration.
  return Logged("QuivoGlobal_VideoCapPreCap", 0,
                [&] { return S().PrepareRecorder(recorder, path, audio, framesPerSecond, width, height); }, recorder,
                TextOf(path), audio, framesPerSecond, reserved1, width, height, reserved2);
}

// Ties a video to a recorder by their two handles, the recorder first.
int PLATFORM_CDECL QuivoGlobal_VideoCapAddVideoSrc(QuivoRecorder recorder, QuivoVideo video) {
  return Logged("QuivoGlobal_VideoCapAddVideoSrc", 0, [&] { return S().AddRecorderSource(recorder, video); },
                recorder, video);
}

// Nothing here enforces an order between preparing, adding a source, starting and stopping; each
// export just hands its recorder handle on.
int PLATFORM_CDECL QuivoGlobal_VideoCapStart(QuivoRecorder recorder) {
  return Logged("QuivoGlobal_VideoCapStart", 0, [&] { return S().StartRecorder(recorder); }, recorder);
}

int PLATFORM_CDECL QuivoGlobal_VideoCapStop(QuivoRecorder recorder) {
  return Logged("QuivoGlobal_VideoCapStop", 0, [&] { return S().StopRecorder(recorder); }, recorder);
}

// Recorders have a destroy call of their own name but end in the same Sim::Release as the other
// handles, told apart by the family.
void PLATFORM_CDECL QuivoGlobal_DestroyVideoCap(QuivoRecorder recorder) {
  LoggedVoid("QuivoGlobal_DestroyVideoCap", [&] { S().Release(recorder, Family::kRecorder); }, recorder);
}

// ---- OCR and the ID-card reader -------------------------------------------------------------

int PLATFORM_STDCALL QuivoGlobal_DiscernOcr(int type, QuivoImage image, int reserved1, int reserved2) {
  // The type is logged but does not reach Discern, so two calls that differ only in it ask for the
  // same work.
  return Logged("QuivoGlobal_DiscernOcr", 0, [&] { return quivo::Ocr::Instance().Discern(image); }, type, image,
                reserved1, reserved2);
}

// Takes no image or list, so it can only concern work held by the one Ocr instance that the
// discern calls also use.
int PLATFORM_STDCALL QuivoGlobal_WaitOcrDiscern(void) {
  return Logged("QuivoGlobal_WaitOcrDiscern", 0, [&] { return quivo::Ocr::Instance().Wait(); });
}

// Save gets the caller's own pointer, while the log gets the TextOf form of it. No result handle
// is passed: what is saved is whatever the Ocr instance holds.
int PLATFORM_STDCALL QuivoGlobal_SaveOcr(const wchar_t* path, int reserved) {
  return Logged("QuivoGlobal_SaveOcr", 0, [&] { return quivo::Ocr::Instance().Save(path); }, TextOf(path), reserved);
}

QuivoImageList PLATFORM_STDCALL QuivoGlobal_CreateImageList(void) {
  return Logged("QuivoGlobal_CreateImageList", 0u, [&] { return S().CreateImageList(); });
}

// The path goes to Sim as it came, and the reserved value only to the log. The result is a
// QuivoImage like that of QuivoGlobal_CreateImage, so the same image calls take it.
QuivoImage PLATFORM_STDCALL QuivoGlobal_CreateImageFromFile(const wchar_t* path, int reserved) {
  return Logged("QuivoGlobal_CreateImageFromFile", 0u, [&] { return S().LoadImageFile(path); }, TextOf(path),
                reserved);
}

// The list comes first and the image second, both here and in Sim::AddToImageList.
int PLATFORM_STDCALL QuivoImageList_Add(QuivoImageList list, QuivoImage image) {
  return Logged("QuivoImageList_Add", 0, [&] { return S().AddToImageList(list, image); }, list, image);
}

// The list counterpart of QuivoGlobal_DiscernOcr: again the type stops at the log, but here a
// callback and its user pointer go along to the Ocr instance.
int PLATFORM_STDCALL QuivoGlobal_DiscernOcrList(int type, QuivoImageList list, QuivoOcrListCallback callback,
                                                void* user) {
  return Logged("QuivoGlobal_DiscernOcrList", 0,
                [&] { return quivo::Ocr::Instance().DiscernList(list, callback, user); }, type, list,
                FnPtr(callback), Ptr{user});
}

// The getters that follow take no card or reader handle, so what they return comes from state
// behind S(). Call this one first to have a card read.
int PLATFORM_STDCALL QuivoGlobal_ReadIdCard(void) {
  return Logged("QuivoGlobal_ReadIdCard", 0, [&] { return S().ReadIdCard(); });
}

// The text pointer travels through Logged as void* and is cast back at the end; a round trip
// through void* gives the same pointer. Dropping the inner cast would make the logged result a
// wchar_t* again.
wchar_t* PLATFORM_STDCALL QuivoGlobal_GetIdCardData(int field) {
  // Logged as a pointer: the log shows that a text came back, never the card's text itself.
  return static_cast<wchar_t*>(Logged("QuivoGlobal_GetIdCardData", static_cast<void*>(nullptr),
                                      [&] { return static_cast<void*>(S().IdCardText(field)); }, field));
}

// Hands out an image handle, which QuivoImage_Release takes back like that of any other image.
QuivoImage PLATFORM_STDCALL QuivoGlobal_GetIdCardImage(int kind) {
  return Logged("QuivoGlobal_GetIdCardImage", 0u, [&] { return S().IdCardPhoto(kind); }, kind);
}

// The result is a QuivoMemory, the handle type that QuivoMemory_Release takes, and not a raw
// pointer.
QuivoMemory PLATFORM_STDCALL QuivoGlobal_GetIdCardFingerprint(void) {
  return Logged("QuivoGlobal_GetIdCardFingerprint", 0u, [&] { return S().IdCardFingerprint(); });
}

// ---- QuivoDevice_ -----------------------------------------------------------------------------

wchar_t* PLATFORM_STDCALL QuivoDevice_GetFriendlyName(QuivoDevice device) {
  return Logged("QuivoDevice_GetFriendlyName", static_cast<wchar_t*>(nullptr),
                [&] { return S().FriendlyName(device); }, device);
}

int PLATFORM_STDCALL QuivoDevice_GetQuivoType(QuivoDevice device) {
  return Logged("QuivoDevice_GetQuivoType", 0, [&] { return S().CameraType(device); }, device);
}

int PLATFORM_STDCALL QuivoDevice_GetSubtype(QuivoDevice device) {
  return Logged("QuivoDevice_GetSubtype", 0, [&] { return S().Subtypes(device); }, device);
}

// Resolutions are counted for one subtype at a time, so an index means something only together
// with the subtype it was asked for.
int PLATFORM_STDCALL QuivoDevice_GetResolutionCountEx(QuivoDevice device, int subtype) {
  return Logged("QuivoDevice_GetResolutionCountEx", 0, [&] { return S().ResolutionCount(device, subtype); },
                device, subtype);
}

// Width and height share Sim::ResolutionSide; the last argument picks the side, false for the
// width and true for the height.
int PLATFORM_STDCALL QuivoDevice_GetResolutionWidthEx(QuivoDevice device, int subtype, int index) {
  return Logged("QuivoDevice_GetResolutionWidthEx", 0,
                [&] { return S().ResolutionSide(device, subtype, index, false); }, device, subtype, index);
}

int PLATFORM_STDCALL QuivoDevice_GetResolutionHeightEx(QuivoDevice device, int subtype, int index) {
  return Logged("QuivoDevice_GetResolutionHeightEx", 0,
                [&] { return S().ResolutionSide(device, subtype, index, true); }, device, subtype, index);
}

// Of nine arguments only device, resolution and subtype reach Sim; the mode and the reserved
// values are just logged. Mind the order: here the resolution comes before the subtype, while the
// resolution queries above take the subtype first. Both are int, so a swap would compile
// unnoticed.
QuivoVideo PLATFORM_STDCALL QuivoDevice_CreateVideo(QuivoDevice device, int resolution, int subtype,
                                                   int reserved1, int reserved2, int reserved3,
                                                   int reserved4, int reserved5, int mode) {
  return Logged("QuivoDevice_CreateVideo", 0u, [&] { return S().CreateVideo(device, resolution, subtype); },
                device, resolution, subtype, reserved1, reserved2, reserved3, reserved4, reserved5, mode);
}

int PLATFORM_STDCALL QuivoDevice_ShowProperty(QuivoDevice device, void* owner) {
  return Logged("QuivoDevice_ShowProperty", 0, [&] { return S().ShowProperty(device, owner); }, device,
                Ptr{owner});
}

// Reads through the same Sim::GetProperty as QuivoDevice_GetCameraControl. The group tells the two
// sets of property numbers apart, so the same number can name a different property in each.
int PLATFORM_STDCALL QuivoDevice_GetVideoProcAmp(QuivoDevice device, int property, int query) {
  return Logged("QuivoDevice_GetVideoProcAmp", 0,
                [&] { return S().GetProperty(device, PropertyGroup::kProcAmp, property, query); }, device,
                property, query);
}

// Value and flag are passed on as given, with no range check at this level.
int PLATFORM_STDCALL QuivoDevice_SetVideoProcAmp(QuivoDevice device, int property, int value, int flag) {
  return Logged("QuivoDevice_SetVideoProcAmp", 0,
                [&] { return S().SetProperty(device, PropertyGroup::kProcAmp, property, value, flag); }, device,
                property, value, flag);
}

// Differs from QuivoDevice_GetVideoProcAmp in the property group alone; the query is handed on in
// the same way.
int PLATFORM_STDCALL QuivoDevice_GetCameraControl(QuivoDevice device, int property, int query) {
  return Logged("QuivoDevice_GetCameraControl", 0,
                [&] { return S().GetProperty(device, PropertyGroup::kCameraControl, property, query); }, device,
                property, query);
}

// The group must match that of QuivoDevice_GetCameraControl, or a value set here would not be the
// one read back there.
int PLATFORM_STDCALL QuivoDevice_SetCameraControl(QuivoDevice device, int property, int value, int flag) {
  return Logged("QuivoDevice_SetCameraControl", 0,
                [&] { return S().SetProperty(device, PropertyGroup::kCameraControl, property, value, flag); },
                device, property, value, flag);
}

// The release exports meet in Sim::Release and differ in the family they name. The compiler cannot
// notice a wrong family, so check it when copying one of them.
void PLATFORM_STDCALL QuivoDevice_Release(QuivoDevice device) {
  LoggedVoid("QuivoDevice_Release", [&] { S().Release(device, Family::kDevice); }, device);
}

// ---- QuivoVideo_ ------------------------------------------------------------------------------

QuivoDevice PLATFORM_STDCALL QuivoVideo_GetDevice(QuivoVideo video) {
  return Logged("QuivoVideo_GetDevice", 0u, [&] { return S().VideoDevice(video); }, video);
}

// The flag picks the side as in the resolution queries: false is the width, and
// QuivoVideo_GetHeight passes true.
int PLATFORM_STDCALL QuivoVideo_GetWidth(QuivoVideo video) {
  return Logged("QuivoVideo_GetWidth", 0, [&] { return S().VideoSide(video, false); }, video);
}

int PLATFORM_STDCALL QuivoVideo_GetHeight(QuivoVideo video) {
  return Logged("QuivoVideo_GetHeight", 0, [&] { return S().VideoSide(video, true); }, video);
}

// Both the video and the view reach Sim::CreateStill, so the still can depend on the view as well
// as on the video; the reserved value cannot affect it.
QuivoImage PLATFORM_STDCALL QuivoVideo_CreateImage(QuivoVideo video, int reserved, QuivoView view) {
  return Logged("QuivoVideo_CreateImage", 0u, [&] { return S().CreateStill(video, view); }, video, reserved, view);
}

// The callback and its user pointer are registered for this one video; QuivoVideo_DisableMoveDetec
// needs only the video to undo it.
int PLATFORM_STDCALL QuivoVideo_EnableMoveDetec(QuivoVideo video, int reserved, QuivoMotionCallback callback,
                                                void* user) {
  return Logged("QuivoVideo_EnableMoveDetec", 0, [&] { return S().EnableMotion(video, callback, user); }, video,
                reserved, FnPtr(callback), Ptr{user});
}

int PLATFORM_STDCALL QuivoVideo_DisableMoveDetec(QuivoVideo video) {
  return Logged("QuivoVideo_DisableMoveDetec", 0, [&] { return S().DisableMotion(video); }, video);
}

// Negative levels are raised to 0 because -1 is what QuivoVideo_DisableSmooth sends to switch
// smoothing off. A level of -5 thus arrives as 0 and still counts as a request to enable.
int PLATFORM_STDCALL QuivoVideo_EnableSmooth(QuivoVideo video, int level) {
  return Logged("QuivoVideo_EnableSmooth", 0, [&] { return S().SetSmooth(video, level < 0 ? 0 : level); },
                video, level);
}

// The -1 lies outside what QuivoVideo_EnableSmooth can send, so it is free to mean off.
int PLATFORM_STDCALL QuivoVideo_DisableSmooth(QuivoVideo video) {
  return Logged("QuivoVideo_DisableSmooth", 0, [&] { return S().SetSmooth(video, -1); }, video);
}

// Adding 3 modulo 4 is one step back without passing through a negative number: from 0 the turns
// go 3, 2, 1 and back to 0.
int PLATFORM_STDCALL QuivoVideo_RotateLeft(QuivoVideo video) {
  return Logged("QuivoVideo_RotateLeft", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.turns = (p.turns + 3) % 4; }); },
                video);
}

// One step forward modulo 4, so a fourth call returns to 0 and turns stays within 0..3.
int PLATFORM_STDCALL QuivoVideo_RotateRight(QuivoVideo video) {
  return Logged("QuivoVideo_RotateRight", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.turns = (p.turns + 1) % 4; }); },
                video);
}

// A toggle: a second call undoes the first. Only the flag is stored, and ApplyProcessing mirrors
// after turning, so mirroring and then rotating gives the same picture as rotating and then
// mirroring.
int PLATFORM_STDCALL QuivoVideo_Mirror(QuivoVideo video) {
  return Logged("QuivoVideo_Mirror", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.mirror = !p.mirror; }); },
                video);
}

// Also a toggle, independent of mirror. With both set, the picture comes out as after a half turn.
int PLATFORM_STDCALL QuivoVideo_Flip(QuivoVideo video) {
  return Logged("QuivoVideo_Flip", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.flip = !p.flip; }); },
                video);
}

// Sets the flag to a fixed value instead of toggling it, so repeated calls do no harm; the mode is
// only logged. The cut can change the size of the pictures, as ProcessedSize shows.
int PLATFORM_STDCALL QuivoVideo_EnableDeskew(QuivoVideo video, int mode) {
  return Logged("QuivoVideo_EnableDeskew", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.deskew = true; }); },
                video, mode);
}

// Clears the flag alone; turns, mirror and the other settings stay as they were.
int PLATFORM_STDCALL QuivoVideo_DisableDeskew(QuivoVideo video) {
  return Logged("QuivoVideo_DisableDeskew", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.deskew = false; }); },
                video);
}

// Turns on whitening of light pixels, which in ApplyProcessing comes before smoothing and the
// watermark. The mode has no influence on it.
int PLATFORM_STDCALL QuivoVideo_EnableDelBkColor(QuivoVideo video, int mode) {
  return Logged("QuivoVideo_EnableDelBkColor", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.delBkColor = true; }); },
                video, mode);
}

int PLATFORM_STDCALL QuivoVideo_DisableDelBkColor(QuivoVideo video) {
  return Logged("QuivoVideo_DisableDelBkColor", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.delBkColor = false; }); },
                video);
}

// Has no visible effect while the threshold is on, since ApplyProcessing tests threshold first and
// returns from there.
int PLATFORM_STDCALL QuivoVideo_EnableGray(QuivoVideo video) {
  return Logged("QuivoVideo_EnableGray", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.gray = true; }); },
                video);
}

// The pictures still come out with one channel if the threshold is on, because that makes its own
// grey.
int PLATFORM_STDCALL QuivoVideo_DisableGray(QuivoVideo video) {
  return Logged("QuivoVideo_DisableGray", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.gray = false; }); },
                video);
}

// Leaves the gray flag alone even though it takes precedence over it; the mode is logged and not
// used.
int PLATFORM_STDCALL QuivoVideo_EnableAdaptiveThreshold(QuivoVideo video, int mode) {
  return Logged("QuivoVideo_EnableAdaptiveThreshold", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.threshold = true; }); },
                video, mode);
}

// A gray flag set earlier takes effect again from here, since switching the threshold on did not
// clear it.
int PLATFORM_STDCALL QuivoVideo_DisableAdaptiveThreshold(QuivoVideo video) {
  return Logged("QuivoVideo_DisableAdaptiveThreshold", 0, [&] { return S().ChangeProcessing(video, [](quivo::Processing& p) { p.threshold = false; }); },
                video);
}

void PLATFORM_STDCALL QuivoVideo_Release(QuivoVideo video) {
  LoggedVoid("QuivoVideo_Release", [&] { S().Release(video, Family::kVideo); }, video);
}

// ---- QuivoView_ -------------------------------------------------------------------------------

int PLATFORM_STDCALL QuivoView_SelectVideo(QuivoView view, QuivoVideo video, QuivoViewEventCallback callback,
                                           void* user) {
  // Links a view to a video and hands over the callback for the view's events in the same call, so
  // there is no separate export for setting that callback.
  return Logged("QuivoView_SelectVideo", 0, [&] { return S().SelectVideo(view, video, callback, user); }, view,
                video, FnPtr(callback), Ptr{user});
}

int PLATFORM_STDCALL QuivoView_SetState(QuivoView view, int state) {
  return Logged("QuivoView_SetState", 0, [&] { return S().SetViewState(view, state); }, view, state);
}

// Takes a handle from QuivoGlobal_CreateRect, not coordinates, and the log accordingly shows the
// handle.
int PLATFORM_STDCALL QuivoView_SetSelectedRect(QuivoView view, QuivoRect rect) {
  return Logged("QuivoView_SetSelectedRect", 0, [&] { return S().SetSelectedRect(view, rect); }, view, rect);
}

// A BSTR carries its own length, so the log uses that and not a search for the terminator. A null
// text is logged with length 0, without asking BstrLength.
int PLATFORM_STDCALL QuivoView_SetText(QuivoView view, QuivoBstr text, uint32_t color) {
  // The text is read for the log before the call takes it over and frees it.
  return Logged("QuivoView_SetText", 0, [&] { return S().SetText(view, text, color); }, view,
                Text{text, text ? platform::BstrLength(text) : 0}, color);
}

int PLATFORM_STDCALL QuivoView_PlayCaptureEffect(QuivoView view) {
  return Logged("QuivoView_PlayCaptureEffect", 0, [&] { return S().PlayCaptureEffect(view); }, view);
}

void PLATFORM_STDCALL QuivoView_Release(QuivoView view) {
  LoggedVoid("QuivoView_Release", [&] { S().Release(view, Family::kView); }, view);
}

// ---- QuivoThumbnail_ --------------------------------------------------------------------------

int PLATFORM_STDCALL QuivoThumbnail_SetMenuItem(QuivoThumbnail thumbnail, int item, int value) {
  return Logged("QuivoThumbnail_SetMenuItem", 0, [&] { return S().SetMenuItem(thumbnail, item, value); },
                thumbnail, item, value);
}

// Sim gets the raw path pointer; TextOf wraps it for the log only.
int PLATFORM_STDCALL QuivoThumbnail_Add(QuivoThumbnail thumbnail, const wchar_t* path) {
  return Logged("QuivoThumbnail_Add", 0, [&] { return S().AddThumbnail(thumbnail, path); }, thumbnail,
                TextOf(path));
}

int PLATFORM_STDCALL QuivoThumbnail_SetLanguage(QuivoThumbnail thumbnail, int language) {
  return Logged("QuivoThumbnail_SetLanguage", 0, [&] { return S().SetLanguage(thumbnail, language); },
                thumbnail, language);
}

void PLATFORM_STDCALL QuivoThumbnail_Release(QuivoThumbnail thumbnail) {
  LoggedVoid("QuivoThumbnail_Release", [&] { S().Release(thumbnail, Family::kThumbnail); }, thumbnail);
}

// ---- QuivoImage_ ------------------------------------------------------------------------------

int PLATFORM_STDCALL QuivoImage_GetWidth(QuivoImage image) {
  // False asks Sim::ImageSide for the width, and QuivoImage_GetHeight passes true for the height.
  return Logged("QuivoImage_GetWidth", 0, [&] { return S().ImageSide(image, false); }, image);
}

int PLATFORM_STDCALL QuivoImage_GetHeight(QuivoImage image) {
  return Logged("QuivoImage_GetHeight", 0, [&] { return S().ImageSide(image, true); }, image);
}

// The flag selects the axis, false for x and true for y, in the getters and setters of the
// resolution alike.
int PLATFORM_STDCALL QuivoImage_GetXDPI(QuivoImage image) {
  return Logged("QuivoImage_GetXDPI", 0, [&] { return S().ImageDpi(image, false); }, image);
}

int PLATFORM_STDCALL QuivoImage_GetYDPI(QuivoImage image) {
  return Logged("QuivoImage_GetYDPI", 0, [&] { return S().ImageDpi(image, true); }, image);
}

// In Sim::SetImageDpi the axis flag sits between the image and the value. An int converts to bool
// silently, so swapping the last two arguments would still compile.
int PLATFORM_STDCALL QuivoImage_SetXDPI(QuivoImage image, int dpi) {
  return Logged("QuivoImage_SetXDPI", 0, [&] { return S().SetImageDpi(image, false, dpi); }, image, dpi);
}

// Sets the y axis only; a caller who wants the same resolution both ways has to call
// QuivoImage_SetXDPI as well.
int PLATFORM_STDCALL QuivoImage_SetYDPI(QuivoImage image, int dpi) {
  return Logged("QuivoImage_SetYDPI", 0, [&] { return S().SetImageDpi(image, true, dpi); }, image, dpi);
}

// The mode is logged but not passed on, so it does not choose how the picture is scaled.
int PLATFORM_STDCALL QuivoImage_Resize(QuivoImage image, int width, int height, int mode) {
  return Logged("QuivoImage_Resize", 0, [&] { return S().ResizeImage(image, width, height); }, image, width,
                height, mode);
}

// The destination and its rectangle come before the source and its rectangle. Both rectangles are
// handles, and neither reserved value reaches Sim.
int PLATFORM_STDCALL QuivoImage_Blend(QuivoImage dst, QuivoRect dstRect, QuivoImage src, QuivoRect srcRect,
                                      int reserved1, int reserved2) {
  return Logged("QuivoImage_Blend", 0, [&] { return S().BlendImage(dst, dstRect, src, srcRect); }, dst, dstRect,
                src, srcRect, reserved1, reserved2);
}

int PLATFORM_STDCALL QuivoImage_Save(QuivoImage image, const wchar_t* path, int reserved) {
  return Logged("QuivoImage_Save", 0, [&] { return S().SaveImage(image, path); }, image, TextOf(path), reserved);
}

// ---- watermark lines ----------------------------------------------------------------------------

QuivoFont PLATFORM_STDCALL QuivoGlobal_CreateTypeface(int height, int width, int escapement, int orientation,
                                                      int weight, int italic, int underline, int strikeOut,
                                                      const wchar_t* faceName) {
  return Logged("QuivoGlobal_CreateTypeface", 0u,
                [&] {
                  // The braces fill the fields by position, so this order has to follow the
                  // declaration of TypefaceValues. A null face name becomes an empty string,
                  // because building a std::wstring from a null pointer is undefined.
                  quivo::TypefaceValues v{height, width, escapement, orientation, weight, italic, underline,
                                          strikeOut, faceName ? std::wstring(faceName) : std::wstring()};
                  return S().CreateTypeface(v);
                },
                height, width, escapement, orientation, weight, italic, underline, strikeOut, TextOf(faceName));
}

// The watermark text is overlay 0 of the video and the date is overlay 1, so each can be set and
// removed without touching the other.
int PLATFORM_STDCALL QuivoVideo_EnableAddText(QuivoVideo video, QuivoFont font, int x, int y, const wchar_t* text,
                                              uint32_t color, int reserved) {
  return Logged("QuivoVideo_EnableAddText", 0, [&] { return S().SetOverlay(video, 0, font, x, y, text, color); },
                video, font, x, y, TextOf(text), color, reserved);
}

// The 0 must be the number QuivoVideo_EnableAddText uses, or the wrong line would be removed.
int PLATFORM_STDCALL QuivoVideo_DisableAddText(QuivoVideo video) {
  return Logged("QuivoVideo_DisableAddText", 0, [&] { return S().RemoveOverlay(video, 0); }, video);
}

// Shares SetOverlay with the text line but passes a null text, since the caller supplies none for
// the date; font, position and colour work as they do there.
int PLATFORM_STDCALL QuivoVideo_EnableDate(QuivoVideo video, QuivoFont font, int x, int y, uint32_t color,
                                           int reserved) {
  return Logged("QuivoVideo_EnableDate", 0, [&] { return S().SetOverlay(video, 1, font, x, y, nullptr, color); },
                video, font, x, y, color, reserved);
}

// Removes overlay 1 only; a text line set through QuivoVideo_EnableAddText is left in place.
int PLATFORM_STDCALL QuivoVideo_DisableDate(QuivoVideo video) {
  return Logged("QuivoVideo_DisableDate", 0, [&] { return S().RemoveOverlay(video, 1); }, video);
}

// ---- release calls of the other families ------------------------------------------------------

void PLATFORM_STDCALL QuivoImage_Release(QuivoImage image) {
  // Images share this one release whether they were made blank, loaded from a file, taken from a
  // video or read from a card.
  LoggedVoid("QuivoImage_Release", [&] { S().Release(image, Family::kImage); }, image);
}

// Names the list's own family; the images added to it have a separate release call.
void PLATFORM_STDCALL QuivoImageList_Release(QuivoImageList list) {
  LoggedVoid("QuivoImageList_Release", [&] { S().Release(list, Family::kImageList); }, list);
}

void PLATFORM_STDCALL QuivoRect_Release(QuivoRect rect) {
  LoggedVoid("QuivoRect_Release", [&] { S().Release(rect, Family::kRect); }, rect);
}

// The handle type says font, but the family is kTypeface, in line with QuivoGlobal_CreateTypeface,
// which makes these handles.
void PLATFORM_STDCALL QuivoFont_Release(QuivoFont font) {
  LoggedVoid("QuivoFont_Release", [&] { S().Release(font, Family::kTypeface); }, font);
}

// Matches QuivoGlobal_GetIdCardFingerprint, which returns a handle of this type.
void PLATFORM_STDCALL QuivoMemory_Release(QuivoMemory memory) {
  LoggedVoid("QuivoMemory_Release", [&] { S().Release(memory, Family::kMemory); }, memory);
}

}  // extern "C"
