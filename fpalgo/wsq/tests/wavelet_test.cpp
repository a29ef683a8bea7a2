#include "wsq/wavelet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fpalgo/alloc.h"
#include "testing/images.h"
#include "wsq_fixtures.h"

using namespace fpalgo::wsq;

namespace {

struct NodeRow {
  int node, x, y, dx, dy;
};

TEST(WaveletTrees, NodesOfTheFingerprintSize) {
  const NodeRow rows[] = {
      {0, 0, 0, 256, 360},  {1, 0, 0, 128, 180},  {2, 128, 0, 128, 180}, {3, 0, 180, 128, 180},
      {4, 64, 0, 64, 90},   {5, 0, 90, 64, 90},   {6, 64, 0, 32, 45},    {7, 96, 0, 32, 45},
      {8, 64, 45, 32, 45},  {9, 96, 45, 32, 45},  {10, 0, 90, 32, 45},   {11, 32, 90, 32, 45},
      {12, 0, 135, 32, 45}, {13, 32, 135, 32, 45}, {14, 0, 0, 64, 90},   {15, 0, 0, 32, 45},
      {16, 32, 0, 32, 45},  {17, 0, 45, 32, 45},  {18, 32, 45, 32, 45},  {19, 0, 0, 16, 23},
  };
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 256, 360);
  for (const NodeRow& r : rows) {
    SCOPED_TRACE(r.node);
    const WaveletNode& n = tree.node[r.node];
    EXPECT_EQ(n.x, r.x);
    EXPECT_EQ(n.y, r.y);
    EXPECT_EQ(n.dx, r.dx);
    EXPECT_EQ(n.dy, r.dy);
  }
  const int ir[] = {0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0};
  const int ic[] = {0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0};
  for (int i = 0; i < kWaveletNodes; ++i) {
    EXPECT_EQ(tree.node[i].ir, ir[i]) << i;
    EXPECT_EQ(tree.node[i].ic, ic[i]) << i;
  }
}

TEST(WaveletTrees, SubbandsAndBlocksOfTheFingerprintSize) {
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 256, 360);
  struct Row {
    int k, x, y, lx, ly;
  } const rows[] = {{0, 0, 0, 8, 12},      {3, 8, 12, 8, 11},     {4, 16, 0, 16, 23},
                    {51, 64, 90, 64, 90},  {59, 64, 270, 64, 90}, {63, 192, 270, 64, 90}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.k);
    EXPECT_EQ(bands.band[r.k].x, r.x);
    EXPECT_EQ(bands.band[r.k].y, r.y);
    EXPECT_EQ(bands.band[r.k].lx, r.lx);
    EXPECT_EQ(bands.band[r.k].ly, r.ly);
  }
  // The 60 coded subbands tile three quarters of the image without overlap.
  std::vector<int> cover(256 * 360, 0);
  long total = 0;
  for (int k = 0; k < kMaxSubbands; ++k) {
    const Subband& b = bands.band[k];
    for (int y = b.y; y < b.y + b.ly; ++y)
      for (int x = b.x; x < b.x + b.lx; ++x) ++cover[y * 256 + x];
    if (k < kCodedSubbands) total += static_cast<long>(b.lx) * b.ly;
  }
  EXPECT_EQ(total, 69120);
  for (int c : cover) ASSERT_EQ(c, 1);
  float q[kMaxSubbands];
  for (float& v : q) v = 1.0f;
  int sizes[3];
  quantized_block_sizes(sizes, q, tree, bands);
  EXPECT_EQ(sizes[0], 5760);
  EXPECT_EQ(sizes[1], 17280);
  EXPECT_EQ(sizes[2], 46080);
  q[0] = q[20] = q[55] = 0.0f;
  quantized_block_sizes(sizes, q, tree, bands);
  EXPECT_EQ(sizes[0], 5760 - 96);
  EXPECT_EQ(sizes[1], 17280 - bands.band[20].lx * bands.band[20].ly);
  EXPECT_EQ(sizes[2], 46080 - 64 * 90);
}

