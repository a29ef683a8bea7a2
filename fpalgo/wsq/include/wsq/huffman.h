// Huffman coding of the quantised coefficients: the symbol alphabet of zero runs, small values
// and escapes, tables built from symbol counts (lengths limited to 16 bits, no code of 1-bits
// only), canonical codes, block coding into a bounded scratch buffer, and symbol decoding.
#pragma once

#include <cstdint>

#include "wsq/bit_io.h"
#include "wsq/segments.h"

namespace fpalgo {
namespace wsq {

constexpr int kMaxHuffCoeff = 74;    // largest coefficient coded directly
constexpr int kMaxHuffZeroRun = 100; // longest zero run coded directly
constexpr int kReservedCodePoint = 256;

// Symbol counts: 0..255 and the reserved code point (always 1).
struct SymbolCounts {
  int count[kMaxHuffCounts];
};

struct HuffCode {
  int size;       // 0: no code
  uint32_t code;  // canonical code (at most 16 bits in a sound table)
};

// What one table is: the DHT contents and the encoder's codes indexed by symbol.
struct EncoderHuffTable {
  uint8_t bits[kMaxHuffBits];
  uint8_t values[kMaxHuffCounts];
  int valueCount;
  HuffCode codes[kMaxHuffCounts];
};

constexpr int kLookupBits = 8;   // codes this short are decoded by one look-up

struct DecodeTables {
  int maxcode[kMaxHuffBits + 1];
  int mincode[kMaxHuffBits + 1];
  int valptr[kMaxHuffBits + 1];
  // By the next kLookupBits bits: the length of the code they begin with (8 bits up) and its
  // symbol (low 8 bits); 0 where the code is longer, or matches no value, and is walked bit by bit.
  uint16_t lookup[1 << kLookupBits];
};

// Adds the symbols of a block to counts (extra bits are not counted); sets the reserved count to 1.
void count_block(SymbolCounts& counts, const int16_t* coeffs, int n, int maxCoeff, int maxZeroRun);

// Table for the blocks that share it; -1 when a code of 1-bits only comes out.
int make_hufftable(EncoderHuffTable& table, const int16_t* const* blocks, const int* sizes,
                   int blockCount, int maxCoeff, int maxZeroRun);

// The steps of make_hufftable, for counts given directly.
void find_huff_sizes(int* codesize, const int* counts, int n);
// bits[0..n]: number of symbols of each size; true when a size exceeds 16.
bool find_num_huff_sizes(int* bits, const int* codesize, int n);
void sort_huffbits(int* bits, int maxLength);
int sort_code_sizes(uint8_t* values, const int* codesize, int maxLength);
int build_huffsizes(HuffCode* table, const uint8_t* bits);   // kMaxHuffCounts + 1 entries
void assign_huffcodes(HuffCode* table);
int check_hufftable(const HuffCode* table, int count);       // -1 for an all-1's code
int table_from_counts(EncoderHuffTable& table, const SymbolCounts& counts);

// The bits compress_block writes for a block of these symbol counts, before the last byte is
// padded and zeros are stuffed; -1 when a counted symbol has no code.
int64_t coded_bits(const SymbolCounts& counts, const HuffCode* codes);

// Codes one block into out; the number of bytes, or -33 when it does not fit.
int compress_block(uint8_t* out, int capacity, const int16_t* coeffs, int n, int maxCoeff,
                   int maxZeroRun, const HuffCode* codes);

// The bit-walk tables of a canonical code; the look-up is left empty.
void build_decode_tables(DecodeTables& dt, const HuffCode* table);
// Fills the look-up of dt (bit-walk tables built) with the symbols of the table's values.
void build_decode_lookup(DecodeTables& dt, const HuffmanTable& table);
// Decoding tables for the table a block header names: -51 when it is out of range or undefined.
int prepare_decode_table(DecodeTables& dt, const HuffmanTable* slots, int tableId);

// One symbol into *symbol, or *symbol = -1 and *marker when the block's data ends at a marker.
// A bit sequence that matches no code within 16 bits fails with -52.
int decode_huffman_code(int* symbol, uint16_t* marker, const DecodeTables& dt,
                        const HuffmanTable& table, BitReader& reader, InputCursor& in);

}  // namespace wsq
}  // namespace fpalgo
