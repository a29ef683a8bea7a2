// Per-finger cost of the ridge-flow stages on a seeded synthetic 256 × 360 finger, prepared as the
// extraction prepares it; the stages share one working-memory block, as in an extraction.  Stages
// that work in place start each iteration from the same input, restored outside the timed part.
#include <benchmark/benchmark.h>

#include <memory>

#include "fpalgo/enhancement.h"
#include "fpalgo/filters.h"
#include "fpalgo/image.h"
#include "fpalgo/orientation.h"
#include "fpalgo/singular_points.h"
#include "testing/ridges.h"

namespace {

// Builds one finger and its derived images once, then times each ridge-flow stage against them.
// Finger() hands the same Prepared to every benchmark: its grey, binary and orientation images are
// the stages' inputs, and its working memory is lent to them by pointer. Stages that overwrite
// their image go through RunInPlace or restore copies themselves. Because that memory block is
// shared and written to, the benchmarks have to run one after another on a single thread.
constexpr int kW = fpalgo::kImageWidth;
constexpr int kH = fpalgo::kImageHeight;

// The finger after the preprocessing (3 × 3 mean, local stretch, two 3 × 3 means), its pixel
// orientation and confidence, a binary image of it and the singular points.
struct Prepared {
  fpalgo::ImageRows stretched, map, confidence, binary;
  std::unique_ptr<fpalgo::MinutiaeTemplate> points = std::make_unique<fpalgo::MinutiaeTemplate>();
  fpalgo::RidgeFlowMemory memory;
  // Set only at the constructor's end, so a failed allocation or stage leaves it false and the
  // benchmarks skip instead of reading half-built images.
  bool ok = false;

