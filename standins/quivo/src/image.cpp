/*
 * Holds pictures as tightly packed 8-bit rows and makes new ones from them: resampled, blended by
 * rectangles, read or set by pixel, shrunk to thumbnails. MakePicture applies the size limit
 * before it allocates, and the scaling paths get their target buffers from it. A blend clips each
 * axis on its own with MapAxis, then copies or scales, and ConvertPixels bridges grey and colour
 * on the way into the destination. Nothing here locks, so callers must keep a picture from
 * changing while it is read.
 */
#include "image.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>

namespace quivo {
namespace {

// Copies n pixels, converting between colour (3) and grey (1) channels.
void ConvertPixels(const uint8_t* in, int inChannels, uint8_t* out, int outChannels, int n) {
  if (inChannels == outChannels) {
    std::copy_n(in, static_cast<size_t>(n) * static_cast<size_t>(inChannels), out);
  } else if (inChannels == 3) {
    for (int i = 0; i < n; ++i, in += 3) out[i] = Luma(in[0], in[1], in[2]);
  } else {
    for (int i = 0; i < n; ++i, out += 3) out[0] = out[1] = out[2] = in[i];
  }
}

// One axis of a blend: destination pixels [d0, d1) get written; they show the source pixels
// [c0, c1) (the source rectangle clipped to its picture), of which the part from s0 to s1 (as
// fractions of [c0, c1)) maps onto them.
struct Axis {
  int d0, d1;
  int c0, c1;
  float s0, s1;
};

// Works in 64 bits because position plus length of two host ints may not fit an int. Example: 10
// source pixels onto 20 at position 90 of a 100 wide destination give d0 = 90, d1 = 100, s0 = 0
// and s1 = 0.5, so only the left half of the source is shown. False means this axis has nothing to
// draw.
bool MapAxis(int64_t dstPos, int64_t dstLen, int dstSize, int64_t srcPos, int64_t srcLen, int srcSize, Axis& a) {
  const int64_t c0 = std::max<int64_t>(srcPos, 0);
  const int64_t c1 = std::min<int64_t>(srcPos + srcLen, srcSize);
  if (c0 >= c1) return false;
  // Where the clipped source edges land in the destination, to whole pixels; equal lengths map
  // pixel for pixel.
  auto toDst = [&](int64_t s) {
    // Measured from the unclipped srcPos, so a source cut at its edge does not shift. With srcPos
    // -5, both lengths 10 and dstPos 0, the first real column lands at 5, and destination columns
    // 0 to 4 keep their content.
    return dstPos + std::llround(static_cast<double>(s - srcPos) * static_cast<double>(dstLen) /
                                 static_cast<double>(srcLen));
  };
  const int64_t d0 = std::max<int64_t>(toDst(c0), 0);
  const int64_t d1 = std::min<int64_t>(toDst(c1), dstSize);
  if (d0 >= d1) return false;
  auto toFraction = [&](int64_t d) {
    const double s = static_cast<double>(srcPos) +
                     static_cast<double>(d - dstPos) * static_cast<double>(srcLen) / static_cast<double>(dstLen);
    // Rounding d0 and d1 to whole pixels can put the mapped-back edge slightly outside the clipped
    // source, hence the clamp to 0..1.
    return static_cast<float>(std::clamp((s - static_cast<double>(c0)) / static_cast<double>(c1 - c0), 0.0, 1.0));
  };
  a = {static_cast<int>(d0), static_cast<int>(d1), static_cast<int>(c0), static_cast<int>(c1), toFraction(d0),
       toFraction(d1)};
  return true;
}

}  // namespace

bool PictureSizeAllowed(int64_t width, int64_t height) {
  // Both sides are bounded before they are multiplied: at most 10^8 each, their product stays
  // within 10^16 and cannot overflow int64_t.
  return width >= 1 && height >= 1 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
         width * height <= kMaxPicturePixels;
}

bool MakePicture(int width, int height, int channels, uint8_t fill, Picture& out) {
  if (!PictureSizeAllowed(width, height) || (channels != 1 && channels != 3)) return false;
  // Built aside and moved at the end, so out is untouched on failure.
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  try {
    p.pixels.assign(p.Stride() * static_cast<size_t>(height), fill);
  } catch (const std::bad_alloc&) {
    return false;
  }
  out = std::move(p);
  return true;
}

bool PictureOfFrame(platform::RgbFrame&& frame, Picture& out) {
  if (!frame.Valid() || !PictureSizeAllowed(frame.width, frame.height)) return false;
  out.width = frame.width;
  out.height = frame.height;
  out.channels = 3;
  out.pixels = std::move(frame.rgb);
  return true;
}

bool ResamplePicture(const Picture& src, int width, int height, Picture& out) {
  // An unchanged size is a plain copy, which spares the pixels the filter.
  if (width == src.width && height == src.height) {
    try {
      out = src;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  Picture p;
  if (!MakePicture(width, height, src.channels, 0, p)) return false;
  // A stride of 0 tells stb that rows are packed without padding, as Picture keeps them.
  if (!stbir_resize_uint8(src.pixels.data(), src.width, src.height, 0, p.pixels.data(), width, height, 0,
                          src.channels))
    return false;
  out = std::move(p);
  return true;
}

bool BlendPicture(Picture& dst, PixelRect dstRect, const Picture& src, PixelRect srcRect) {
  if (dstRect.width < 1 || dstRect.height < 1 || srcRect.width < 1 || srcRect.height < 1) return false;
  // Blending a picture into itself would overwrite source rows still to be read, so the source is
  // copied first. The copy has another address, so this recurses just once.
  if (&dst == &src) {
    Picture copy;
    try {
      copy = src;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return BlendPicture(dst, dstRect, copy, srcRect);
  }
  Axis ax{}, ay{};
  if (!MapAxis(dstRect.x, dstRect.width, dst.width, srcRect.x, srcRect.width, src.width, ax) ||
      !MapAxis(dstRect.y, dstRect.height, dst.height, srcRect.y, srcRect.height, src.height, ay))
    return true;  // nothing of the source lands inside the destination
  const int w = ax.d1 - ax.d0, h = ay.d1 - ay.d0;
  const size_t dch = static_cast<size_t>(dst.channels);

  // The sizes asked for are compared, not the clipped ones: clipping alone must not turn a plain
  // copy into a resample.
  if (dstRect.width == srcRect.width && dstRect.height == srcRect.height) {
    // Pixel for pixel: destination (x, y) shows source (x - dstRect.x + srcRect.x, ...).
    // Both lie inside their pictures, but the sums on the way may not fit an int.
    const int64_t sx = static_cast<int64_t>(ax.d0) - dstRect.x + srcRect.x;
    const int64_t dy = static_cast<int64_t>(srcRect.y) - dstRect.y;
    for (int y = ay.d0; y < ay.d1; ++y) {
      const uint8_t* in = src.Row(static_cast<int>(y + dy)) + static_cast<size_t>(sx) * src.channels;
      ConvertPixels(in, src.channels, dst.Row(y) + ax.d0 * dch, dst.channels, w);
    }
    return true;
  }

  // Scaled into a patch in the source's channels first, so a failed resize leaves dst unchanged.
  Picture patch;
  if (!MakePicture(w, h, src.channels, 0, patch)) return false;
  const uint8_t* region = src.Row(ay.c0) + static_cast<size_t>(ax.c0) * src.channels;
  // The region starts at the clipped corner but steps by the full source stride. The fractions
  // count within that region, and edge clamping keeps the filter from drawing in pixels outside
  // it.
  if (!stbir_resize_region(region, ax.c1 - ax.c0, ay.c1 - ay.c0, static_cast<int>(src.Stride()),
                           patch.pixels.data(), w, h, 0, STBIR_TYPE_UINT8, src.channels, STBIR_ALPHA_CHANNEL_NONE, 0,
                           STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT,
                           STBIR_COLORSPACE_LINEAR, nullptr, ax.s0, ay.s0, ax.s1, ay.s1))
    return false;
  for (int y = 0; y < h; ++y)
    ConvertPixels(patch.Row(y), src.channels, dst.Row(ay.d0 + y) + ax.d0 * dch, dst.channels, w);
  return true;
}

uint8_t Luma(uint8_t r, uint8_t g, uint8_t b) {
  // The weights add up to 1000 and 500 rounds to nearest, so grey input keeps its value and white
  // stays 255. Pure red gives (76245 + 500) / 1000 = 76.
  return static_cast<uint8_t>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

int64_t PixelAt(const Picture& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return -1;
  const uint8_t* q = p.Row(y) + static_cast<size_t>(x) * p.channels;
  // Repeats the byte in all three places: 0x80 becomes 0x808080.
  if (p.channels == 1) return static_cast<int64_t>(q[0]) * 0x010101;
  return (q[0] << 16) | (q[1] << 8) | q[2];
}

bool SetPixelAt(Picture& p, int x, int y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
  uint8_t* q = p.Row(y) + static_cast<size_t>(x) * p.channels;
  const uint8_t c[3] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
  ConvertPixels(c, 3, q, p.channels, 1);
  return true;
}

platform::RgbFrame ThumbnailOf(const Picture& p, int maxWidth, int maxHeight) {
  platform::RgbFrame frame;
  if (p.width < 1 || p.height < 1 || maxWidth < 1 || maxHeight < 1) return frame;
  // The smaller ratio fits both sides: 400 x 300 into 100 x 100 scales by 0.25 to 100 x 75.
  // Pictures smaller than the box are enlarged.
  const double scale = std::min(static_cast<double>(maxWidth) / p.width, static_cast<double>(maxHeight) / p.height);
  // Keeps a very thin picture at least one pixel wide or high: 1000 x 1 into 100 x 100 rounds to
  // height 0, which becomes 1.
  const int w = std::clamp(static_cast<int>(std::lround(p.width * scale)), 1, maxWidth);
  const int h = std::clamp(static_cast<int>(std::lround(p.height * scale)), 1, maxHeight);
  Picture small;
  if (!ResamplePicture(p, w, h, small)) return frame;
  try {
    frame = platform::RgbFrame::Blank(w, h);
  } catch (const std::bad_alloc&) {
    return platform::RgbFrame();
  }
  if (!frame.Valid()) return frame;
  for (int y = 0; y < h; ++y)
    ConvertPixels(small.Row(y), small.channels, frame.rgb.data() + static_cast<size_t>(y) * w * 3u, 3, w);
  return frame;
}

}  // namespace quivo
