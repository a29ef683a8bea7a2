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

// Frees what it holds on every exit of the encoder.
struct Owned {
  void* p = nullptr;
  Owned() = default;
  explicit Owned(void* block) : p(block) {}
  ~Owned() { Release(p); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  void reset(void* block = nullptr) {
    Release(p);
    p = block;
  }
};

int WriteTableAndBlocks(int tableId, const int16_t* const* blocks, const int* sizes, int count,
                        uint8_t* scratch, int capacity, OutputBuffer& out) {
  EncoderHuffTable table;
  if (int ret = make_hufftable(table, blocks, sizes, count, kMaxHuffCoeff, kMaxHuffZeroRun)) return ret;
  if (int ret = putc_huffman_table(DHT_WSQ, tableId, table.bits, table.values, out)) return ret;
  for (int b = 0; b < count; ++b) {
    const int bytes = compress_block(scratch, capacity, blocks[b], sizes[b], kMaxHuffCoeff, kMaxHuffZeroRun,
                                     table.codes);
    if (bytes < 0) return bytes;
    if (int ret = putc_block_header(tableId, out)) return ret;
    if (int ret = putc_bytes(scratch, bytes, out)) return ret;
  }
  return 0;
}

}  // namespace

int wsq_analyse(WsqAnalysis& a, const uint8_t* pixels, int width, int height) {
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

int wsq_encode_analysed(uint8_t** data, int* length, float bitRate, const WsqAnalysis& a, int ppi,
                        const char* comment) {
  const int width = a.width, height = a.height;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  const WaveletTree& tree = a.tree;
  const SubbandTree& bands = a.bands;
  QuantizationValues qv;
  std::memset(&qv, 0, sizeof qv);
  qv.r = bitRate;
  std::memcpy(qv.var, a.var, sizeof qv.var);
  int16_t* sipRaw = nullptr;
  int qcount = 0;
  if (int ret = quantize_wsq(&sipRaw, &qcount, qv, bands, a.fdata, width, height, a.largest)) return ret;
  Owned sip(sipRaw);
  const float m_shift = a.m_shift, r_scale = a.r_scale;

  int sizes[3];
  quantized_block_sizes(sizes, qv.q, tree, bands);
  if (sizes[0] + sizes[1] + sizes[2] != qcount) {
    Report("ERROR : wsq_encode_1 : problem w/quantization block sizes\n");
    return -11;
  }
  Owned wsq(AllocateUninitialized(n));   // written from the start, never read past its length
  if (!wsq.p) {
    Report("ERROR : wsq_encode_1 : malloc : wsq_data\n");
    return -12;
  }
  OutputBuffer out{static_cast<uint8_t*>(wsq.p), static_cast<int>(n), 0};
  if (int ret = putc_ushort(SOI_WSQ, out)) return ret;
  if (int ret = putc_nistcom(comment, width, height, 8, ppi, 1, bitRate, out)) return ret;
  if (int ret = putc_transform_table(kAnalysisLowpass, 9, kAnalysisHighpass, 7, out)) return ret;
  if (int ret = putc_quantization_table(qv.q, qv.z, out)) return ret;
  if (int ret = putc_frame_header(width, height, m_shift, r_scale, out)) return ret;

  Owned scratch(AllocateUninitialized(n));
  if (!scratch.p) {
    Report("ERROR : wsq_encode_1 : malloc : huff_buf\n");
    return -13;
  }
  const int16_t* q = static_cast<const int16_t*>(sip.p);
  const int16_t* block1[1] = {q};
  const int16_t* block23[2] = {q + sizes[0], q + sizes[0] + sizes[1]};
  uint8_t* buf = static_cast<uint8_t*>(scratch.p);
  if (int ret = WriteTableAndBlocks(0, block1, &sizes[0], 1, buf, static_cast<int>(n), out)) return ret;
  if (int ret = WriteTableAndBlocks(1, block23, &sizes[1], 2, buf, static_cast<int>(n), out)) return ret;
  if (int ret = putc_ushort(EOI_WSQ, out)) return ret;

  *data = static_cast<uint8_t*>(wsq.p);
  wsq.p = nullptr;
  *length = out.length;
  return 0;
}

}  // namespace wsq
}  // namespace fpalgo
