// Bounded reads from an input buffer, bounded appends to a fixed-size output buffer, and the bit
// writer and reader of the entropy-coded data (0xFF stuffing, 1-bit padding, markers).  All
// multi-byte values are big-endian.  Failures return the negative code and report a line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fpalgo {
namespace wsq {

// Next unread byte and one past the last.  A failed read leaves the cursor where it was.
struct InputCursor {
  const uint8_t* cur;
  const uint8_t* end;
  size_t remaining() const { return static_cast<size_t>(end - cur); }
};

inline InputCursor MakeCursor(const uint8_t* data, size_t size) { return InputCursor{data, data + size}; }

int getc_byte(uint8_t* value, InputCursor& in);                      // -39
int getc_bytes(uint8_t* dest, size_t count, InputCursor& in);        // -40
int getc_ushort(uint16_t* value, InputCursor& in);                   // -40
int getc_uint(uint32_t* value, InputCursor& in);                     // -40

// A buffer of fixed size: appends never grow it, and a failed append changes nothing.
struct OutputBuffer {
  uint8_t* data;
  int alloc;
  int length;
};

int putc_byte(uint8_t value, OutputBuffer& out);                      // -32
int putc_bytes(const uint8_t* bytes, int count, OutputBuffer& out);   // -33
int putc_ushort(uint16_t value, OutputBuffer& out);                   // -33
int putc_uint(uint32_t value, OutputBuffer& out);                     // -33

// Packs codes into the scratch buffer of one block.  Bytes that would not fit are not written;
// `overflow` tells the coder that the block did not fit.
struct BitWriter {
  BitWriter(uint8_t* buffer, int capacity) : out(buffer), capacity(capacity) {}
  uint8_t* out;
  int capacity;
  int count = 0;        // bytes written, stuffed zeros included
  int nextBit = 7;      // 7: the partial byte is empty
  uint8_t partial = 0;
  bool overflow = false;
};

// The low `size` (1..16) bits of code, most significant first.
void put_bits(BitWriter& writer, uint16_t code, int size);
// Pads the partial byte with 1-bits and writes it.
void flush_bits(BitWriter& writer);

// State of one decoding; bitsLeft = 0 puts the reader on a byte boundary.
struct BitReader {
  uint8_t current = 0;
  int bitsLeft = 0;
  uint8_t second = 0;
};

// The next n (1..16) bits.  With a marker place and n = 1, a marker in the data is stored there
// (0xFF00 | second byte) and the read gives 1; any other read that meets a marker fails with -41.
int getc_nextbits_wsq(uint16_t* bits, uint16_t* marker, BitReader& reader, InputCursor& in, int n);

}  // namespace wsq
}  // namespace fpalgo