TEST(WaveletTrees, SubbandsTileOddSizes) {
  for (int w : {1, 2, 3, 7, 31, 257}) {
    for (int h : {1, 5, 33, 361}) {
      WaveletTree tree;
      SubbandTree bands;
      build_trees(tree, bands, w, h);
      std::vector<int> cover(static_cast<size_t>(w) * h, 0);
      for (const Subband& b : bands.band) {
        ASSERT_GE(b.lx, 0);
        ASSERT_GE(b.ly, 0);
        ASSERT_LE(b.x + b.lx, w);
        ASSERT_LE(b.y + b.ly, h);
        for (int y = b.y; y < b.y + b.ly; ++y)
          for (int x = b.x; x < b.x + b.lx; ++x) ++cover[static_cast<size_t>(y) * w + x];
      }
      for (int c : cover) ASSERT_EQ(c, 1) << w << " x " << h;
    }
  }
}

// The synthesis filters the decoder derives from the written transform table.
TransformTable TableFromStream() {
  wsq_test::Writer writer;
  EXPECT_EQ(putc_transform_table(kAnalysisLowpass, 9, kAnalysisHighpass, 7, writer.out), 0);
  std::vector<uint8_t> bytes = writer.bytes();
  InputCursor in = MakeCursor(bytes.data() + 2, bytes.size() - 2);
  TransformTable dtt;
  std::memset(&dtt, 0, sizeof dtt);
  EXPECT_EQ(getc_transform_table(dtt, in), 0);
  return dtt;
}

TEST(WaveletTransform, AnalysisThenSynthesisRestoresImages) {
  const TransformTable dtt = TableFromStream();
  const int sizes[][2] = {{256, 360}, {1, 1}, {2, 3}, {7, 5}, {33, 17}, {101, 67}, {64, 1}};
  uint32_t seed = 11;
  for (const auto& s : sizes) {
    const int w = s[0], h = s[1];
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    std::mt19937 gen(seed++);
    std::vector<float> f(static_cast<size_t>(w) * h);
    for (float& v : f) v = static_cast<float>(gen() % 2001) / 1000.0f - 1.0f;
    const std::vector<float> original = f;
    WaveletTree tree;
    SubbandTree bands;
    build_trees(tree, bands, w, h);
    ASSERT_EQ(wsq_decompose(f.data(), w, h, tree, kAnalysisHighpass, 7, kAnalysisLowpass, 9), 0);
    ASSERT_EQ(wsq_reconstruct(f.data(), w, h, tree, dtt), 0);
    double worst = 0;
    for (size_t i = 0; i < f.size(); ++i) worst = std::fmax(worst, std::fabs(f[i] - original[i]));
    EXPECT_LT(worst, 1e-3);
  }
}

TEST(WaveletTransform, LinesOfAnyLengthStayInside) {
  // Filters longer than the line reflect repeatedly; the sanitizer sees any read outside.
  const TransformTable dtt = TableFromStream();
  for (int n = 1; n <= 12; ++n) {
    std::vector<float> in(static_cast<size_t>(n), 1.0f), out(static_cast<size_t>(n), 0.0f);
    filter_split(out.data(), 1, in.data(), 1, n, kAnalysisLowpass, 9, kAnalysisHighpass, 7, n % 2 == 0);
    filter_join(in.data(), 1, out.data(), 1, n, dtt.lofilt, dtt.lolen, dtt.hifilt, dtt.hilen, n % 2 == 0);
    for (float v : in) EXPECT_NEAR(v, 1.0f, 1e-4) << n;
  }
}

TEST(WaveletTransform, FiltersLongerThanTheLine) {
  // A stream may carry filters of up to 255 taps, odd or even; lines of a few samples reflect
  // them many times over and still read only their own samples.
  std::vector<float> taps(kMaxFilterTaps);
  for (size_t i = 0; i < taps.size(); ++i) taps[i] = 1.0f / static_cast<float>(i + 1);
  for (int len : {1, 2, 254, 255}) {
    for (int n = 1; n <= 5; ++n) {
      std::vector<float> in(static_cast<size_t>(n), 2.0f), out(static_cast<size_t>(n), 0.0f);
      filter_split(out.data(), 1, in.data(), 1, n, taps.data(), len, taps.data(), len, false);
      filter_join(in.data(), 1, out.data(), 1, n, taps.data(), len, taps.data(), len, true);
      for (float v : in) EXPECT_TRUE(std::isfinite(v)) << len << " " << n;
    }
  }
}

