// JPEG, PNG, BMP and TGA through stb_image_write, into memory.  It writes no resolution, so the
// fields that carry one are filled in afterwards, each checked to be where the layout puts it.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "byte_writer.h"
#include "image_file.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace quivo {
namespace {

constexpr int kJpegQuality = 90;
constexpr int64_t kMax16 = 0xFFFF;  // JPEG and TGA sides are 16-bit fields

struct Sink {
  std::vector<uint8_t>* out;
  bool failed;
};

void Append(void* context, void* data, int size) {
  auto* sink = static_cast<Sink*>(context);
  if (sink->failed || size <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  try {
    sink->out->insert(sink->out->end(), bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    sink->failed = true;  // nothing may unwind through the C writer
  }
}

bool Has(const std::vector<uint8_t>& b, size_t at, const char* text, size_t n) {
  return b.size() >= at + n && std::memcmp(b.data() + at, text, n) == 0;
}

void PutU16Be(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

void PutU32Le(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool Known(Dpi dpi) { return dpi.x > 0 && dpi.y > 0 && dpi.x <= kMaxDpi && dpi.y <= kMaxDpi; }

// JFIF APP0 as the writer sets it down: SOI, APP0 marker, length, "JFIF\0", version 1.1, then
// the density unit and the two densities.
constexpr size_t kJfifIdentifier = 6;
constexpr size_t kJfifUnits = 13;
constexpr size_t kJfifXDensity = 14;
constexpr size_t kJfifYDensity = 16;
constexpr uint8_t kJfifDotsPerInch = 1;

// PNG: the 8-byte signature, then IHDR (length, type, 13 bytes of data, CRC).
constexpr size_t kPngIhdrType = 12;
constexpr size_t kPngAfterIhdr = 8 + 4 + 4 + 13 + 4;
constexpr uint8_t kPngUnitMetre = 1;

// BMP: 14-byte file header, then BITMAPINFOHEADER, whose pixels-per-metre fields follow its
// size, width, height, planes, bit count, compression and image size.
constexpr size_t kBmpInfoSize = 14;
constexpr size_t kBmpXPelsPerMeter = 14 + 24;
constexpr size_t kBmpYPelsPerMeter = 14 + 28;

}  // namespace

uint32_t PixelsPerMetre(int dpi) {
  if (dpi <= 0) return 0;
  return static_cast<uint32_t>((static_cast<uint64_t>(dpi) * 10000u + 127u) / 254u);
}

bool EncodeJpg(const Picture& p, Dpi dpi, std::vector<uint8_t>& out) {
  if (p.width > kMax16 || p.height > kMax16) return false;
  out.clear();
  Sink sink{&out, false};
  if (!stbi_write_jpg_to_func(Append, &sink, p.width, p.height, p.channels, p.pixels.data(), kJpegQuality) ||
      sink.failed)
    return false;
  if (!Has(out, 0, "\xFF\xD8\xFF\xE0", 4) || !Has(out, kJfifIdentifier, "JFIF\0", 5)) return false;
  if (Known(dpi)) {
    out[kJfifUnits] = kJfifDotsPerInch;
    PutU16Be(out, kJfifXDensity, static_cast<uint32_t>(dpi.x));
    PutU16Be(out, kJfifYDensity, static_cast<uint32_t>(dpi.y));
  }
  return true;
}

bool EncodePng(const Picture& p, Dpi dpi, std::vector<uint8_t>& out) {
  // The writer keeps each filtered row with its filter byte in one buffer of int size.
  if ((static_cast<int64_t>(p.Stride()) + 1) * p.height > INT_MAX) return false;
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(p.pixels.data(), static_cast<int>(p.Stride()), p.width, p.height,
                                             p.channels, &length);
  if (!png) return false;
  try {
    out.assign(png, png + (length > 0 ? length : 0));
  } catch (const std::bad_alloc&) {
    STBIW_FREE(png);
    return false;
  }
  STBIW_FREE(png);
  if (!Has(out, 0, "\x89PNG\r\n\x1A\n", 8) || !Has(out, kPngIhdrType, "IHDR", 4)) return false;
  if (!Known(dpi)) return true;

  std::vector<uint8_t> chunk;
  ByteWriter w(chunk);
  w.U32Be(9);                        // length of the data
  w.Bytes(reinterpret_cast<const uint8_t*>("pHYs"), 4);  // chunk type
  w.U32Be(PixelsPerMetre(dpi.x));    // pixels per unit, X axis
  w.U32Be(PixelsPerMetre(dpi.y));    // pixels per unit, Y axis
  w.U8(kPngUnitMetre);               // unit specifier
  w.U32Be(stbiw__crc32(chunk.data() + 4, 4 + 9));  // CRC of type and data
  if (w.Written() != 4 + 4 + 9 + 4) return false;
  out.insert(out.begin() + kPngAfterIhdr, chunk.begin(), chunk.end());
  return true;
}

bool EncodeBmp(const Picture& p, Dpi dpi, std::vector<uint8_t>& out) {
  // Rows of three bytes a pixel padded to four; the file size is a signed 32-bit field.
  const int64_t row = (static_cast<int64_t>(p.width) * 3 + 3) / 4 * 4;
  if (14 + 40 + row * p.height > INT32_MAX) return false;
  out.clear();
  Sink sink{&out, false};
  if (!stbi_write_bmp_to_func(Append, &sink, p.width, p.height, p.channels, p.pixels.data()) || sink.failed)
    return false;
  if (!Has(out, 0, "BM", 2) || out.size() < kBmpYPelsPerMeter + 4 || out[kBmpInfoSize] != 40) return false;
  if (Known(dpi)) {
    PutU32Le(out, kBmpXPelsPerMeter, PixelsPerMetre(dpi.x));
    PutU32Le(out, kBmpYPelsPerMeter, PixelsPerMetre(dpi.y));
  }
  return true;
}

bool EncodeTga(const Picture& p, std::vector<uint8_t>& out) {
  if (p.width > kMax16 || p.height > kMax16) return false;
  out.clear();
  Sink sink{&out, false};
  return stbi_write_tga_to_func(Append, &sink, p.width, p.height, p.channels, p.pixels.data()) && !sink.failed;
}

}  // namespace quivo
