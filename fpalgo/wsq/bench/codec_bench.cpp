// Per-image cost of the whole codec on a seeded 256 × 360 fingerprint-like image: one encoding,
// one decoding, and the compressed record at ratios 5, 15 and 50 with its retries.
#include <benchmark/benchmark.h>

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

void BM_CompressRecord(benchmark::State& state) {
  std::vector<uint8_t> record(kRecordBytes);
  char message[64];
  for (auto _ : state) {
    if (CompressRecord(1, 2, 3, Image().data(), static_cast<int>(state.range(0)), record.data(), message) != 1)
      return state.SkipWithError("compression failed");
  }
}
BENCHMARK(BM_CompressRecord)->Arg(5)->Arg(15)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
