// The pictures behind image handles: 8-bit RGB or grey pixels, resampled, blended by rectangles
// and shrunk to thumbnails.  Every size comes from the host, so each one is checked before use.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pixel_window.h"

namespace quivo {

// The largest picture the library makes, in pixels: well above the biggest merge of two shots.
constexpr int64_t kMaxPicturePixels = 100'000'000;

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;            // 3: R G B; 1: grey
  std::vector<uint8_t> pixels; // height rows of width pixels, top row first, no padding

  size_t Stride() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * Stride(); }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * Stride(); }
};

// Resolution in dots per inch; 0 where none is known.
struct Dpi {
  int x = 0;
  int y = 0;
};
constexpr int kMaxDpi = 65535;  // the most that every format with a resolution field can carry

// (x, y, width, height) as the host gives it.
struct PixelRect {
  int x, y, width, height;
};

// Sides of at least 1 and no more than kMaxPicturePixels in all.
bool PictureSizeAllowed(int64_t width, int64_t height);
// A picture of that size and channel count (1 or 3) with every byte set to fill; false for a
// size or channel count that is not allowed, or when the memory cannot be had.
bool MakePicture(int width, int height, int channels, uint8_t fill, Picture& out);
// The picture of a frame, taking over its buffer; false for an invalid frame.
bool PictureOfFrame(platform::RgbFrame&& frame, Picture& out);

// src resampled to width x height into out; false for a size that is not allowed or no memory.
bool ResamplePicture(const Picture& src, int width, int height, Picture& out);
// Copies the region srcRect of src into the region dstRect of dst, scaled when the sizes differ
// and converted between colour and grey.  Parts of either rectangle outside its picture are
// left out, without moving the rest.  False for a rectangle without area or no memory.
bool BlendPicture(Picture& dst, PixelRect dstRect, const Picture& src, PixelRect srcRect);

// The grey value of a colour, by the usual weights of the three primaries.
uint8_t Luma(uint8_t r, uint8_t g, uint8_t b);
// One pixel as 0x00RRGGBB (grey repeated three times); -1 outside the picture.
int64_t PixelAt(const Picture& p, int x, int y);
// Sets one pixel from 0x00RRGGBB (a grey picture takes its luma); false outside the picture.
bool SetPixelAt(Picture& p, int x, int y, uint32_t rgb);

// A colour copy of the picture fitted inside maxWidth x maxHeight, keeping its shape; empty when
// the picture is empty or no memory can be had.
platform::RgbFrame ThumbnailOf(const Picture& p, int maxWidth, int maxHeight);

}  // namespace quivo
