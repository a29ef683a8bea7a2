// Painting of a PixelWindow into any device context, apart from the window, so it can be checked
// on a memory bitmap where the system has no display.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/pixel_window.h"

namespace platform::backend {

// A frame as a device-independent bitmap: bottom-up rows of B G R, each padded to 4 bytes.
struct PixelDib {
  BITMAPINFO info{};
  std::vector<uint8_t> bits;
};

// False (dib untouched) when the frame is not Valid.
bool MakePixelDib(const RgbFrame& frame, PixelDib& dib);

// Fills width x height pixels of dc from its origin: a dark background, the picture scaled to fit
// with its proportions kept and centred (none when dib is null), and the text centred over it.
void PaintPixelFrame(HDC dc, int width, int height, const PixelDib* dib, const std::wstring& text,
                     COLORREF color);

}  // namespace platform::backend
