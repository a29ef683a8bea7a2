// A line of text drawn into a coverage mask: on win32 by the system's own text drawing, on Linux by
// a TrueType rasteriser over the CJK font of the system (fonts-wqy-microhei), which also stands in
// for any face the system lacks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct TextFont {
  int height = 0;  // logical units: negative for the character height, positive for the cell height
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::wstring face;
};

// Coverage of each pixel, 0 (none) to 255 (full), row by row; the line's top-left at (0, 0).
struct TextMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

// The text drawn on one line; an empty mask for an empty text, a height of 0 or above 4096, or
// when no font can be had.
TextMask RasterizeText(const TextFont& font, const std::wstring& text);

}  // namespace platform
