// Pictures: sizes allowed, resampling, blending by rectangles (clipped, scaled, between colour and
// grey), and the encoders' refusals and run-length coding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "image_file.h"

namespace {

using quivo::Picture;
using quivo::PixelRect;

constexpr int kWhite = 0xFFFFFF;

// A 4 x 3 colour picture whose every pixel tells where it came from: 0xXY00ZZ with X its column
// and Y its row, so a flip, a swap or an off-by-one shows in the value.
int Tag(int x, int y) { return (x << 20) | (y << 16) | (0x10 + x + 4 * y); }

// Tag(3, 2) is 0x32001B: column 3, row 2, and 0x10 + 3 + 8 in blue. Column and row have four bits
// each, so sides must stay at 16 or below. Green is always 0, so a copied pixel cannot be mistaken
// for white.
Picture Source(int w = 4, int h = 3) {
  Picture p;
  // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and compiles only
  // in a void function.
  EXPECT_TRUE(quivo::MakePicture(w, h, 3, 0, p));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) quivo::SetPixelAt(p, x, y, static_cast<uint32_t>(Tag(x, y)));
  return p;
}

Picture White(int w, int h, int channels = 3) {
  Picture p;
  EXPECT_TRUE(quivo::MakePicture(w, h, channels, 255, p));
  return p;
}

// The destination as rows of hex values, so a failure shows the whole picture.
std::string Dump(const Picture& p) {
  std::string s;
  char buf[16];
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      std::snprintf(buf, sizeof buf, " %06x", static_cast<unsigned>(quivo::PixelAt(p, x, y)));
      s += buf;
    }
    s += '\n';
  }
  return s;
}

// The expected picture: white, except where fn(x, y) gives a source position.
template <typename Fn>
std::string Expected(int w, int h, Fn&& fn) {
  Picture p = White(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sx = 0, sy = 0;
      // fn answers in two parts: its result says whether the pixel was copied at all, and sx and
      // sy say from where. On false the white stays.
      if (fn(x, y, sx, sy)) quivo::SetPixelAt(p, x, y, static_cast<uint32_t>(Tag(sx, sy)));
    }
  return Dump(p);
}

TEST(Pictures, SizesAreBoundedByTheirPixelCount) {
  // The limit is 100,000,000 pixels, whatever the shape: 10000 x 10000 just meets it and one more
  // row goes over. 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits and look small, so the
  // product has to be taken in 64 bits.
  const struct {
    int64_t w, h;
    bool allowed;
  } cases[] = {{1, 1, true},          {0, 1, false},        {1, 0, false},
               {-4, 3, false},        {4192, 1944, true},   {2592, 3888, true},
               {10000, 10000, true},  {10000, 10001, false}, {100000000, 1, true},
               {1, 100000001, false}, {65536, 65536, false}};
  for (const auto& c : cases) EXPECT_EQ(quivo::PictureSizeAllowed(c.w, c.h), c.allowed) << c.w << " x " << c.h;
  Picture p;
  EXPECT_FALSE(quivo::MakePicture(4, 3, 2, 0, p));
  EXPECT_FALSE(quivo::MakePicture(4, 3, 4, 0, p));
  EXPECT_FALSE(quivo::MakePicture(0, 3, 3, 0, p));
  // One channel and no padding between rows: 4 x 3 gives exactly 12 bytes, each the fill value.
  ASSERT_TRUE(quivo::MakePicture(4, 3, 1, 9, p));
  EXPECT_EQ(p.pixels, std::vector<uint8_t>(12, 9));
}

