// Per-image cost of the whole codec on a seeded 256 × 360 fingerprint-like image: one encoding,
// one decoding, and the compressed record at ratios 5, 15 and 50 with its retries; and the record
// of a real-like print (the same print under strong sensor noise, whose streams stay long enough
// that a ratio of 50 runs every retry).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "fpalgo/alloc.h"
#include "testing/images.h"
#include "wsq/codec.h"
#include "wsq/record.h"

namespace {

using namespace fpalgo::wsq;

const std::vector<uint8_t>& Image() {
  static const std::vector<uint8_t> image = testing_support::FingerprintLikeImage(256, 360, 1);
  return image;
}

const std::vector<uint8_t>& RealLikeImage() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> px = testing_support::FingerprintLikeImage(256, 360, 2);
    std::mt19937 rng(315);
    std::normal_distribution<double> noise(0.0, 18.0);
    for (uint8_t& p : px) {
      const double v = p + noise(rng);
      p = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return px;
  }();
  return image;
}

void BM_Encode(benchmark::State& state) {
  for (auto _ : state) {
    uint8_t* data = nullptr;
    int length = 0;
    if (wsq_encode_1(&data, &length, 1.125f, Image().data(), 256, 360, 8, 500, "Pelnox"))
      return state.SkipWithError("encoding failed");
    fpalgo::Release(data);
  }
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
  uint8_t* data = nullptr;
  int length = 0;
  if (wsq_encode_1(&data, &length, 1.125f, Image().data(), 256, 360, 8, 500, "Pelnox"))
    return state.SkipWithError("encoding failed");
  for (auto _ : state) {
    uint8_t* px = nullptr;
    int w, h, d, ppi, lossy, enc, sw;
    if (wsq_decode_mem(&px, &w, &h, &d, &ppi, &lossy, &enc, &sw, data, static_cast<size_t>(length)))
      return state.SkipWithError("decoding failed");
    fpalgo::Release(px);
  }
  fpalgo::Release(data);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void RunCompressRecord(benchmark::State& state, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> record(kRecordBytes);
  char message[64];
  for (auto _ : state) {
    if (CompressRecord(1, 2, 3, image.data(), static_cast<int>(state.range(0)), record.data(), message) != 1)
      return state.SkipWithError("compression failed");
  }
  state.counters["ratio_reached"] =
      static_cast<double>(kImagePixels) / (record[20] * 256 + record[21]) >= static_cast<double>(state.range(0));
}

void BM_CompressRecord(benchmark::State& state) { RunCompressRecord(state, Image()); }
BENCHMARK(BM_CompressRecord)->Arg(5)->Arg(15)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_CompressRecordRealLike(benchmark::State& state) { RunCompressRecord(state, RealLikeImage()); }
BENCHMARK(BM_CompressRecordRealLike)->Arg(5)->Arg(15)->Arg(50)->Unit(benchmark::kMillisecond);

// The worst of the ratios 5 to 50 for each image is what a caller may meet.
void BM_CompressRecordAllRatios(benchmark::State& state) {
  const std::vector<uint8_t>& image = state.range(0) ? RealLikeImage() : Image();
  std::vector<uint8_t> record(kRecordBytes);
  char message[64];
  for (auto _ : state) {
    for (int ratio = kMinRatio; ratio <= kMaxRatio; ++ratio)
      if (CompressRecord(1, 2, 3, image.data(), ratio, record.data(), message) != 1)
        return state.SkipWithError("compression failed");
  }
}
BENCHMARK(BM_CompressRecordAllRatios)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
