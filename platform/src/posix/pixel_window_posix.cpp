// POSIX backend of PixelWindow: there are no native windows, so nothing paints and the shared
// state is all there is.  Function order mirrors win32/pixel_window_win32.cpp.
#include "../pixel_window_impl.h"

namespace platform::backend {

struct NativePixelWindow {};

NativePixelWindow* OpenPixelWindow(void*, PixelWindow::Impl*) { return nullptr; }

void ClosePixelWindow(NativePixelWindow* window) { delete window; }

void InvalidatePixelWindow(NativePixelWindow*) {}

}  // namespace platform::backend
