#include "wsq/wavelet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "fpalgo/alloc.h"
#include "smooth_images.h"
#include "testing/images.h"
#include "wsq/codec.h"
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
TEST(WaveletTransform, AnalysisThenSynthesisRestoresImages) {
  const TransformTable dtt = wsq_test::TableFromStream();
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
  const TransformTable dtt = wsq_test::TableFromStream();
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
  TransformTable dtt = wsq_test::TableFromStream();
  dtt.loDefined = false;
  EXPECT_EQ(wsq_reconstruct(f.data(), 8, 8, tree, dtt), -95);
  dtt = wsq_test::TableFromStream();
  dtt.hiDefined = false;
  EXPECT_EQ(wsq_reconstruct(f.data(), 8, 8, tree, dtt), -96);
  dtt = wsq_test::TableFromStream();
  dtt.lolen = 0;
  EXPECT_EQ(wsq_reconstruct(f.data(), 8, 8, tree, dtt), -95);
  dtt = wsq_test::TableFromStream();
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

TEST(WaveletQuantiser, DeadZoneEdges) {
  // The widths come from a real image; then coefficients at the edges of subband 0's dead zone and
  // NaN are planted and quantised again: they change no width.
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
  const float q0 = qv.q[0];
  const float hz = qv.z[0] / 2.0f;
  f[0] = hz;
  f[1] = -hz;
  f[2] = std::nextafter(hz, 1e9f);
  f[3] = std::nanf("");
  ASSERT_EQ(quantize_wsq(&sip, &count, qv, bands, f.data(), w, h), 0);
  EXPECT_EQ(qv.q[0], q0);
  EXPECT_EQ(sip[0], 0);
  EXPECT_EQ(sip[1], 0);
  EXPECT_EQ(sip[2], 1);
  EXPECT_EQ(sip[3], 0);
  fpalgo::Release(sip);
  for (int k = 0; k < kMaxSubbands; ++k) EXPECT_FLOAT_EQ(qv.z[k], 1.2f * qv.q[k]) << k;
  for (int k = kCodedSubbands; k < kMaxSubbands; ++k) EXPECT_EQ(qv.q[k], 0.0f);
}

// quantize_wsq with the given variances, over a 256 × 360 coefficient image.
struct Quantised {
  float q[kMaxSubbands], z[kMaxSubbands];
  std::vector<int16_t> values;
};

Quantised Quantise(float rate, const std::vector<std::pair<int, float>>& variances, const std::vector<float>& f) {
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 256, 360);
  QuantizationValues qv{};
  qv.r = rate;
  for (const auto& [k, v] : variances) qv.var[k] = v;
  int16_t* sip = nullptr;
  int count = 0;
  Quantised out{};
  EXPECT_EQ(quantize_wsq(&sip, &count, qv, bands, f.data(), 256, 360), 0);
  out.values.assign(sip, sip + count);
  fpalgo::Release(sip);
  std::memcpy(out.q, qv.q, sizeof out.q);
  std::memcpy(out.z, qv.z, sizeof out.z);
  return out;
}

// Variances of subbands first..last, all v.
std::vector<std::pair<int, float>> Spread(int first, int last, float v) {
  std::vector<std::pair<int, float>> out;
  for (int k = first; k <= last; ++k) out.push_back({k, v});
  return out;
}

std::vector<std::pair<int, float>> operator+(std::vector<std::pair<int, float>> a,
                                             const std::vector<std::pair<int, float>>& b) {
  for (const auto& e : b) a.push_back(e);
  return a;
}