TEST(Pictures, PixelsReadAndWriteInColourAndGrey) {
  Picture colour = Source();
  EXPECT_EQ(quivo::PixelAt(colour, 3, 2), Tag(3, 2));
  // Outside the picture a read gives -1, which no colour can equal, and a write is refused.
  EXPECT_EQ(quivo::PixelAt(colour, 4, 0), -1);
  EXPECT_EQ(quivo::PixelAt(colour, 0, -1), -1);
  EXPECT_FALSE(quivo::SetPixelAt(colour, 0, 3, 0));
  Picture grey = White(2, 1, 1);
  ASSERT_TRUE(quivo::SetPixelAt(grey, 1, 0, 0x204080));
  // A colour written to a grey picture is stored as its luma, and reading repeats that byte in all
  // three channels: multiplying by 0x010101 turns 0x3E into 0x3E3E3E.
  EXPECT_EQ(quivo::PixelAt(grey, 1, 0), 0x010101 * quivo::Luma(0x20, 0x40, 0x80));
  EXPECT_EQ(quivo::Luma(255, 255, 255), 255);
  EXPECT_EQ(quivo::Luma(0, 0, 0), 0);
  // These fit the usual weights 0.299, 0.587 and 0.114 rounded to the nearest: 0.587 x 255 is
  // 149.7 and gives 150, where cutting off would give 149.
  EXPECT_EQ(quivo::Luma(255, 0, 0), 76);
  EXPECT_EQ(quivo::Luma(0, 255, 0), 150);
  EXPECT_EQ(quivo::Luma(0, 0, 255), 29);
}

TEST(Blend, CopiesRegionsPixelForPixelClippedOnBothSides) {
  const Picture src = Source();  // 4 x 3
  // The offset is the destination corner minus the source corner, and clipping must not change it,
  // only shrink the region. In the last case 2 - (-1) = 3, so source (0, 0) lands at (3, 3), and
  // the rectangle's end at 2 + 4 = 6 and 2 + 3 = 5 closes the region.
  const struct Case {
    const char* name;
    PixelRect dst, src;
    int dx, dy;  // destination (x, y) shows source (x - dx, y - dy) inside the copied region
    int x0, y0, x1, y1;  // that region in the destination, x1 and y1 exclusive
  } cases[] = {
      {"whole source inside", {1, 1, 4, 3}, {0, 0, 4, 3}, 1, 1, 1, 1, 5, 4},
      {"part of the source", {0, 2, 2, 2}, {1, 1, 2, 2}, -1, 1, 0, 2, 2, 4},
      {"destination past the top-left", {-1, -2, 4, 3}, {0, 0, 4, 3}, -1, -2, 0, 0, 3, 1},
      {"destination past the bottom-right", {4, 3, 4, 3}, {0, 0, 4, 3}, 4, 3, 4, 3, 6, 5},
      {"source past its right and bottom", {0, 0, 4, 3}, {2, 1, 4, 3}, -2, -1, 0, 0, 2, 2},
      {"source past its top-left", {2, 2, 4, 3}, {-1, -1, 4, 3}, 3, 3, 3, 3, 6, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture dst = White(6, 5);
    // Both rectangles of a case have the same size, so nothing is resampled and the values can be
    // compared exactly.
    ASSERT_TRUE(quivo::BlendPicture(dst, c.dst, src, c.src));
    EXPECT_EQ(Dump(dst), Expected(6, 5, [&](int x, int y, int& sx, int& sy) {
                if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1) return false;
                sx = x - c.dx;
                sy = y - c.dy;
                return true;
              }));
  }
}

TEST(Blend, RefusesEmptyRectanglesAndLeavesNoOverlapAlone) {
  const Picture src = Source();
  Picture dst = White(6, 5);
  const std::string before = Dump(dst);
  EXPECT_FALSE(quivo::BlendPicture(dst, {0, 0, 0, 3}, src, {0, 0, 4, 3}));
  EXPECT_FALSE(quivo::BlendPicture(dst, {0, 0, 4, 3}, src, {0, 0, 4, -1}));
  // Rectangles that miss a picture are no error: the call succeeds and draws nothing. Only a side
  // of zero or less is refused.
  EXPECT_TRUE(quivo::BlendPicture(dst, {6, 0, 4, 3}, src, {0, 0, 4, 3}));   // right of the destination
  EXPECT_TRUE(quivo::BlendPicture(dst, {0, 0, 4, 3}, src, {0, 3, 4, 3}));   // below the source
  EXPECT_TRUE(quivo::BlendPicture(dst, {0, 0, 4, 3}, src, {-4, 0, 4, 3}));  // left of the source
  // The right edge, 2147483000 + 2000, is beyond the largest 32-bit int; wrapped to a negative
  // number it would spoil the overlap test.
  EXPECT_TRUE(quivo::BlendPicture(dst, {2147483000, 0, 2000, 3}, src, {0, 0, 4, 3}));
  EXPECT_EQ(Dump(dst), before);
}

