// Today's outputs of the codec pinned as digests: the bytes of streams, the decoded pixels and the
// bit patterns of the transform's floats, on fingerprint-like, noisy, smooth and odd-sized images
// (images too small for a stream as large as themselves are left to the transform's own tests).
// Faster forms of the filters and the decoder must give every byte and every float unchanged.  The
// per-line filters, applied row by row and column by column, stay as the reference of the
// two-dimensional transform.
#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <random>
#include <string>
#include <vector>

#include "digest.h"
#include "fpalgo/alloc.h"
#include "smooth_images.h"
#include "testing/images.h"
#include "wsq/codec.h"
#include "wsq/wavelet.h"
#include "wsq_fixtures.h"

using namespace fpalgo::wsq;
using wsq_test::Crc32;

namespace {

std::vector<uint8_t> Encode(const std::vector<uint8_t>& px, int w, int h, float rate) {
  uint8_t* data = nullptr;
  int length = 0;
  EXPECT_EQ(wsq_encode_1(&data, &length, rate, px.data(), w, h, 8, 500, "Pelnox"), 0) << w << " x " << h;
  if (!data) return {};
  std::vector<uint8_t> out(data, data + length);
  fpalgo::Release(data);
  return out;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& s) {
  uint8_t* px = nullptr;
  int w = 0, h = 0, depth, ppi, lossy, encoder, software;
  EXPECT_EQ(wsq_decode_mem(&px, &w, &h, &depth, &ppi, &lossy, &encoder, &software, s.data(), s.size()), 0);
  if (!px) return {};
  std::vector<uint8_t> out(px, px + static_cast<size_t>(w) * h);
  fpalgo::Release(px);
  return out;
}

// A print under strong sensor noise.
std::vector<uint8_t> NoisyPrint(int w, int h, uint32_t seed) {
  std::vector<uint8_t> px = testing_support::FingerprintLikeImage(w, h, seed);
  std::mt19937 rng(seed + 100);
  for (uint8_t& p : px) {
    const int v = p + static_cast<int>(rng() % 61) - 30;
    p = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return px;
}

struct KeptCodec {
  const char* name;
  int w, h;
  std::vector<uint8_t> (*image)(int w, int h);
  std::vector<float> rates;
  uint32_t streams;   // CRC-32 of the streams at the rates, one after the other
  uint32_t pixels;    // CRC-32 of their decoded pixels
};

void PrintTo(const KeptCodec& kept, std::ostream* os) { *os << kept.name; }

class KeptCodecOutputs : public ::testing::TestWithParam<KeptCodec> {};

TEST_P(KeptCodecOutputs, StreamsAndPixels) {
  const KeptCodec& k = GetParam();
  const std::vector<uint8_t> px = k.image(k.w, k.h);
  uint32_t streams = 0, pixels = 0;
  for (float rate : k.rates) {
    const std::vector<uint8_t> s = Encode(px, k.w, k.h, rate);
    ASSERT_FALSE(s.empty()) << rate;
    streams = Crc32(streams, s);
    pixels = Crc32(pixels, Decode(s));
  }
  EXPECT_EQ(streams, k.streams) << std::hex << "0x" << streams;
  EXPECT_EQ(pixels, k.pixels) << std::hex << "0x" << pixels;
}

std::vector<uint8_t> Print1(int w, int h) { return testing_support::FingerprintLikeImage(w, h, 1); }
std::vector<uint8_t> Print2(int w, int h) { return testing_support::FingerprintLikeImage(w, h, 2); }
std::vector<uint8_t> Print5(int w, int h) { return testing_support::FingerprintLikeImage(w, h, 5); }
std::vector<uint8_t> Noisy(int w, int h) { return NoisyPrint(w, h, 3); }
std::vector<uint8_t> Noise(int w, int h) { return testing_support::RandomImage(w, h, 9); }
std::vector<uint8_t> Vignette(int, int) { return wsq_test::SmoothImages()[2].pixels; }

const std::vector<float> kFullRates = {0.225f, 1.125f, 2.25f};
const std::vector<float> kSmallRates = {0.1f, 0.75f, 1.125f, 2.25f, 3.0f};

INSTANTIATE_TEST_SUITE_P(
    TodaysCodec, KeptCodecOutputs,
    ::testing::Values(KeptCodec{"print1", 256, 360, Print1, kFullRates, 0x7F4B6792u, 0x0482ECB7u},
                      KeptCodec{"print2", 256, 360, Print2, kFullRates, 0x44ABC1FEu, 0xE9EFB51Fu},
                      KeptCodec{"noisy3", 256, 360, Noisy, kFullRates, 0x1056BCB9u, 0x99961FA1u},
                      KeptCodec{"noise9", 256, 360, Noise, kFullRates, 0xF2215070u, 0x41CB7FC8u},
                      KeptCodec{"vignette", 256, 360, Vignette, kFullRates, 0xDBD5344Cu, 0xC8C4383Du},
                      KeptCodec{"print5_257x361", 257, 361, Print5, kFullRates, 0x26BE70FAu, 0xB52FD165u},
                      KeptCodec{"print5_129x181", 129, 181, Print5, kSmallRates, 0x326BA395u, 0x47079546u},
                      KeptCodec{"print1_181x129", 181, 129, Print1, kSmallRates, 0xE7EFD7DBu, 0x538B65E0u},
                      KeptCodec{"print2_97x143", 97, 143, Print2, kSmallRates, 0x63F7B1F8u, 0x2C717CA2u},
                      KeptCodec{"noisy_255x359", 255, 359, Noisy, kSmallRates, 0x1370D885u, 0x4F056D2Bu},
                      KeptCodec{"print5_300x64", 300, 64, Print5, kSmallRates, 0x13A2E8BEu, 0xE3025D5Cu}),
    [](const ::testing::TestParamInfo<KeptCodec>& info) { return std::string(info.param.name); });

// Seeded taps of a length, for filters a stream may carry besides the usual pair.
TransformTable SeededTable(int lolen, int hilen, uint32_t seed) {
  std::mt19937 gen(seed);
  TransformTable dtt;
  std::memset(&dtt, 0, sizeof dtt);
  for (int i = 0; i < lolen; ++i) dtt.lofilt[i] = static_cast<float>(gen() % 20001) / 20000.0f - 0.5f;
  for (int i = 0; i < hilen; ++i) dtt.hifilt[i] = static_cast<float>(gen() % 20001) / 20000.0f - 0.5f;
  dtt.lolen = lolen;
  dtt.hilen = hilen;
  dtt.loDefined = dtt.hiDefined = true;
  return dtt;
}

std::vector<float> SeededFloats(int w, int h, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<float> f(static_cast<size_t>(w) * h);
  for (float& v : f) v = static_cast<float>(gen() % 200001) / 1000.0f - 100.0f;
  return f;
}

// The transform as the line filters give it: every row of a node, then every column.
void ReferenceDecompose(std::vector<float>& f, int w, const WaveletTree& tree, const float* hi, int hilen,
                        const float* lo, int lolen) {
  std::vector<float> scratch(f.size());
  for (const WaveletNode& n : tree.node) {
    if (n.dx <= 0 || n.dy <= 0) continue;
    const size_t base = static_cast<size_t>(n.y) * w + n.x;
    for (int r = 0; r < n.dy; ++r)
      filter_split(&scratch[base + static_cast<size_t>(r) * w], 1, &f[base + static_cast<size_t>(r) * w], 1, n.dx,
                   lo, lolen, hi, hilen, n.ir != 0);
    for (int c = 0; c < n.dx; ++c)
      filter_split(&f[base + c], w, &scratch[base + c], w, n.dy, lo, lolen, hi, hilen, n.ic != 0);
  }
}

// The way back, every column of a node, then every row, from the last node to the first.
void ReferenceReconstruct(std::vector<float>& f, int w, const WaveletTree& tree, const TransformTable& t) {
  std::vector<float> scratch(f.size());
  for (int i = kWaveletNodes - 1; i >= 0; --i) {
    const WaveletNode& n = tree.node[i];
    if (n.dx <= 0 || n.dy <= 0) continue;
    const size_t base = static_cast<size_t>(n.y) * w + n.x;
    for (int c = 0; c < n.dx; ++c)
      filter_join(&scratch[base + c], w, &f[base + c], w, n.dy, t.lofilt, t.lolen, t.hifilt, t.hilen, n.ic != 0);
    for (int r = 0; r < n.dy; ++r)
      filter_join(&f[base + static_cast<size_t>(r) * w], 1, &scratch[base + static_cast<size_t>(r) * w], 1, n.dx,
                  t.lofilt, t.lolen, t.hifilt, t.hilen, n.ir != 0);
  }
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Today's floats of the fingerprint size, pinned: the analysis of seeded values, and the way back
// with the stored pair and with seeded pairs of other lengths (even ones too).
TEST(KeptTransform, FloatsOfTheFingerprintSize) {
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 256, 360);
  std::vector<float> f = SeededFloats(256, 360, 7);
  ASSERT_EQ(wsq_decompose(f.data(), 256, 360, tree, kAnalysisHighpass, 7, kAnalysisLowpass, 9), 0);
  EXPECT_EQ(Crc32(0, f), 0xB10910A0u) << std::hex << "0x" << Crc32(0, f);
  const struct {
    TransformTable table;
    uint32_t crc;
  } ways[] = {{wsq_test::TableFromStream(), 0xAFF2C36Fu},
              {SeededTable(5, 3, 1), 0x7F23573Eu},
              {SeededTable(4, 6, 2), 0x75FE64FDu},
              {SeededTable(1, 2, 3), 0x306A4651u},
              {SeededTable(13, 11, 4), 0x114FACF7u}};
  for (const auto& way : ways) {
    std::vector<float> g = SeededFloats(256, 360, 8);
    ASSERT_EQ(wsq_reconstruct(g.data(), 256, 360, tree, way.table), 0);
    EXPECT_EQ(Crc32(0, g), way.crc) << way.table.lolen << "/" << way.table.hilen << std::hex << " 0x"
                                    << Crc32(0, g);
  }
}

// The two-dimensional transform equals the line filters applied a line at a time, bit for bit, on
// seeded sizes from one sample up and on filters of every parity, longer than the lines too.
TEST(KeptTransform, EqualsTheLineFiltersOnSeededImages) {
  std::mt19937 gen(2025);
  const TransformTable stored = wsq_test::TableFromStream();
  for (int trial = 0; trial < 300; ++trial) {
    const int w = trial < 40 ? trial + 1 : 1 + static_cast<int>(gen() % 70);
    const int h = trial < 40 ? 41 - trial : 1 + static_cast<int>(gen() % 70);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << w << " x " << h);
    WaveletTree tree;
    SubbandTree bands;
    build_trees(tree, bands, w, h);
    std::vector<float> fast = SeededFloats(w, h, static_cast<uint32_t>(trial));
    std::vector<float> slow = fast;
    ASSERT_EQ(wsq_decompose(fast.data(), w, h, tree, kAnalysisHighpass, 7, kAnalysisLowpass, 9), 0);
    ReferenceDecompose(slow, w, tree, kAnalysisHighpass, 7, kAnalysisLowpass, 9);
    ASSERT_TRUE(SameBits(fast, slow));
    const TransformTable table =
        trial % 3 == 0 ? stored
                       : SeededTable(1 + static_cast<int>(gen() % 16), 1 + static_cast<int>(gen() % 16),
                                     static_cast<uint32_t>(trial));
    SCOPED_TRACE(testing::Message() << "synthesis " << table.lolen << "/" << table.hilen);
    ASSERT_EQ(wsq_reconstruct(fast.data(), w, h, tree, table), 0);
    ReferenceReconstruct(slow, w, tree, table);
    ASSERT_TRUE(SameBits(fast, slow));
  }
}

}  // namespace
