// Per-image cost of the binarisation and quality stages and of the whole extraction on a
// 256 × 360 synthetic finger, and of the three operations built on it.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "fpalgo/binarisation.h"
#include "fpalgo/extraction.h"
#include "fpalgo/feature_record.h"
#include "fpalgo/filters.h"
#include "fpalgo/image.h"
#include "fpalgo/params.h"
#include "fpalgo/quality.h"
#include "fpalgo/template.h"
#include "run_in_place.h"
#include "testing/ridges.h"

namespace {

constexpr int kW = fpalgo::kImageWidth;
constexpr int kH = fpalgo::kImageHeight;

// The finger, a map that is foreground inside its print, and a density map of it.
struct Inputs {
  // Members are initialised in the order they are declared, and the grey rows are built from
  // pixels.data(), so pixels has to stay first.
  std::vector<uint8_t> pixels = testing_support::Finger(1).pixels;
  fpalgo::ImageRows grey = fpalgo::RowsFromBuffer(kW, kH, pixels.data());
  fpalgo::ImageRows map = fpalgo::Alloc2D(kW, kH);
  fpalgo::ImageRows binary = fpalgo::Alloc2D(kW, kH);
  fpalgo::ImageRows density = fpalgo::Alloc2D(kW, kH);
  // Stays false until every stage has succeeded, so the early return in the constructor needs no
  // error handling of its own.
  bool ok = false;

