// The record pairs the matcher's benchmarks time, shared with the program that counts their
// instructions.
#pragma once

#include <cstdint>

#include "fpalgo/matcher.h"
#include "fpalgo/params.h"
#include "fpalgo_testing/minutiae_records.h"

namespace matcher_cases {

using fpalgo_testing::Record;

struct Pair {
  Record a, b;
};

// A record against a turned (18°), shifted copy of itself with some minutiae nudged and some lost.
inline Pair Genuine(int minutiae) {
  const auto base = fpalgo_testing::RandomMinutiae(21, minutiae);
  return {fpalgo_testing::MakeRecord(base),
          fpalgo_testing::MakeRecord(fpalgo_testing::GenuineLike(base, 5, 12, 7, -9, minutiae / 12, minutiae / 12))};
}

inline Pair Impostor(int minutiae) {
  return {fpalgo_testing::MakeRecord(fpalgo_testing::RandomMinutiae(21, minutiae)),
          fpalgo_testing::MakeRecord(fpalgo_testing::RandomMinutiae(22, minutiae))};
}

// A genuine-like pair of about 50 minutiae whose first score falls in the two-way band, so both
// directions run: the first seed that gives one.
inline Pair TwoWayBand() {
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
inline Pair WorstCase() {
  const Record r = fpalgo_testing::MakeRecord(fpalgo_testing::TwoTightClusters(60, 100));
  return {r, r};
}

}  // namespace matcher_cases
