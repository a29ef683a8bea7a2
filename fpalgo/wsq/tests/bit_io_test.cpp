/*
 * Checks the byte cursors and the bit packer and unpacker that WSQ coded data passes through. The
 * byte tests pin big-endian order, return codes, message texts, and that a refused bulk read or
 * write leaves the cursor or length where it was. The bit tests pin the 0xFF rule: the writer
 * follows a packed 0xFF with 0x00, and the reader drops that zero and treats another follower as a
 * marker or an error. The last test joins both sides by packing random codes and reading them
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "messages.h"
#include "wsq/bit_io.h"

namespace {

using namespace fpalgo::wsq;
using Bytes = std::vector<uint8_t>;

TEST(ByteReader, ReadsUpToTheEndAndNoFurther) {
  const Bytes data = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
  InputCursor in = MakeCursor(data.data(), data.size());
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  uint8_t b = 0;
  ASSERT_EQ(getc_ushort(&u16, in), 0);
  EXPECT_EQ(u16, 0x1234);
  ASSERT_EQ(getc_uint(&u32, in), 0);
  EXPECT_EQ(u32, 0x56789ABCu);
  ASSERT_EQ(getc_byte(&b, in), 0);
  EXPECT_EQ(b, 0xDE);

  CapturedMessages messages;
  // A one-byte read at the end has its own code, -39; the wider reads report -40 there, as the
  // next test checks.
  EXPECT_EQ(getc_byte(&b, in), -39);
  EXPECT_EQ(messages.text(), "ERROR : getc_byte : premature End Of Buffer\n");
}

TEST(ByteReader, ExactRemainderSucceedsOneMoreFailsWithoutMoving) {
  const Bytes data = {1, 2, 3, 4, 5};
  InputCursor in = MakeCursor(data.data(), data.size());
  uint8_t dest[6] = {};
  CapturedMessages messages;
  // Refused as a whole: 6 bytes wanted from 5 leave the cursor at the start, which is what lets
  // the read of 5 below succeed.
  EXPECT_EQ(getc_bytes(dest, 6, in), -40);
  EXPECT_EQ(in.cur, data.data());
  EXPECT_EQ(messages.text(), "ERROR : getc_bytes : premature End Of Buffer\n");
  ASSERT_EQ(getc_bytes(dest, 5, in), 0);
  EXPECT_EQ(in.cur, in.end);
  EXPECT_EQ(dest[4], 5);
  uint16_t u16;
  uint32_t u32;
  EXPECT_EQ(getc_bytes(dest, 1, in), -40);
  EXPECT_EQ(getc_ushort(&u16, in), -40);
  EXPECT_EQ(getc_uint(&u32, in), -40);
}

TEST(ByteWriter, FillsToItsSizeAndRefusesMoreUnchanged) {
  uint8_t block[6] = {0, 0, 0, 0, 0xEE, 0xEE};
  // The buffer is told of only 4 of the block's 6 bytes, so a 0xEE that changes would reveal a
  // write past the stated size.
  OutputBuffer out{block, 4, 0};
  ASSERT_EQ(putc_ushort(0xABCD, out), 0);
  const uint8_t two[2] = {0x01, 0x02};
  ASSERT_EQ(putc_bytes(two, 2, out), 0);
  EXPECT_EQ(out.length, 4);
  EXPECT_EQ(block[0], 0xAB);
  EXPECT_EQ(block[1], 0xCD);

  CapturedMessages messages;
  EXPECT_EQ(putc_bytes(two, 1, out), -33);
  EXPECT_EQ(messages.text(), "ERROR : putc_bytes : buffer overlow : alloc = 4, request = 5\n");
  // Captured text accumulates, so it is emptied before the next exact comparison.
  messages.clear();
  EXPECT_EQ(putc_byte(7, out), -32);
  EXPECT_EQ(messages.text(), "ERROR : putc_byte : buffer overlow : alloc = 4, request = 4\n");
  EXPECT_EQ(putc_uint(1, out), -33);
  EXPECT_EQ(out.length, 4);
  EXPECT_EQ(block[4], 0xEE);

  uint8_t wide[4];
  OutputBuffer w{wide, 4, 0};
  ASSERT_EQ(putc_uint(0x01020304u, w), 0);
  EXPECT_EQ(Bytes(wide, wide + 4), (Bytes{1, 2, 3, 4}));
}

struct BitCase {
  const char* name;
  std::vector<std::pair<uint16_t, int>> codes;  // code, size
  Bytes expected;
};

TEST(BitWriter, StuffsAndPadsAsItPacks) {
  // Codes go in high bit first and the last byte is filled with 1-bits: 101 becomes 10111111, or
  // 0xBF. In the split case 11, 0000000 and 1 join to 11000000 01, and padding makes the second
  // byte 0x7F. A 0xFF completed by padding is stuffed like one made of code bits, and a flush with
  // no bits pending adds no byte.
  const BitCase cases[] = {
      {"eight ones", {{0xFF, 8}}, {0xFF, 0x00}},
      {"101 padded", {{0x5, 3}}, {0xBF}},
      {"nothing", {}, {}},
      {"split over bytes", {{0x3, 2}, {0x0, 7}, {0x1, 1}}, {0xC0, 0x7F}},
      {"16-bit code", {{0x1234, 16}}, {0x12, 0x34}},
      {"pad makes ff", {{0x7F, 7}}, {0xFF, 0x00}},
  };
  for (const BitCase& c : cases) {
    uint8_t buffer[16] = {};
    BitWriter w(buffer, sizeof buffer);
    for (const auto& code : c.codes) put_bits(w, code.first, code.second);
    flush_bits(w);
    EXPECT_EQ(Bytes(buffer, buffer + w.count), c.expected) << c.name;
    EXPECT_FALSE(w.overflow) << c.name;
  }
}

TEST(BitWriter, NeverWritesPastItsScratchBuffer) {
  uint8_t buffer[3] = {0, 0xEE, 0xEE};
  BitWriter w(buffer, 1);
  put_bits(w, 0xFFFF, 16);
  flush_bits(w);
  EXPECT_TRUE(w.overflow);
  // The count keeps growing after the buffer is full, so it tells the space needed and may exceed
  // the capacity. Check overflow before using it as a length of valid data.
  EXPECT_EQ(w.count, 4);  // FF 00 FF 00 were needed
  EXPECT_EQ(buffer[0], 0xFF);
  EXPECT_EQ(buffer[1], 0xEE);
}

TEST(BitReader, UnstuffsAndSplitsReads) {
  const Bytes data = {0xFF, 0x00, 0x12, 0xA5, 0x3C};
  InputCursor in = MakeCursor(data.data(), data.size());
  BitReader r;
  uint16_t bits = 0;
  ASSERT_EQ(getc_nextbits_wsq(&bits, nullptr, r, in, 8), 0);
  EXPECT_EQ(bits, 0xFF);
  ASSERT_EQ(getc_nextbits_wsq(&bits, nullptr, r, in, 8), 0);
  EXPECT_EQ(bits, 0x12);
  ASSERT_EQ(getc_nextbits_wsq(&bits, nullptr, r, in, 5), 0);  // 10100 of 0xA5, 3 bits left
  EXPECT_EQ(bits, 0x14);
  ASSERT_EQ(getc_nextbits_wsq(&bits, nullptr, r, in, 8), 0);  // 101 then 00111 of 0x3C
  EXPECT_EQ(bits, 0xA7);
  // These are the last bits, 100, of 0x3C. The single bit asked for next needs a fresh byte, and
  // none is left.
  ASSERT_EQ(getc_nextbits_wsq(&bits, nullptr, r, in, 3), 0);
  EXPECT_EQ(bits, 0x4);
  CapturedMessages messages;
  EXPECT_EQ(getc_nextbits_wsq(&bits, nullptr, r, in, 1), -39);
}

TEST(BitReader, MarkerOnlyInAOneBitReadWithAPlace) {
  const Bytes data = {0xFF, 0xA3};
  {
    InputCursor in = MakeCursor(data.data(), data.size());
    BitReader r;
    uint16_t bits = 0, marker = 0;
    // The marker goes to its own variable and the bit reads as 1, so a caller must look at the
    // marker to know that no data bit came.
    ASSERT_EQ(getc_nextbits_wsq(&bits, &marker, r, in, 1), 0);
    EXPECT_EQ(marker, 0xFFA3);
    EXPECT_EQ(bits, 1);
  }
  for (int n : {8, 1}) {
    InputCursor in = MakeCursor(data.data(), data.size());
    BitReader r;
    uint16_t bits = 0, marker = 0;
    CapturedMessages messages;
    // A one-bit read without a place refuses the marker as well.
    EXPECT_EQ(getc_nextbits_wsq(&bits, n == 8 ? &marker : nullptr, r, in, n), -41) << n;
    EXPECT_EQ(messages.text(), "ERROR: getc_nextbits_wsq : No stuffed zeros\n");
    EXPECT_EQ(marker, 0);
  }
  // The final 0xFF cannot be judged without the byte after it, so this counts as a premature end
  // and not as a missing stuffed zero.
  const Bytes cut = {0x12, 0xFF};
  InputCursor in = MakeCursor(cut.data(), cut.size());
  BitReader r;
  uint16_t bits = 0;
  CapturedMessages messages;
  EXPECT_EQ(getc_nextbits_wsq(&bits, nullptr, r, in, 16), -39);
}

TEST(BitReader, ReadsBackWhatTheWriterPacked) {
  std::mt19937 rng(20261231);
  std::vector<std::pair<uint16_t, int>> codes;
  for (int i = 0; i < 5000; ++i) {
    const int size = 1 + static_cast<int>(rng() % 16);
    // Bits above the size are masked off because the reader returns just size bits: size 3 keeps
    // rng() & 7.
    const uint16_t code = static_cast<uint16_t>(rng() & ((1u << size) - 1));
    codes.emplace_back(code, size);
  }
  std::vector<uint8_t> buffer(5000 * 3);
  BitWriter w(buffer.data(), static_cast<int>(buffer.size()));
  for (const auto& c : codes) put_bits(w, c.first, c.second);
  flush_bits(w);
  ASSERT_FALSE(w.overflow);
  InputCursor in = MakeCursor(buffer.data(), static_cast<size_t>(w.count));
  BitReader r;
  for (size_t i = 0; i < codes.size(); ++i) {
    uint16_t bits = 0;
    ASSERT_EQ(getc_nextbits_wsq(&bits, nullptr, r, in, codes[i].second), 0) << i;
    ASSERT_EQ(bits, codes[i].first) << i;
  }
  // What is left is padding: 1-bits up to the byte boundary.
  EXPECT_EQ(r.current, (1u << r.bitsLeft) - 1u);
  // Even the unused padding byte has been fetched, along with its stuffed zero if it was 0xFF.
  EXPECT_EQ(in.cur, in.end);
}

}  // namespace