TEST(Blend, IntoItselfReadsThePixelsAsTheyWere) {
  Picture p = Source();
  // Columns 0 to 2 move to 1 to 3, so source and destination overlap. Copied in place from left to
  // right, column 1 would be overwritten before it is read and column 0 would smear across the
  // whole row.
  ASSERT_TRUE(quivo::BlendPicture(p, {1, 0, 3, 3}, p, {0, 0, 3, 3}));
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(quivo::PixelAt(p, 0, y), Tag(0, y));
    for (int x = 1; x < 4; ++x) EXPECT_EQ(quivo::PixelAt(p, x, y), Tag(x - 1, y)) << x << ", " << y;
  }
}

TEST(Blend, ConvertsBetweenColourAndGrey) {
  const Picture src = Source();
  Picture grey = White(4, 3, 1);
  ASSERT_TRUE(quivo::BlendPicture(grey, {0, 0, 4, 3}, src, {0, 0, 4, 3}));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const int t = Tag(x, y);
      EXPECT_EQ(quivo::PixelAt(grey, x, y), 0x010101 * quivo::Luma(t >> 16 & 255, t >> 8 & 255, t & 255));
    }
  Picture colour = White(5, 3);
  ASSERT_TRUE(quivo::BlendPicture(colour, {1, 0, 4, 3}, grey, {0, 0, 4, 3}));
  // Column 0 lies left of the destination rectangle and stays white; grey column 3 lands at 1 + 3
  // = 4, its value in all three channels.
  EXPECT_EQ(quivo::PixelAt(colour, 0, 0), kWhite);
  EXPECT_EQ(quivo::PixelAt(colour, 4, 2), quivo::PixelAt(grey, 3, 2));
}

// Red on the left half, blue on the right.
Picture Halves(int w, int h) {
  Picture p = White(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) quivo::SetPixelAt(p, x, y, x < w / 2 ? 0xFF0000 : 0x0000FF);
  return p;
}

