/*
 * Moves bytes and bit fields in and out of memory for the codec, with multi-byte values
 * big-endian. Plain reads advance an InputCursor and plain writes append to an OutputBuffer, each
 * checked against the end before it touches memory. Coded bits pass through a BitWriter or
 * BitReader, which keeps a partly used byte between calls. A zero is stuffed after a coded 0xFF
 * and dropped on reading, so 0xFF followed by another value can be taken as a marker. Writing must
 * end with flush_bits, or the last partial byte is lost.
 */
#include "wsq/bit_io.h"

#include <cstring>

#include "wsq/diagnostics.h"

namespace fpalgo {
namespace wsq {
namespace {
const uint16_t kBitMask[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

void EmitByte(BitWriter& w, uint8_t byte) {
  // Past the buffer the bytes are only counted, so the coder can tell how much was needed.
  if (w.count < w.capacity) {
    w.out[w.count] = byte;
  } else {
    w.overflow = true;
  }
  ++w.count;
}

void CompleteByte(BitWriter& w) {
  EmitByte(w, w.partial);
  if (w.partial == 0xFF) EmitByte(w, 0x00);
  w.nextBit = 7;
  w.partial = 0;
}
}  // namespace

int getc_byte(uint8_t* value, InputCursor& in) {
  if (in.cur >= in.end) {
    Report("ERROR : getc_byte : premature End Of Buffer\n");
    return -39;
  }
  *value = *in.cur++;
  return 0;
}

int getc_bytes(uint8_t* dest, size_t count, InputCursor& in) {
  // All or nothing: on failure the cursor stays put, so a cut-off 16-bit or 32-bit value consumes
  // no bytes.
  if (count > in.remaining()) {
    Report("ERROR : getc_bytes : premature End Of Buffer\n");
    return -40;
  }
  if (count) std::memcpy(dest, in.cur, count);
  in.cur += count;
  return 0;
}

int getc_ushort(uint16_t* value, InputCursor& in) {
  uint8_t b[2];
  if (int ret = getc_bytes(b, 2, in)) return ret;
  *value = static_cast<uint16_t>((b[0] << 8) | b[1]);
  return 0;
}

int getc_uint(uint32_t* value, InputCursor& in) {
  uint8_t b[4];
  if (int ret = getc_bytes(b, 4, in)) return ret;
  *value = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
  return 0;
}

int putc_byte(uint8_t value, OutputBuffer& out) {
  if (out.length >= out.alloc) {
    Report("ERROR : putc_byte : buffer overlow : alloc = %d, request = %d\n", out.alloc, out.length);
    return -32;
  }
  out.data[out.length++] = value;
  return 0;
}

int putc_bytes(const uint8_t* bytes, int count, OutputBuffer& out) {
  if (count < 0 || count > out.alloc - out.length) {
    Report("ERROR : putc_bytes : buffer overlow : alloc = %d, request = %d\n", out.alloc,
           out.length + count);
    return -33;
  }
  if (count) std::memcpy(out.data + out.length, bytes, static_cast<size_t>(count));
  out.length += count;
  return 0;
}

int putc_ushort(uint16_t value, OutputBuffer& out) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return putc_bytes(b, 2, out);
}

int putc_uint(uint32_t value, OutputBuffer& out) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return putc_bytes(b, 4, out);
}

void put_bits(BitWriter& w, uint16_t code, int size) {
  // As many bits at a time as the partial byte has room for, most significant first.
  while (size > 0) {
    const int room = w.nextBit + 1;
    const int take = size < room ? size : room;
    size -= take;
    // With 3 bits of room and a 10-bit code, the top 3 bits complete this byte and the other 7
    // open the next one, leaving nextBit at 0.
    const unsigned bits = (static_cast<unsigned>(code) >> size) & ((1u << take) - 1);
    w.partial = static_cast<uint8_t>((static_cast<unsigned>(w.partial) << take) | bits);
    w.nextBit -= take;
    if (w.nextBit < 0) CompleteByte(w);
  }
}

void flush_bits(BitWriter& w) {
  // nextBit 7 means no bits are pending; without this return a whole byte of padding would be
  // written. Otherwise 1-bits fill the rest: pending 101 becomes 10111111. Padding can produce
  // 0xFF, which CompleteByte follows with its zero.
  if (w.nextBit == 7) return;
  for (int i = w.nextBit; i >= 0; --i) w.partial = static_cast<uint8_t>((w.partial << 1) | 1);
  CompleteByte(w);
}

int getc_nextbits_wsq(uint16_t* bits, uint16_t* marker, BitReader& r, InputCursor& in, int n) {
  if (r.bitsLeft == 0) {
    if (int ret = getc_byte(&r.current, in)) return ret;
    r.bitsLeft = 8;
    if (r.current == 0xFF) {
      if (int ret = getc_byte(&r.second, in)) return ret;
      if (r.second != 0x00) {
        r.bitsLeft = 0;
        // Only a single-bit request that passes a marker place may meet a marker. The cursor is
        // then past both marker bytes, and the caller must look at *marker, since the returned bit
        // carries no data.
        if (marker && n == 1) {
          *marker = static_cast<uint16_t>(0xFF00 | r.second);
          *bits = 1;
          return 0;
        }
        Report("ERROR: getc_nextbits_wsq : No stuffed zeros\n");
        return -41;
      }
    }
  }
  if (n <= r.bitsLeft) {
    *bits = static_cast<uint16_t>((r.current >> (r.bitsLeft - n)) & kBitMask[n]);
    r.bitsLeft -= n;
    r.current = static_cast<uint8_t>(r.current & kBitMask[r.bitsLeft]);
    return 0;
  }
  // The field crosses a byte boundary: with 3 bits left and n = 8, those 3 move up by 5 and the
  // next byte supplies the low 5. The null marker makes a marker inside a field fail with -41.
  const int missing = n - r.bitsLeft;
  const uint16_t high = static_cast<uint16_t>(r.current << missing);
  r.bitsLeft = 0;
  uint16_t low = 0;
  if (int ret = getc_nextbits_wsq(&low, nullptr, r, in, missing)) return ret;
  *bits = static_cast<uint16_t>(high | low);
  return 0;
}

}  // namespace wsq
}  // namespace fpalgo