TEST(WaveletQuantiser, BitRateRuleByHand) {
  // Worked out from the rule with r = 0.75, on coefficients that are all 0 (so no width needs
  // raising).  The base: subbands 0 to 3 of variance 400 (σ 20, width 1), 4 to 50 of variance 100
  // (σ 10, width 10 / ln 100, so σ / width = ln 100).  There S = 4/1024 + 47/256 = 0.1875,
  // P^(1/S) = 20^(1/48) × (ln 100)^(47/48) and q = 0.4 × 2^3 / P^(1/S) = 0.6739336.
  const auto base = Spread(0, 3, 400.0f) + Spread(4, 50, 100.0f);
  const float justBelow = 1.01f;  // the float nearest 1.01 lies below it: 1.00999999
  const float justAbove = std::nextafter(1.01f, 2.0f);
  const struct {
    const char* what;
    std::vector<std::pair<int, float>> variances;
    std::vector<std::pair<int, double>> widths;  // Q of these subbands; every other one is 0
  } cases[] = {
      // S = 4/1024 is below 0.004: q = 1.
      {"subbands 0 to 3 alone", Spread(0, 3, 400.0f), {{0, 1.0}, {3, 1.0}, {4, 0.0}}},
      // So is S = 1/256 of one subband of 4 to 50: its width stays 10 / ln 100.
      {"subband 30 alone", Spread(30, 30, 100.0f), {{30, 2.1714724}}},
      {"subbands 4 to 50 weigh 1/256", base, {{0, 1.4838257}, {4, 3.2220865}, {50, 3.2220865}, {51, 0.0}}},
      // Subband 51 keeps the weight 1.0 but has m = 1/16: S = 0.25, q = 0.3395541.
      {"subband 51 weighs 1/16", base + Spread(51, 51, 100.0f), {{0, 2.9450392}, {50, 6.3950714}, {51, 6.3950714}}},
      // 52 to 59 add 8/16 to S (q = 0.0795777) and divide their widths by their own weights.
      {"the weights of 52 to 59", base + Spread(52, 59, 100.0f),
       {{0, 12.566332}, {4, 27.287443}, {51, 0.0}, {52, 20.672305}, {53, 25.266151}, {54, 19.216509},
        {55, 25.266151}, {56, 20.672305}, {57, 19.216509}, {58, 25.266151}, {59, 25.266151}}},
      // Variance 1.02: width 10 / ln 1.02 = 504.98, far above 5σ = 5.05 times q: the subband leaves
      // K, q is worked out again without it (0.7144206), and it keeps the width it has with that q.
      {"removal at 5σ", base + Spread(20, 20, 1.02f), {{0, 1.3997356}, {4, 3.0394873}, {20, 706.84405}}},
      // 1.01 is a real threshold: the float just below it codes nothing, the next one is coded
      // (and leaves K at once: q = 0.7592634).
      {"the threshold 1.01", base + Spread(21, 21, justBelow) + Spread(22, 22, justAbove),
       {{0, 1.317066}, {20, 2.8599725}, {21, 0.0}, {22, 1323.626}}},
  };
  const std::vector<float> zeros(256 * 360, 0.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Quantised got = Quantise(0.75f, c.variances, zeros);
    for (const auto& [k, width] : c.widths) {
      EXPECT_NEAR(got.q[k], width, width * 1e-6) << "Q of subband " << k;
      EXPECT_NEAR(got.z[k], 1.2 * width, width * 1.2e-6) << "Z of subband " << k;
    }
    float variance[kMaxSubbands] = {};
    for (const auto& [k, v] : c.variances) variance[k] = v;  // a later entry replaces an earlier one
    for (int k = 0; k < kMaxSubbands; ++k) EXPECT_EQ(got.q[k] > 0.0f, variance[k] >= 1.01) << k;
  }
}

// The bin of a coefficient c: (|c| − Z / 2) / Q + 1 for a coefficient outside the dead zone.
double Bin(double c, float q, float z) { return (std::fabs(c) - z / 2.0) / q + 1.0; }

TEST(WaveletQuantiser, AWidthTooSmallForItsSubbandIsRaisedToHoldIt) {
  // The base of the table above; subband 4 gets one coefficient of 2 × 10^5 and one of −10^5, far
  // beyond 32,767 bins of 3.22.  Its width becomes the smallest that holds 2 × 10^5, which is
  // about 2 × 10^5 / 32,767.6 from (c − 0.6 Q) / Q + 1 = 32,768; the other widths stay.
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 256, 360);
  std::vector<float> f(256 * 360, 0.0f);
  const Subband& b4 = bands.band[4];
  f[static_cast<size_t>(b4.y + 3) * 256 + b4.x + 5] = 2e5f;
  f[static_cast<size_t>(b4.y + 7) * 256 + b4.x + 1] = -1e5f;
  const auto variances = Spread(0, 3, 400.0f) + Spread(4, 50, 100.0f);
  const Quantised plain = Quantise(0.75f, variances, std::vector<float>(256 * 360, 0.0f));
  const Quantised got = Quantise(0.75f, variances, f);
  const float q4 = got.q[4];
  EXPECT_NEAR(q4, 2e5 / 32767.6, 1e-6 * q4);
  // Within single precision, the largest coefficient lands on the last bin, and one float less
  // would take it past.
  EXPECT_LT(Bin(2e5, q4, got.z[4]), 32768.0 + 0.01);
  const float smaller = std::nextafter(q4, 0.0f);
  EXPECT_GE(Bin(2e5, smaller, static_cast<float>(1.2 * smaller)), 32768.0 - 0.01);
  EXPECT_FLOAT_EQ(got.z[4], 1.2f * q4);
  for (int k = 0; k < kMaxSubbands; ++k)
    if (k != 4) {
      EXPECT_EQ(got.q[k], plain.q[k]) << k;
    }
  // Subband 4 follows subbands 0 to 3 in the output, 96 + 96 + 88 + 88 values.
  const size_t at = 368 + static_cast<size_t>(3 * b4.lx + 5);
  EXPECT_EQ(got.values[at], 32767);
  EXPECT_EQ(got.values[368 + static_cast<size_t>(7 * b4.lx + 1)], -16384);  // 16,383.8 − 0.6 + 1
}

