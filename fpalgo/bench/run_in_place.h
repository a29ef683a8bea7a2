// Timing of a stage that works on its image in place: each iteration starts from a fresh copy
// of the same input, made outside the timed part.
#pragma once

#include <benchmark/benchmark.h>

#include "fpalgo/image.h"

namespace fpalgo_bench {

// Times stage(work) → bool on a copy of the w × h input each iteration.
template <typename Stage>
void RunInPlace(benchmark::State& state, int w, int h, const fpalgo::ImageRows& input, Stage stage) {
  fpalgo::ImageRows work = fpalgo::Alloc2D(w, h);
  if (input.empty() || work.empty()) return state.SkipWithError("no memory for the images");
  for (auto _ : state) {
    state.PauseTiming();
    fpalgo::CopyImage(w, h, input, work);
    state.ResumeTiming();
    if (!stage(work)) return state.SkipWithError("stage failed");
    benchmark::ClobberMemory();
  }
}

}  // namespace fpalgo_bench