TEST(WaveletTransform, MissingOrEmptyFiltersFail) {
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 8, 8);
  std::vector<float> f(64, 0.0f);
  TransformTable dtt = TableFromStream();
  dtt.loDefined = false;
  EXPECT_EQ(wsq_reconstruct(f.data(), 8, 8, tree, dtt), -95);
  dtt = TableFromStream();
  dtt.hiDefined = false;
  EXPECT_EQ(wsq_reconstruct(f.data(), 8, 8, tree, dtt), -96);
  dtt = TableFromStream();
  dtt.lolen = 0;
  EXPECT_EQ(wsq_reconstruct(f.data(), 8, 8, tree, dtt), -95);
  dtt = TableFromStream();
  dtt.hilen = 0;
  EXPECT_EQ(wsq_reconstruct(f.data(), 8, 8, tree, dtt), -96);
}

TEST(WaveletQuantiser, FlatImageCodesNothing) {
  std::vector<uint8_t> px(256 * 360, 77);
  std::vector<float> f(px.size());
  float shift, scale;
  image_to_float(f.data(), &shift, &scale, px.data(), 256, 360);
  EXPECT_EQ(shift, 77.0f);
  EXPECT_EQ(scale, 1.0f);
  for (float v : f) ASSERT_EQ(v, 0.0f);
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 256, 360);
  ASSERT_EQ(wsq_decompose(f.data(), 256, 360, tree, kAnalysisHighpass, 7, kAnalysisLowpass, 9), 0);
  QuantizationValues qv{};
  qv.r = 0.75f;
  subband_variance(qv, bands, f.data(), 256, 360);
  int16_t* sip = nullptr;
  int count = -1;
  ASSERT_EQ(quantize_wsq(&sip, &count, qv, bands, f.data(), 256, 360), 0);
  fpalgo::Release(sip);
  EXPECT_EQ(count, 0);
  for (int k = 0; k < kMaxSubbands; ++k) EXPECT_EQ(qv.q[k], 0.0f) << k;
}

TEST(WaveletQuantiser, ImageToFloatScalesByTheWiderSide) {
  const std::vector<uint8_t> px = {0, 0, 0, 200};
  std::vector<float> f(4);
  float shift, scale;
  image_to_float(f.data(), &shift, &scale, px.data(), 2, 2);
  EXPECT_EQ(shift, 50.0f);
  EXPECT_EQ(scale, 150.0f / 128.0f);
  EXPECT_FLOAT_EQ(f[3], 128.0f);
}

TEST(WaveletQuantiser, DeadZoneAndSaturation) {
  // The widths come from a real image; then coefficients at the edges of subband 0's dead zone,
  // far beyond the 16-bit range and NaN are planted and quantised with those widths.
  const int w = 256, h = 360;
  std::vector<uint8_t> px = testing_support::FingerprintLikeImage(w, h, 3);
  std::vector<float> f(px.size());
  float shift, scale;
  image_to_float(f.data(), &shift, &scale, px.data(), w, h);
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, w, h);
  ASSERT_EQ(wsq_decompose(f.data(), w, h, tree, kAnalysisHighpass, 7, kAnalysisLowpass, 9), 0);
  QuantizationValues qv{};
  qv.r = 0.75f;
  subband_variance(qv, bands, f.data(), w, h);
  int16_t* sip = nullptr;
  int count = 0;
  ASSERT_EQ(quantize_wsq(&sip, &count, qv, bands, f.data(), w, h), 0);
  fpalgo::Release(sip);
  ASSERT_GT(qv.q[0], 0.0f);
  const float hz = qv.z[0] / 2.0f;
  f[0] = hz;
  f[1] = -hz;
  f[2] = std::nextafter(hz, 1e9f);
  f[3] = 1e12f;
  f[4] = -1e12f;
  f[5] = std::nanf("");
  ASSERT_EQ(quantize_wsq(&sip, &count, qv, bands, f.data(), w, h), 0);
  EXPECT_EQ(sip[0], 0);
  EXPECT_EQ(sip[1], 0);
  EXPECT_EQ(sip[2], 1);
  EXPECT_EQ(sip[3], kMaxCoeffMagnitude);
  EXPECT_EQ(sip[4], -kMaxCoeffMagnitude);
  EXPECT_EQ(sip[5], 0);
  fpalgo::Release(sip);
  for (int k = 0; k < kMaxSubbands; ++k) EXPECT_FLOAT_EQ(qv.z[k], 1.2f * qv.q[k]) << k;
  for (int k = kCodedSubbands; k < kMaxSubbands; ++k) EXPECT_EQ(qv.q[k], 0.0f);
}

