/*
 * Turns 8-bit pixels into a WSQ stream in three stages. The analysis does the work that does not
 * depend on the bit rate, so one WsqAnalysis can serve several encodings. Preparation quantises it
 * for one rate, writes the header segments, builds the Huffman tables and bounds the final length.
 * Finishing appends the tables and coded blocks to the same buffer and gives that buffer to the
 * caller.
 */
#include <cstring>

#include "fpalgo/alloc.h"
#include "wsq/codec.h"
#include "wsq/diagnostics.h"
#include "wsq/huffman.h"
#include "wsq/nistcom.h"
#include "wsq/segments.h"
#include "wsq/wavelet.h"

namespace fpalgo {
namespace wsq {

namespace {

// Codes into scratch first, so a block that fails to code adds neither header nor data to out. A
// negative result is compress_block's error code and is passed on.
int WriteBlock(int tableId, const int16_t* block, int size, const HuffCode* codes, uint8_t* scratch, int capacity,
               OutputBuffer& out) {
  const int bytes = compress_block(scratch, capacity, block, size, kMaxHuffCoeff, kMaxHuffZeroRun, codes);
  if (bytes < 0) return bytes;
  if (int ret = putc_block_header(tableId, out)) return ret;
  return putc_bytes(scratch, bytes, out);
}

int TableSegmentBytes(const EncoderHuffTable& table) {
  int count = 0;
  for (int i = 0; i < kMaxHuffBits; ++i) count += table.bits[i];
  return 2 + 2 + 1 + kMaxHuffBits + count;
}

constexpr int kBlockHeaderBytes = 5;
constexpr int kEoiBytes = 2;

}  // namespace

int wsq_analyse(WsqAnalysis& a, const uint8_t* pixels, int width, int height) {
  // The limit keeps the float plane's byte count within a signed 32-bit range. Preparation relies
  // on it too, since it casts the pixel count to int for the buffer's capacity.
  if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide ||
      static_cast<size_t>(width) * static_cast<size_t>(height) > 0x7FFFFFFF / sizeof(float)) {
    Report("ERROR : wsq_encode_1 : image size %d x %d not supported\n", width, height);
    return -10;
  }
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  float* f = static_cast<float*>(AllocateZeroed(n * sizeof(float)));
  if (!f) {
    Report("ERROR : wsq_encode_1 : malloc : fdata\n");
    return -10;
  }
  image_to_float(f, &a.m_shift, &a.r_scale, pixels, width, height);
  build_trees(a.tree, a.bands, width, height);
  if (int ret = wsq_decompose(f, width, height, a.tree, kAnalysisHighpass, 7, kAnalysisLowpass, 9)) {
    Release(f);
    return ret;
  }
  QuantizationValues qv;
  std::memset(&qv, 0, sizeof qv);
  subband_variance(qv, a.bands, f, width, height);
  std::memcpy(a.var, qv.var, sizeof a.var);
  subband_largest(a.largest, a.bands, f, width);
  // The plane is handed over only once nothing can fail any more. A failed analysis therefore
  // leaves its caller nothing to release, which is why wsq_encode_1 returns at once in that case.
  a.fdata = f;
  a.width = width;
  a.height = height;
  return 0;
}

void wsq_release_analysis(WsqAnalysis& a) {
  Release(a.fdata);
  a.fdata = nullptr;
}

int wsq_encode_1(uint8_t** data, int* length, float bitRate, const uint8_t* pixels, int width,
                 int height, int /*depth*/, int ppi, const char* comment) {
  WsqAnalysis analysis;
  if (int ret = wsq_analyse(analysis, pixels, width, height)) return ret;
  const int ret = wsq_encode_analysed(data, length, bitRate, analysis, ppi, comment);
  wsq_release_analysis(analysis);
  return ret;
}

WsqPreparedEncoding::~WsqPreparedEncoding() {
  Release(quantised);
  Release(stream);
  Release(scratch);
}

int wsq_encode_analysed(uint8_t** data, int* length, float bitRate, const WsqAnalysis& a, int ppi,
                        const char* comment) {
  WsqPreparedEncoding e;
  if (int ret = wsq_prepare_encoding(e, bitRate, a, ppi, comment)) return ret;
  return wsq_finish_encoding(data, length, e);
}

int wsq_prepare_encoding(WsqPreparedEncoding& e, float bitRate, const WsqAnalysis& a, int ppi,
                         const char* comment) {
  const int width = a.width, height = a.height;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  const WaveletTree& tree = a.tree;
  const SubbandTree& bands = a.bands;
  QuantizationValues qv;
  std::memset(&qv, 0, sizeof qv);
  qv.r = bitRate;
  std::memcpy(qv.var, a.var, sizeof qv.var);
  int qcount = 0;
  if (int ret = quantize_wsq(&e.quantised, &qcount, qv, bands, a.fdata, width, height, a.largest)) return ret;
  const float m_shift = a.m_shift, r_scale = a.r_scale;

  int* sizes = e.sizes;
  quantized_block_sizes(sizes, qv.q, tree, bands);
  // The sizes are used below and in wsq_finish_encoding to cut the quantised array into blocks, so
  // they must add up to exactly the coefficients it holds.
  if (sizes[0] + sizes[1] + sizes[2] != qcount) {
    Report("ERROR : wsq_encode_1 : problem w/quantization block sizes\n");
    return -11;
  }
  // Written from the start, never read past its length.
  e.stream = static_cast<uint8_t*>(AllocateUninitialized(n));
  if (!e.stream) {
    Report("ERROR : wsq_encode_1 : malloc : wsq_data\n");
    return -12;
  }
  OutputBuffer& out = e.out;
  out = OutputBuffer{e.stream, static_cast<int>(n), 0};
  if (int ret = putc_ushort(SOI_WSQ, out)) return ret;
  if (int ret = putc_nistcom(comment, width, height, 8, ppi, 1, bitRate, out)) return ret;
  if (int ret = putc_transform_table(kAnalysisLowpass, 9, kAnalysisHighpass, 7, out)) return ret;
  if (int ret = putc_quantization_table(qv.q, qv.z, out)) return ret;
  if (int ret = putc_frame_header(width, height, m_shift, r_scale, out)) return ret;

  e.scratch = static_cast<uint8_t*>(AllocateUninitialized(n));
  if (!e.scratch) {
    Report("ERROR : wsq_encode_1 : malloc : huff_buf\n");
    return -13;
  }
  // Table 0 from block 1, table 1 from blocks 2 and 3 together; each block's own counts give its bits.
  const int16_t* q = e.quantised;
  // With sizes 100, 40 and 60, the blocks start at coefficients 0, 100 and 140.
  const int16_t* block[3] = {q, q + sizes[0], q + sizes[0] + sizes[1]};
  SymbolCounts counts[3];
  std::memset(counts, 0, sizeof counts);
  for (int b = 0; b < 3; ++b) count_block(counts[b], block[b], sizes[b], kMaxHuffCoeff, kMaxHuffZeroRun);
  if (int ret = table_from_counts(e.tables[0], counts[0])) return ret;
  SymbolCounts shared;
  for (int s = 0; s < kMaxHuffCounts; ++s) shared.count[s] = counts[1].count[s] + counts[2].count[s];
  // count_block put 1 here for each block, so the sum is 2. Back at 1 it has the least possible
  // non-zero count, and find_huff_sizes gives the least counts the longest codes; sort_huffbits
  // then drops one code of the longest length on its account.
  shared.count[kReservedCodePoint] = 1;
  // A failure here is kept, not returned: wsq_finish_encoding reports it only after the first
  // table and block are written, so an error in those comes first.
  e.secondTable = table_from_counts(e.tables[1], shared);

  // What the blocks take is their bits in whole bytes, and at most twice that with stuffed zeros.
  const bool tablesSound = e.secondTable == 0;
  bool coded = tablesSound;
  const int64_t fixed = out.length + TableSegmentBytes(e.tables[0]) +
                        (tablesSound ? TableSegmentBytes(e.tables[1]) : 0) + 3 * kBlockHeaderBytes + kEoiBytes;
  int64_t bytes = 0;
  for (int b = 0; b < 3 && coded; ++b) {
    const int64_t bits = coded_bits(counts[b], e.tables[b == 0 ? 0 : 1].codes);
    // A symbol without a code gives -1, which adds (-1 + 7) / 8 = 0 bytes and ends the loop.
    coded = bits >= 0;
    bytes += (bits + 7) / 8;
  }
  e.minLength = static_cast<int>(fixed + bytes);
  // True only if the stream fits even when each coded byte is 0xFF and gains a stuffed zero. A
  // block of 1001 bits counts as 126 bytes in minLength but as 252 here, so false does not prove
  // that finishing will fail.
  e.finishes = coded && fixed + 2 * bytes <= out.alloc;
  return 0;
}

// Call it once, after a successful wsq_prepare_encoding: it continues at the position where the
// headers ended. On failure data and length are untouched and the stream stays with e.
int wsq_finish_encoding(uint8_t** data, int* length, WsqPreparedEncoding& e) {
  const int capacity = e.out.alloc;
  const int16_t* q = e.quantised;
  const EncoderHuffTable* t = e.tables;
  OutputBuffer& out = e.out;
  if (int ret = putc_huffman_table(DHT_WSQ, 0, t[0].bits, t[0].values, out)) return ret;
  if (int ret = WriteBlock(0, q, e.sizes[0], t[0].codes, e.scratch, capacity, out)) return ret;
  if (e.secondTable) return e.secondTable;
  if (int ret = putc_huffman_table(DHT_WSQ, 1, t[1].bits, t[1].values, out)) return ret;
  if (int ret = WriteBlock(1, q + e.sizes[0], e.sizes[1], t[1].codes, e.scratch, capacity, out)) return ret;
  if (int ret = WriteBlock(1, q + e.sizes[0] + e.sizes[1], e.sizes[2], t[1].codes, e.scratch, capacity, out))
    return ret;
  if (int ret = putc_ushort(EOI_WSQ, out)) return ret;

  *data = e.stream;
  // The caller now owns the buffer, so the destructor must no longer find it here.
  e.stream = nullptr;
  *length = out.length;
  return 0;
}

}  // namespace wsq
}  // namespace fpalgo
