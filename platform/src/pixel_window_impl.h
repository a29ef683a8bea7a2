// The shared state of a PixelWindow, which the native backend reads when it paints.
#pragma once

#include "platform/pixel_window.h"
#include "platform/sync.h"

namespace platform {

namespace backend {
struct NativePixelWindow;  // each backend's own
}

struct PixelWindow::Impl {
  mutable Mutex m;
  std::shared_ptr<const RgbFrame> frame;
  std::wstring text;
  uint32_t color = 0;
  uint64_t presents = 0;
  backend::NativePixelWindow* native = nullptr;  // null when nothing paints
  std::function<void(const FrameRect&)> onDrag;

  struct Snapshot {
    std::shared_ptr<const RgbFrame> frame;
    std::wstring text;
    uint32_t color = 0;
  };
  Snapshot Take() const {
    MutexLock lock(m);
    return {frame, text, color};
  }
};

namespace backend {

// The native child window of parent that paints owner's state; nullptr when none can be made.
NativePixelWindow* OpenPixelWindow(void* parent, PixelWindow::Impl* owner);
// Destroys the window (on the thread that opened it) and frees what OpenPixelWindow made.
void ClosePixelWindow(NativePixelWindow* window);
// Asks for a repaint; called with owner->m held, from any thread, so it must not wait for the
// window's thread.
void InvalidatePixelWindow(NativePixelWindow* window);

}  // namespace backend
}  // namespace platform
