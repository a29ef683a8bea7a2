// Text through stb_truetype over the system's CJK font.
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/text_raster.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace platform {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr int kMaxHeight = 4096;

// info keeps a pointer into data, so data must not change or move after stbtt_InitFont.
struct Font {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  bool ok = false;
};

// Loads the file on the first call and keeps the result for the life of the process. A failure is
// kept too and is not tried again.
const Font& SystemFont() {
  static Font* font = [] {
    auto* f = new Font;
    if (FILE* file = std::fopen(kFontFile, "rb")) {
      unsigned char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) f->data.insert(f->data.end(), buffer, buffer + n);
      std::fclose(file);
      // The file is a collection of faces; index 0 takes the first.
      const int offset = stbtt_GetFontOffsetForIndex(f->data.data(), 0);
      f->ok = offset >= 0 && stbtt_InitFont(&f->info, f->data.data(), offset) != 0;
    }
    return f;
  }();
  return *font;
}

}  // namespace

// Gives a mask of one coverage byte per pixel, row by row from the top. The mask stays empty for
// empty text, a height of 0 or beyond kMaxHeight, an unusable font or a result that is too large.
TextMask RasterizeText(const TextFont& font, const std::wstring& text) {
  TextMask mask;
  const int em = font.height < 0 ? -font.height : font.height;
  if (text.empty() || em == 0 || em > kMaxHeight) return mask;
  const Font& f = SystemFont();
  if (!f.ok) return mask;
  static std::mutex lock;  // the font's info is read only, its scratch buffers are not
  std::lock_guard<std::mutex> guard(lock);
  // A negative height sets the em size, a positive one the distance from ascent to descent. So -16
  // gives larger glyphs than 16 in a font whose ascent and descent add up to more than its em.
  const float scale = font.height < 0 ? stbtt_ScaleForMappingEmToPixels(&f.info, static_cast<float>(em))
                                      : stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(em));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
  // Rows count down from the top, and the font's descent is negative. Scaled values of 14.2 and
  // -3.6 give baseline 15 and lineHeight 15 + 4 = 19.
  const int baseline = static_cast<int>(std::ceil(ascent * scale));
  const int lineHeight = baseline + static_cast<int>(std::ceil(-descent * scale));
  // The advances first: the mask's width.
  double advance = 0;
  // No kerning is applied. The drawing loop below must advance in the same way, or the text would
  // not fit the width.
  for (wchar_t ch : text) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f.info, static_cast<int>(ch), &adv, &lsb);
    advance += adv * scale;
  }
  // The extra columns that the sheared top needs: 5 for a lineHeight of 20.
  const int slant = font.italic ? lineHeight / 4 : 0;
  // 64 bits, so that the product in the size test cannot overflow.
  const int64_t width = static_cast<int64_t>(std::ceil(advance)) + slant + 1;
  if (width < 1 || width * lineHeight > 64 * 1024 * 1024) return mask;
  mask.width = static_cast<int>(width);
  mask.height = lineHeight;
  mask.coverage.assign(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height), 0);
  // Keeps the fractions and is cut to a whole column only per glyph, so rounding errors do not add
  // up along the line.
  double pen = 0;
  for (wchar_t ch : text) {
    const int cp = static_cast<int>(ch);
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f.info, cp, &adv, &lsb);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is relative to the pen and the baseline, so y0 is negative above the baseline. A
    // blank has an empty box and only moves the pen.
    stbtt_GetCodepointBitmapBox(&f.info, cp, scale, scale, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    if (gw > 0 && gh > 0) {
      std::vector<unsigned char> glyph(static_cast<size_t>(gw) * static_cast<size_t>(gh));
      stbtt_MakeCodepointBitmap(&f.info, glyph.data(), gw, gh, gw, scale, scale, cp);
      for (int gy = 0; gy < gh; ++gy) {
        const int y = baseline + y0 + gy;
        if (y < 0 || y >= mask.height) continue;
        // The shift shrinks to 0 at the bottom row. With slant 5 and height 20, row 0 moves by 5 *
        // 19 / 20 = 4 columns and row 19 by none.
        const int shear = slant ? slant * (mask.height - 1 - y) / mask.height : 0;
        for (int gx = 0; gx < gw; ++gx) {
          const int x = static_cast<int>(pen) + x0 + gx + shear;
          if (x < 0 || x >= mask.width) continue;
          uint8_t& c = mask.coverage[static_cast<size_t>(y) * mask.width + x];
          const unsigned char g = glyph[static_cast<size_t>(gy) * gw + gx];
          // Keeps the stronger value, so a glyph's box that overlaps its neighbour does not wipe
          // it out.
          if (g > c) c = g;
        }
      }
    }
    pen += adv * scale;
  }
  // Fills one row across the advance width, leaving out the columns added for the slant.
  const auto rule = [&](int y) {
    if (y < 0 || y >= mask.height) return;
    for (int x = 0; x < static_cast<int>(std::ceil(advance)); ++x) mask.coverage[static_cast<size_t>(y) * mask.width + x] = 255;
  };
  // One row below the baseline, or the last row if the font leaves none below it.
  if (font.underline) rule(std::min(baseline + 1, mask.height - 1));
  // Two thirds of the way down to the baseline: row 10 for baseline 15.
  if (font.strikeOut) rule(baseline * 2 / 3);
  return mask;
}

}  // namespace platform