TEST(WaveletQuantiser, WindowedVariancesFromTwentyThousand) {
  // Subbands 0..3 of a 256 × 360 image; their windows get a large spread, the rest zero.
  const int w = 256, h = 360;
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, w, h);
  std::vector<float> f(static_cast<size_t>(w) * h, 0.0f);
  for (int k = 0; k < 4; ++k) {
    const Subband& b = bands.band[k];
    for (int y = 0; y < b.ly; ++y)
      for (int x = 0; x < b.lx; ++x) f[static_cast<size_t>(b.y + y) * w + b.x + x] = (x + y) % 2 ? 150.0f : -150.0f;
  }
  // Subband 4 has values only outside its window: the windowed variance of it is 0.
  const Subband& b4 = bands.band[4];
  for (int x = 0; x < b4.lx; ++x) f[static_cast<size_t>(b4.y) * w + b4.x + x] = x % 2 ? 50.0f : -50.0f;
  QuantizationValues qv{};
  subband_variance(qv, bands, f.data(), w, h);
  EXPECT_GE(qv.var[0] + qv.var[1] + qv.var[2] + qv.var[3], 20000.0f);
  EXPECT_EQ(qv.var[4], 0.0f);
  // Scaled down below the threshold, whole areas are used and subband 4 shows its row.
  for (float& v : f) v /= 10.0f;
  subband_variance(qv, bands, f.data(), w, h);
  EXPECT_LT(qv.var[0] + qv.var[1] + qv.var[2] + qv.var[3], 20000.0f);
  EXPECT_GT(qv.var[4], 0.0f);
}

TEST(WaveletQuantiser, UnquantizeAndPixels) {
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 64, 64);  // subband 0 is 2 × 2
  QuantizationTable dqt{};
  float* out = nullptr;
  const int32_t values[] = {0, 3, -2, 70000};
  EXPECT_EQ(unquantize(&out, dqt, bands, values, 4, 64, 64), -92);
  dqt.defined = true;
  dqt.binCenter = 0.44f;
  dqt.q[0] = 2.0f;
  dqt.z[0] = 2.4f;
  ASSERT_EQ(unquantize(&out, dqt, bands, values, 4, 64, 64), 0);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 2.0f * (3 - 0.44f) + 1.2f);
  EXPECT_FLOAT_EQ(out[64], 2.0f * (-2 + 0.44f) - 1.2f);
  EXPECT_FLOAT_EQ(out[65], 2.0f * (70000 - 0.44f) + 1.2f);
  // A short sequence leaves the rest at 0.
  for (int i = 2; i < 64; ++i) EXPECT_EQ(out[i], 0.0f);
  fpalgo::Release(out);

  const float recon[] = {-3.2f, 254.4f, 254.6f, 300.0f, std::nanf(""), 0.49f};
  uint8_t px[6];
  float_to_image(px, recon, 6, 1, 0.0f, 1.0f);
  const uint8_t want[] = {0, 254, 255, 255, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], want[i]) << i;
}

}  // namespace
