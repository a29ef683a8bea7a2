// Runs one of the matcher benchmarks' pairs a given number of times, outside Google Benchmark, so
// that an instruction counter (callgrind, perf stat) sees nothing but the matching: the counts of
// two runs with different repeats, differenced, give the instructions of one comparison.
//   fpalgo_matcher_count genuine40|genuine120|impostor40|impostor120|twoway|worst repeats
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fpalgo/params.h"
#include "matcher_cases.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s case repeats\n", argv[0]);
    return 2;
  }
  const char* name = argv[1];
  matcher_cases::Pair pair;
  if (!std::strcmp(name, "genuine40")) pair = matcher_cases::Genuine(40);
  else if (!std::strcmp(name, "genuine120")) pair = matcher_cases::Genuine(120);
  else if (!std::strcmp(name, "impostor40")) pair = matcher_cases::Impostor(40);
  else if (!std::strcmp(name, "impostor120")) pair = matcher_cases::Impostor(120);
  else if (!std::strcmp(name, "twoway")) pair = matcher_cases::TwoWayBand();
  else if (!std::strcmp(name, "worst")) pair = matcher_cases::WorstCase();
  else {
    std::fprintf(stderr, "unknown case %s\n", name);
    return 2;
  }
  const long repeats = std::strtol(argv[2], nullptr, 10);
  float similarity = 0;
  // One traced comparison first, which also builds the matcher's tables before the counting.
  fpalgo::AlgorithmParams* params = fpalgo::BuildCallParams();
  if (!params) return 1;
  fpalgo::MatchTrace trace;
  const int32_t raw = fpalgo::MatchRecords(*params, pair.a.data(), pair.b.data(), &trace);
  fpalgo::DestroyCallParams(params);
  for (const fpalgo::DirectionTrace* d : {&trace.forward, &trace.reverse})
    std::printf("stages %d early %d second %d final %d found %lld stored %d kept %d aligned %d\n", d->stagesRun,
                d->early, d->second, d->final, static_cast<long long>(d->matchesFound), d->matchesStored, d->kept,
                d->aligned);
  for (long i = 0; i < repeats; ++i)
    if (fpalgo::FeatureMatch(pair.a.data(), pair.b.data(), &similarity) != 1) return 1;
  std::printf("%s raw %d similarity %.2f\n", name, raw, static_cast<double>(similarity));
  return 0;
}
