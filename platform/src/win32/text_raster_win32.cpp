// Text through the system's own drawing: white on black into a memory bitmap, the grey level taken
// as coverage.
#include <windows.h>

#include <cstring>

#include "platform/text_raster.h"

namespace platform {
namespace {
constexpr int kMaxHeight = 4096;
}

TextMask RasterizeText(const TextFont& font, const std::wstring& text) {
  TextMask mask;
  const int em = font.height < 0 ? -font.height : font.height;
  if (text.empty() || em == 0 || em > kMaxHeight) return mask;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return mask;
  HFONT hfont = CreateFontW(font.height, 0, 0, 0, FW_NORMAL, font.italic, font.underline, font.strikeOut,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            DEFAULT_PITCH, font.face.substr(0, 31).c_str());
  HGDIOBJ oldFont = hfont ? SelectObject(dc, hfont) : nullptr;
  SIZE size = {0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  const int slant = font.italic ? size.cy / 4 : 0;
  const int64_t w = int64_t{size.cx} + slant + 1, h = size.cy;
  if (w > 1 && h > 0 && w * h <= 64 * 1024 * 1024) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = -static_cast<LONG>(h);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
      HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
      std::memset(bits, 0, static_cast<size_t>(w * h * 4));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
      GdiFlush();
      mask.width = static_cast<int>(w);
      mask.height = static_cast<int>(h);
      mask.coverage.resize(static_cast<size_t>(w * h));
      const auto* px = static_cast<const uint8_t*>(bits);
      for (size_t i = 0; i < mask.coverage.size(); ++i) mask.coverage[i] = px[i * 4 + 1];
      SelectObject(dc, oldBitmap);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  if (oldFont) SelectObject(dc, oldFont);
  if (hfont) DeleteObject(hfont);
  DeleteDC(dc);
  return mask;
}

}  // namespace platform
