// Text measuring, brushes and the common dialogs, handed to the backend in use.
#include "ui/gdi.h"

#include "gdi_impl.h"
#include "ui/app.h"

namespace ui {

// Chooses the backend for measuring, common dialogs and brushes at each call. Where
// UI_HAS_WIN32_BACKEND is defined and CurrentBackend() is kWin32, the Win32 function runs;
// otherwise the headless one does. Results, including the font, size and colour passed by
// reference, come straight from the backend, and a brush keeps its backend's handle until
// destruction.
Rect MeasureText(const Dialog& dialog, const LogFont& font, const std::wstring& text) {
#ifdef UI_HAS_WIN32_BACKEND
  if (CurrentBackend() == Backend::kWin32) return Win32MeasureText(dialog, font, text);
#endif
  (void)dialog;
  return HeadlessMeasureText(font, text);
}

int LogPixelsY(const Dialog& dialog) {
#ifdef UI_HAS_WIN32_BACKEND
  if (CurrentBackend() == Backend::kWin32) return Win32LogPixelsY(dialog);
#endif
  (void)dialog;
  return 96;
}

bool ChooseFontDialog(Dialog* owner, unsigned flags, int sizeMin, int sizeMax, LogFont& font,
                      int& pointSizeTenths) {
#ifdef UI_HAS_WIN32_BACKEND
  if (CurrentBackend() == Backend::kWin32)
    return Win32ChooseFont(owner, flags, sizeMin, sizeMax, font, pointSizeTenths);
#endif
  return HeadlessChooseFont(owner, flags, sizeMin, sizeMax, font, pointSizeTenths);
}

bool ChooseColorDialog(Dialog* owner, unsigned flags, uint32_t& color) {
#ifdef UI_HAS_WIN32_BACKEND
  if (CurrentBackend() == Backend::kWin32) return Win32ChooseColor(owner, flags, color);
#endif
  return HeadlessChooseColor(owner, flags, color);
}

SolidBrush::SolidBrush(uint32_t color) : color_(color) {
#ifdef UI_HAS_WIN32_BACKEND
  // The choice is stored in win32_ because the destructor has to free the handle with the backend
  // that made it, whatever CurrentBackend() says by then.
  if (CurrentBackend() == Backend::kWin32) {
    win32_ = true;
    handle_ = Win32CreateBrush(color);
    return;
  }
#endif
  handle_ = HeadlessCreateBrush(color);
}

SolidBrush::~SolidBrush() {
#ifdef UI_HAS_WIN32_BACKEND
  if (win32_) {
    Win32DeleteBrush(handle_);
    return;
  }
#endif
  HeadlessDeleteBrush(handle_);
}

}  // namespace ui
