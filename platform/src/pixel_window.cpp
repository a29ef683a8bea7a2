#include "platform/pixel_window.h"

#include <algorithm>

#include <limits>
#include <utility>

#include "pixel_window_impl.h"

namespace platform {
namespace {

// Width * height * 3 as a size, or 0 when a side is not positive or the product does not fit an int.
size_t FrameBytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const auto limit = static_cast<uint64_t>(std::numeric_limits<int>::max());
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3u;
  return bytes > limit ? 0 : static_cast<size_t>(bytes);
}

}  // namespace

RgbFrame RgbFrame::Blank(int width, int height) {
  RgbFrame f;
  const size_t bytes = FrameBytes(width, height);
  if (bytes == 0) return f;
  f.width = width;
  f.height = height;
  f.rgb.assign(bytes, 0);
  return f;
}

bool RgbFrame::Valid() const {
  const size_t bytes = FrameBytes(width, height);
  return bytes != 0 && rgb.size() == bytes;
}

bool FrameRectOfDrag(int clientWidth, int clientHeight, int frameWidth, int frameHeight, int x0, int y0, int x1,
                     int y1, FrameRect& out) {
  if (clientWidth <= 0 || clientHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return false;
  // The fit of the paint: the side that touches the window's edge decides.
  int64_t dw = clientWidth;
  int64_t dh = static_cast<int64_t>(frameHeight) * clientWidth / frameWidth;
  if (dh > clientHeight) {
    dh = clientHeight;
    dw = static_cast<int64_t>(frameWidth) * clientHeight / frameHeight;
  }
  if (dw <= 0 || dh <= 0) return false;
  const int64_t left = (clientWidth - dw) / 2, top = (clientHeight - dh) / 2;
  auto fx = [&](int64_t x) { return std::clamp<int64_t>((x - left) * frameWidth / dw, 0, frameWidth); };
  auto fy = [&](int64_t y) { return std::clamp<int64_t>((y - top) * frameHeight / dh, 0, frameHeight); };
  const int64_t ax = fx(std::min(x0, x1)), bx = fx(std::max(x0, x1));
  const int64_t ay = fy(std::min(y0, y1)), by = fy(std::max(y0, y1));
  if (ax >= bx || ay >= by) return false;
  out = {static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(bx - ax), static_cast<int>(by - ay)};
  return true;
}

PixelWindow::PixelWindow() : impl_(new Impl) {}

void PixelWindow::SetDragHandler(std::function<void(const FrameRect&)> handler) {
  MutexLock lock(impl_->m);
  impl_->onDrag = std::move(handler);
}

PixelWindow::~PixelWindow() { Close(); }

bool PixelWindow::Open(void* parent) {
  Close();
  if (!parent) return false;
  backend::NativePixelWindow* native = backend::OpenPixelWindow(parent, impl_.get());
  if (!native) return false;
  MutexLock lock(impl_->m);
  impl_->native = native;
  return true;
}

void PixelWindow::Close() {
  backend::NativePixelWindow* native = nullptr;
  {
    MutexLock lock(impl_->m);
    native = std::exchange(impl_->native, nullptr);
  }
  // Outside the lock: destroying the window runs its last messages on this thread.
  if (native) backend::ClosePixelWindow(native);
}

bool PixelWindow::HasNativeWindow() const {
  MutexLock lock(impl_->m);
  return impl_->native != nullptr;
}

bool PixelWindow::Present(RgbFrame frame) {
  if (!frame.Valid()) return false;
  auto shared = std::make_shared<const RgbFrame>(std::move(frame));
  MutexLock lock(impl_->m);
  impl_->frame = std::move(shared);
  ++impl_->presents;
  if (impl_->native) backend::InvalidatePixelWindow(impl_->native);
  return true;
}

void PixelWindow::SetOverlay(std::wstring text, uint32_t colorRef) {
  MutexLock lock(impl_->m);
  impl_->text = std::move(text);
  impl_->color = colorRef & 0x00FFFFFFu;
  if (impl_->native) backend::InvalidatePixelWindow(impl_->native);
}

std::shared_ptr<const RgbFrame> PixelWindow::LastFrame() const {
  MutexLock lock(impl_->m);
  return impl_->frame;
}

std::wstring PixelWindow::OverlayText() const {
  MutexLock lock(impl_->m);
  return impl_->text;
}

uint32_t PixelWindow::OverlayColor() const {
  MutexLock lock(impl_->m);
  return impl_->color;
}

uint64_t PixelWindow::PresentCount() const {
  MutexLock lock(impl_->m);
  return impl_->presents;
}

}  // namespace platform
