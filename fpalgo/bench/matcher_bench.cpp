// Per-match cost of FP_FeatureMatch's work (parameters, workspace, both directions when they run)
// on crafted records, and matches per second when several threads match at once.
#include <benchmark/benchmark.h>

#include "fpalgo/matcher.h"
#include "fpalgo/params.h"
#include "fpalgo_testing/minutiae_records.h"

namespace {

using fpalgo_testing::Record;

struct Pair {
  Record a, b;
};

// A record against a turned (18°), shifted copy of itself with some minutiae nudged and some lost.
Pair Genuine(int minutiae) {
  const auto base = fpalgo_testing::RandomMinutiae(21, minutiae);
  return {fpalgo_testing::MakeRecord(base),
          fpalgo_testing::MakeRecord(fpalgo_testing::GenuineLike(base, 5, 12, 7, -9, minutiae / 12, minutiae / 12))};
}

Pair Impostor(int minutiae) {
  return {fpalgo_testing::MakeRecord(fpalgo_testing::RandomMinutiae(21, minutiae)),
          fpalgo_testing::MakeRecord(fpalgo_testing::RandomMinutiae(22, minutiae))};
}

// A genuine-like pair of about 50 minutiae whose first score falls in the two-way band, so both
// directions run: the first seed that gives one.
Pair TwoWayBand() {
  fpalgo::AlgorithmParams* params = fpalgo::BuildCallParams();
  Pair found;
  for (uint32_t seed = 1; params && seed < 1000; ++seed) {
    const auto base = fpalgo_testing::RandomMinutiae(seed, 50);
    Pair p{fpalgo_testing::MakeRecord(base),
           fpalgo_testing::MakeRecord(fpalgo_testing::GenuineLike(base, seed, 10, 6, -8, 14, 16))};
    fpalgo::MatchTrace trace;
    fpalgo::MatchRecords(*params, p.a.data(), p.b.data(), &trace);
    if (trace.reverseRun) {
      found = p;
      break;
    }
  }
  if (params) fpalgo::DestroyCallParams(params);
  return found;
}

// Two tight groups of 60 minutiae against themselves: 65,535 stored matches, clusters of 255.
Pair WorstCase() {
  const Record r = fpalgo_testing::MakeRecord(fpalgo_testing::TwoTightClusters(60, 100));
  return {r, r};
}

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
