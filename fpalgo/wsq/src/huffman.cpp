#include "wsq/huffman.h"

#include <emmintrin.h>

#include <cstring>

#include "wsq/diagnostics.h"

namespace fpalgo {
namespace wsq {
namespace {

constexpr int kMaxCodeSize = kMaxHuffCounts;  // a tree of 257 leaves is at most 256 deep
constexpr int kLongestRun = 65535;            // what a 16-bit run length holds

// The first non-zero coefficient at or after i, or n: eight at a time, since most of a block at
// high ratios is long runs of zeros.
int NextNonZero(const int16_t* coeffs, int i, int n) {
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coeffs + i));
    const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero)));
    if (zeros != 0xFFFFu) return i + (__builtin_ctz(~zeros) >> 1);
  }
  while (i < n && coeffs[i] == 0) ++i;
  return i;
}

// The walk shared by counting and coding: emit(symbol, extra bits value, number of extra bits).
// A stretch of zeros is coded as runs of 65,535 while more than that is left, then the rest.
template <typename Emit>
void WalkBlock(const int16_t* coeffs, int n, int maxCoeff, int maxZeroRun, Emit emit) {
  auto emitRun = [&](int run) {
    if (run <= maxZeroRun) {
      emit(run, 0, 0);
    } else if (run <= 255) {
      emit(105, run, 8);
    } else {
      emit(106, run, 16);
    }
  };
  auto emitCoeff = [&](int c) {
    if (c > maxCoeff) {
      if (c > 255) {
        emit(103, c, 16);
      } else {
        emit(101, c, 8);
      }
    } else if (c < -(maxCoeff - 1)) {
      if (c < -255) {
        emit(104, -c, 16);
      } else {
        emit(102, -c, 8);
      }
    } else {
      emit(c + 180, 0, 0);
    }
  };
  int i = 0;
  while (i < n) {
    if (coeffs[i] != 0) {
      emitCoeff(coeffs[i++]);
      continue;
    }
    const int end = NextNonZero(coeffs, i + 1, n);
    int zeros = end - i;
    // The limits are below 256, so a full run always takes the 16-bit escape.
    for (; zeros > kLongestRun; zeros -= kLongestRun) emit(106, kLongestRun, 16);
    emitRun(zeros);
    i = end;
  }
}

void PrintAllOnesWarning() {
  Report("WARNING: A code in the hufftable contains an "
         "all 1's code.\n         This image may still be "
         "decodable.\n         It is not compliant with "
         "the WSQ specification.\n");
}

}  // namespace

void count_block(SymbolCounts& counts, const int16_t* coeffs, int n, int maxCoeff, int maxZeroRun) {
  WalkBlock(coeffs, n, maxCoeff, maxZeroRun, [&](int symbol, int, int) { ++counts.count[symbol]; });
  counts.count[kReservedCodePoint] = 1;
}

void find_huff_sizes(int* codesize, const int* counts, int n) {
  int freq[kMaxHuffCounts];
  int others[kMaxHuffCounts];
  for (int i = 0; i < n; ++i) {
    freq[i] = counts[i];
    others[i] = -1;
    codesize[i] = 0;
  }
  // The symbols whose count is not 0, in ascending order: the only ones the searches below meet.
  int live[kMaxHuffCounts];
  int liveCount = 0;
  for (int i = 0; i < n; ++i)
    if (freq[i] > 0) live[liveCount++] = i;
  for (;;) {
    // Least and next-least non-zero counts; on equal counts the larger symbol is the lesser.
    int v1 = -1, v2 = -1;
    for (int j = 0; j < liveCount; ++j) {
      const int i = live[j];
      if (v1 < 0 || freq[i] <= freq[v1]) v1 = i;
    }
    int at2 = -1;
    for (int j = 0; j < liveCount; ++j) {
      const int i = live[j];
      if (i != v1 && (v2 < 0 || freq[i] <= freq[v2])) {
        v2 = i;
        at2 = j;
      }
    }
    if (v2 < 0) break;
    freq[v1] += freq[v2];
    freq[v2] = 0;
    for (int j = at2; j + 1 < liveCount; ++j) live[j] = live[j + 1];
    --liveCount;
    ++codesize[v1];
    while (others[v1] >= 0) {
      v1 = others[v1];
      ++codesize[v1];
    }
    others[v1] = v2;
    ++codesize[v2];
    while (others[v2] >= 0) {
      v2 = others[v2];
      ++codesize[v2];
    }
  }
}

