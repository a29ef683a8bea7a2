// Per-match cost of FP_FeatureMatch's work (parameters, workspace, both directions when they run)
// on crafted records, and matches per second when several threads match at once.
#include <benchmark/benchmark.h>

#include "fpalgo/matcher.h"
#include "matcher_cases.h"

namespace {

using matcher_cases::Genuine;
using matcher_cases::Impostor;
using matcher_cases::Pair;
using matcher_cases::TwoWayBand;
using matcher_cases::WorstCase;

void RunMatches(benchmark::State& state, const Pair& pair) {
  float similarity = 0;
  for (auto _ : state) {
    if (fpalgo::FeatureMatch(pair.a.data(), pair.b.data(), &similarity) != 1) return state.SkipWithError("no memory");
    benchmark::DoNotOptimize(similarity);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["raw"] = benchmark::Counter(fpalgo::MatchTemplates(pair.a.data(), pair.b.data()),
                                            benchmark::Counter::kAvgThreads);
}

void BM_MatchGenuine(benchmark::State& state) { RunMatches(state, Genuine(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_MatchGenuine)->Arg(40)->Arg(120)->Unit(benchmark::kMicrosecond);

void BM_MatchImpostor(benchmark::State& state) { RunMatches(state, Impostor(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_MatchImpostor)->Arg(40)->Arg(120)->Unit(benchmark::kMicrosecond);

void BM_MatchTwoWayBand(benchmark::State& state) { RunMatches(state, TwoWayBand()); }
BENCHMARK(BM_MatchTwoWayBand)->Unit(benchmark::kMicrosecond);

void BM_MatchWorstCase(benchmark::State& state) { RunMatches(state, WorstCase()); }
BENCHMARK(BM_MatchWorstCase)->Unit(benchmark::kMillisecond);

// Matches per second (items_per_second) of all threads together, by the wall clock.
void BM_MatchThroughputGenuine(benchmark::State& state) { RunMatches(state, Genuine(40)); }
BENCHMARK(BM_MatchThroughputGenuine)->Threads(1)->Threads(4)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MatchThroughputImpostor(benchmark::State& state) { RunMatches(state, Impostor(40)); }
BENCHMARK(BM_MatchThroughputImpostor)->Threads(1)->Threads(4)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
