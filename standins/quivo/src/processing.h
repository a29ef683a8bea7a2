// What a video does to each of its pictures before anyone sees it: first what the camera's
// properties make of the scene (lighter or darker, blurred when out of focus), then the SDK's
// processing in one fixed order: deskew's cut to the page, quarter turns, mirror and flip,
// background removal, smoothing, and last grey or black and white.
#pragma once

#include <optional>
#include <vector>

#include "image.h"
#include "platform/pixel_window.h"
#include "platform/text_raster.h"

namespace quivo {

// A watermark line: its drawn text, its top-left corner in the picture and its colour.
struct TextStamp {
  platform::TextMask mask;
  int x = 0, y = 0;
  uint8_t r = 0, g = 0, b = 0;
};

struct Processing {
  // The camera's part.
  int lightness = 0;  // added to every channel
  int defocus = 0;    // blur radius in pixels of a picture of defocusWidth pixels across
  // The SDK's part.
  bool deskew = false;
  int turns = 0;  // quarter turns to the right, 0..3
  bool mirror = false;
  bool flip = false;
  bool delBkColor = false;
  bool smooth = false;
  bool gray = false;
  bool threshold = false;  // black and white; it wins over grey
  // The watermark, drawn after the filters and before grey or black and white, clipped to the picture.
  std::vector<TextStamp> stamps;
};

// Blends a line into the picture by its coverage; what lies outside the picture is left out.
void DrawStamp(const TextStamp& stamp, Picture& picture);

// The picture width a defocus radius is given for; larger pictures blur in proportion.
constexpr int kDefocusWidth = 640;

// The size a frame of width x height has after the processing.
void ProcessedSize(const Processing& p, int width, int height, int& outWidth, int& outHeight);
// Processes the picture in place (RGB in; grey and black and white come out with one channel).
// False when no memory can be had; the picture may then be partly processed.
bool ApplyProcessing(const Processing& p, Picture& picture);
// Cuts the picture to a rectangle, clipped to it; false when nothing of it lies inside.
bool CropPicture(Picture& picture, PixelRect rect);
// A colour frame of a picture (grey repeated); empty when no memory can be had.
platform::RgbFrame FrameOfPicture(const Picture& picture);
// A frame as a view shows it: processed, and with a rectangle outlined when one is given.  The
// frame unprocessed when no memory can be had.
platform::RgbFrame ProcessedFrame(platform::RgbFrame frame, const Processing& p, const PixelRect* outline);

}  // namespace quivo
