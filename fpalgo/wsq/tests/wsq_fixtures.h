// Values shared by the codec's tests: the analysis filter pair the encoder stores, a roomy output
// buffer, the synthesis pair a stream gives the decoder, and the decoder's data loop over coded
// blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fpalgo/alloc.h"
#include "wsq/bit_io.h"
#include "wsq/codec.h"
#include "wsq/segments.h"
#include "wsq/wavelet.h"

namespace wsq_test {

struct Writer {
  std::vector<uint8_t> block = std::vector<uint8_t>(1 << 18);
  fpalgo::wsq::OutputBuffer out{block.data(), static_cast<int>(block.size()), 0};
  std::vector<uint8_t> bytes() const { return {block.begin(), block.begin() + out.length}; }
};

constexpr float kLowpass[9] = {0.037828457f, -0.023849465f, -0.1106244f, 0.37740284f, 0.8526987f,
                               0.37740284f, -0.1106244f, -0.023849465f, 0.037828457f};
constexpr float kHighpass[7] = {0.06453888f, -0.040689416f, -0.41809228f, 0.7884856f,
                                -0.41809228f, -0.040689416f, 0.06453888f};

// The synthesis pair the decoder derives from the encoder's stored analysis pair.
inline fpalgo::wsq::TransformTable TableFromStream() {
  using namespace fpalgo::wsq;
  Writer writer;
  EXPECT_EQ(putc_transform_table(kAnalysisLowpass, 9, kAnalysisHighpass, 7, writer.out), 0);
  std::vector<uint8_t> bytes = writer.bytes();
  InputCursor in = MakeCursor(bytes.data() + 2, bytes.size() - 2);
  TransformTable dtt;
  std::memset(&dtt, 0, sizeof dtt);
  EXPECT_EQ(getc_transform_table(dtt, in), 0);
  return dtt;
}

struct DecodedData {
  int ret;
  std::vector<int32_t> coefficients;
  size_t consumed;  // bytes read
};

// huffman_decode_data_mem over bytes that start at a stream's first table or block header after
// the frame header, with room for `expected` coefficients.  No quantisation table is defined, so
// none of them is taken away.
inline DecodedData DecodeData(const std::vector<uint8_t>& data, int64_t expected) {
  using namespace fpalgo::wsq;
  std::unique_ptr<DecoderTables, void (*)(DecoderTables*)> tables(fpalgo::AllocateObject<DecoderTables>(),
                                                                  fpalgo::ReleaseObject<DecoderTables>);
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 1, 1);
  std::vector<int32_t> q(static_cast<size_t>(expected) + 1, 0);
  InputCursor in = MakeCursor(data.data(), data.size());
  int64_t decoded = -1;
  DecodedData out{};
  out.ret = huffman_decode_data_mem(q.data(), &decoded, *tables, bands, expected, in);
  if (out.ret == 0) out.coefficients.assign(q.begin(), q.begin() + decoded);
  out.consumed = static_cast<size_t>(in.cur - data.data());
  return out;
}

}  // namespace wsq_test
