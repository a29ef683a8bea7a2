// The stand-in's images: stills of the videos, blank images, rectangles, resampling, blending,
// saving to files, barcode recognition by script, and what the thumbnail strip and the capture
// effect show of them.
#include <new>
#include <utility>

#include "frames.h"
#include "processing.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "sim.h"

namespace quivo {
namespace {

using platform::MutexLock;

constexpr uint8_t kBlankValue = 255;  // a new image is white, like the paper it will hold

// The thumbnail of a saved picture, sized for a slot of the strip; null when none can be made.
std::shared_ptr<const platform::RgbFrame> StripPictureOf(const Picture& p) {
  const Box slot = StripSlotInside(0);
  auto frame = std::make_shared<platform::RgbFrame>(ThumbnailOf(p, slot.x1 - slot.x0, slot.y1 - slot.y0));
  if (!frame->Valid()) return nullptr;
  return frame;
}

}  // namespace

Picture& Image::Writable() {
  if (picture.use_count() > 1) picture = std::make_shared<Picture>(*picture);
  return *picture;
}

uint32_t Sim::AddImage(Picture&& picture, Dpi dpi) {
  auto image = std::make_shared<Image>();
  image->picture = std::make_shared<Picture>(std::move(picture));
  image->dpi = dpi;
  MutexLock lock(m_);
  return table_.Add(Family::kImage, std::move(image));
}

uint32_t Sim::CreateStill(uint32_t video, uint32_t view) {
  if (TakeFault("QuivoVideo_CreateImage")) return 0;
  int width = 0, height = 0, page = 0;
  uint64_t elapsed = 0;
  Dpi dpi;
  Processing processing;
  std::optional<PixelRect> mark;
  int viewWidth = 0, viewHeight = 0;  // of the frames the view shows, where the mark lies
  {
    MutexLock lock(m_);
    auto v = table_.Get<Video>(video, Family::kVideo);
    if (!v || !v->camera->attached) return 0;
    width = v->width;
    height = v->height;
    elapsed = v->ElapsedMs(platform::NowMs());
    page = v->camera->page;
    dpi = {v->camera->xdpi, v->camera->ydpi};
    processing = PicturesOf(*v);
    auto shown = table_.Get<View>(view, Family::kView);
    if (shown && shown->video == v && shown->mark) {
      mark = shown->mark;
      int pw = 0, ph = 0;
      PreviewSize(width, height, pw, ph);
      ProcessedSize(processing, pw, ph, viewWidth, viewHeight);
    }
  }
  // Made outside the lock, so the worker's frames go on meanwhile.
  Picture still;
  try {
    if (!PictureOfFrame(RenderPage(width, height, elapsed, page), still)) return 0;
    if (!ApplyProcessing(processing, still)) return 0;
    if (mark && viewWidth > 0 && viewHeight > 0) {
      // The mark, from the view's frames to the still's pixels.
      const int64_t sx = still.width, sy = still.height;
      const PixelRect cut{static_cast<int>(mark->x * sx / viewWidth), static_cast<int>(mark->y * sy / viewHeight),
                          static_cast<int>((static_cast<int64_t>(mark->width) * sx + viewWidth - 1) / viewWidth),
                          static_cast<int>((static_cast<int64_t>(mark->height) * sy + viewHeight - 1) / viewHeight)};
      if (!CropPicture(still, cut)) return 0;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::wstring text = PageText(page, width, height);
  const uint32_t handle = AddImage(std::move(still), dpi);
  With<Image>(handle, Family::kImage, 0, [&](Image& i) {
    i.pageText = std::move(text);
    return 1;
  });
  return handle;
}

uint32_t Sim::CreateBlankImage(int width, int height, int channels) {
  if (TakeFault("QuivoGlobal_CreateImage")) return 0;
  Picture blank;
  if (!MakePicture(width, height, channels, kBlankValue, blank)) return 0;
  return AddImage(std::move(blank), Dpi{});
}

uint32_t Sim::CreateRect(int x, int y, int width, int height) {
  if (TakeFault("QuivoGlobal_CreateRect")) return 0;
  if (width < 1 || height < 1) return 0;
  auto r = std::make_shared<Rect>();
  r->rect = {x, y, width, height};
  MutexLock lock(m_);
  return table_.Add(Family::kRect, std::move(r));
}

int Sim::ImageSide(uint32_t image, bool height) {
  return With<Image>(image, Family::kImage, 0,
                     [&](Image& i) { return height ? i.picture->height : i.picture->width; });
}

int Sim::ImageDpi(uint32_t image, bool y) {
  return With<Image>(image, Family::kImage, 0, [&](Image& i) { return y ? i.dpi.y : i.dpi.x; });
}

int Sim::SetImageDpi(uint32_t image, bool y, int dpi) {
  if (dpi < 1 || dpi > kMaxDpi) return 0;
  return With<Image>(image, Family::kImage, 0, [&](Image& i) {
    (y ? i.dpi.y : i.dpi.x) = dpi;
    return 1;
  });
}

int Sim::ResizeImage(uint32_t image, int width, int height) {
  if (TakeFault("QuivoImage_Resize") || !PictureSizeAllowed(width, height)) return 0;
  std::shared_ptr<const Picture> source =
      With<Image>(image, Family::kImage, std::shared_ptr<const Picture>(), [](Image& i) { return i.picture; });
  if (!source) return 0;
  // Resampled outside the lock; the image takes the result if it is still there.
  auto resized = std::make_shared<Picture>();
  if (!ResamplePicture(*source, width, height, *resized)) return 0;
  return With<Image>(image, Family::kImage, 0, [&](Image& i) {
    i.picture = std::move(resized);
    return 1;
  });
}

int Sim::BlendImage(uint32_t dst, uint32_t dstRect, uint32_t src, uint32_t srcRect) {
  MutexLock lock(m_);
  auto to = table_.Get<Image>(dst, Family::kImage);
  auto from = table_.Get<Image>(src, Family::kImage);
  auto toRect = table_.Get<Rect>(dstRect, Family::kRect);
  auto fromRect = table_.Get<Rect>(srcRect, Family::kRect);
  if (!to || !from || !toRect || !fromRect) return 0;
  // Holding the source's picture makes a blend of an image into itself read the pixels as they
  // were, since the destination then writes into a copy.
  const std::shared_ptr<const Picture> source = from->picture;
  return BlendPicture(to->Writable(), toRect->rect, *source, fromRect->rect) ? 1 : 0;
}

int Sim::SaveImage(uint32_t image, const wchar_t* path) {
  if (TakeFault("QuivoImage_Save") || !path) return 0;
  const std::wstring appPath(path);
  const std::optional<ImageFormat> format = FormatOfPath(appPath);
  if (!format) return 0;
  std::shared_ptr<const Picture> picture;
  Dpi dpi;
  {
    MutexLock lock(m_);
    auto i = table_.Get<Image>(image, Family::kImage);
    if (!i) return 0;
    picture = i->picture;
    dpi = i->dpi;
  }
  // Encoded and written outside the lock: a large picture takes a while.
  std::vector<uint8_t> bytes;
  if (!EncodePicture(*picture, dpi, *format, bytes)) return 0;
  if (!WriteWholeFile(platform::ToNativePath(appPath), bytes)) return 0;

  SavedFile record;
  record.format = *format;
  record.width = picture->width;
  record.height = picture->height;
  record.channels = picture->channels;
  record.dpi = dpi;
  record.bytes = bytes.size();
  record.thumbnail = StripPictureOf(*picture);
  MutexLock lock(m_);
  saved_[appPath] = std::move(record);
  return 1;
}

std::optional<SavedFile> Sim::Saved(const std::wstring& path) {
  MutexLock lock(m_);
  auto it = saved_.find(path);
  if (it == saved_.end()) return std::nullopt;
  return it->second;
}

// ---- barcodes ---------------------------------------------------------------------------------

int Sim::DiscernBarcode(uint32_t image) {
  MutexLock lock(m_);
  if (!table_.Get<Image>(image, Family::kImage)) {
    barcodeResults_.clear();
    return 0;
  }
  barcodeResults_ = std::move(barcodeScript_);
  barcodeScript_.clear();
  return 1;
}

int Sim::BarcodeCount() {
  MutexLock lock(m_);
  return static_cast<int>(barcodeResults_.size());
}

wchar_t* Sim::BarcodeText(int index) {
  MutexLock lock(m_);
  if (index < 0 || static_cast<size_t>(index) >= barcodeResults_.size()) return nullptr;
  const std::optional<std::wstring>& text = barcodeResults_[static_cast<size_t>(index)];
  return text ? HandOut(*text) : nullptr;
}

void Sim::ScriptBarcode(const wchar_t* text) {
  MutexLock lock(m_);
  barcodeScript_.push_back(text ? std::optional<std::wstring>(text) : std::nullopt);
}

// ---- thumbnail strip and capture effect -------------------------------------------------------

int Sim::AddThumbnail(uint32_t thumbnail, const wchar_t* path) {
  if (!path) return 0;
  const std::wstring file(path);
  const uint32_t attributes = platform::GetAttributes(file);
  if (attributes == platform::kInvalidAttributes || (attributes & platform::kAttributeDirectory)) return 0;
  std::shared_ptr<Thumbnail> strip;
  std::vector<std::shared_ptr<const platform::RgbFrame>> pictures;
  {
    MutexLock lock(m_);
    strip = table_.Get<Thumbnail>(thumbnail, Family::kThumbnail);
    if (!strip) return 0;
    auto saved = saved_.find(file);
    strip->files.push_back(file);
    strip->pictures.push_back(saved == saved_.end() ? nullptr : saved->second.thumbnail);
    pictures = strip->pictures;
  }
  strip->window.Present(RenderStrip(pictures));
  return 1;
}

int Sim::PlayCaptureEffect(uint32_t view) {
  std::shared_ptr<View> v;
  bool showing = false;
  {
    MutexLock lock(m_);
    v = table_.Get<View>(view, Family::kView);
    if (!v) return 0;
    ++v->captureEffects;
    showing = v->Showing();
  }
  // The flash: the picture shown, lighter, until the next frame replaces it.
  if (auto last = v->window.LastFrame(); showing && last) {
    platform::RgbFrame flash = *last;
    for (uint8_t& b : flash.rgb) b = static_cast<uint8_t>((b + 255u) / 2u);
    v->window.Present(std::move(flash));
  }
  return 1;
}

}  // namespace quivo
