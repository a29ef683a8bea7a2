// Test-side decoding of one block's coded data back into coefficients, symbol by symbol, as the
// decoder of a whole stream does it.
#pragma once

#include <cstdint>
#include <vector>

#include "wsq/huffman.h"

namespace wsq_test {

// Decodes from in until a marker ends the data (its value in *marker) or limit coefficients are
// exceeded; 0 or the first negative code.
inline int DecodeBlock(std::vector<int16_t>& out, uint16_t* marker, const fpalgo::wsq::HuffmanTable* slots,
                       int tableId, fpalgo::wsq::InputCursor& in, size_t limit) {
  using namespace fpalgo::wsq;
  DecodeTables dt;
  if (int ret = prepare_decode_table(dt, slots, tableId)) return ret;
  BitReader reader;
  for (;;) {
    int symbol = 0;
    if (int ret = decode_huffman_code(&symbol, marker, dt, slots[tableId], reader, in)) return ret;
    if (symbol < 0) return 0;
    uint16_t bits = 0;
    if (symbol >= 1 && symbol <= 100) {
      out.insert(out.end(), static_cast<size_t>(symbol), 0);
    } else if (symbol == 105 || symbol == 106) {
      if (int ret = getc_nextbits_wsq(&bits, nullptr, reader, in, symbol == 105 ? 8 : 16)) return ret;
      out.insert(out.end(), bits, 0);
    } else if (symbol >= 101 && symbol <= 104) {
      if (int ret = getc_nextbits_wsq(&bits, nullptr, reader, in, symbol <= 102 ? 8 : 16)) return ret;
      out.push_back(static_cast<int16_t>(symbol % 2 ? bits : -static_cast<int>(bits)));
    } else if (symbol >= 107 && symbol <= 254) {
      out.push_back(static_cast<int16_t>(symbol - 180));
    } else {
      return -52;
    }
    if (out.size() > limit) return -51;
  }
}

}  // namespace wsq_test
