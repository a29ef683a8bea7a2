// PCX version 5, run-length encoded: colour as three 8-bit planes (R, G, B) per scan line, grey as
// one 8-bit plane followed by a grey-ramp palette; the resolution in dots per inch.
#include <cstdint>
#include <new>

#include "byte_writer.h"
#include "image_file.h"

namespace quivo {
namespace {

constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kVersion = 5;
constexpr uint8_t kEncodingRle = 1;
constexpr uint8_t kBitsPerPlane = 8;
constexpr uint16_t kPaletteColour = 1;
constexpr uint16_t kPaletteGrey = 2;
constexpr size_t kHeaderSize = 128;
constexpr uint8_t kPaletteMarker = 12;
constexpr uint32_t kMaxRun = 63;  // a run count lives in the low six bits of its marker byte
constexpr uint8_t kRunMarker = 0xC0;

// One plane of a scan line: runs of equal bytes as (marker | count, value); a single byte below
// the marker value stands for itself.  Runs never cross the end of the line.
void EncodeLine(ByteWriter& w, const uint8_t* line, size_t n) {
  for (size_t i = 0; i < n;) {
    uint32_t run = 1;
    while (i + run < n && run < kMaxRun && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= kRunMarker) w.U8(kRunMarker | run);
    w.U8(line[i]);
    i += run;
  }
}

}  // namespace

bool EncodePcx(const Picture& p, Dpi dpi, std::vector<uint8_t>& out) {
  const uint32_t planes = static_cast<uint32_t>(p.channels);
  // Scan-line planes hold an even number of bytes; sides and line length are 16-bit fields.
  const uint32_t bytesPerLine = (static_cast<uint32_t>(p.width) + 1u) & ~1u;
  if (p.width > 0xFFFF || p.height > 0xFFFF || bytesPerLine > 0xFFFF) return false;
  const bool known = dpi.x > 0 && dpi.y > 0 && dpi.x <= 0xFFFF && dpi.y <= 0xFFFF;

  try {
    out.clear();
    ByteWriter w(out);
    w.U8(kManufacturer);                                   // manufacturer
    w.U8(kVersion);                                        // version
    w.U8(kEncodingRle);                                    // encoding
    w.U8(kBitsPerPlane);                                   // bits per pixel and plane
    w.U16Le(0);                                            // Xmin
    w.U16Le(0);                                            // Ymin
    w.U16Le(static_cast<uint32_t>(p.width) - 1);           // Xmax
    w.U16Le(static_cast<uint32_t>(p.height) - 1);          // Ymax
    w.U16Le(known ? static_cast<uint32_t>(dpi.x) : 0);     // HDpi
    w.U16Le(known ? static_cast<uint32_t>(dpi.y) : 0);     // VDpi
    w.Zeros(48);                                           // 16-colour palette, unused
    w.U8(0);                                               // reserved
    w.U8(planes);                                          // number of planes
    w.U16Le(bytesPerLine);                                 // bytes per line and plane
    w.U16Le(planes == 3 ? kPaletteColour : kPaletteGrey);  // palette interpretation
    w.U16Le(0);                                            // horizontal screen size
    w.U16Le(0);                                            // vertical screen size
    w.Zeros(54);                                           // filler
    if (w.Written() != kHeaderSize) return false;

    std::vector<uint8_t> line(bytesPerLine, 0);  // an odd width leaves the last byte 0
    for (int y = 0; y < p.height; ++y) {
      const uint8_t* row = p.Row(y);
      for (uint32_t plane = 0; plane < planes; ++plane) {
        for (int x = 0; x < p.width; ++x) line[static_cast<size_t>(x)] = row[static_cast<size_t>(x) * planes + plane];
        EncodeLine(w, line.data(), line.size());
      }
    }
    if (planes == 1) {
      w.U8(kPaletteMarker);  // the 256-entry palette follows
      for (uint32_t i = 0; i < 256; ++i) {
        w.U8(i);  // red
        w.U8(i);  // green
        w.U8(i);  // blue
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace quivo
