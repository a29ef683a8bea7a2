// Every export called through a pointer of its declared type, bound by name.  On 32-bit Windows a
// function built with another calling convention than the pointer's leaves the stack pointer
// moved after the call, which each call here checks.
#include <atomic>
#include <set>
#include <type_traits>

#include "platform/bstr.h"
#include "quivo_fixture.h"
#include "testing/temp_folder.h"

namespace {

// Runs call and tells whether the stack pointer came back to where it was.
template <typename Call>
bool KeepsStack(Call&& call) {
#if defined(__i386__)
  uintptr_t before = 0, after = 0;
  asm volatile("movl %%esp, %0" : "=r"(before) : : "memory");
  call();
  asm volatile("movl %%esp, %0" : "=r"(after) : : "memory");
  return before == after;
#else
  call();  // one calling convention only
  return true;
#endif
}

template <typename Fn, typename... A>
auto Checked(const char* name, Fn fn, A... args) {
  using R = decltype(fn(args...));
  if constexpr (std::is_void_v<R>) {
    EXPECT_TRUE(KeepsStack([&] { fn(args...); })) << name;
  } else {
    R r{};
    EXPECT_TRUE(KeepsStack([&] { r = fn(args...); })) << name;
    return r;
  }
}

std::set<std::string> g_called;
#define VIA(name, ...) (g_called.insert(#name), Checked(#name, q().name, ##__VA_ARGS__))

void PLATFORM_STDCALL ViewCallback(int, int, int, int, void* user) { ++*static_cast<int*>(user); }
void PLATFORM_STDCALL MotionCallback(int, int, void* user) { ++*static_cast<std::atomic<int>*>(user); }

std::set<std::string> AllNames() {
  std::set<std::string> names;
#define QUIVO_NAME(name) names.insert(#name);
  QUIVO_DLL_FUNCTIONS(QUIVO_NAME)
  QUIVO_SIM_FUNCTIONS(QUIVO_NAME)
#undef QUIVO_NAME
  return names;
}

using Conventions = QuivoTest;

TEST_F(Conventions, EveryExportRunsThroughAPointerOfItsDeclaredType) {
  g_called.clear();
  VIA(QuivoSim_Reset);
  VIA(QuivoSim_UseVirtualClock, 1);
  VIA(QuivoSim_SetViewEventThread, QUIVOSIM_ON_CALLER);
  int host = 0;
  DeviceEventLog events;

  EXPECT_EQ(VIA(QuivoGlobal_InitDevs, &DeviceEventLog::Callback, static_cast<void*>(&events)), 1);
  const QuivoDevice d = VIA(QuivoGlobal_CreateDevice, 1, 0);
  ASSERT_NE(d, 0u);
  wchar_t* name = VIA(QuivoDevice_GetFriendlyName, d);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::wstring(name), L"USB Document Camera");
  EXPECT_EQ(VIA(QuivoSim_LiveStrings), 1);
  VIA(QuivoGlobal_DestroyString, name);
  EXPECT_EQ(VIA(QuivoDevice_GetQuivoType, d), 1);
  EXPECT_EQ(VIA(QuivoDevice_GetSubtype, d), 3);
  EXPECT_EQ(VIA(QuivoDevice_GetResolutionCountEx, d, 2), 4);
  EXPECT_EQ(VIA(QuivoDevice_GetResolutionWidthEx, d, 2, 3), 640);
  EXPECT_EQ(VIA(QuivoDevice_GetResolutionHeightEx, d, 2, 3), 480);
  const QuivoVideo v = VIA(QuivoDevice_CreateVideo, d, 3, 2, 0, 0, 0, 0, 0, 2);
  ASSERT_NE(v, 0u);
  EXPECT_EQ(VIA(QuivoDevice_ShowProperty, d, static_cast<void*>(&host)), 1);
  EXPECT_EQ(VIA(QuivoDevice_SetVideoProcAmp, d, 1, 10, 0), 1);
  EXPECT_EQ(VIA(QuivoDevice_GetVideoProcAmp, d, 1, 5), 10);
  EXPECT_EQ(VIA(QuivoDevice_SetCameraControl, d, 7, 300, 0), 1);
  EXPECT_EQ(VIA(QuivoDevice_GetCameraControl, d, 7, 5), 300);
  const QuivoDevice got = VIA(QuivoVideo_GetDevice, v);
  EXPECT_EQ(got, d);
  VIA(QuivoDevice_Release, got);
  EXPECT_EQ(VIA(QuivoVideo_GetWidth, v), 640);
  EXPECT_EQ(VIA(QuivoVideo_GetHeight, v), 480);
  EXPECT_EQ(VIA(QuivoVideo_EnableSmooth, v, 2), 1);
  EXPECT_EQ(VIA(QuivoSim_VideoSmooth, v), 2);
  EXPECT_EQ(VIA(QuivoVideo_DisableSmooth, v), 1);
  EXPECT_EQ(VIA(QuivoSim_VideoSubtype, v), 2);
  // Each switch once, and its pair: a right turn and a left one cancel, a second mirror and flip too.
  for (int on : {1, 0}) {
    EXPECT_EQ(on ? VIA(QuivoVideo_RotateRight, v) : VIA(QuivoVideo_RotateLeft, v), 1);
    EXPECT_EQ(VIA(QuivoVideo_Mirror, v), 1);
    EXPECT_EQ(VIA(QuivoVideo_Flip, v), 1);
    EXPECT_EQ(on ? VIA(QuivoVideo_EnableDeskew, v, 0) : VIA(QuivoVideo_DisableDeskew, v), 1);
    EXPECT_EQ(on ? VIA(QuivoVideo_EnableDelBkColor, v, 0) : VIA(QuivoVideo_DisableDelBkColor, v), 1);
    EXPECT_EQ(on ? VIA(QuivoVideo_EnableGray, v) : VIA(QuivoVideo_DisableGray, v), 1);
    EXPECT_EQ(on ? VIA(QuivoVideo_EnableAdaptiveThreshold, v, 0) : VIA(QuivoVideo_DisableAdaptiveThreshold, v), 1);
    QuivoSimProcessing p{};
    EXPECT_EQ(VIA(QuivoSim_VideoProcessing, v, &p), 1);
    EXPECT_EQ((std::vector<int>{p.turns, p.mirror, p.flip, p.deskew, p.delBkColor, p.gray, p.threshold}),
              (std::vector<int>{on, on, on, on, on, on, on}));
  }

