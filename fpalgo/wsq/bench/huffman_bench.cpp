// Per-image cost of the Huffman stage: table building, block coding and symbol decoding over the
// 69,120 coefficients that a 256 × 360 image codes, drawn from a seeded, mostly-zero distribution.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "wsq/huffman.h"

namespace {

using namespace fpalgo::wsq;

// Three quarters of the 92,160 pixels of a 256 × 360 image.
constexpr int kCoefficients = 69120;

// The fixed seed gives the same input on each run, though std::geometric_distribution may yield
// other values with another standard library.
std::vector<int16_t> SeededCoefficients() {
  std::mt19937 rng(3106);
  std::geometric_distribution<int> magnitude(0.45);
  std::vector<int16_t> c(kCoefficients);
  for (auto& v : c) {
    // Two draws in three give 0 outright, and the geometric draw gives 0 with chance 0.45, so
    // about 82 in 100 coefficients are zero.
    const int m = rng() % 3 == 0 ? magnitude(rng) : 0;
    v = static_cast<int16_t>(rng() % 2 ? m : -m);
  }
  return c;
}

// Builds the table from the very coefficients it will code, passed as a single block; true means
// success.
bool OwnTable(const std::vector<int16_t>& c, EncoderHuffTable& table) {
  const int16_t* blocks[1] = {c.data()};
  const int sizes[1] = {static_cast<int>(c.size())};
  return make_hufftable(table, blocks, sizes, 1, kMaxHuffCoeff, kMaxHuffZeroRun) == 0;
}

void BM_BuildTable(benchmark::State& state) {
  const std::vector<int16_t> c = SeededCoefficients();
  EncoderHuffTable table;
  for (auto _ : state) {
    if (!OwnTable(c, table)) return state.SkipWithError("table generation failed");
    benchmark::DoNotOptimize(table.bits);
  }
}
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMicrosecond);

void BM_CompressBlock(benchmark::State& state) {
  const std::vector<int16_t> c = SeededCoefficients();
  EncoderHuffTable table;
  if (!OwnTable(c, table)) return state.SkipWithError("table generation failed");
  // One byte per pixel of the image; each iteration writes the block again from the start.
  std::vector<uint8_t> scratch(256 * 360);
  for (auto _ : state) {
    const int n = compress_block(scratch.data(), static_cast<int>(scratch.size()), c.data(), kCoefficients,
                                 kMaxHuffCoeff, kMaxHuffZeroRun, table.codes);
    if (n < 0) return state.SkipWithError("block did not fit");
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_CompressBlock)->Unit(benchmark::kMicrosecond);

void BM_DecodeSymbols(benchmark::State& state) {
  const std::vector<int16_t> c = SeededCoefficients();
  EncoderHuffTable table;
  if (!OwnTable(c, table)) return state.SkipWithError("table generation failed");
  std::vector<uint8_t> data(256 * 360 + 2);
  // The coder is told of two bytes fewer than the buffer has, so the marker fits behind the data
  // even when n reaches 92,160.
  const int n = compress_block(data.data(), static_cast<int>(data.size()) - 2, c.data(), kCoefficients,
                               kMaxHuffCoeff, kMaxHuffZeroRun, table.codes);
  if (n < 0) return state.SkipWithError("block did not fit");
  data[static_cast<size_t>(n)] = 0xFF;
  data[static_cast<size_t>(n) + 1] = 0xA1;
  HuffmanTable slots[kMaxHuffTables] = {};
  slots[0].defined = true;
  // Carries the encoder's code counts and values into slot 0, from which the decoding table is
  // built.
  for (int i = 0; i < kMaxHuffBits; ++i) slots[0].bits[i] = table.bits[i];
  for (int i = 0; i < table.valueCount; ++i) slots[0].values[i] = table.values[i];
  slots[0].valueCount = table.valueCount;
  DecodeTables dt;
  if (prepare_decode_table(dt, slots, 0) != 0) return state.SkipWithError("no decoding table");
  for (auto _ : state) {
    // Cursor and reader both advance while decoding, so each iteration needs new ones. The length
    // includes the two marker bytes, which end the loop through a negative symbol.
    InputCursor in = MakeCursor(data.data(), static_cast<size_t>(n) + 2);
    BitReader reader;
    uint16_t marker = 0, extra = 0;
    int symbol = 0;
    for (;;) {
      if (decode_huffman_code(&symbol, &marker, dt, slots[0], reader, in) != 0) {
        return state.SkipWithError("decoding failed");
      }
      if (symbol < 0) break;
      // These symbols are followed by a raw value of 8 or 16 bits. It must be read here, or the
      // next code would start inside it; with no marker place given, meeting a marker at this
      // point is a failure.
      const int bits = (symbol == 101 || symbol == 102 || symbol == 105) ? 8
                       : (symbol == 103 || symbol == 104 || symbol == 106) ? 16 : 0;
      if (bits && getc_nextbits_wsq(&extra, nullptr, reader, in, bits) != 0) {
        return state.SkipWithError("decoding failed");
      }
    }
    benchmark::DoNotOptimize(marker);
  }
}
BENCHMARK(BM_DecodeSymbols)->Unit(benchmark::kMicrosecond);

}  // namespace