bool find_num_huff_sizes(int* bits, const int* codesize, int n) {
  bool adjust = false;
  for (int i = 0; i <= kMaxCodeSize; ++i) bits[i] = 0;
  for (int i = 0; i < n; ++i) {
    if (codesize[i] == 0) continue;
    ++bits[codesize[i]];
    if (codesize[i] > kMaxHuffBits) adjust = true;
  }
  return adjust;
}

void sort_huffbits(int* bits, int maxLength) {
  for (int i = maxLength; i > kMaxHuffBits; --i) {
    while (bits[i] > 0) {
      int j = i - 2;
      while (j > 0 && bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
  }
  // The reserved code point leaves the longest length, so no code is made of 1-bits only.
  int i = kMaxHuffBits;
  while (i > 0 && bits[i] == 0) --i;
  if (i > 0) --bits[i];
}

int sort_code_sizes(uint8_t* values, const int* codesize, int maxLength) {
  // By size, and by symbol within a size: each symbol goes after the shorter sizes' symbols and
  // the smaller symbols of its own size.
  if (maxLength > kMaxCodeSize) maxLength = kMaxCodeSize;   // no tree of 257 leaves is deeper
  int start[kMaxCodeSize + 2] = {};
  for (int s = 0; s < kReservedCodePoint; ++s)
    if (codesize[s] >= 1 && codesize[s] <= maxLength) ++start[codesize[s] + 1];
  for (int size = 2; size <= maxLength + 1; ++size) start[size] += start[size - 1];
  for (int s = 0; s < kReservedCodePoint; ++s)
    if (codesize[s] >= 1 && codesize[s] <= maxLength) values[start[codesize[s]]++] = static_cast<uint8_t>(s);
  return start[maxLength];
}

int build_huffsizes(HuffCode* table, const uint8_t* bits) {
  int k = 0;
  for (int length = 1; length <= kMaxHuffBits; ++length) {
    for (int i = 0; i < bits[length - 1] && k < kMaxHuffCounts; ++i) {
      table[k].size = length;
      table[k].code = 0;
      ++k;
    }
  }
  table[k].size = 0;
  table[k].code = 0;
  return k;
}

void assign_huffcodes(HuffCode* table) {
  if (table[0].size == 0) return;
  int k = 0;
  uint32_t code = 0;
  int size = table[0].size;
  for (;;) {
    while (table[k].size == size) table[k++].code = code++;
    if (table[k].size == 0) return;
    do {
      code <<= 1;
      ++size;
    } while (table[k].size != size);
  }
}

int check_hufftable(const HuffCode* table, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t ones = (1u << table[i].size) - 1u;
    if (table[i].code == ones) {
      PrintAllOnesWarning();
      return -1;
    }
  }
  return 0;
}

int table_from_counts(EncoderHuffTable& table, const SymbolCounts& counts) {
  int codesize[kMaxHuffCounts];
  find_huff_sizes(codesize, counts.count, kMaxHuffCounts);
  int bits[kMaxCodeSize + 1];
  find_num_huff_sizes(bits, codesize, kMaxHuffCounts);
  sort_huffbits(bits, kMaxCodeSize);
  std::memset(&table, 0, sizeof table);
  table.valueCount = sort_code_sizes(table.values, codesize, kMaxCodeSize);
  for (int i = 0; i < kMaxHuffBits; ++i) table.bits[i] = static_cast<uint8_t>(bits[i + 1]);

  HuffCode ordered[kMaxHuffCounts + 1];
  const int n = build_huffsizes(ordered, table.bits);
  assign_huffcodes(ordered);
  if (check_hufftable(ordered, n) != 0) {
    Report("ERROR: This huffcode warning is an error for the encoder.\n");
    return -1;
  }
  for (int i = 0; i < n; ++i) table.codes[table.values[i]] = ordered[i];
  return 0;
}

int make_hufftable(EncoderHuffTable& table, const int16_t* const* blocks, const int* sizes,
                   int blockCount, int maxCoeff, int maxZeroRun) {
  SymbolCounts counts;
  std::memset(&counts, 0, sizeof counts);
  for (int b = 0; b < blockCount; ++b) count_block(counts, blocks[b], sizes[b], maxCoeff, maxZeroRun);
  counts.count[kReservedCodePoint] = 1;
  return table_from_counts(table, counts);
}

int64_t coded_bits(const SymbolCounts& counts, const HuffCode* codes) {
  int64_t bits = 0;
  for (int s = 0; s < kReservedCodePoint; ++s) {
    const int n = counts.count[s];
    if (n == 0) continue;
    if (codes[s].size == 0) return -1;
    const int extra = s == 101 || s == 102 || s == 105 ? 8 : s == 103 || s == 104 || s == 106 ? 16 : 0;
    bits += static_cast<int64_t>(n) * (codes[s].size + extra);
  }
  return bits;
}

namespace {

// The bytes put_bits and flush_bits write, from whole codes gathered in a word: complete bytes
// leave it as they fill, each 0xFF followed by a stuffed 0x00; past the capacity they are counted.
class BlockWriter {
 public:
  BlockWriter(uint8_t* out, int capacity) : out_(out), capacity_(capacity) {}
  // The low `size` bits of the 16-bit code, most significant first.
  void Put(uint16_t code, int size) {
    const uint64_t bits = size >= 16 ? code : code & ((1u << size) - 1u);
    word_ = word_ << size | bits;
    held_ += size;
    while (held_ >= 8) {
      held_ -= 8;
      Emit(static_cast<uint8_t>(word_ >> held_));
    }
  }
  // The partial byte padded with 1-bits.
  void Flush() {
    if (held_ == 0) return;
    const int pad = 8 - held_;
    Emit(static_cast<uint8_t>(word_ << pad | ((1u << pad) - 1u)));
    held_ = 0;
  }
  int count() const { return count_; }
  bool overflow() const { return overflow_; }

 private:
  void Emit(uint8_t byte) {
    Store(byte);
    if (byte == 0xFF) Store(0x00);
  }
  void Store(uint8_t byte) {
    if (count_ < capacity_) out_[count_] = byte;
    else overflow_ = true;
    ++count_;
  }
  uint8_t* out_;
  int capacity_;
  int count_ = 0;
  bool overflow_ = false;
  uint64_t word_ = 0;
  int held_ = 0;
};

}  // namespace

int compress_block(uint8_t* out, int capacity, const int16_t* coeffs, int n, int maxCoeff,
                   int maxZeroRun, const HuffCode* codes) {
  BlockWriter w(out, capacity);
  int uncoded = -1;
  WalkBlock(coeffs, n, maxCoeff, maxZeroRun, [&](int symbol, int extra, int extraBits) {
    if (codes[symbol].size == 0) {
      if (uncoded < 0) uncoded = symbol;
      return;
    }
    w.Put(static_cast<uint16_t>(codes[symbol].code), codes[symbol].size);
    if (extraBits) w.Put(static_cast<uint16_t>(extra), extraBits);
  });
  w.Flush();
  if (uncoded >= 0) {
    Report("ERROR : compress_block : no code for symbol %d\n", uncoded);
    return -1;
  }
  if (w.overflow()) {
    Report("ERROR : compress_block : buffer overlow : alloc = %d, request = %d\n", capacity, w.count());
    return -33;
  }
  return w.count();
}

void build_decode_tables(DecodeTables& dt, const HuffCode* table) {
  int p = 0;
  for (int l = 1; l <= kMaxHuffBits; ++l) {
    dt.valptr[l] = p;
    dt.mincode[l] = 0;
    dt.maxcode[l] = -1;
    if (table[p].size == l) {
      dt.mincode[l] = static_cast<int>(table[p].code);
      while (table[p].size == l) ++p;
      dt.maxcode[l] = static_cast<int>(table[p - 1].code);
    }
  }
  dt.valptr[0] = dt.mincode[0] = 0;
  dt.maxcode[0] = -1;
  std::memset(dt.lookup, 0, sizeof dt.lookup);
}

void build_decode_lookup(DecodeTables& dt, const HuffmanTable& table) {
  for (int prefix = 0; prefix < (1 << kLookupBits); ++prefix) {
    dt.lookup[prefix] = 0;
    // The bit walk's own rule: the first length whose largest code is not below the bits so far.
    for (int l = 1; l <= kLookupBits; ++l) {
      const int code = prefix >> (kLookupBits - l);
      if (code > dt.maxcode[l]) continue;
      const int index = dt.valptr[l] + code - dt.mincode[l];
      if (code >= dt.mincode[l] && index >= 0 && index < table.valueCount)
        dt.lookup[prefix] = static_cast<uint16_t>(l << 8 | table.values[index]);
      break;
    }
  }
}

int prepare_decode_table(DecodeTables& dt, const HuffmanTable* slots, int tableId) {
  if (tableId < 0 || tableId >= kMaxHuffTables || !slots[tableId].defined) {
    Report("ERROR : huffman_decode_data_mem : huffman table {%d} undefined.\n", tableId);
    return -51;
  }
  HuffCode ordered[kMaxHuffCounts + 1];
  const int n = build_huffsizes(ordered, slots[tableId].bits);
  assign_huffcodes(ordered);
  if (check_hufftable(ordered, n) != 0) Report("         hufftable_id = %d\n", tableId);
  build_decode_tables(dt, ordered);
  build_decode_lookup(dt, slots[tableId]);
  return 0;
}

namespace {

// A symbol by look-up when its code lies wholly in the bits held and the next data byte, with no
// marker or end of data inside it: the reader is left as the bit walk would leave it.  False, and
// nothing read, otherwise.
bool LookUpSymbol(int* symbol, const DecodeTables& dt, BitReader& r, InputCursor& in) {
  static_assert(kLookupBits <= 8, "one data byte past the bits held must complete a look-up");
  uint32_t window = r.current;
  int bits = r.bitsLeft;
  uint8_t next = 0;
  const uint8_t* after = in.cur;
  if (bits < kLookupBits && in.cur < in.end) {
    next = in.cur[0];
    after = in.cur + 1;
    if (next == 0xFF) after = in.end - in.cur >= 2 && in.cur[1] == 0x00 ? in.cur + 2 : nullptr;
    if (after) {
      window = window << 8 | next;
      bits += 8;
    }
  }
  if (bits == 0) return false;
  const uint32_t prefix =
      (bits >= kLookupBits ? window >> (bits - kLookupBits) : window << (kLookupBits - bits)) &
      ((1u << kLookupBits) - 1);
  const int entry = dt.lookup[prefix];
  const int length = entry >> 8;
  if (length == 0 || length > bits) return false;
  *symbol = entry & 0xFF;
  if (length <= r.bitsLeft) {
    r.bitsLeft -= length;
  } else {
    const int used = length - r.bitsLeft;   // bits of the next byte, 1..8
    in.cur = after;
    if (next == 0xFF) r.second = 0x00;
    r.current = next;
    r.bitsLeft = 8 - used;
  }
  r.current = static_cast<uint8_t>(r.current & ((1u << r.bitsLeft) - 1));
  return true;
}

}  // namespace

int decode_huffman_code(int* symbol, uint16_t* marker, const DecodeTables& dt,
                        const HuffmanTable& table, BitReader& reader, InputCursor& in) {
  if (LookUpSymbol(symbol, dt, reader, in)) return 0;
  uint16_t bit = 0, m = 0;
  if (int ret = getc_nextbits_wsq(&bit, &m, reader, in, 1)) return ret;
  if (m) {
    *marker = m;
    *symbol = -1;
    return 0;
  }
  int code = bit;
  int l = 1;
  while (code > dt.maxcode[l]) {
    if (l == kMaxHuffBits) {
      Report("ERROR : decode_huffman_code : no code matches within %d bits\n", kMaxHuffBits);
      return -52;
    }
    if (int ret = getc_nextbits_wsq(&bit, &m, reader, in, 1)) return ret;
    if (m) {
      *marker = m;
      *symbol = -1;
      return 0;
    }
    code = (code << 1) | bit;
    ++l;
  }
  const int index = dt.valptr[l] + code - dt.mincode[l];
  if (code < dt.mincode[l] || index < 0 || index >= table.valueCount) {
    Report("ERROR : decode_huffman_code : no code matches within %d bits\n", kMaxHuffBits);
    return -52;
  }
  *symbol = table.values[index];
  return 0;
}

}  // namespace wsq
}  // namespace fpalgo