  Inputs() {
    if (grey.empty() || map.empty() || binary.empty() || density.empty()) return;
    // The low bits hold a varying value from 0 to 119, which cannot reach bit 0x80. That bit marks
    // pixels brighter than 200 as background: at x = 100, y = 30 a bright pixel gives 130 % 120 =
    // 10, stored as 138.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) map[y][x] = static_cast<uint8_t>(((x + y) % 120) | (pixels[y * kW + x] > 200 ? 0x80 : 0));
    ok = fpalgo::ThresholdTwoWindow(kW, kH, grey, binary, 3, 7);
    // The density stages overwrite their image, so they work on a copy and leave the binary image
    // as input for the benchmarks.
    fpalgo::CopyImage(kW, kH, binary, density);
    ok = ok && fpalgo::RidgeDensityMap(kW, kH, density, map, 16) && fpalgo::BoxMean(kW, kH, density, 16);
  }
};

const Inputs& TheInputs() {
  // Built once, on first use, and shared as const by the benchmarks, which must not alter it.
  static const Inputs inputs;
  return inputs;
}

template <typename Stage>
void RunInPlace(benchmark::State& state, const fpalgo::ImageRows& input, Stage stage) {
  // A benchmark's argument has already built the inputs by now, so the check falls outside the
  // timed loop. The qualified call below goes to the shared helper, not back to this wrapper.
  if (!TheInputs().ok) return state.SkipWithError("no memory for the images");
  fpalgo_bench::RunInPlace(state, kW, kH, input, stage);
}

void BM_ThresholdTwoWindow(benchmark::State& state) {
  // The output is allocated once, outside the timed loop, so the figure covers the threshold
  // without the allocation.
  fpalgo::ImageRows out = fpalgo::Alloc2D(kW, kH);
  RunInPlace(state, TheInputs().grey,
             [&](fpalgo::ImageRows& img) { return fpalgo::ThresholdTwoWindow(kW, kH, img, out, 3, 7); });
}
BENCHMARK(BM_ThresholdTwoWindow)->Unit(benchmark::kMillisecond);

void BM_RidgeDensityMap(benchmark::State& state) {
  // Window 16 and the map are the ones used for the shared density map, so this times the same
  // step as in the constructor.
  RunInPlace(state, TheInputs().binary,
             [](fpalgo::ImageRows& img) { return fpalgo::RidgeDensityMap(kW, kH, img, TheInputs().map, 16); });
}
BENCHMARK(BM_RidgeDensityMap)->Unit(benchmark::kMillisecond);

void BM_ThresholdAdaptive(benchmark::State& state) {
  RunInPlace(state, TheInputs().grey, [](fpalgo::ImageRows& img) {
    return fpalgo::ThresholdAdaptive(kW, kH, img, TheInputs().density, 130, 115, 3, 5, 7);
  });
}
BENCHMARK(BM_ThresholdAdaptive)->Unit(benchmark::kMillisecond);

void BM_ThresholdLocalMean(benchmark::State& state) {
  RunInPlace(state, TheInputs().grey, [](fpalgo::ImageRows& img) { return fpalgo::ThresholdLocalMean(kW, kH, img, 5); });
}
BENCHMARK(BM_ThresholdLocalMean)->Unit(benchmark::kMillisecond);

void BM_Majority3x3(benchmark::State& state) {
  RunInPlace(state, TheInputs().binary, [](fpalgo::ImageRows& img) { return fpalgo::Majority3x3(kW, kH, img); });
}
BENCHMARK(BM_Majority3x3)->Unit(benchmark::kMillisecond);

void BM_RidgeQualityByte(benchmark::State& state) {
  // An empty set of points, so the figure leaves out any work that depends on the number of
  // minutiae.
  const fpalgo::MinutiaeTemplate points{};
  // Here the map takes the place of the image to be changed. The stage returns a score, and a
  // negative one stands for failure, hence the comparison.
  RunInPlace(state, TheInputs().map, [&](fpalgo::ImageRows& map) {
    return fpalgo::RidgeQualityByte(kW, kH, map, TheInputs().grey, points, 16, 196) >= 0;
  });
}
BENCHMARK(BM_RidgeQualityByte)->Unit(benchmark::kMillisecond);

void BM_ForegroundPercent(benchmark::State& state) {
  // This stage takes the const map and changes nothing, so a plain loop will do. The result goes
  // to DoNotOptimize, or the call could be dropped as unused.
  for (auto _ : state) benchmark::DoNotOptimize(fpalgo::ForegroundPercent(kW, kH, TheInputs().map));
}
BENCHMARK(BM_ForegroundPercent)->Unit(benchmark::kMillisecond);

void BM_ExtractMinutiae(benchmark::State& state) {
  // Parameters and template are made once and reused by all iterations.
  fpalgo::AlgorithmParams* params = fpalgo::BuildCallParams();
  auto tpl = std::make_unique<fpalgo::MinutiaeTemplate>();
  if (!params) return state.SkipWithError("no memory for the parameters");
  RunInPlace(state, TheInputs().grey, [&](fpalgo::ImageRows& rows) {
    return fpalgo::ExtractMinutiae(kW, kH, rows, *tpl, *params) >= 0;
  });
  // RunInPlace returns here after a skipped run as well, so the parameters are freed on both
  // roads.
  fpalgo::DestroyCallParams(params);
}
BENCHMARK(BM_ExtractMinutiae)->Unit(benchmark::kMillisecond);

void BM_FeatureExtract(benchmark::State& state) {
  std::array<uint8_t, fpalgo::kFeatureRecordSize> record;
  for (auto _ : state) {
    // After SkipWithError a range-for loop has to be left at once; the return does that.
    if (fpalgo::FeatureExtract(7, 99, TheInputs().pixels.data(), record.data()) != 1)
      return state.SkipWithError("extraction failed");
    // Makes the compiler treat the record as read, so the writes to it are kept.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FeatureExtract)->Unit(benchmark::kMillisecond);

void BM_GetQualityScore(benchmark::State& state) {
  uint8_t score = 0;
  for (auto _ : state) {
    if (fpalgo::GetQualityScore(TheInputs().pixels.data(), &score) != 1) return state.SkipWithError("extraction failed");
    benchmark::DoNotOptimize(score);
  }
}
BENCHMARK(BM_GetQualityScore)->Unit(benchmark::kMillisecond);

void BM_ImageMatch(benchmark::State& state) {
  std::array<uint8_t, fpalgo::kFeatureRecordSize> record;
  testing_support::FingerOptions options;
  // The stored record comes from a second print made with seed 1, but rotated, shifted and with
  // noise of its own, so the matcher does not compare an image with itself.
  options.seed = 1;
  options.rotation = 10;
  options.dx = 12;
  options.noiseSeed = 77;
  const std::vector<uint8_t> other = testing_support::Finger(options).pixels;
  // Extracting the stored record is preparation and stays outside the loop; the timed part is the
  // match of the raw image against it.
  if (fpalgo::FeatureExtract(7, 99, other.data(), record.data()) != 1) return state.SkipWithError("extraction failed");
  float similarity = 0;
  for (auto _ : state) {
    if (fpalgo::ImageMatch(TheInputs().pixels.data(), record.data(), &similarity) != 1)
      return state.SkipWithError("match failed");
    benchmark::DoNotOptimize(similarity);
  }
}
BENCHMARK(BM_ImageMatch)->Unit(benchmark::kMillisecond);

}  // namespace