// A colour close to the expected one, channel by channel.
::testing::AssertionResult Near(int64_t actual, int expected, int tolerance = 12) {
  // Blue, green, then red. A -1 from outside the picture reads as 255 in every channel, so it is
  // near neither pure red nor pure blue.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>(actual >> shift & 255), e = expected >> shift & 255;
    if (a < e - tolerance || a > e + tolerance)
      return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST(Blend, ScalesWhenTheSizesDifferKeepingTheMappingWhenClipped) {
  const Picture halves = Halves(16, 4);
  Picture shrunk = White(6, 1);
  // Four source columns go into each destination pixel: pixel 1 covers columns 0 to 3 and pixel 4
  // covers 12 to 15, both clear of the colour change at column 8. The pixels on either side of the
  // rectangle must not be touched.
  ASSERT_TRUE(quivo::BlendPicture(shrunk, {1, 0, 4, 1}, halves, {0, 0, 16, 4}));
  EXPECT_EQ(quivo::PixelAt(shrunk, 0, 0), kWhite);
  EXPECT_TRUE(Near(quivo::PixelAt(shrunk, 1, 0), 0xFF0000));
  EXPECT_TRUE(Near(quivo::PixelAt(shrunk, 4, 0), 0x0000FF));
  EXPECT_EQ(quivo::PixelAt(shrunk, 5, 0), kWhite);

  // Only the right half of the source rectangle lies on the 2 x 1 source: it lands on the right
  // half of the destination rectangle, scaled four times, and the left half stays white.
  const Picture two = Halves(2, 1);
  Picture wide = White(8, 1);
  // Source column 0 is the third of the rectangle's four columns, so it starts at 2 x 8 / 4 = 4.
  // Working out the scale after clipping would instead stretch the two pixels over all eight.
  ASSERT_TRUE(quivo::BlendPicture(wide, {0, 0, 8, 1}, two, {-2, 0, 4, 1}));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(quivo::PixelAt(wide, x, 0), kWhite) << x;
  EXPECT_TRUE(Near(quivo::PixelAt(wide, 4, 0), 0xFF0000));
  EXPECT_TRUE(Near(quivo::PixelAt(wide, 7, 0), 0x0000FF));
}

TEST(Resample, KeepsThePictureInPlaceAtTheNewSize) {
  const Picture halves = Halves(40, 30);
  Picture out;
  ASSERT_TRUE(quivo::ResamplePicture(halves, 10, 9, out));
  EXPECT_EQ(out.width, 10);
  EXPECT_EQ(out.height, 9);
  EXPECT_EQ(out.channels, 3);
  EXPECT_TRUE(Near(quivo::PixelAt(out, 0, 0), 0xFF0000, 2));
  EXPECT_TRUE(Near(quivo::PixelAt(out, 9, 8), 0x0000FF, 2));
  // Wider and lower in the same call, from 40 x 30 to 81 x 7, and into a picture that already
  // holds an earlier result.
  ASSERT_TRUE(quivo::ResamplePicture(halves, 81, 7, out));
  EXPECT_TRUE(Near(quivo::PixelAt(out, 0, 6), 0xFF0000, 2));
  EXPECT_TRUE(Near(quivo::PixelAt(out, 80, 0), 0x0000FF, 2));

  Picture grey = White(7, 5, 1);
  // A flat picture must stay flat to the last unit, borders included; filter weights that do not
  // add up to one would show here as another grey.
  std::fill(grey.pixels.begin(), grey.pixels.end(), 77);
  ASSERT_TRUE(quivo::ResamplePicture(grey, 3, 2, out));
  EXPECT_EQ(out.pixels, std::vector<uint8_t>(6, 77));

  // At an unchanged size the result is the same bytes, with no filtering.
  ASSERT_TRUE(quivo::ResamplePicture(halves, 40, 30, out));
  EXPECT_EQ(out.pixels, halves.pixels);
  EXPECT_FALSE(quivo::ResamplePicture(halves, 0, 30, out));
  EXPECT_FALSE(quivo::ResamplePicture(halves, 40, -1, out));
  EXPECT_FALSE(quivo::ResamplePicture(halves, 100000, 100000, out));
  EXPECT_EQ(out.width, 40);  // untouched by a refusal
}

TEST(Thumbnails, FitTheBoxKeepingTheShape) {
  const Picture wide = Halves(200, 50);
  const platform::RgbFrame t = quivo::ThumbnailOf(wide, 76, 76);
  ASSERT_TRUE(t.Valid());
  // The tighter side sets the scale: 76 / 200 = 0.38, and 50 x 0.38 = 19.
  EXPECT_EQ(t.width, 76);
  EXPECT_EQ(t.height, 19);
  const platform::RgbFrame tall = quivo::ThumbnailOf(White(3, 300, 1), 76, 76);
  ASSERT_TRUE(tall.Valid());
  // 3 x 76 / 300 is 0.76, less than a pixel, yet the side must come out as 1 because a frame of
  // width 0 would not be valid. The grey picture also becomes a three-channel frame.
  EXPECT_EQ(tall.width, 1);
  EXPECT_EQ(tall.height, 76);
  EXPECT_EQ(tall.rgb[0], 255);
}

TEST(ImageFiles, TheExtensionPicksTheFormatInAnyCase) {
  using F = quivo::ImageFormat;
  // What counts is the text after the last dot of the last path part: a dot in a folder name gives
  // no format, and neither does an inner extension as in a.png.bak. The longer spellings jpeg and
  // tiff are not accepted.
  const struct {
    const wchar_t* path;
    std::optional<F> format;
  } cases[] = {
      {L"C:\\caps\\0223104658007.jpg", F::kJpg}, {L"a.JPG", F::kJpg},       {L"a.Bmp", F::kBmp},
      {L"a.png", F::kPng},                       {L"x/y.TIF", F::kTif},      {L"a.tga", F::kTga},
      {L"a.pcx", F::kPcx},                       {L"c:\\f.d\\a.ras", F::kRas}, {L"a.jpeg", std::nullopt},
      {L"a.tiff", std::nullopt},                 {L"a.pdf", std::nullopt},   {L"a.", std::nullopt},
      {L"noext", std::nullopt},                  {L"dir.png\\file", std::nullopt}, {L"a.png.bak", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(quivo::FormatOfPath(c.path), c.format) << std::string(c.path, c.path + wcslen(c.path));
}

TEST(ImageFiles, ResolutionsInPixelsPerMetreAreRounded) {
  // Dots per inch divided by 0.0254: 200 gives 7874.02 and 72 gives 2834.65, which must round up
  // to 2835.
  EXPECT_EQ(quivo::PixelsPerMetre(200), 7874u);
  EXPECT_EQ(quivo::PixelsPerMetre(300), 11811u);
  EXPECT_EQ(quivo::PixelsPerMetre(72), 2835u);
  EXPECT_EQ(quivo::PixelsPerMetre(65535), 2580118u);
  EXPECT_EQ(quivo::PixelsPerMetre(0), 0u);
}

TEST(ImageFiles, EncodersRefuseSizesTheirFieldsCannotHold) {
  using F = quivo::ImageFormat;
  // JPEG and TGA keep their sides in 16 bits, so 65535 is the last that fits. PCX also stores the
  // bytes per line in 16 bits and rounds them up to even: a width of 65535 would need 65536, so
  // 65534 is the widest, while the height may still be 65535.
  const struct {
    F format;
    int w, h;
    bool fits;
  } cases[] = {
      {F::kJpg, 65535, 1, true},  {F::kJpg, 65536, 1, false}, {F::kJpg, 1, 65536, false},
      {F::kTga, 65535, 1, true},  {F::kTga, 1, 65536, false}, {F::kPcx, 65534, 1, true},
      {F::kPcx, 65535, 1, false}, {F::kPcx, 1, 65536, false}, {F::kPcx, 1, 65535, true},
      {F::kBmp, 70000, 1, true},  {F::kPng, 70000, 1, true},  {F::kTif, 70000, 1, true},
      {F::kRas, 70000, 1, true},
  };
  for (const auto& c : cases) {
    Picture p;
    ASSERT_TRUE(quivo::MakePicture(c.w, c.h, 1, 128, p));
    std::vector<uint8_t> out;
    EXPECT_EQ(quivo::EncodePicture(p, {300, 300}, c.format, out), c.fits)
        << static_cast<int>(c.format) << ": " << c.w << " x " << c.h;
    if (c.fits) {
      EXPECT_FALSE(out.empty());
    }
  }
  Picture broken = White(4, 3);
  // 35 bytes are left where 4 x 3 x 3 needs 36; the encoder has to compare the two before reading,
  // or it would run past the end.
  broken.pixels.pop_back();
  std::vector<uint8_t> out;
  EXPECT_FALSE(quivo::EncodePicture(broken, {}, F::kTif, out));
}

TEST(ImageFiles, PcxRunsStopAtSixtyThreeAndAtTheLineAndEscapeHighBytes) {
  // One grey line of 70 times 5, then 0xC5 alone, then 7: 72 bytes, an even line.
  Picture p = White(72, 1, 1);
  std::fill(p.pixels.begin(), p.pixels.begin() + 70, 5);
  p.pixels[70] = 0xC5;
  p.pixels[71] = 7;
  std::vector<uint8_t> out;
  ASSERT_TRUE(quivo::EncodePcx(p, {}, out));
  // The line data lies between the 128-byte header and the 769 bytes at the end: one marker and
  // 256 palette entries of three bytes.
  const std::vector<uint8_t> line(out.begin() + 128, out.end() - 769);
  // A count byte is 0xC0 plus the run length, at most 63, so 70 fives become 0xFF (63) and 0xC7
  // (7). A lone 0xC5 would read as a count itself and is written as a run of one, 0xC1 0xC5; the 7
  // is below 0xC0 and stands alone.
  EXPECT_EQ(line, (std::vector<uint8_t>{0xFF, 5, 0xC7, 5, 0xC1, 0xC5, 7}));
  EXPECT_EQ(out[out.size() - 769], 12);  // the palette marker
  EXPECT_EQ(out[out.size() - 1], 255);   // the last grey of the ramp

  // An odd width is padded with a zero to an even line, per plane.
  Picture odd = White(3, 1, 3);
  ASSERT_TRUE(quivo::EncodePcx(odd, {}, out));
  // Three channels carry no palette, so the data runs to the end of the file. Each plane is a run
  // of three 255s and one zero, four bytes for three pixels. The result also shows that the
  // encoder replaces what out held before.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 128, out.end()),
            (std::vector<uint8_t>{0xC3, 255, 0, 0xC3, 255, 0, 0xC3, 255, 0}));
}

}  // namespace
