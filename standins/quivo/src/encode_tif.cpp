// Baseline TIFF, little-endian: one image file directory, the pixels uncompressed in one strip
// (RGB or grey, 8 bits a sample), and the resolution in dots per inch.
#include <cstdint>
#include <new>

#include "byte_writer.h"
#include "image_file.h"

namespace quivo {
namespace {

enum Type : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

enum Tag : uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometricInterpretation = 262,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfiguration = 284,
  kResolutionUnit = 296,
};

constexpr uint16_t kNoCompression = 1;
constexpr uint16_t kBlackIsZero = 1;
constexpr uint16_t kRgb = 2;
constexpr uint16_t kChunky = 1;
constexpr uint16_t kUnitNone = 1;
constexpr uint16_t kUnitInch = 2;

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kEntryCount = 13;
constexpr uint32_t kIfdSize = 2 + kEntryCount * 12 + 4;

// One directory entry; a value of at most four bytes sits in the entry itself, left-justified.
void Entry(ByteWriter& w, uint16_t tag, uint16_t type, uint32_t count, uint32_t valueOrOffset) {
  w.U16Le(tag);
  w.U16Le(type);
  w.U32Le(count);
  if (type == kShort && count == 1) {
    w.U16Le(valueOrOffset);
    w.U16Le(0);
  } else {
    w.U32Le(valueOrOffset);
  }
}

}  // namespace

bool EncodeTif(const Picture& p, Dpi dpi, std::vector<uint8_t>& out) {
  const uint32_t spp = static_cast<uint32_t>(p.channels);
  const bool known = dpi.x > 0 && dpi.y > 0;
  // Past the directory: the three bits-per-sample values of RGB, the two rationals, the pixels.
  const uint32_t bitsOffset = kHeaderSize + kIfdSize;
  const uint32_t bitsSize = spp == 3 ? 3 * 2 : 0;
  const uint32_t xResOffset = bitsOffset + bitsSize;
  const uint32_t yResOffset = xResOffset + 8;
  const uint32_t dataOffset = yResOffset + 8;
  const uint64_t dataSize = static_cast<uint64_t>(p.Stride()) * static_cast<uint64_t>(p.height);
  if (dataOffset + dataSize > UINT32_MAX) return false;  // every offset is 32 bits

  try {
    out.clear();
    out.reserve(dataOffset + static_cast<size_t>(dataSize));
    ByteWriter w(out);
    // Header.
    w.Bytes(reinterpret_cast<const uint8_t*>("II"), 2);  // byte order: little-endian
    w.U16Le(42);                                          // the TIFF magic number
    w.U32Le(kHeaderSize);                                 // offset of the first directory
    // Image file directory, its entries in ascending tag order.
    w.U16Le(kEntryCount);
    Entry(w, kImageWidth, kLong, 1, static_cast<uint32_t>(p.width));
    Entry(w, kImageLength, kLong, 1, static_cast<uint32_t>(p.height));
    Entry(w, kBitsPerSample, kShort, spp, spp == 3 ? bitsOffset : 8);
    Entry(w, kCompression, kShort, 1, kNoCompression);
    Entry(w, kPhotometricInterpretation, kShort, 1, spp == 3 ? kRgb : kBlackIsZero);
    Entry(w, kStripOffsets, kLong, 1, dataOffset);
    Entry(w, kSamplesPerPixel, kShort, 1, spp);
    Entry(w, kRowsPerStrip, kLong, 1, static_cast<uint32_t>(p.height));
    Entry(w, kStripByteCounts, kLong, 1, static_cast<uint32_t>(dataSize));
    Entry(w, kXResolution, kRational, 1, xResOffset);
    Entry(w, kYResolution, kRational, 1, yResOffset);
    Entry(w, kPlanarConfiguration, kShort, 1, kChunky);
    Entry(w, kResolutionUnit, kShort, 1, known ? kUnitInch : kUnitNone);
    w.U32Le(0);  // offset of the next directory: none
    // Values that do not fit their entries.
    if (spp == 3)
      for (int i = 0; i < 3; ++i) w.U16Le(8);  // bits per sample of R, G and B
    w.U32Le(known ? static_cast<uint32_t>(dpi.x) : 1);  // XResolution numerator
    w.U32Le(1);                                        // XResolution denominator
    w.U32Le(known ? static_cast<uint32_t>(dpi.y) : 1);  // YResolution numerator
    w.U32Le(1);                                        // YResolution denominator
    if (w.Written() != dataOffset) return false;
    // The strip: every row, top first, samples interleaved.
    w.Bytes(p.pixels.data(), static_cast<size_t>(dataSize));
    return w.Written() == dataOffset + dataSize;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace quivo