  int viewEvents = 0;
  const QuivoView view = VIA(QuivoGlobal_CreateView, static_cast<void*>(nullptr), 0, 0);
  ASSERT_NE(view, 0u);
  EXPECT_EQ(VIA(QuivoView_SelectVideo, view, v, &ViewCallback, static_cast<void*>(&viewEvents)), 1);
  EXPECT_EQ(viewEvents, 1);
  EXPECT_EQ(VIA(QuivoSim_RaiseViewEvent, view, 7, 1, 0, 0), 1);
  EXPECT_EQ(viewEvents, 2);
  EXPECT_EQ(VIA(QuivoView_SetText, view, platform::AllocBstr(L"wait"), 0xFFFFFFu), 1);
  wchar_t text[8] = {};
  EXPECT_EQ(VIA(QuivoSim_ViewText, view, text, 8), 4);
  EXPECT_EQ(VIA(QuivoSim_ViewTextColor, view), 0xFFFFFFu);
  EXPECT_EQ(VIA(QuivoSim_ViewVideo, view), v);
  EXPECT_EQ(VIA(QuivoView_SetState, view, 2), 1);
  EXPECT_EQ(VIA(QuivoSim_MarkView, view, 10, 20, 30, 40), 1);
  int mark[4] = {};
  EXPECT_EQ(VIA(QuivoSim_ViewMark, view, mark), 1);
  EXPECT_EQ((std::vector<int>(mark, mark + 4)), (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(VIA(QuivoView_SetSelectedRect, view, 0u), 1);
  EXPECT_EQ(VIA(QuivoSim_ViewMark, view, mark), 0);
  EXPECT_EQ(VIA(QuivoView_SetState, view, 1), 1);
  VIA(QuivoSim_AdvanceClock, 100u);
  EXPECT_EQ(VIA(QuivoSim_WaitWorkerIdle), 1);
  EXPECT_EQ(VIA(QuivoSim_IsWorkerThread), 0);
  EXPECT_EQ(VIA(QuivoSim_ViewFrames, view), 2);
  int w = 0, h = 0;
  EXPECT_EQ(VIA(QuivoSim_ViewFrameSize, view, &w, &h), 1);
  EXPECT_EQ(w * 10000 + h, 640 * 10000 + 480);
  EXPECT_GE(VIA(QuivoSim_ViewPixel, view, 0, 0), 0);
  EXPECT_EQ(VIA(QuivoSim_HostOf, view), nullptr);
  EXPECT_EQ(VIA(QuivoSim_HasNativeWindow, view), 0);

  const QuivoThumbnail t = VIA(QuivoGlobal_CreateThumbnail, static_cast<void*>(&host), 0, 0);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(VIA(QuivoThumbnail_SetMenuItem, t, 4, 13), 1);
  EXPECT_EQ(VIA(QuivoThumbnail_SetLanguage, t, 3), 1);
  EXPECT_EQ(VIA(QuivoSim_ThumbnailMenuItem, t, 4), 13);
  EXPECT_EQ(VIA(QuivoSim_ThumbnailLanguage, t), 3);
  EXPECT_EQ(VIA(QuivoGlobal_StopOcrDiscern), 0);

  // Stills and blank images, rectangles and blends, files, the strip, barcodes and motion.
  testing_support::TempFolder folder;
  const QuivoImage still = VIA(QuivoVideo_CreateImage, v, 0, view);
  ASSERT_NE(still, 0u);
  EXPECT_EQ(VIA(QuivoImage_GetWidth, still), 640);
  EXPECT_EQ(VIA(QuivoImage_GetHeight, still), 480);
  EXPECT_EQ(VIA(QuivoImage_GetXDPI, still), 200);
  EXPECT_EQ(VIA(QuivoImage_GetYDPI, still), 200);
  EXPECT_EQ(VIA(QuivoSim_SetCameraDpi, 1, 300, 300), 1);
  EXPECT_EQ(VIA(QuivoImage_SetXDPI, still, 300), 1);
  EXPECT_EQ(VIA(QuivoImage_SetYDPI, still, 150), 1);
  EXPECT_EQ(VIA(QuivoImage_Resize, still, 320, 240, 0), 1);
  const QuivoImage merged = VIA(QuivoGlobal_CreateImage, 640, 240, 1);
  const QuivoRect to = VIA(QuivoGlobal_CreateRect, 320, 0, 320, 240);
  const QuivoRect from = VIA(QuivoGlobal_CreateRect, 0, 0, 320, 240);
  EXPECT_EQ(VIA(QuivoImage_Blend, merged, to, still, from, 0, 0), 1);
  VIA(QuivoRect_Release, to);
  VIA(QuivoRect_Release, from);
  EXPECT_EQ(VIA(QuivoSim_SetImagePixel, merged, 0, 0, 0x808080u), 1);
  EXPECT_EQ(VIA(QuivoSim_ImagePixel, merged, 0, 0), 0x808080);
  QuivoSimImageInfo info{};
  EXPECT_EQ(VIA(QuivoSim_ImageInfo, merged, &info), 1);
  EXPECT_EQ(info.channels, 1);
  const std::wstring path = folder.AppPath(L"shot.png");
  EXPECT_NE(VIA(QuivoImage_Save, still, path.c_str(), 0), 0);
  QuivoSimSavedFile saved{};
  EXPECT_EQ(VIA(QuivoSim_SavedFile, path.c_str(), &saved), 1);
  EXPECT_EQ(saved.image.ydpi, 150);
  EXPECT_EQ(VIA(QuivoView_PlayCaptureEffect, view), 1);
  EXPECT_EQ(VIA(QuivoSim_CaptureEffects, view), 1);
  EXPECT_EQ(VIA(QuivoThumbnail_Add, t, path.c_str()), 1);
  EXPECT_EQ(VIA(QuivoSim_ThumbnailCount, t), 1);
  wchar_t listed[400] = {};
  EXPECT_EQ(VIA(QuivoSim_ThumbnailFile, t, 0, listed, 400), static_cast<int>(path.size()));
  EXPECT_EQ(VIA(QuivoSim_ScriptBarcode, static_cast<const wchar_t*>(L"6901234567892")), 1);
  EXPECT_EQ(VIA(QuivoGlobal_DiscernBarcode, still), 1);
  EXPECT_EQ(VIA(QuivoGlobal_GetBarcodeCount), 1);
  wchar_t* code = VIA(QuivoGlobal_GetBarcodeData, 0);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(std::wstring(code), L"6901234567892");
  q().QuivoGlobal_DestroyString(code);
  // OCR of the still, then of a list holding the picture read back from the file saved above.
  EXPECT_EQ(VIA(QuivoSim_ScriptOcrText, static_cast<const wchar_t*>(L"scripted")), 1);
  EXPECT_NE(VIA(QuivoGlobal_DiscernOcr, 1, still, 0, 0), 0);
  EXPECT_NE(VIA(QuivoGlobal_WaitOcrDiscern), 0);
  const std::wstring pdf = folder.AppPath(L"ocr.pdf");
  EXPECT_NE(VIA(QuivoGlobal_SaveOcr, pdf.c_str(), 0), 0);
  const QuivoImageList list = VIA(QuivoGlobal_CreateImageList);
  const QuivoImage loaded = VIA(QuivoGlobal_CreateImageFromFile, path.c_str(), 0);
  ASSERT_NE(loaded, 0u);
  EXPECT_EQ(VIA(QuivoImageList_Add, list, loaded), 1);
  VIA(QuivoSim_SetOcrPace, 1);
  VIA(QuivoSim_FailOcrListAt, -1);
  std::atomic<int> reports{0};
  EXPECT_NE(VIA(QuivoGlobal_DiscernOcrList, 1, list, &MotionCallback, static_cast<void*>(&reports)), 0);
  EXPECT_EQ(VIA(QuivoSim_WaitOcrIdle), 1);
  EXPECT_EQ(VIA(QuivoSim_OcrRunning), 1);
  VIA(QuivoSim_StepOcr, 1);
  EXPECT_EQ(q().QuivoSim_WaitOcrIdle(), 1);
  EXPECT_EQ(reports.load(), 2);  // the image, then the end
  VIA(QuivoSim_SetOcrPace, 0);
  q().QuivoImageList_Release(list);
  // The ID-card reader.
  VIA(QuivoSim_LayIdCard, 1);
  EXPECT_EQ(VIA(QuivoSim_SetIdCardField, 17, static_cast<const wchar_t*>(L"P1234567")), 1);
  const uint8_t photoRgb[] = {255, 0, 0, 0, 0, 255};
  EXPECT_EQ(VIA(QuivoSim_SetIdCardPhoto, photoRgb, 2, 1), 1);
  const uint8_t record[] = {0x43, 1, 2, 3};
  EXPECT_EQ(VIA(QuivoSim_SetIdCardFingerprint, record, 4), 1);
  EXPECT_EQ(VIA(QuivoGlobal_ReadIdCard), 1);
  wchar_t* pass = VIA(QuivoGlobal_GetIdCardData, 17);
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(std::wstring(pass), L"P1234567");
  q().QuivoGlobal_DestroyString(pass);
  const QuivoImage photo = VIA(QuivoGlobal_GetIdCardImage, 1);
  EXPECT_EQ(q().QuivoImage_GetWidth(photo), 2);
  q().QuivoImage_Release(photo);
  const QuivoMemory cardRecord = VIA(QuivoGlobal_GetIdCardFingerprint);
  EXPECT_NE(cardRecord, 0u);
  q().QuivoMemory_Release(cardRecord);
  std::atomic<int> motions{0};
  EXPECT_EQ(VIA(QuivoVideo_EnableMoveDetec, v, 0, &MotionCallback, static_cast<void*>(&motions)), 1);
  EXPECT_EQ(VIA(QuivoSim_MotionEnabled, v), 1);
  EXPECT_EQ(VIA(QuivoSim_RaiseMotion, v, QUIVOSIM_ON_CALLER), 1);
  EXPECT_EQ(VIA(QuivoSim_ChangePage, 1), 1);
  EXPECT_EQ(q().QuivoSim_WaitWorkerIdle(), 1);
  EXPECT_EQ(motions.load(), 2);
  EXPECT_EQ(VIA(QuivoVideo_DisableMoveDetec, v), 1);
  const QuivoFont face = VIA(QuivoGlobal_CreateTypeface, -20, 0, 0, 0, 1, 1, 0, 1,
                            static_cast<const wchar_t*>(L"Face"));
  ASSERT_NE(face, 0u);
  EXPECT_EQ(VIA(QuivoVideo_EnableAddText, v, face, 30, 40, static_cast<const wchar_t*>(L"Mark"), 0x00112233u, 0), 1);
  EXPECT_EQ(VIA(QuivoVideo_EnableDate, v, face, 30, 60, 0x00112233u, 0), 1);
  VIA(QuivoFont_Release, face);
  QuivoSimOverlay line{};
  EXPECT_EQ(VIA(QuivoSim_VideoOverlay, v, 0, &line), 1);
  EXPECT_EQ(line.y, 40);
  EXPECT_EQ(std::wstring(line.text), L"Mark");
  EXPECT_EQ(VIA(QuivoVideo_DisableAddText, v), 1);
  EXPECT_EQ(VIA(QuivoVideo_DisableDate, v), 1);
  EXPECT_EQ(VIA(QuivoSim_VideoOverlay, v, 1, &line), 0);
  VIA(QuivoImage_Release, merged);
  VIA(QuivoImage_Release, still);

  const QuivoRecorder r = VIA(QuivoGlobal_CreatVideoCap);
  ASSERT_NE(r, 0u);
  VIA(QuivoSim_SetAudioDevices, 1);
  EXPECT_EQ(VIA(QuivoGlobal_VideoCapGetAudioDevNum), 1);
  testing_support::TempFolder recordings;
  const std::wstring recording = recordings.AppPath(L"r.avi");
  EXPECT_EQ(VIA(QuivoGlobal_VideoCapPreCap, r, recording.c_str(), 0, 15, 1, 64, 48, 1), 1);
  EXPECT_EQ(VIA(QuivoGlobal_VideoCapAddVideoSrc, r, v), 1);
  EXPECT_EQ(VIA(QuivoGlobal_VideoCapStart, r), 1);
  VIA(QuivoSim_AdvanceClock, 200u);
  EXPECT_EQ(VIA(QuivoGlobal_VideoCapStop, r), 1);
  QuivoSimRecordedFile recorded{};
  EXPECT_EQ(VIA(QuivoSim_RecordedFile, recording.c_str(), &recorded), 1);
  EXPECT_EQ(recorded.frames, 3);  // 200 ms at 15 a second: frames at 0, 66 and 133 ms
  EXPECT_EQ(recorded.complete, 1);
  VIA(QuivoGlobal_DestroyVideoCap, r);
  EXPECT_EQ(VIA(QuivoGlobal_VideoCapStop, r), 0);

  const int camera = VIA(QuivoSim_DefineCamera, 2, static_cast<const wchar_t*>(L"Extra"), 4);
  EXPECT_EQ(VIA(QuivoSim_AddResolution, camera, 4, 320, 240), 1);
  EXPECT_EQ(VIA(QuivoSim_SetProperty, camera, QUIVOSIM_CAMERACONTROL, 7, 0, 10, 5, 7), 1);
  EXPECT_EQ(VIA(QuivoSim_GetProperty, camera, QUIVOSIM_CAMERACONTROL, 7, 2), 10);
  EXPECT_EQ(VIA(QuivoSim_AttachCamera, camera, QUIVOSIM_ON_CALLER), 1);
  EXPECT_EQ(VIA(QuivoSim_CameraCount), 3);
  EXPECT_EQ(VIA(QuivoSim_CameraAt, 2), camera);
  EXPECT_EQ(VIA(QuivoSim_RemoveCamera, camera, QUIVOSIM_ON_CALLER), 1);
  EXPECT_EQ(VIA(QuivoSim_FailNext, "QuivoGlobal_CreateView", 0), 1);
  EXPECT_EQ(VIA(QuivoSim_PropertyPagesShown), 1);
  EXPECT_EQ(VIA(QuivoSim_LastPropertyPageOwner), static_cast<void*>(&host));
  EXPECT_EQ(VIA(QuivoSim_LiveHandles, QUIVOSIM_FAMILY_ALL), 4);  // device, video, view, strip

  VIA(QuivoView_Release, view);
  VIA(QuivoThumbnail_Release, t);
  VIA(QuivoVideo_Release, v);
  VIA(QuivoDevice_Release, d);
  VIA(QuivoImage_Release, 0u);
  VIA(QuivoImageList_Release, 0u);
  VIA(QuivoRect_Release, 0u);
  VIA(QuivoFont_Release, 0u);
  VIA(QuivoMemory_Release, 0u);
  EXPECT_EQ(VIA(QuivoGlobal_DeinitDevs), 1);
  VIA(QuivoSim_ClearCameras);
  EXPECT_EQ(q().QuivoSim_CameraCount(), 0);

  // Each SDK export reached its own body: the log names every one of them.
  std::set<std::string> logged;
  const int lines = VIA(QuivoSim_CallCount);
  for (int i = 0; i < lines; ++i) {
    char line[256];
    ASSERT_GT(VIA(QuivoSim_GetCall, i, line, static_cast<int>(sizeof line)), 0);
    const std::string s(line);
    if (s.rfind("->", 0) != 0) logged.insert(s.substr(0, s.find('(')));
  }
  std::set<std::string> sdk;
#define QUIVO_NAME(name) sdk.insert(#name);
  QUIVO_DLL_FUNCTIONS(QUIVO_NAME)
#undef QUIVO_NAME
  EXPECT_EQ(logged, sdk);
  VIA(QuivoSim_ClearCalls);
  EXPECT_EQ(q().QuivoSim_CallCount(), 0);

  EXPECT_EQ(g_called, AllNames());
}

}  // namespace
