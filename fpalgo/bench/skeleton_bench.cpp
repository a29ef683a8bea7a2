// Per-image cost of the skeleton stages on a 256 × 360 binary ridge image: the seeded
// fingerprint-like image against its radius-4 local mean, with a map whose BackgroundBit covers
// everything outside the print's ellipse.  Stages that work in place start each iteration from
// the same input, restored outside the timed part.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fpalgo/filters.h"
#include "fpalgo/image.h"
#include "fpalgo/minutiae.h"
#include "fpalgo/skeleton.h"
#include "fpalgo/skeleton_repair.h"
#include "fpalgo/template.h"
#include "run_in_place.h"
#include "testing/images.h"

namespace {

constexpr int kW = fpalgo::kImageWidth;
constexpr int kH = fpalgo::kImageHeight;

struct Road {
  fpalgo::ImageRows grey, binary, map, skeleton, repaired;
  bool ok = false;

  Road() {
    const std::vector<uint8_t> pixels = testing_support::FingerprintLikeImage(kW, kH, 2113);
    grey = fpalgo::RowsFromBuffer(kW, kH, pixels.data());
    binary = fpalgo::RowsFromBuffer(kW, kH, pixels.data());
    fpalgo::ImageRows mean = fpalgo::RowsFromBuffer(kW, kH, pixels.data());
    map = fpalgo::Alloc2D(kW, kH);
    skeleton = fpalgo::Alloc2D(kW, kH);
    repaired = fpalgo::Alloc2D(kW, kH);
    if (grey.empty() || binary.empty() || mean.empty() || map.empty() || skeleton.empty() || repaired.empty()) return;
    if (!fpalgo::BoxMean(kW, kH, mean, 4)) return;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        binary[y][x] = binary[y][x] < mean[y][x] ? fpalgo::kRidge : fpalgo::kValley;
        const double ex = (x - kW / 2.0) / (kW * 0.42), ey = (y - kH / 2.0) / (kH * 0.44);
        map[y][x] = ex * ex + ey * ey > 1.0 ? fpalgo::kBackgroundBit : 0;
      }
    fpalgo::CopyImage(kW, kH, binary, skeleton);
    if (!fpalgo::ThinRidges(kW, kH, skeleton, 12)) return;
    fpalgo::CopyImage(kW, kH, skeleton, repaired);
    ok = fpalgo::CleanSkeleton(kW, kH, repaired, map) && fpalgo::RepairSkeleton(kW, kH, repaired, map);
  }
};

const Road& TheRoad() {
  static const Road road;
  return road;
}

template <typename Stage>
void RunInPlace(benchmark::State& state, const fpalgo::ImageRows& input, Stage stage) {
  if (!TheRoad().ok) return state.SkipWithError("no memory for the images");
  fpalgo_bench::RunInPlace(state, kW, kH, input, stage);
}

void BM_ThinRidges(benchmark::State& state) {
  std::vector<uint8_t> block(fpalgo::ThinningWorkBytes(kW, kH));
  RunInPlace(state, TheRoad().binary, [&block](fpalgo::ImageRows& img) {
    return fpalgo::ThinRidges(kW, kH, img, 12, block.data(), block.size());
  });
}
BENCHMARK(BM_ThinRidges)->Unit(benchmark::kMicrosecond);

void BM_CleanAndRepairSkeleton(benchmark::State& state) {
  RunInPlace(state, TheRoad().skeleton, [](fpalgo::ImageRows& img) {
    return fpalgo::CleanSkeleton(kW, kH, img, TheRoad().map) && fpalgo::RepairSkeleton(kW, kH, img, TheRoad().map);
  });
}
BENCHMARK(BM_CleanAndRepairSkeleton)->Unit(benchmark::kMicrosecond);

// Detection leaves the skeleton as it was, so it needs no fresh copy; the texture rule is on, as
// for an image of poor ridge quality.
void BM_DetectFilterCompact(benchmark::State& state) {
  fpalgo::ImageRows skeleton = fpalgo::Alloc2D(kW, kH);
  auto tpl = std::make_unique<fpalgo::MinutiaeTemplate>();
  if (!TheRoad().ok || skeleton.empty()) return state.SkipWithError("no memory for the images");
  fpalgo::CopyImage(kW, kH, TheRoad().repaired, skeleton);
  std::vector<uint8_t> block(fpalgo::kTextureWorkBytes);
  const int textureRule = static_cast<int>(state.range(0));
  int detected = 0;
  for (auto _ : state) {
    if (!fpalgo::DetectMinutiae(kW, kH, skeleton, TheRoad().map, *tpl)) return state.SkipWithError("detection failed");
    detected = tpl->count;
    if (!fpalgo::FilterMinutiae(kW, kH, &TheRoad().grey, TheRoad().map, *tpl, 1, textureRule, block.data(), block.size()))
      return state.SkipWithError("filter failed");
    fpalgo::CompactMinutiae(*tpl);
    benchmark::DoNotOptimize(tpl->count);
  }
  state.counters["detected"] = detected;
  state.counters["kept"] = tpl->count;
}
BENCHMARK(BM_DetectFilterCompact)->Arg(0)->Arg(1)->ArgName("texture")->Unit(benchmark::kMicrosecond);

// The texture rule alone, over 60 well-spread minutiae that every other rule keeps (the seeded
// image leaves few minutiae standing, so the detection figures above hardly reach this rule).
void BM_TextureRule60(benchmark::State& state) {
  fpalgo::ImageRows foreground = fpalgo::Alloc2D(kW, kH);
  auto listed = std::make_unique<fpalgo::MinutiaeTemplate>();
  auto tpl = std::make_unique<fpalgo::MinutiaeTemplate>();
  if (!TheRoad().ok || foreground.empty()) return state.SkipWithError("no memory for the images");
  listed->count = 0;
  for (int y = 40; y < kH - 40 && listed->count < 60; y += 24)
    for (int x = 40; x < kW - 40 && listed->count < 60; x += 24) {
      const int i = listed->count++;
      listed->x[i] = x;
      listed->y[i] = y;
      listed->direction[i] = (i * 37) % 240;
      listed->type[i] = i % 2;
      listed->reliability[i] = 0;
    }
  std::vector<uint8_t> block(fpalgo::kTextureWorkBytes);
  for (auto _ : state) {
    *tpl = *listed;
    if (!fpalgo::FilterMinutiae(kW, kH, &TheRoad().grey, foreground, *tpl, 0, 1, block.data(), block.size()))
      return state.SkipWithError("filter failed");
    benchmark::DoNotOptimize(tpl->direction[0]);
  }
  state.counters["minutiae"] = listed->count;
}
BENCHMARK(BM_TextureRule60)->Unit(benchmark::kMicrosecond);

}  // namespace
