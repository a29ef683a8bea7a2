// Sun raster, standard type: a 32-byte big-endian header, no colour map, then rows of B G R
// (24-bit) or grey (8-bit) bytes, each row padded to an even length.  It has no resolution field.
#include <algorithm>
#include <cstdint>
#include <new>

#include "byte_writer.h"
#include "image_file.h"

namespace quivo {
namespace {

constexpr uint32_t kMagic = 0x59A66A95;
constexpr uint32_t kTypeStandard = 1;
constexpr uint32_t kMapNone = 0;
constexpr size_t kHeaderSize = 32;

}  // namespace

bool EncodeRas(const Picture& p, std::vector<uint8_t>& out) {
  const uint64_t rowBytes = (static_cast<uint64_t>(p.Stride()) + 1u) & ~uint64_t{1};
  const uint64_t length = rowBytes * static_cast<uint64_t>(p.height);
  if (length + kHeaderSize > UINT32_MAX) return false;  // the length field is 32 bits

  try {
    out.clear();
    out.reserve(kHeaderSize + static_cast<size_t>(length));
    ByteWriter w(out);
    w.U32Be(kMagic);                               // magic number
    w.U32Be(static_cast<uint32_t>(p.width));       // width
    w.U32Be(static_cast<uint32_t>(p.height));      // height
    w.U32Be(p.channels == 3 ? 24u : 8u);           // depth
    w.U32Be(static_cast<uint32_t>(length));        // length of the image data
    w.U32Be(kTypeStandard);                        // type
    w.U32Be(kMapNone);                             // colour map type
    w.U32Be(0);                                    // colour map length
    if (w.Written() != kHeaderSize) return false;

    // Each row as it goes into the file: B G R (or grey), then the pad byte when it is odd.
    std::vector<uint8_t> line(static_cast<size_t>(rowBytes), 0);
    for (int y = 0; y < p.height; ++y) {
      const uint8_t* row = p.Row(y);
      if (p.channels == 3) {
        for (size_t i = 0; i < p.Stride(); i += 3) {
          line[i] = row[i + 2];
          line[i + 1] = row[i + 1];
          line[i + 2] = row[i];
        }
      } else {
        std::copy_n(row, p.Stride(), line.begin());
      }
      w.Bytes(line.data(), line.size());
    }
    return w.Written() == kHeaderSize + length;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace quivo
