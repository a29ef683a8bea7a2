// The exported test hooks.  They are not logged: the log shows what the host did.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "quivo_sim.h"
#include "idcard.h"
#include "ocr.h"
#include "sim.h"

using quivo::Family;
using quivo::Image;
using quivo::Sim;
using quivo::Thumbnail;
using quivo::Video;
using quivo::View;

namespace {

Sim& S() { return Sim::Instance(); }

// Nothing may unwind into the test program; a failed allocation gives the failure value.
template <typename R, typename Body>
R Shielded(R failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void ShieldedVoid(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// fn(window) for a view or a thumbnail strip.
template <typename R, typename Fn>
R WithWindow(uint32_t handle, R missing, Fn&& fn) {
  bool found = false;
  R r = S().With<View>(handle, Family::kView, missing, [&](View& v) {
    found = true;
    return fn(v.window, v.host);
  });
  if (found) return r;
  return S().With<Thumbnail>(handle, Family::kThumbnail, missing,
                             [&](Thumbnail& t) { return fn(t.window, t.host); });
}

// The last frame a view or a thumbnail strip showed, or null.
std::shared_ptr<const platform::RgbFrame> LastFrameOf(uint32_t viewOrThumbnail) {
  return WithWindow(viewOrThumbnail, std::shared_ptr<const platform::RgbFrame>(),
                    [](platform::PixelWindow& w, void*) { return w.LastFrame(); });
}

// Copies text into buffer (size characters, terminated when size > 0); the text's length.
int CopyOut(const std::wstring& text, wchar_t* buffer, int size) {
  if (buffer && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = L'\0';
  }
  return static_cast<int>(text.size());
}

QuivoSimImageInfo InfoOf(int width, int height, int channels, quivo::Dpi dpi) {
  return {width, height, channels, dpi.x, dpi.y};
}

}  // namespace

extern "C" {

void PLATFORM_STDCALL QuivoSim_Reset(void) { ShieldedVoid([] { S().Reset(); }); }

void PLATFORM_STDCALL QuivoSim_ClearCameras(void) { S().ClearCameras(); }

int PLATFORM_STDCALL QuivoSim_DefineCamera(int type, const wchar_t* name, int subtypes) {
  return Shielded(0, [&] { return S().DefineCamera(type, name, subtypes); });
}

int PLATFORM_STDCALL QuivoSim_SetCameraDpi(int camera, int xdpi, int ydpi) {
  return S().SetCameraDpi(camera, xdpi, ydpi);
}

int PLATFORM_STDCALL QuivoSim_ChangePage(int camera) {
  return Shielded(0, [&] { return S().ChangePage(camera); });
}

int PLATFORM_STDCALL QuivoSim_RaiseMotion(QuivoVideo video, int thread) {
  return Shielded(0, [&] { return S().RaiseMotion(video, thread); });
}

int PLATFORM_STDCALL QuivoSim_MotionEnabled(QuivoVideo video) {
  return S().With<Video>(video, Family::kVideo, 0, [](Video& v) { return v.motionCallback ? 1 : 0; });
}

int PLATFORM_STDCALL QuivoSim_AddResolution(int camera, int subtype, int width, int height) {
  return Shielded(0, [&] { return S().AddResolution(camera, subtype, width, height); });
}

int PLATFORM_STDCALL QuivoSim_SetProperty(int camera, int group, int property, int min, int max, int current,
                                          int autoValue) {
  return S().ScriptProperty(camera, group, property, min, max, current, autoValue);
}

int PLATFORM_STDCALL QuivoSim_GetProperty(int camera, int group, int property, int query) {
  return S().CameraProperty(camera, group, property, query);
}

int PLATFORM_STDCALL QuivoSim_AttachCamera(int camera, int thread) {
  return Shielded(0, [&] { return S().AttachCamera(camera, thread); });
}

int PLATFORM_STDCALL QuivoSim_RemoveCamera(int camera, int thread) {
  return Shielded(0, [&] { return S().RemoveCamera(camera, thread); });
}

int PLATFORM_STDCALL QuivoSim_CameraCount(void) { return S().CameraCount(); }

int PLATFORM_STDCALL QuivoSim_CameraAt(int index) { return S().CameraAt(index); }

int PLATFORM_STDCALL QuivoSim_FailNext(const char* function, int count) {
  return Shielded(0, [&] { return S().FailNext(function, count); });
}

void PLATFORM_STDCALL QuivoSim_SetViewEventThread(int thread) { S().SetViewEventThread(thread); }

int PLATFORM_STDCALL QuivoSim_RaiseViewEvent(QuivoView view, int a, int b, int c, int d) {
  return Shielded(0, [&] { return S().RaiseViewEvent(view, a, b, c, d); });
}

void PLATFORM_STDCALL QuivoSim_UseVirtualClock(int on) { S().UseVirtualClock(on != 0); }

void PLATFORM_STDCALL QuivoSim_AdvanceClock(uint32_t ms) { S().AdvanceClock(ms); }

int PLATFORM_STDCALL QuivoSim_WaitWorkerIdle(void) { return S().WaitWorkerIdle() ? 1 : 0; }

int PLATFORM_STDCALL QuivoSim_IsWorkerThread(void) { return S().IsWorkerThread() ? 1 : 0; }

int PLATFORM_STDCALL QuivoSim_CallCount(void) { return static_cast<int>(S().Log().Count()); }

int PLATFORM_STDCALL QuivoSim_GetCall(int index, char* buffer, int size) {
  return Shielded(-1, [&] {
    std::string line;
    if (index < 0 || !S().Log().Line(static_cast<size_t>(index), line)) return -1;
    if (buffer && size > 0) {
      const size_t n = std::min(line.size(), static_cast<size_t>(size) - 1);
      std::memcpy(buffer, line.data(), n);
      buffer[n] = '\0';
    }
    return static_cast<int>(line.size());
  });
}

void PLATFORM_STDCALL QuivoSim_ClearCalls(void) { S().Log().Clear(); }

int PLATFORM_STDCALL QuivoSim_LiveHandles(int family) { return S().LiveHandles(family); }

int PLATFORM_STDCALL QuivoSim_LiveStrings(void) { return S().LiveStrings(); }

QuivoVideo PLATFORM_STDCALL QuivoSim_ViewVideo(QuivoView view) { return S().ViewVideo(view); }

int PLATFORM_STDCALL QuivoSim_ViewText(QuivoView view, wchar_t* buffer, int size) {
  return Shielded(-1, [&] {
    const auto text = S().ViewText(view, nullptr);
    return text ? CopyOut(*text, buffer, size) : -1;
  });
}

uint32_t PLATFORM_STDCALL QuivoSim_ViewTextColor(QuivoView view) {
  return Shielded(0u, [&] {
    uint32_t color = 0;
    S().ViewText(view, &color);
    return color;
  });
}

int PLATFORM_STDCALL QuivoSim_ViewFrames(QuivoView view) {
  return WithWindow(view, 0, [](platform::PixelWindow& w, void*) { return static_cast<int>(w.PresentCount()); });
}

int PLATFORM_STDCALL QuivoSim_ViewFrameSize(QuivoView view, int* width, int* height) {
  return Shielded(0, [&] {
    auto frame = LastFrameOf(view);
    if (!frame) return 0;
    if (width) *width = frame->width;
    if (height) *height = frame->height;
    return 1;
  });
}

int PLATFORM_STDCALL QuivoSim_ViewPixel(QuivoView view, int x, int y) {
  return Shielded(-1, [&] {
    auto frame = LastFrameOf(view);
    if (!frame || x < 0 || y < 0 || x >= frame->width || y >= frame->height) return -1;
    const uint8_t* p = frame->rgb.data() + (static_cast<size_t>(y) * frame->width + x) * 3u;
    return (p[0] << 16) | (p[1] << 8) | p[2];
  });
}

void* PLATFORM_STDCALL QuivoSim_HostOf(uint32_t viewOrThumbnail) {
  return WithWindow(viewOrThumbnail, static_cast<void*>(nullptr), [](platform::PixelWindow&, void* host) { return host; });
}

int PLATFORM_STDCALL QuivoSim_HasNativeWindow(uint32_t viewOrThumbnail) {
  return WithWindow(viewOrThumbnail, 0,
                    [](platform::PixelWindow& w, void*) { return w.HasNativeWindow() ? 1 : 0; });
}

int PLATFORM_STDCALL QuivoSim_VideoSmooth(QuivoVideo video) {
  return S().With<Video>(video, Family::kVideo, -1, [](Video& v) { return v.smooth; });
}

int PLATFORM_STDCALL QuivoSim_VideoSubtype(QuivoVideo video) {
  return S().With<Video>(video, Family::kVideo, 0, [](Video& v) { return v.subtype; });
}

int PLATFORM_STDCALL QuivoSim_VideoOverlay(QuivoVideo video, int line, QuivoSimOverlay* overlay) {
  if (!overlay || (line != 0 && line != 1)) return 0;
  return S().With<Video>(video, Family::kVideo, 0, [&](Video& v) {
    const std::optional<quivo::Overlay>& o = line == 0 ? v.textLine : v.dateLine;
    if (!o) return 0;
    *overlay = QuivoSimOverlay{};
    overlay->x = o->x;
    overlay->y = o->y;
    overlay->color = o->color;
    const quivo::TypefaceValues& f = o->font;
    overlay->height = f.height;
    overlay->width = f.width;
    overlay->escapement = f.escapement;
    overlay->orientation = f.orientation;
    overlay->weight = f.weight;
    overlay->italic = f.italic;
    overlay->underline = f.underline;
    overlay->strikeOut = f.strikeOut;
    f.face.copy(overlay->face, 31);
    o->text.copy(overlay->text, 255);
    const quivo::TextStamp drawn = quivo::StampOf(*o, line == 0 ? o->text : quivo::DateText(platform::LocalTimeNow()));
    overlay->drawnWidth = drawn.mask.width;
    overlay->drawnHeight = drawn.mask.height;
    return 1;
  });
}

int PLATFORM_STDCALL QuivoSim_VideoProcessing(QuivoVideo video, QuivoSimProcessing* processing) {
  if (!processing) return 0;
  return S().With<Video>(video, Family::kVideo, 0, [&](Video& v) {
    const quivo::Processing& p = v.processing;
    *processing = {p.turns, p.mirror, p.flip, p.deskew, p.delBkColor, p.gray, p.threshold, v.smooth >= 0};
    return 1;
  });
}

int PLATFORM_STDCALL QuivoSim_MarkView(QuivoView view, int x, int y, int width, int height) {
  return S().MarkView(view, {x, y, width, height});
}

int PLATFORM_STDCALL QuivoSim_ViewMark(QuivoView view, int rect[4]) {
  if (!rect) return 0;
  return S().With<View>(view, Family::kView, 0, [&](View& v) {
    if (!v.mark) return 0;
    rect[0] = v.mark->x;
    rect[1] = v.mark->y;
    rect[2] = v.mark->width;
    rect[3] = v.mark->height;
    return 1;
  });
}

int PLATFORM_STDCALL QuivoSim_ThumbnailMenuItem(QuivoThumbnail thumbnail, int item) {
  return S().With<Thumbnail>(thumbnail, Family::kThumbnail, -1, [&](Thumbnail& t) {
    auto it = t.menuItems.find(item);
    return it == t.menuItems.end() ? -1 : it->second;
  });
}

int PLATFORM_STDCALL QuivoSim_ThumbnailLanguage(QuivoThumbnail thumbnail) {
  return S().With<Thumbnail>(thumbnail, Family::kThumbnail, -1, [](Thumbnail& t) { return t.language; });
}

int PLATFORM_STDCALL QuivoSim_ThumbnailCount(QuivoThumbnail thumbnail) {
  return S().With<Thumbnail>(thumbnail, Family::kThumbnail, -1,
                             [](Thumbnail& t) { return static_cast<int>(t.files.size()); });
}

int PLATFORM_STDCALL QuivoSim_ThumbnailFile(QuivoThumbnail thumbnail, int index, wchar_t* buffer, int size) {
  return Shielded(-1, [&] {
    return S().With<Thumbnail>(thumbnail, Family::kThumbnail, -1, [&](Thumbnail& t) {
      if (index < 0 || static_cast<size_t>(index) >= t.files.size()) return -1;
      return CopyOut(t.files[static_cast<size_t>(index)], buffer, size);
    });
  });
}

int PLATFORM_STDCALL QuivoSim_CaptureEffects(QuivoView view) {
  return S().With<View>(view, Family::kView, 0, [](View& v) { return v.captureEffects; });
}

int PLATFORM_STDCALL QuivoSim_ImageInfo(QuivoImage image, QuivoSimImageInfo* info) {
  return S().With<Image>(image, Family::kImage, 0, [&](Image& i) {
    if (info) *info = InfoOf(i.picture->width, i.picture->height, i.picture->channels, i.dpi);
    return 1;
  });
}

int PLATFORM_STDCALL QuivoSim_ImagePixel(QuivoImage image, int x, int y) {
  return S().With<Image>(image, Family::kImage, -1,
                         [&](Image& i) { return static_cast<int>(quivo::PixelAt(*i.picture, x, y)); });
}

int PLATFORM_STDCALL QuivoSim_SetImagePixel(QuivoImage image, int x, int y, uint32_t rgb) {
  return Shielded(0, [&] {
    return S().With<Image>(image, Family::kImage, 0,
                           [&](Image& i) { return quivo::SetPixelAt(i.Writable(), x, y, rgb) ? 1 : 0; });
  });
}

int PLATFORM_STDCALL QuivoSim_SavedFile(const wchar_t* path, QuivoSimSavedFile* file) {
  return Shielded(0, [&] {
    if (!path) return 0;
    const auto saved = S().Saved(path);
    if (!saved) return 0;
    if (file) {
      file->format = static_cast<int>(saved->format);
      file->image = InfoOf(saved->width, saved->height, saved->channels, saved->dpi);
      file->bytes = static_cast<uint32_t>(saved->bytes);
    }
    return 1;
  });
}

int PLATFORM_STDCALL QuivoSim_ScriptBarcode(const wchar_t* text) {
  return Shielded(0, [&] {
    S().ScriptBarcode(text);
    return 1;
  });
}

// ---- OCR and the ID-card reader ------------------------------------------------------------------

int PLATFORM_STDCALL QuivoSim_ScriptOcrText(const wchar_t* text) {
  return Shielded(0, [&] {
    quivo::Ocr::Instance().ScriptText(text);
    return 1;
  });
}

void PLATFORM_STDCALL QuivoSim_SetOcrPace(int manual) { quivo::Ocr::Instance().SetManualPace(manual != 0); }
void PLATFORM_STDCALL QuivoSim_StepOcr(int images) { quivo::Ocr::Instance().Step(images); }
void PLATFORM_STDCALL QuivoSim_FailOcrListAt(int image) { quivo::Ocr::Instance().FailListAt(image); }
int PLATFORM_STDCALL QuivoSim_WaitOcrIdle(void) { return quivo::Ocr::Instance().WaitIdle() ? 1 : 0; }
int PLATFORM_STDCALL QuivoSim_OcrRunning(void) { return quivo::Ocr::Instance().Running() ? 1 : 0; }

void PLATFORM_STDCALL QuivoSim_LayIdCard(int sample) {
  ShieldedVoid([&] { quivo::IdCardReader::Instance().Lay(sample != 0); });
}
int PLATFORM_STDCALL QuivoSim_SetIdCardField(int field, const wchar_t* text) {
  return Shielded(0, [&] { return quivo::IdCardReader::Instance().SetField(field, text) ? 1 : 0; });
}
int PLATFORM_STDCALL QuivoSim_SetIdCardPhoto(const uint8_t* rgb, int width, int height) {
  return Shielded(0, [&] { return quivo::IdCardReader::Instance().SetPhoto(rgb, width, height) ? 1 : 0; });
}
int PLATFORM_STDCALL QuivoSim_SetIdCardFingerprint(const uint8_t* bytes, int size) {
  return Shielded(0, [&] { return quivo::IdCardReader::Instance().SetFingerprint(bytes, size) ? 1 : 0; });
}

int PLATFORM_STDCALL QuivoSim_PropertyPagesShown(void) { return S().PropertyPagesShown(); }

void* PLATFORM_STDCALL QuivoSim_LastPropertyPageOwner(void) { return S().LastPropertyPageOwner(); }

void PLATFORM_STDCALL QuivoSim_SetAudioDevices(int count) { ShieldedVoid([&] { S().SetAudioDevices(count); }); }

int PLATFORM_STDCALL QuivoSim_RecordedFile(const wchar_t* path, QuivoSimRecordedFile* file) {
  return Shielded(0, [&] {
    if (!path) return 0;
    const auto recorded = S().Recorded(path);
    if (!recorded) return 0;
    if (file) {
      file->container = static_cast<int>(recorded->container);
      file->width = recorded->width;
      file->height = recorded->height;
      file->framesPerSecond = recorded->framesPerSecond;
      file->frames = recorded->frames;
      file->complete = recorded->complete ? 1 : 0;
    }
    return 1;
  });
}

}  // extern "C"
