// The pictures of the virtual cameras: a light page with dark lines of text on a darker desk, and a
// row of blocks on the page of which one is lit, moving on by one every second.  Each new page laid
// before the camera has lines of other lengths.  And the pictures of the thumbnail strip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pixel_window.h"

namespace quivo {

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kDeskColor{58, 50, 44};
constexpr Rgb kPaperColor{240, 238, 230};
constexpr Rgb kInkColor{40, 40, 52};
constexpr Rgb kBlockColor{70, 110, 200};
constexpr Rgb kLitBlockColor{230, 90, 40};
constexpr Rgb kStripColor{212, 212, 212};
constexpr Rgb kSlotColor{180, 180, 180};
constexpr Rgb kCardColor{245, 245, 245};
constexpr int kBlockCount = 8;
constexpr int kStripSlots = 5;

struct Box {
  int x0, y0, x1, y1;  // x1 and y1 exclusive
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Where things are on a frame of that size; the page is empty on frames too small to hold one.
struct PageLayout {
  Box page;
  Box firstLine;  // the first bar of text; the others follow below at twice its height
  int lineCount;
  Box firstBlock;  // the blocks stand side by side, a block's width apart
};

PageLayout LayoutPage(int width, int height);
// The index of the lit block after elapsedMs of video.
int LitBlock(uint64_t elapsedMs);
// The length of text line i of a page in percent of the text width; 0 for a gap.
int LinePercent(int page, int line);
// The words of text line i of a page ("" for a gap), single spaces between them: the line is drawn
// as kLineCells * LinePercent / 100 equal character cells, each word a bar over its letters' cells.
constexpr int kLineCells = 40;
std::wstring LineText(int page, int line);
// What a frame of that size shows of a page: its lines' texts, each ended by '\n'.
std::wstring PageText(int page, int width, int height);
// The frame of a video of that size after elapsedMs showing a page; empty for a size RgbFrame
// cannot hold.
platform::RgbFrame RenderPage(int width, int height, uint64_t elapsedMs, int page = 0);
// What a live view shows of a video of that size: the same page drawn small enough to fit 640 x 480
// with its proportions kept (never larger than the video), so painting it keeps up with the video.
platform::RgbFrame RenderPreview(int width, int height, uint64_t elapsedMs, int page = 0);
// The size of that preview.
void PreviewSize(int width, int height, int& previewWidth, int& previewHeight);
// The picture of a thumbnail strip: a tall light column of slots, the last pictures given shown in
// them newest on top, fitted and centred, and a plain card for each null one.
platform::RgbFrame RenderStrip(const std::vector<std::shared_ptr<const platform::RgbFrame>>& pictures);
// The strip with no entries: empty slots.
platform::RgbFrame RenderEmptyStrip();
// The inside of a strip slot (0 the top one), where a picture fits.
Box StripSlotInside(int slot);

}  // namespace quivo
