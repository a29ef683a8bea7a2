// The Win32 painting of PixelWindow: into a memory bitmap, which needs no display, and into a real
// host window where the system can make one.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/pixel_window.h"
#include "win32/pixel_paint_win32.h"

namespace {

using platform::RgbFrame;

// A 32-bit top-down bitmap selected into a memory device context; pixels read as 0x00RRGGBB.
class MemoryCanvas {
 public:
  MemoryCanvas(int w, int h) : w_(w), h_(h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~MemoryCanvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  bool ok() const { return dc_ && bitmap_ && bits_; }
  HDC dc() const { return dc_; }
  uint32_t At(int x, int y) const {
    GdiFlush();
    return bits_[static_cast<size_t>(y) * w_ + x] & 0x00FFFFFFu;
  }
  int Count(uint32_t rgb) const {
    GdiFlush();
    int n = 0;
    for (int i = 0; i < w_ * h_; ++i) n += (bits_[i] & 0x00FFFFFFu) == rgb;
    return n;
  }

 private:
  int w_, h_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// 4 x 2 pixels: the left half red, the right half blue, so a swap of sides or of R and B shows.
RgbFrame RedBlue() {
  RgbFrame f = RgbFrame::Blank(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = &f.rgb[(y * 4 + x) * 3];
      if (x < 2) p[0] = 255;
      else p[2] = 255;
    }
  return f;
}

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kBackground = 0x181818;

TEST(PixelWindowPaint, ScalesTheFrameToFitKeepingItsShapeAndDrawsTheText) {
  MemoryCanvas canvas(64, 48);
  ASSERT_TRUE(canvas.ok());
  platform::backend::PixelDib dib;
  ASSERT_TRUE(platform::backend::MakePixelDib(RedBlue(), dib));
  platform::backend::PaintPixelFrame(canvas.dc(), 64, 48, &dib, L"", 0);
  // 2:1 into 64 x 48: 64 x 32 in the middle, bars of 8 rows above and below.
  EXPECT_EQ(canvas.At(4, 24), kRed);
  EXPECT_EQ(canvas.At(59, 24), kBlue);
  EXPECT_EQ(canvas.At(4, 12), kRed);
  EXPECT_EQ(canvas.At(32, 3), kBackground);
  EXPECT_EQ(canvas.At(32, 44), kBackground);

  platform::backend::PaintPixelFrame(canvas.dc(), 64, 48, nullptr, L"WWW", RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(0, 0), kBackground);
  EXPECT_GT(canvas.Count(0x00FF00), 0);  // the text, in its colour
  EXPECT_EQ(canvas.Count(kRed), 0);
}

TEST(PixelWindowPaint, PaintsIntoANativeWindow) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PixelWindowTestHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"host", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (!host) GTEST_SKIP() << "this system can make no windows (no display)";

  platform::PixelWindow w;
  ASSERT_TRUE(w.Open(host));
  ASSERT_TRUE(w.HasNativeWindow());
  HWND child = GetWindow(host, GW_CHILD);
  ASSERT_NE(child, nullptr);
  RECT rc{};
  GetClientRect(child, &rc);
  EXPECT_EQ(rc.right, 64);
  EXPECT_EQ(rc.bottom, 48);

  ASSERT_TRUE(w.Present(RedBlue()));
  MemoryCanvas canvas(64, 48);
  ASSERT_TRUE(canvas.ok());
  SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
  EXPECT_EQ(canvas.At(4, 24), kRed);
  EXPECT_EQ(canvas.At(59, 24), kBlue);

  // A drag with the left button over the picture reports the frame pixels under it: the 4 x 2
  // frame shows at 16 pixels a frame pixel, from (0, 8).
  std::vector<platform::FrameRect> drags;
  w.SetDragHandler([&](const platform::FrameRect& r) { drags.push_back(r); });
  SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 40));
  SendMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(17, 9));
  SendMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(30, 30));  // no press before it: no drag
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ((std::vector<int>{drags[0].x, drags[0].y, drags[0].width, drags[0].height}),
            (std::vector<int>{1, 0, 2, 2}));

  // The host goes first and takes the child along; the object stays usable and closes quietly.
  DestroyWindow(host);
  EXPECT_FALSE(w.HasNativeWindow());
  EXPECT_TRUE(w.Present(RedBlue()));
  w.Close();
}

}  // namespace
