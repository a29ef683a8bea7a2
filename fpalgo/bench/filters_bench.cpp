// Per-image cost of the preprocessing filters on a seeded 256 × 360 image.  Each iteration starts
// from the same input, restored outside the timed part, because the filters work in place.
#include <benchmark/benchmark.h>

#include "fpalgo/filters.h"
#include "fpalgo/image.h"
#include "run_in_place.h"
#include "testing/images.h"

namespace {

constexpr int kW = fpalgo::kImageWidth;
constexpr int kH = fpalgo::kImageHeight;

fpalgo::ImageRows SeededImage() {
  return fpalgo::RowsFromBuffer(kW, kH, testing_support::RandomImage(kW, kH, 2107).data());
}

template <typename Filter>
void RunInPlace(benchmark::State& state, const fpalgo::ImageRows& input, Filter filter) {
  fpalgo_bench::RunInPlace(state, kW, kH, input, filter);
}

void BM_Mean3x3(benchmark::State& state) {
  RunInPlace(state, SeededImage(), [](fpalgo::ImageRows& img) { return fpalgo::Mean3x3(kW, kH, img); });
}
BENCHMARK(BM_Mean3x3)->Unit(benchmark::kMicrosecond);

void BM_BoxMeanRadius4(benchmark::State& state) {
  RunInPlace(state, SeededImage(), [](fpalgo::ImageRows& img) { return fpalgo::BoxMean(kW, kH, img, 4); });
}
BENCHMARK(BM_BoxMeanRadius4)->Unit(benchmark::kMicrosecond);

// The extraction's inputs: the 3 × 3-smoothed image and its radius-4 mean.
void BM_StretchContrastRadius128(benchmark::State& state) {
  fpalgo::ImageRows img = SeededImage();
  fpalgo::ImageRows mean = fpalgo::Alloc2D(kW, kH);
  if (img.empty() || mean.empty() || !fpalgo::Mean3x3(kW, kH, img)) return state.SkipWithError("no memory");
  fpalgo::CopyImage(kW, kH, img, mean);
  if (!fpalgo::BoxMean(kW, kH, mean, 4)) return state.SkipWithError("no memory");
  RunInPlace(state, mean, [&img](fpalgo::ImageRows& work) { return fpalgo::StretchContrast(kW, kH, img, work, 128); });
}
BENCHMARK(BM_StretchContrastRadius128)->Unit(benchmark::kMicrosecond);

}  // namespace