TEST(WaveletQuantiser, AWidthOfZeroInSinglePrecisionIsRaisedToo) {
  // At 100 bits per pixel q is about 2^530: every width of the base set is below the smallest
  // float.  Each subband k of 0 to 50 holds coefficients of k + 1 only: it is coded all the same,
  // with the smallest width that holds k + 1, so that all its values are 32,767.
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, 256, 360);
  std::vector<float> f(256 * 360, 0.0f);
  size_t coefficients = 0;
  for (int k = 0; k <= 50; ++k) {
    const Subband& b = bands.band[k];
    for (int y = 0; y < b.ly; ++y)
      for (int x = 0; x < b.lx; ++x) f[static_cast<size_t>(b.y + y) * 256 + b.x + x] = static_cast<float>(k + 1);
    coefficients += static_cast<size_t>(b.lx) * b.ly;
  }
  const Quantised got = Quantise(100.0f, Spread(0, 3, 400.0f) + Spread(4, 50, 100.0f), f);
  for (int k = 0; k <= 50; ++k) EXPECT_NEAR(got.q[k], (k + 1) / 32767.6, 1e-6 * got.q[k]) << k;
  for (int k = 51; k < kMaxSubbands; ++k) EXPECT_EQ(got.q[k], 0.0f) << k;
  ASSERT_EQ(got.values.size(), coefficients);
  for (int16_t v : got.values) ASSERT_EQ(v, 32767);
}

TEST(WaveletQuantiser, SmoothImagesKeepEveryCodedCoefficientInRange) {
  // At every bit rate FP_Compress can ask for: every subband that passes the variance threshold is
  // coded, and no coefficient needs a bin beyond 32,767 (within single precision).
  for (const wsq_test::SmoothImage& image : wsq_test::SmoothImages()) {
    WsqAnalysis a;
    ASSERT_EQ(wsq_analyse(a, image.pixels.data(), 256, 360), 0);
    for (int divisor = 5; divisor <= 60; ++divisor) {
      SCOPED_TRACE(testing::Message() << image.name << ", 11.25 / " << divisor);
      QuantizationValues qv{};
      qv.r = static_cast<float>(11.25 / divisor);
      std::memcpy(qv.var, a.var, sizeof qv.var);
      int16_t* sip = nullptr;
      int count = 0;
      ASSERT_EQ(quantize_wsq(&sip, &count, qv, a.bands, a.fdata, 256, 360), 0);
      fpalgo::Release(sip);
      double worst = 0;
      for (int k = 0; k < kCodedSubbands; ++k) {
        ASSERT_EQ(qv.q[k] > 0.0f, qv.var[k] >= 1.01) << k;
        if (qv.q[k] == 0.0f) continue;
        const Subband& b = a.bands.band[k];
        for (int y = 0; y < b.ly; ++y)
          for (int x = 0; x < b.lx; ++x)
            worst = std::fmax(worst, Bin(a.fdata[static_cast<size_t>(b.y + y) * 256 + b.x + x], qv.q[k], qv.z[k]));
      }
      EXPECT_LT(worst, 32768.0 + 0.03);
    }
    wsq_release_analysis(a);
  }
}

TEST(WaveletQuantiser, WindowedVariancesFromExactlyTwentyThousand) {
  // At 96 × 96 subbands 0 to 3 are 3 × 3, and their windows the first two values of their first
  // row: values 50 and −50 there give a variance of (2 × 2500 − 0) / 1 = 5,000 each, 20,000 in all.
  // Subband 4 (6 × 6) has values only in its first row, outside its window (rows 1 and 2).
  const int w = 96, h = 96;
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, w, h);
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(bands.band[k].lx, 3);
    ASSERT_EQ(bands.band[k].ly, 3);
  }
  auto plant = [&](float last) {
    std::vector<float> f(static_cast<size_t>(w) * h, 0.0f);
    for (int k = 0; k < 4; ++k) {
      const Subband& b = bands.band[k];
      const float a = k == 3 ? last : 50.0f;
      f[static_cast<size_t>(b.y) * w + b.x] = a;
      f[static_cast<size_t>(b.y) * w + b.x + 1] = -a;
    }
    const Subband& b4 = bands.band[4];
    for (int x = 0; x < b4.lx; ++x) f[static_cast<size_t>(b4.y) * w + b4.x + x] = x % 2 ? 50.0f : -50.0f;
    QuantizationValues qv{};
    subband_variance(qv, bands, f.data(), w, h);
    return qv;
  };
  const QuantizationValues at = plant(50.0f);
  EXPECT_EQ(at.var[0], 5000.0f);
  EXPECT_EQ(at.var[0] + at.var[1] + at.var[2] + at.var[3], 20000.0f);
  EXPECT_EQ(at.var[4], 0.0f);  // windowed
  // 49.984375 gives 4,996.875 for subband 3: the sum falls below 20,000, so every subband takes its
  // whole area: subband 0 then has (5,000 − 0) / 8 and subband 4 shows its row.
  const QuantizationValues below = plant(49.984375f);
  EXPECT_EQ(below.var[0], 625.0f);
  EXPECT_GT(below.var[4], 0.0f);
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
