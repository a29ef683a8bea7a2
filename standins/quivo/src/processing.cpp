/*
 * Applies a Processing record to a picture in place, one step after another. ApplyProcessing sets
 * the order: the cut, the turns, mirror and flip go through Remap, which builds a new picture and
 * moves it in, while lightness, blur, background removal and stamps write into the pixels already
 * there. ProcessedSize and ApplyProcessing share PageRect, so the predicted size agrees with the
 * real cut. ProcessedFrame runs the whole chain for a frame and falls back to an untouched copy. A
 * step that fails returns false at once, and the steps before it stay applied.
 */
#include "processing.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "frames.h"

namespace quivo {
namespace {

// Paper and anything as light becomes white when the background goes.
constexpr int kBackgroundLuma = 190;
// A pixel of a black-and-white picture is white unless it is this much darker than around it.
constexpr int kThresholdOffset = 12;

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The page of a frame of that size, where deskew cuts; the whole frame when it holds no page.
PixelRect PageRect(int width, int height) {
  const Box page = LayoutPage(width, height).page;
  if (page.Empty()) return {0, 0, width, height};
  return {page.x0, page.y0, page.x1 - page.x0, page.y1 - page.y0};
}

// Each output pixel (x, y) of an out picture of outWidth x outHeight takes the input pixel at
// map(x, y).
template <typename Map>
bool Remap(Picture& picture, int outWidth, int outHeight, Map map) {
  // The input stays whole until the loop ends, so map may read its pixels in any order. Map must
  // return coordinates inside the input, as nothing here checks them. If the new picture cannot be
  // made, the old one is unchanged.
  Picture out;
  if (!MakePicture(outWidth, outHeight, picture.channels, 0, out)) return false;
  const size_t c = static_cast<size_t>(picture.channels);
  for (int y = 0; y < outHeight; ++y) {
    uint8_t* to = out.Row(y);
    for (int x = 0; x < outWidth; ++x, to += c) {
      const auto [sx, sy] = map(x, y);
      std::copy_n(picture.Row(sy) + static_cast<size_t>(sx) * c, c, to);
    }
  }
  picture = std::move(out);
  return true;
}

// A box blur of that radius, one axis after the other, edges repeated.
bool Blur(Picture& picture, int radius) {
  if (radius < 1) return true;
  const int w = picture.width, h = picture.height, c = picture.channels;
  const int n = 2 * radius + 1;
  try {
    std::vector<uint8_t> line;
    // Rows.
    line.resize(static_cast<size_t>(w) * static_cast<size_t>(c));
    for (int y = 0; y < h; ++y) {
      uint8_t* row = picture.Row(y);
      // The row is overwritten as the window moves, and later windows still need its old values,
      // so the sums read this copy.
      std::copy_n(row, line.size(), line.begin());
      for (int ch = 0; ch < c; ++ch) {
        auto at = [&](int x) { return static_cast<int>(line[static_cast<size_t>(std::clamp(x, 0, w - 1) * c + ch)]); };
        int sum = 0;
        for (int x = -radius; x <= radius; ++x) sum += at(x);
        for (int x = 0; x < w; ++x) {
          row[static_cast<size_t>(x * c + ch)] = static_cast<uint8_t>(sum / n);
          // Slides the window by one pixel: with radius 1 at x = 4 it held pixels 3 to 5, so 6
          // comes in and 3 goes out. Clamped indexes repeat the edge pixel, which keeps n the
          // right divisor at the borders too.
          sum += at(x + radius + 1) - at(x - radius);
        }
      }
    }
    // Columns.
    line.resize(static_cast<size_t>(h));
    for (int x = 0; x < w; ++x) {
      for (int ch = 0; ch < c; ++ch) {
        for (int y = 0; y < h; ++y) line[static_cast<size_t>(y)] = picture.Row(y)[x * c + ch];
        auto at = [&](int y) { return static_cast<int>(line[static_cast<size_t>(std::clamp(y, 0, h - 1))]); };
        int sum = 0;
        for (int y = -radius; y <= radius; ++y) sum += at(y);
        for (int y = 0; y < h; ++y) {
          picture.Row(y)[x * c + ch] = static_cast<uint8_t>(sum / n);
          sum += at(y + radius + 1) - at(y - radius);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ToGrey(Picture& picture) {
  if (picture.channels == 1) return true;
  Picture grey;
  if (!MakePicture(picture.width, picture.height, 1, 0, grey)) return false;
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* from = picture.Row(y);
    uint8_t* to = grey.Row(y);
    for (int x = 0; x < picture.width; ++x, from += 3) to[x] = Luma(from[0], from[1], from[2]);
  }
  picture = std::move(grey);
  return true;
}

// Black and white by the mean of a square around each pixel, from a table of sums.
bool AdaptiveThreshold(Picture& picture) {
  if (!ToGrey(picture)) return false;
  const int w = picture.width, h = picture.height;
  // A 640 by 480 picture gives 480 / 32 = 15, a window of 31 by 31; shorter sides below 160 give
  // the least radius, 4.
  const int r = std::max(4, std::min(w, h) / 32);
  try {
    // The extra row and column of zeros let windows touching the top or left edge use the same
    // formula as the rest.
    std::vector<uint64_t> sums(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1), 0);
    auto S = [&](int x, int y) -> uint64_t& { return sums[static_cast<size_t>(y) * static_cast<size_t>(w + 1) + x]; };
    for (int y = 0; y < h; ++y) {
      uint64_t rowSum = 0;
      for (int x = 0; x < w; ++x) {
        rowSum += picture.Row(y)[x];
        S(x + 1, y + 1) = S(x + 1, y) + rowSum;
      }
    }
    for (int y = 0; y < h; ++y) {
      const int y0 = std::max(0, y - r), y1 = std::min(h, y + r + 1);
      uint8_t* row = picture.Row(y);
      for (int x = 0; x < w; ++x) {
        const int x0 = std::max(0, x - r), x1 = std::min(w, x + r + 1);
        // The running difference can dip below zero; unsigned arithmetic wraps, and adding the
        // last corner brings back the true sum.
        const uint64_t total = S(x1, y1) - S(x0, y1) - S(x1, y0) + S(x0, y0);
        const int64_t count = static_cast<int64_t>(x1 - x0) * (y1 - y0);
        const int64_t mean = static_cast<int64_t>(total) / count;
        // With a mean of 200 a pixel of 188 is still white and 187 is black, so an even area comes
        // out white.
        row[x] = row[x] + kThresholdOffset >= mean ? 255 : 0;
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void ProcessedSize(const Processing& p, int width, int height, int& outWidth, int& outHeight) {
  // Must follow the size-changing steps of ApplyProcessing in their order: the page is found in
  // the unturned frame, and an odd number of turns then swaps the sides.
  if (p.deskew) {
    const PixelRect page = PageRect(width, height);
    width = page.width;
    height = page.height;
  }
  if (p.turns % 2 != 0) std::swap(width, height);
  outWidth = width;
  outHeight = height;
}

bool CropPicture(Picture& picture, PixelRect rect) {
  // The edges are worked out in 64 bits so that x + width cannot overflow. A rectangle at x = -10
  // and 50 wide keeps columns 0 to 39.
  const int64_t x0 = std::max<int64_t>(rect.x, 0), y0 = std::max<int64_t>(rect.y, 0);
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(rect.x) + rect.width, picture.width);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(rect.y) + rect.height, picture.height);
  if (x0 >= x1 || y0 >= y1) return false;
  const int ox = static_cast<int>(x0), oy = static_cast<int>(y0);
  return Remap(picture, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0),
               [&](int x, int y) { return std::pair{x + ox, y + oy}; });
}

bool ApplyProcessing(const Processing& p, Picture& picture) {
  if (picture.width < 1 || picture.height < 1) return false;
  if (p.lightness != 0)
    for (uint8_t& b : picture.pixels) b = Clamp(b + p.lightness);
  if (p.defocus > 0) {
    // A defocus of 3 on a picture 1280 wide gives radius 6; a quotient of 0 is raised to 1.
    const int64_t radius = static_cast<int64_t>(p.defocus) * picture.width / kDefocusWidth;
    if (!Blur(picture, static_cast<int>(std::clamp<int64_t>(radius, 1, 64)))) return false;
  }
  if (p.deskew && !CropPicture(picture, PageRect(picture.width, picture.height))) return false;
  const int w = picture.width, h = picture.height;
  // Brings negative turns into 0..3 as well: -1 becomes 3, one turn to the left.
  switch (((p.turns % 4) + 4) % 4) {
    case 1:  // right: the left column becomes the top row
      if (!Remap(picture, h, w, [&](int x, int y) { return std::pair{y, h - 1 - x}; })) return false;
      break;
    case 2:
      if (!Remap(picture, w, h, [&](int x, int y) { return std::pair{w - 1 - x, h - 1 - y}; })) return false;
      break;
    case 3:  // left: the right column becomes the top row
      if (!Remap(picture, h, w, [&](int x, int y) { return std::pair{w - 1 - y, x}; })) return false;
      break;
    default:
      break;
  }
  // Read again because an odd turn swaps the sides; mirror and flip act on the turned picture.
  const int pw = picture.width, ph = picture.height;
  if (p.mirror && !Remap(picture, pw, ph, [&](int x, int y) { return std::pair{pw - 1 - x, y}; })) return false;
  if (p.flip && !Remap(picture, pw, ph, [&](int x, int y) { return std::pair{x, ph - 1 - y}; })) return false;
  if (p.delBkColor) {
    const size_t c = static_cast<size_t>(picture.channels);
    for (size_t i = 0; i + c <= picture.pixels.size(); i += c) {
      uint8_t* px = picture.pixels.data() + i;
      const int luma = c == 3 ? Luma(px[0], px[1], px[2]) : px[0];
      if (luma >= kBackgroundLuma) std::fill_n(px, c, uint8_t{255});
    }
  }
  if (p.smooth && !Blur(picture, 1)) return false;
  // Stamps need three channels, so they come before either conversion. The threshold makes its own
  // grey, so gray is not looked at when both are set.
  for (const TextStamp& stamp : p.stamps) DrawStamp(stamp, picture);
  if (p.threshold) return AdaptiveThreshold(picture);
  if (p.gray) return ToGrey(picture);
  return true;
}

void DrawStamp(const TextStamp& stamp, Picture& picture) {
  const platform::TextMask& m = stamp.mask;
  if (picture.channels != 3 || m.width < 1 || m.height < 1) return;
  const int64_t x0 = std::max<int64_t>(stamp.x, 0), y0 = std::max<int64_t>(stamp.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{stamp.x} + m.width, picture.width);
  const int64_t y1 = std::min<int64_t>(int64_t{stamp.y} + m.height, picture.height);
  const uint8_t colour[3] = {stamp.r, stamp.g, stamp.b};
  for (int64_t y = y0; y < y1; ++y) {
    uint8_t* row = picture.Row(static_cast<int>(y));
    // Mask positions count from the stamp's own corner: at stamp.x = -5, picture column 0 reads
    // mask column 5.
    const uint8_t* cover = m.coverage.data() + static_cast<size_t>(y - stamp.y) * static_cast<size_t>(m.width);
    for (int64_t x = x0; x < x1; ++x) {
      const int a = cover[x - stamp.x];
      if (a == 0) continue;
      uint8_t* px = row + x * 3;
      // Adding 127 rounds to the nearest value: colour 255 at coverage 128 over 0 gives 32767 /
      // 255 = 128. Coverage 255 gives the colour exactly.
      for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>((colour[c] * a + px[c] * (255 - a) + 127) / 255);
    }
  }
}

platform::RgbFrame FrameOfPicture(const Picture& picture) {
  platform::RgbFrame f = platform::RgbFrame::Blank(picture.width, picture.height);
  if (!f.Valid()) return f;
  if (picture.channels == 3) {
    std::copy(picture.pixels.begin(), picture.pixels.end(), f.rgb.begin());
  } else {
    for (size_t i = 0; i < picture.pixels.size(); ++i) std::fill_n(f.rgb.begin() + static_cast<std::ptrdiff_t>(i * 3), 3, picture.pixels[i]);
  }
  return f;
}

platform::RgbFrame ProcessedFrame(platform::RgbFrame frame, const Processing& p, const PixelRect* outline) {
  // Copied before the move below gives frame away, since the failure paths return it.
  const platform::RgbFrame original = frame;
  Picture picture;
  if (!PictureOfFrame(std::move(frame), picture) || !ApplyProcessing(p, picture)) return original;
  platform::RgbFrame out = FrameOfPicture(picture);
  if (!out.Valid()) return original;
  if (outline) {
    // A one-pixel frame in the lit block's colour, clipped to the picture.
    const int x0 = std::max(outline->x, 0), y0 = std::max(outline->y, 0);
    // x1 and y1 are the last column and row inside, hence the - 1. A side that lies outside the
    // picture is drawn along the picture's edge instead.
    const int x1 = std::min<int64_t>(static_cast<int64_t>(outline->x) + outline->width, out.width) - 1;
    const int y1 = std::min<int64_t>(static_cast<int64_t>(outline->y) + outline->height, out.height) - 1;
    auto put = [&](int x, int y) {
      uint8_t* px = out.rgb.data() + (static_cast<size_t>(y) * out.width + x) * 3u;
      px[0] = kLitBlockColor.r;
      px[1] = kLitBlockColor.g;
      px[2] = kLitBlockColor.b;
    };
    if (x0 <= x1 && y0 <= y1) {
      for (int x = x0; x <= x1; ++x) put(x, y0), put(x, y1);
      for (int y = y0; y <= y1; ++y) put(x0, y), put(x1, y);
    }
  }
  return out;
}

}  // namespace quivo
