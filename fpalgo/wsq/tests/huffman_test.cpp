#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "messages.h"
#include "wsq/huffman.h"
#include "wsq/segments.h"
#include "wsq_fixtures.h"

namespace {

using namespace fpalgo::wsq;
using Bytes = std::vector<uint8_t>;
using Coeffs = std::vector<int16_t>;

// Every symbol coded as its own 8-bit value, so the coded bytes show the symbol stream.
std::vector<HuffCode> IdentityCodes() {
  std::vector<HuffCode> codes(kMaxHuffCounts);
  for (int s = 1; s < 255; ++s) codes[s] = HuffCode{8, static_cast<uint32_t>(s)};
  return codes;
}

Bytes Compress(const Coeffs& block, const HuffCode* codes) {
  Bytes out(block.size() * 4 + 16);
  const int n = compress_block(out.data(), static_cast<int>(out.size()), block.data(),
                               static_cast<int>(block.size()), kMaxHuffCoeff, kMaxHuffZeroRun, codes);
  EXPECT_GE(n, 0);
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

// The coded data of one block as a stream carries it from its table on: the DHT segment of table
// `id`, the block header naming it, the coded bytes, then EOI.
Bytes CodedData(int id, const uint8_t* bits, const uint8_t* values, const Bytes& coded) {
  wsq_test::Writer w;
  EXPECT_EQ(putc_huffman_table(DHT_WSQ, id, bits, values, w.out), 0);
  EXPECT_EQ(putc_block_header(id, w.out), 0);
  EXPECT_EQ(putc_bytes(coded.data(), static_cast<int>(coded.size()), w.out), 0);
  EXPECT_EQ(putc_ushort(EOI_WSQ, w.out), 0);
  return w.bytes();
}

using wsq_test::DecodeData;
using wsq_test::DecodedData;

std::vector<int32_t> Widened(const Coeffs& c) { return std::vector<int32_t>(c.begin(), c.end()); }

Coeffs Zeros(int n) { return Coeffs(static_cast<size_t>(n), 0); }
Coeffs Join(Coeffs a, const Coeffs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SymbolWalk, RunsValuesAndEscapes) {
  struct Case {
    const char* name;
    Coeffs block;
    Bytes symbols;  // with their extra bits, 0xFF stuffed
  };
  const Case cases[] = {
      {"telling block", Join({0, 0, 5, -80, 300}, Zeros(120)),
       {2, 185, 102, 80, 103, 0x01, 0x2C, 105, 120}},
      {"65,536 zeros", Zeros(65536), {106, 0xFF, 0x00, 0xFF, 0x00, 1}},
      {"65,535 zeros", Zeros(65535), {106, 0xFF, 0x00, 0xFF, 0x00}},
      {"131,071 zeros, then 2", Join(Zeros(131071), {2}),
       {106, 0xFF, 0x00, 0xFF, 0x00, 106, 0xFF, 0x00, 0xFF, 0x00, 1, 182}},
      {"runs ending inside and past a group of eight", Join(Join(Join({3}, Zeros(9)), Join({-2}, Zeros(14))), {4, 0, 5}),
       {183, 9, 178, 14, 184, 1, 185}},
      {"largest direct", {74, -73}, {254, 107}},
      {"smallest escapes", {75, -74}, {101, 75, 102, 74}},
      {"8-bit limits", {255, -255}, {101, 0xFF, 0x00, 102, 0xFF, 0x00}},
      {"16-bit escapes", {256, -256, 32767, -32768},
       {103, 0x01, 0x00, 104, 0x01, 0x00, 103, 0x7F, 0xFF, 0x00, 104, 0x80, 0x00}},
      {"run of 100", Zeros(100), {100}},
      {"run of 101", Join(Zeros(101), {1}), {105, 101, 181}},
      {"run of 255", Zeros(255), {105, 0xFF, 0x00}},
      {"run of 256", Zeros(256), {106, 0x01, 0x00}},
      {"run between values", {-1, 0, 0, 0, 1}, {179, 3, 181}},
      {"empty", {}, {}},
  };
  const std::vector<HuffCode> codes = IdentityCodes();
  for (const Case& c : cases) {
    EXPECT_EQ(Compress(c.block, codes.data()), c.symbols) << c.name;
  }
}

TEST(SymbolWalk, CountsSymbolsNotExtraBits) {
  SymbolCounts counts;
  std::memset(&counts, 0, sizeof counts);
  const Coeffs block = Join({0, 0, 5, -80, 300}, Zeros(120));
  count_block(counts, block.data(), static_cast<int>(block.size()), kMaxHuffCoeff, kMaxHuffZeroRun);
  count_block(counts, block.data(), 3, kMaxHuffCoeff, kMaxHuffZeroRun);
  int total = 0;
  for (int s = 0; s < 256; ++s) total += counts.count[s];
  EXPECT_EQ(total, 7);
  EXPECT_EQ(counts.count[2], 2);
  EXPECT_EQ(counts.count[185], 2);
  EXPECT_EQ(counts.count[102], 1);
  EXPECT_EQ(counts.count[103], 1);
  EXPECT_EQ(counts.count[105], 1);
  EXPECT_EQ(counts.count[kReservedCodePoint], 1);
}

TEST(TableBuilding, EqualCountsMergeTheLargerSymbolsFirst) {
  const int counts[4] = {1, 1, 1, 5};
  int sizes[4];
  find_huff_sizes(sizes, counts, 4);
  // 2 and 1 merge first, then 0 with that pair, then 3.
  EXPECT_EQ(std::vector<int>(sizes, sizes + 4), (std::vector<int>{2, 3, 3, 1}));
}

TEST(TableBuilding, OfATiedPairTheLargerSymbolIsV1) {
  // Counts 1, 1, 2, 1.  V1 = 3 (the largest of the three 1s), V2 = 1: 3 holds 2, its chain 3, 1.
  // Then 0 (1) is V1 and of the tied 2s the larger, 3, is V2: 0 holds 3, its chain 0, 3, 1.
  // Then 2 (2) is V1 and 0 (3) V2: sizes 0: 2, 1: 3, 2: 1, 3: 3.  Had the smaller symbol of the
  // first tie been V1, 1 would have held the merged count and met 2 at the second tie: 2, 2, 2, 2.
  const int counts[4] = {1, 1, 2, 1};
  int sizes[4];
  find_huff_sizes(sizes, counts, 4);
  EXPECT_EQ(std::vector<int>(sizes, sizes + 4), (std::vector<int>{2, 3, 1, 3}));
}

TEST(TableBuilding, NoSymbolsGiveNoCodes) {
  EncoderHuffTable table;
  const int16_t* blocks[1] = {nullptr};
  const int sizes[1] = {0};
  ASSERT_EQ(make_hufftable(table, blocks, sizes, 1, kMaxHuffCoeff, kMaxHuffZeroRun), 0);
  EXPECT_EQ(table.valueCount, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(table.bits[i], 0);
  Bytes out(4, 0xEE);
  EXPECT_EQ(compress_block(out.data(), 4, nullptr, 0, kMaxHuffCoeff, kMaxHuffZeroRun, table.codes), 0);
  EXPECT_EQ(out[0], 0xEE);
}

TEST(TableBuilding, OneSymbolGetsTheOneBitCodeZero) {
  const Coeffs block(50, 3);
  const int16_t* blocks[1] = {block.data()};
  const int sizes[1] = {50};
  EncoderHuffTable table;
  ASSERT_EQ(make_hufftable(table, blocks, sizes, 1, kMaxHuffCoeff, kMaxHuffZeroRun), 0);
  EXPECT_EQ(table.bits[0], 1);
  EXPECT_EQ(table.valueCount, 1);
  EXPECT_EQ(table.values[0], 183);
  EXPECT_EQ(table.codes[183].size, 1);
  EXPECT_EQ(table.codes[183].code, 0u);
  EXPECT_EQ(table.codes[kReservedCodePoint].size, 0);
}

// Lengths within 16, every counted symbol coded, a prefix-free canonical code with room left
// for the reserved code point.
void ExpectSoundTable(const EncoderHuffTable& table, const SymbolCounts& counts) {
  long long kraft = 0;  // in units of 2^-16
  for (int s = 0; s < 256; ++s) {
    const HuffCode& c = table.codes[s];
    if (counts.count[s] == 0) {
      EXPECT_EQ(c.size, 0) << s;
      continue;
    }
    ASSERT_GE(c.size, 1) << s;
    ASSERT_LE(c.size, 16) << s;
    EXPECT_NE(c.code, (1u << c.size) - 1u) << s;
    kraft += 1LL << (16 - c.size);
    for (int t = 0; t < s; ++t) {
      const HuffCode& d = table.codes[t];
      if (d.size == 0) continue;
      const HuffCode& shorter = d.size <= c.size ? d : c;
      const HuffCode& longer = d.size <= c.size ? c : d;
      EXPECT_NE(longer.code >> (longer.size - shorter.size), shorter.code) << s << " " << t;
    }
  }
  EXPECT_LT(kraft, 1LL << 16);
}

TEST(TableBuilding, DeepTreesAreLimitedTo16Bits) {
  SymbolCounts counts;
  std::memset(&counts, 0, sizeof counts);
  int a = 1, b = 1;
  for (int s = 1; s <= 40; ++s) {
    counts.count[s * 5] = a;
    const int next = a + b;
    a = b;
    b = next;
  }
  counts.count[kReservedCodePoint] = 1;
  int sizes[kMaxHuffCounts];
  find_huff_sizes(sizes, counts.count, kMaxHuffCounts);
  int bits[kMaxHuffCounts + 1];
  EXPECT_TRUE(find_num_huff_sizes(bits, sizes, kMaxHuffCounts));

  EncoderHuffTable table;
  ASSERT_EQ(table_from_counts(table, counts), 0);
  EXPECT_EQ(table.valueCount, 40);
  ExpectSoundTable(table, counts);
}

Coeffs RandomBlock(std::mt19937& rng, int n) {
  Coeffs block;
  std::geometric_distribution<int> run(0.05);
  std::geometric_distribution<int> small(0.3);
  while (static_cast<int>(block.size()) < n) {
    const int kind = static_cast<int>(rng() % 100);
    if (kind < 40) {
      block.insert(block.end(), static_cast<size_t>(1 + run(rng)), 0);
    } else if (kind < 95) {
      const int v = 1 + small(rng);
      block.push_back(static_cast<int16_t>(rng() % 2 ? v : -v));
    } else if (kind < 98) {
      block.push_back(static_cast<int16_t>(static_cast<int>(rng() % 601) - 300));
    } else if (kind < 99) {
      block.push_back(static_cast<int16_t>(static_cast<int>(rng() % 65536) - 32768));
    } else {
      block.insert(block.end(), static_cast<size_t>(rng() % 70000), 0);
    }
  }
  block.resize(static_cast<size_t>(n));
  return block;
}

TEST(HuffmanRoundTrip, RandomBlocksThroughTheirOwnTablesAndBack) {
  for (uint32_t seed = 1; seed <= 25; ++seed) {
    std::mt19937 rng(seed);
    const Coeffs b1 = RandomBlock(rng, 1000 + static_cast<int>(rng() % 20000));
    const Coeffs b2 = RandomBlock(rng, 10 + static_cast<int>(rng() % 5000));
    const int16_t* blocks[2] = {b1.data(), b2.data()};
    const int sizes[2] = {static_cast<int>(b1.size()), static_cast<int>(b2.size())};
    EncoderHuffTable table;
    ASSERT_EQ(make_hufftable(table, blocks, sizes, 2, kMaxHuffCoeff, kMaxHuffZeroRun), 0) << seed;
    SymbolCounts counts;
    std::memset(&counts, 0, sizeof counts);
    count_block(counts, b1.data(), sizes[0], kMaxHuffCoeff, kMaxHuffZeroRun);
    count_block(counts, b2.data(), sizes[1], kMaxHuffCoeff, kMaxHuffZeroRun);
    ExpectSoundTable(table, counts);

    // The table travels as its DHT segment: counts and values only.
    for (const Coeffs* block : {&b1, &b2}) {
      const Bytes data = CodedData(3, table.bits, table.values, Compress(*block, table.codes));
      const DecodedData d = DecodeData(data, static_cast<int64_t>(block->size()));
      ASSERT_EQ(d.ret, 0) << seed;
      EXPECT_EQ(d.consumed, data.size());
      ASSERT_EQ(d.coefficients, Widened(*block)) << seed;
    }
  }
}

TEST(HuffmanCoding, BlockLargerThanTheScratchBufferFails) {
  std::mt19937 rng(3);
  const Coeffs block = RandomBlock(rng, 2000);
  const int16_t* blocks[1] = {block.data()};
  const int sizes[1] = {2000};
  EncoderHuffTable table;
  ASSERT_EQ(make_hufftable(table, blocks, sizes, 1, kMaxHuffCoeff, kMaxHuffZeroRun), 0);
  const Bytes whole = Compress(block, table.codes);
  const int need = static_cast<int>(whole.size());
  Bytes out(static_cast<size_t>(need) + 1, 0xEE);
  CapturedMessages messages;
  EXPECT_EQ(compress_block(out.data(), need - 1, block.data(), 2000, kMaxHuffCoeff, kMaxHuffZeroRun,
                           table.codes),
            -33);
  EXPECT_EQ(out[static_cast<size_t>(need) - 1], 0xEE);
  EXPECT_NE(messages.text().find("alloc = " + std::to_string(need - 1) + ", request = " +
                                 std::to_string(need)),
            std::string::npos);
  EXPECT_EQ(compress_block(out.data(), need, block.data(), 2000, kMaxHuffCoeff, kMaxHuffZeroRun,
                           table.codes),
            need);
}

// The values of a table in order of code size, and of symbol within a size, as a plain double
// loop over sizes and symbols gives them, on seeded code sizes of every spread (the reserved code
// point, sizes of 0 and sizes past the limit are left out).
TEST(HuffmanTables, ValuesSortedBySizeThenSymbol) {
  std::mt19937 rng(105);
  for (int round = 0; round < 200; ++round) {
    int codesize[kMaxHuffCounts];
    const int spread = 1 + static_cast<int>(rng() % 40);
    for (int& c : codesize) c = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % static_cast<uint32_t>(spread));
    const int maxLength = round % 5 == 0 ? 16 : kMaxHuffCounts;
    std::vector<uint8_t> expected;
    for (int size = 1; size <= maxLength; ++size)
      for (int s = 0; s < 256; ++s)
        if (codesize[s] == size) expected.push_back(static_cast<uint8_t>(s));
    uint8_t values[kMaxHuffCounts] = {};
    const int n = sort_code_sizes(values, codesize, maxLength);
    ASSERT_EQ(std::vector<uint8_t>(values, values + n), expected) << round;
  }
}

// Code sizes as the plain search finds them: every merge looks at all 257 counts for the least
// and the next-least non-zero ones, the larger symbol winning ties.
std::vector<int> PlainCodeSizes(const int* counts) {
  std::vector<int> freq(counts, counts + kMaxHuffCounts), others(kMaxHuffCounts, -1), size(kMaxHuffCounts, 0);
  for (;;) {
    int v1 = -1, v2 = -1;
    for (int i = 0; i < kMaxHuffCounts; ++i)
      if (freq[i] > 0 && (v1 < 0 || freq[i] <= freq[v1])) v1 = i;
    for (int i = 0; i < kMaxHuffCounts; ++i)
      if (i != v1 && freq[i] > 0 && (v2 < 0 || freq[i] <= freq[v2])) v2 = i;
    if (v2 < 0) return size;
    freq[v1] += freq[v2];
    freq[v2] = 0;
    for (++size[v1]; others[v1] >= 0; ++size[v1]) v1 = others[v1];
    others[v1] = v2;
    for (++size[v2]; others[v2] >= 0; ++size[v2]) v2 = others[v2];
  }
}

TEST(HuffmanTables, CodeSizesAsThePlainSearchFindsThem) {
  std::mt19937 rng(106);
  for (int round = 0; round < 300; ++round) {
    int counts[kMaxHuffCounts] = {};
    const int symbols = static_cast<int>(rng() % 258);
    const uint32_t spread = 1u + rng() % 3000;   // small spreads give many equal counts
    for (int i = 0; i < symbols; ++i) counts[rng() % kMaxHuffCounts] = 1 + static_cast<int>(rng() % spread);
    int codesize[kMaxHuffCounts];
    find_huff_sizes(codesize, counts, kMaxHuffCounts);
    ASSERT_EQ(std::vector<int>(codesize, codesize + kMaxHuffCounts), PlainCodeSizes(counts)) << round;
  }
}

TEST(HuffmanDecoding, TableNumbersOutsideTheDefinedSlotsFail) {
  HuffmanTable slots[kMaxHuffTables] = {};
  slots[0].defined = true;
  slots[0].bits[0] = 1;
  slots[0].valueCount = 1;
  for (int id : {5, 8, 255, -1}) {
    DecodeTables dt;
    CapturedMessages messages;
    EXPECT_EQ(prepare_decode_table(dt, slots, id), -51) << id;
    EXPECT_EQ(messages.text(),
              "ERROR : huffman_decode_data_mem : huffman table {" + std::to_string(id) + "} undefined.\n");
  }
}

TEST(HuffmanDecoding, AllOnesCodeFromAStreamIsOnlyAWarning) {
  HuffmanTable slots[kMaxHuffTables] = {};
  slots[3].defined = true;
  slots[3].bits[0] = 2;
  slots[3].values[0] = 181;
  slots[3].values[1] = 182;
  slots[3].valueCount = 2;
  DecodeTables dt;
  CapturedMessages messages;
  ASSERT_EQ(prepare_decode_table(dt, slots, 3), 0);
  EXPECT_EQ(messages.text(),
            "WARNING: A code in the hufftable contains an "
            "all 1's code.\n         This image may still be "
            "decodable.\n         It is not compliant with "
            "the WSQ specification.\n"
            "         hufftable_id = 3\n");
  const Bytes data = {0x40, 0xFF, 0xA1};  // 0 1 0 0 0 ...: 181, 182, 181 ...
  InputCursor in = MakeCursor(data.data(), data.size());
  BitReader reader;
  uint16_t marker = 0;
  int symbol = 0;
  ASSERT_EQ(decode_huffman_code(&symbol, &marker, dt, slots[3], reader, in), 0);
  EXPECT_EQ(symbol, 181);
  ASSERT_EQ(decode_huffman_code(&symbol, &marker, dt, slots[3], reader, in), 0);
  EXPECT_EQ(symbol, 182);
}

TEST(HuffmanDecoding, CodesLongerThan16BitsFail) {
  uint8_t bits[kMaxHuffBits] = {1};  // the only code is 0
  const uint8_t values[1] = {181};
  const Bytes data = CodedData(0, bits, values, {0xFE, 0xFE, 0xFE});
  CapturedMessages messages;
  const DecodedData d = DecodeData(data, 100);
  EXPECT_EQ(d.ret, -52);
  EXPECT_EQ(messages.text(), "ERROR : decode_huffman_code : no code matches within 16 bits\n");
  EXPECT_EQ(d.consumed, 22u + 5u + 2u);  // a DHT of one value, the SOB, the two bytes of the 16 bits
}

TEST(HuffmanDecoding, OversubscribedCountsStayInsideTheTables) {
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    uint8_t bits[kMaxHuffBits] = {};
    uint8_t values[kMaxHuffCounts] = {};
    int total = 0;
    for (int l = 0; l < 16 && total < kMaxHuffCounts - 1; ++l) {
      const int n = std::min(static_cast<int>(rng() % 40), kMaxHuffCounts - 1 - total);
      bits[l] = static_cast<uint8_t>(n);
      total += n;
    }
    for (int i = 0; i < total; ++i) values[i] = static_cast<uint8_t>(rng());
    Bytes coded(64);
    for (auto& b : coded) b = static_cast<uint8_t>(rng() % 255);  // no 0xFF: the data ends at EOI
    CapturedMessages messages;
    const DecodedData d = DecodeData(CodedData(1, bits, values, coded), 1 << 12);
    EXPECT_TRUE(d.ret == 0 || d.ret == -41 || d.ret == -51 || d.ret == -52) << round << ": " << d.ret;
  }
}

// The look-up gives what the bit walk gives (the same tables with the look-up emptied): every
// symbol, code, marker and byte read, and the reader's state after each code, on seeded tables of
// every shape (complete, sparse, oversubscribed, codes up to 16 bits and past them) and seeded data
// with stuffed bytes, markers at any bit and data that ends inside a code.
TEST(HuffmanDecoding, LookUpEqualsTheBitWalk) {
  std::mt19937 rng(3106);
  int decoded = 0;
  for (int round = 0; round < 3000; ++round) {
    HuffmanTable slots[kMaxHuffTables] = {};
    HuffmanTable& table = slots[0];
    table.defined = true;
    int total = 0;
    if (round % 2 == 0) {
      // A table the encoder builds from seeded symbol counts: a complete code up to 16 bits.
      SymbolCounts counts;
      std::memset(&counts, 0, sizeof counts);
      const int symbols = 2 + static_cast<int>(rng() % 200);
      for (int i = 0; i < symbols; ++i) counts.count[rng() % 256] += 1 + static_cast<int>(rng() % (1u << (rng() % 14)));
      counts.count[kReservedCodePoint] = 1;
      EncoderHuffTable built;
      if (table_from_counts(built, counts) != 0) continue;
      std::memcpy(table.bits, built.bits, sizeof table.bits);
      for (int l = 0; l < kMaxHuffBits; ++l) total += table.bits[l];
      std::memcpy(table.values, built.values, static_cast<size_t>(total));
    } else {
      // Sparse tables (a few codes of some lengths) and oversubscribed ones.
      const int maxPerLength = round % 4 == 1 ? 2 : 1 + static_cast<int>(rng() % 12);
      for (int l = 0; l < kMaxHuffBits && total < kMaxHuffCounts - 1; ++l) {
        const int n = std::min(static_cast<int>(rng() % (maxPerLength + 1)), kMaxHuffCounts - 1 - total);
        table.bits[l] = static_cast<uint8_t>(n);
        total += n;
      }
      for (int i = 0; i < total; ++i) table.values[i] = static_cast<uint8_t>(rng());
    }
    table.valueCount = round % 7 == 0 && total > 0 ? total - 1 : total;   // a table one value short
    DecodeTables fast;
    CapturedMessages messages;
    ASSERT_EQ(prepare_decode_table(fast, slots, 0), 0);
    DecodeTables walk = fast;
    std::memset(walk.lookup, 0, sizeof walk.lookup);

    Bytes data(1 + rng() % 24);
    for (uint8_t& b : data) {
      const uint32_t pick = rng() % 16;
      b = pick == 0 ? 0xFF : pick == 1 ? 0x00 : static_cast<uint8_t>(rng());
    }
    InputCursor inFast = MakeCursor(data.data(), data.size()), inWalk = inFast;
    BitReader readerFast, readerWalk;
    for (int call = 0; call < 40; ++call) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", call " << call);
      int symbolFast = -7, symbolWalk = -7;
      uint16_t markerFast = 0, markerWalk = 0;
      const int retFast = decode_huffman_code(&symbolFast, &markerFast, fast, table, readerFast, inFast);
      const int retWalk = decode_huffman_code(&symbolWalk, &markerWalk, walk, table, readerWalk, inWalk);
      ASSERT_EQ(retFast, retWalk);
      ASSERT_EQ(inFast.cur, inWalk.cur);
      if (retFast != 0) break;
      ASSERT_EQ(symbolFast, symbolWalk);
      ASSERT_EQ(markerFast, markerWalk);
      ASSERT_EQ(readerFast.bitsLeft, readerWalk.bitsLeft);
      ASSERT_EQ(readerFast.current, readerWalk.current);
      if (symbolFast < 0) break;
      ++decoded;
    }
  }
  EXPECT_GT(decoded, 10000);
}

}  // namespace