  Prepared() {
    const auto finger = testing_support::Finger(17);
    fpalgo::ImageRows rows = fpalgo::RowsFromBuffer(kW, kH, finger.pixels.data());
    stretched = fpalgo::Alloc2D(kW, kH);
    map = fpalgo::Alloc2D(kW, kH);
    confidence = fpalgo::Alloc2D(kW, kH);
    binary = fpalgo::Alloc2D(kW, kH);
    if (rows.empty() || stretched.empty() || map.empty() || confidence.empty() || binary.empty()) return;
    if (!memory.Allocate(kW, kH, 16) || !fpalgo::Mean3x3(kW, kH, rows)) return;
    // stretched carries the local mean into StretchContrast and the result out of it, so the
    // radius-4 mean is taken on this copy. Averaging rows itself would lose the 3 × 3-smoothed
    // pixels that the stretch also reads.
    fpalgo::CopyImage(kW, kH, rows, stretched);
    if (!fpalgo::BoxMean(kW, kH, stretched, 4) || !fpalgo::StretchContrast(kW, kH, rows, stretched, 128) ||
        !fpalgo::Mean3x3(kW, kH, stretched) || !fpalgo::Mean3x3(kW, kH, stretched))
      return;
    // PixelOrientation leaves the confidence in the image it is given, so it works on a copy;
    // stretched must survive for the threshold below and as a benchmark input.
    fpalgo::CopyImage(kW, kH, stretched, confidence);
    if (!fpalgo::PixelOrientation(kW, kH, confidence, map, 16, 16, 19, 0, &memory)) return;
    // Dark pixels are ridges: a grey value of 127 becomes kRidge, 128 becomes kValley.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) binary[y][x] = stretched[y][x] < 128 ? fpalgo::kRidge : fpalgo::kValley;
    points->singularCount = 1;
    points->singularX[0] = static_cast<int32_t>(finger.singularX);
    points->singularY[0] = static_cast<int32_t>(finger.singularY);
    ok = true;
  }
};

// The static is built on the first call and kept for the whole run. Benchmarks reach it before
// their timing loop, so the preparation is not timed; a failed build is not retried.
Prepared& Finger() {
  static Prepared prepared;
  return prepared;
}

// Times stage(work) on a fresh copy of input each iteration.
template <typename Stage>
void RunInPlace(benchmark::State& state, const fpalgo::ImageRows& input, Stage stage) {
  fpalgo::ImageRows work = fpalgo::Alloc2D(kW, kH);
  // Checked before the first copy, since after a failed preparation input may be an empty image.
  if (!Finger().ok || work.empty()) return state.SkipWithError("no finger");
  for (auto _ : state) {
    state.PauseTiming();
    fpalgo::CopyImage(kW, kH, input, work);
    state.ResumeTiming();
    if (!stage(work)) return state.SkipWithError("stage failed");
    // Makes the compiler treat the stage's writes as observed, so it cannot drop them as dead
    // stores.
    benchmark::ClobberMemory();
  }
}

void BM_PixelOrientation(benchmark::State& state) {
  // Receives the orientation on each iteration, which leaves the shared map as prepared for the
  // other benchmarks.
  fpalgo::ImageRows map = fpalgo::Alloc2D(kW, kH);
  RunInPlace(state, Finger().stretched, [&map](fpalgo::ImageRows& img) {
    return fpalgo::PixelOrientation(kW, kH, img, map, 16, 16, 19, 0, &Finger().memory);
  });
}
BENCHMARK(BM_PixelOrientation)->Unit(benchmark::kMillisecond);

void BM_OrientedSmoothing(benchmark::State& state) {
  RunInPlace(state, Finger().stretched, [](fpalgo::ImageRows& img) {
    return fpalgo::OrientedSmoothing(kW, kH, img, Finger().map, &Finger().memory);
  });
}
BENCHMARK(BM_OrientedSmoothing)->Unit(benchmark::kMillisecond);

void BM_DirectionalSmoothingOnePass(benchmark::State& state) {
  RunInPlace(state, Finger().binary, [](fpalgo::ImageRows& img) {
    return fpalgo::DirectionalSmoothing(kW, kH, img, 16, 1, &Finger().memory);
  });
}
BENCHMARK(BM_DirectionalSmoothingOnePass)->Unit(benchmark::kMillisecond);

void BM_PlanRidgeRepair(benchmark::State& state) {
  fpalgo::ImageRows map = fpalgo::Alloc2D(kW, kH), scratch = fpalgo::Alloc2D(kW, kH);
  if (!Finger().ok || map.empty() || scratch.empty()) return state.SkipWithError("no finger");
  // A private copy, made once before timing, because the stage takes the map by a writable
  // argument position and other benchmarks read the shared one.
  fpalgo::CopyImage(kW, kH, Finger().map, map);
  for (auto _ : state) {
    if (!fpalgo::PlanRidgeRepair(kW, kH, Finger().binary, map, scratch, *Finger().points, 12, 30, 20, 0, 4,
                                 &Finger().memory))
      return state.SkipWithError("stage failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlanRidgeRepair)->Unit(benchmark::kMillisecond);

// The repair sweeps with the counts the plan gives the directionally smoothed binary finger.
void BM_RepairRidges(benchmark::State& state) {
  Prepared& f = Finger();
  fpalgo::ImageRows smoothed = fpalgo::Alloc2D(kW, kH), work = fpalgo::Alloc2D(kW, kH);
  fpalgo::ImageRows map = fpalgo::Alloc2D(kW, kH), plan = fpalgo::Alloc2D(kW, kH), counts = fpalgo::Alloc2D(kW, kH);
  if (!f.ok || smoothed.empty() || work.empty() || map.empty() || plan.empty() || counts.empty())
    return state.SkipWithError("no finger");
  fpalgo::CopyImage(kW, kH, f.binary, smoothed);
  fpalgo::CopyImage(kW, kH, f.map, map);
  // Smoothing and planning run once, ahead of the loop, so only the repair is timed. The plan must
  // be drawn from the smoothed image, the same one the repair then starts from.
  if (!fpalgo::DirectionalSmoothing(kW, kH, smoothed, 16, 2, &f.memory) ||
      !fpalgo::PlanRidgeRepair(kW, kH, smoothed, map, plan, *f.points, 12, 30, 20, 0, 4, &f.memory))
    return state.SkipWithError("stage failed");
  for (auto _ : state) {
    state.PauseTiming();
    fpalgo::CopyImage(kW, kH, smoothed, work);
    // The counts are restored together with the image, so each iteration has the full plan to
    // carry out.
    fpalgo::CopyImage(kW, kH, plan, counts);
    state.ResumeTiming();
    if (!fpalgo::RepairRidges(kW, kH, work, map, counts, &f.memory)) return state.SkipWithError("stage failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RepairRidges)->Unit(benchmark::kMillisecond);

// Block orientation, isolated blocks, candidates and their refinement into points.
void BM_BlockOrientationToRefinement(benchmark::State& state) {
  Prepared& f = Finger();
  int bw, bh;
  // Sets bw and bh, which are uninitialised until here and size every grid below.
  fpalgo::BlockGridSize(kW, kH, bw, bh);
  fpalgo::ImageRows dir = fpalgo::Alloc2D(bw, bh), conf = fpalgo::Alloc2D(bw, bh);
  fpalgo::SingularCandidates candidates;
  auto points = std::make_unique<fpalgo::MinutiaeTemplate>();
  if (!f.ok || dir.empty() || conf.empty() || !candidates.AllocateForGrid(bw, bh)) return state.SkipWithError("no finger");
  int found = 0;
  for (auto _ : state) {
    // No paused restore is needed: the chain begins at the pixel image and BlockOrientation fills
    // dir and conf again. The || keeps the order and stops at the first stage that fails.
    if (!fpalgo::BlockOrientation(kW, kH, f.stretched, bw, bh, dir, conf, 17, &f.memory) ||
        !fpalgo::DropIsolatedBlocks(bw, bh, dir, conf, 207) || !fpalgo::FindSingularPoints(bw, bh, dir, candidates))
      return state.SkipWithError("stage failed");
    // Returns a number of points rather than success, so zero is a valid outcome and not an error.
    found = fpalgo::RefineSingularPoints(kW, kH, f.map, candidates, *points);
    benchmark::ClobberMemory();
  }
  // Reports the last iteration's count, a quick check that two runs did the same work.
  state.counters["points"] = found;
}
BENCHMARK(BM_BlockOrientationToRefinement)->Unit(benchmark::kMillisecond);

}  // namespace
