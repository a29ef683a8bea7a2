// Win32 backend of PixelWindow: a child window of the host that paints the last frame with
// StretchDIBits and the overlay with DrawTextW.  Function order mirrors
// posix/pixel_window_posix.cpp.
#include "pixel_paint_win32.h"

#include <cstring>
#include <memory>

#include "../pixel_window_impl.h"

namespace platform::backend {

struct NativePixelWindow {
  HWND hwnd = nullptr;
  PixelWindow::Impl* owner = nullptr;
  // Touched on the window's thread only: the frame last turned into dib.
  std::shared_ptr<const RgbFrame> converted;
  PixelDib dib;
  bool dragging = false;
  POINT dragFrom{};
};

namespace {

constexpr COLORREF kBackground = RGB(24, 24, 24);
constexpr wchar_t kClassName[] = L"PlatformPixelWindow";

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

void PaintWindow(NativePixelWindow* w, HDC dc) {
  RECT rc{};
  GetClientRect(w->hwnd, &rc);
  const PixelWindow::Impl::Snapshot s = w->owner->Take();
  if (s.frame != w->converted) {
    w->converted = s.frame;
    if (!s.frame || !MakePixelDib(*s.frame, w->dib)) w->dib.bits.clear();
  }
  PaintPixelFrame(dc, rc.right - rc.left, rc.bottom - rc.top, w->dib.bits.empty() ? nullptr : &w->dib,
                  s.text, s.color);
}

LRESULT CALLBACK PixelWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* w = static_cast<NativePixelWindow*>(cs->lpCreateParams);
    w->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  }
  auto* w = reinterpret_cast<NativePixelWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintWindow(w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintWindow(w, reinterpret_cast<HDC>(wp));
      return 0;
    case WM_LBUTTONDOWN:
      w->dragging = true;
      w->dragFrom = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      if (!w->dragging) return 0;
      w->dragging = false;
      ReleaseCapture();
      RECT rc{};
      GetClientRect(hwnd, &rc);
      std::shared_ptr<const RgbFrame> frame;
      std::function<void(const FrameRect&)> onDrag;
      {
        MutexLock lock(w->owner->m);
        frame = w->owner->frame;
        onDrag = w->owner->onDrag;
      }
      FrameRect r;
      if (frame && onDrag &&
          FrameRectOfDrag(rc.right, rc.bottom, frame->width, frame->height, w->dragFrom.x, w->dragFrom.y,
                          static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), r))
        onDrag(r);  // with no lock held: the handler may present a frame
      return 0;
    }
    case WM_CAPTURECHANGED:
      w->dragging = false;
      return 0;
    case WM_NCDESTROY: {
      // The host went away first and took this child with it: no one may invalidate it any more.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      bool orphaned = false;
      {
        MutexLock lock(w->owner->m);
        if (w->owner->native == w) {
          w->owner->native = nullptr;
          orphaned = true;
        }
      }
      if (orphaned) delete w;
      return DefWindowProcW(hwnd, msg, wp, lp);
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

ATOM PixelWindowClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PixelWindowProc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    ATOM a = RegisterClassExW(&wc);
    if (!a && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) a = 1;
    return a;
  }();
  return atom;
}

}  // namespace

bool MakePixelDib(const RgbFrame& frame, PixelDib& dib) {
  if (!frame.Valid()) return false;
  const size_t stride = (static_cast<size_t>(frame.width) * 3u + 3u) & ~static_cast<size_t>(3);
  dib.bits.assign(stride * static_cast<size_t>(frame.height), 0);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* src = frame.rgb.data() + static_cast<size_t>(y) * frame.width * 3u;
    uint8_t* dst = dib.bits.data() + static_cast<size_t>(frame.height - 1 - y) * stride;
    for (int x = 0; x < frame.width; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  std::memset(&dib.info, 0, sizeof dib.info);
  dib.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  dib.info.bmiHeader.biWidth = frame.width;
  dib.info.bmiHeader.biHeight = frame.height;  // positive: bottom-up rows
  dib.info.bmiHeader.biPlanes = 1;
  dib.info.bmiHeader.biBitCount = 24;
  dib.info.bmiHeader.biCompression = BI_RGB;
  return true;
}

void PaintPixelFrame(HDC dc, int width, int height, const PixelDib* dib, const std::wstring& text,
                     COLORREF color) {
  if (width <= 0 || height <= 0) return;
  // Painted off screen first and copied once, so a fast video does not flicker.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  if (!mem || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (mem) DeleteDC(mem);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  RECT all{0, 0, width, height};
  HBRUSH background = CreateSolidBrush(kBackground);
  FillRect(mem, &all, background);
  DeleteObject(background);

  if (dib) {
    const int fw = dib->info.bmiHeader.biWidth;
    const int fh = dib->info.bmiHeader.biHeight;
    // Scale to fit: the side that touches the window's edge decides, in 64-bit to avoid overflow.
    int dw = width;
    int dh = static_cast<int>(static_cast<int64_t>(fh) * width / fw);
    if (dh > height) {
      dh = height;
      dw = static_cast<int>(static_cast<int64_t>(fw) * height / fh);
    }
    // Not HALFTONE: under wine its filter takes longer per paint than a video has between frames,
    // and a window that always needs painting keeps its later siblings from ever being painted.
    SetStretchBltMode(mem, COLORONCOLOR);
    SetBrushOrgEx(mem, 0, 0, nullptr);
    StretchDIBits(mem, (width - dw) / 2, (height - dh) / 2, dw, dh, 0, 0, fw, fh, dib->bits.data(),
                  &dib->info, DIB_RGB_COLORS, SRCCOPY);
  }

  if (!text.empty()) {
    const int size = height / 12 < 14 ? 14 : height / 12;
    HFONT font = CreateFontW(-size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    HGDIOBJ oldFont = font ? SelectObject(mem, font) : nullptr;
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, color);
    DrawTextW(mem, text.c_str(), static_cast<int>(text.size()), &all,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (font) {
      SelectObject(mem, oldFont);
      DeleteObject(font);
    }
  }

  BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
  SelectObject(mem, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

NativePixelWindow* OpenPixelWindow(void* parent, PixelWindow::Impl* owner) {
  HWND host = static_cast<HWND>(parent);
  if (!IsWindow(host) || !PixelWindowClass()) return nullptr;
  RECT rc{};
  GetClientRect(host, &rc);
  auto w = std::make_unique<NativePixelWindow>();
  w->owner = owner;
  HWND hwnd = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                              rc.right - rc.left, rc.bottom - rc.top, host, nullptr, ThisModule(), w.get());
  if (!hwnd) return nullptr;
  return w.release();
}

void ClosePixelWindow(NativePixelWindow* window) {
  if (window->hwnd) {
    // Unhooked first: should the window outlive this (destroyed from a thread that does not own
    // it), it no longer reaches the state freed below.
    SetWindowLongPtrW(window->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(window->hwnd);
  }
  delete window;
}

void InvalidatePixelWindow(NativePixelWindow* window) {
  // Only marks the window for painting; its own thread paints it when it next looks at messages.
  if (window->hwnd) InvalidateRect(window->hwnd, nullptr, FALSE);
}

}  // namespace platform::backend
