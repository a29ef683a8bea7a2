/*
 * Computes an 8-bit CRC, high bit first, one table lookup per byte, with the table built at
 * compile time from the polynomial's bits.
 */
#include "fpalgo/crc8.h"

#include <array>

namespace fpalgo {
namespace {

// The polynomial as the positions of its set bits below x^8.
constexpr int kPolynomialBits[] = {0, 2, 4, 6, 7};

constexpr uint8_t Polynomial() {
  unsigned p = 0;
  for (int bit : kPolynomialBits) p |= 1u << bit;
  return static_cast<uint8_t>(p);
}

constexpr std::array<uint8_t, 256> BuildTable() {
  std::array<uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned v = i;
    // Entry 1 reaches 0x80 after seven shifts, and the eighth drops that bit and leaves 0xD5.
    for (int k = 0; k < 8; ++k) v = (v & 0x80) ? ((v << 1) ^ Polynomial()) & 0xFF : (v << 1) & 0xFF;
    table[i] = static_cast<uint8_t>(v);
  }
  return table;
}

constexpr std::array<uint8_t, 256> kTable = BuildTable();
static_assert(Polynomial() == 0xD5);

}  // namespace

const uint8_t* Crc8Table() { return kTable.data(); }

// Starts at 0, so empty input gives 0 and leading zero bytes don't change the result.
uint8_t Crc8(const uint8_t* data, size_t size) {
  uint8_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = kTable[data[i] ^ crc];
  return crc;
}

}  // namespace fpalgo
