// The matcher's shorthand for directions, and IntHypot2 and IntHypot3 of the small arguments it
// asks about most: pair lengths below the per-call longest pair and weight distances below the
// tolerances.  The tables are built once, from the two functions themselves, so their results
// always agree; larger arguments go to the functions.
#pragma once

#include <cstdint>

#include "fpalgo/geometry.h"

namespace fpalgo {

// Any value into 0..239.
inline int32_t Mod240(int32_t v) { return ((v % kDirections) + kDirections) % kDirections; }

// A value within one turn of 0..239 into it: 240 added or taken away once.
inline int32_t Wrap240(int32_t v) {
  if (v < 0) return v + kDirections;
  if (v >= kDirections) return v - kDirections;
  return v;
}

namespace match_lengths {

constexpr int kPairSide = 160;   // pair components: the per-call longest pair is 150
constexpr int kWeightSide = 16;  // components of a weight's distance: every tolerance is below 16

struct Tables {
  uint16_t pair[kPairSide][kPairSide];
  uint8_t weight[kWeightSide][kWeightSide][kWeightSide];
  Tables() {
    for (int a = 0; a < kPairSide; ++a)
      for (int b = 0; b <= a; ++b) pair[a][b] = pair[b][a] = static_cast<uint16_t>(IntHypot2(a, b));
    for (int a = 0; a < kWeightSide; ++a)
      for (int b = 0; b < kWeightSide; ++b)
        for (int c = 0; c < kWeightSide; ++c) weight[a][b][c] = static_cast<uint8_t>(IntHypot3(a, b, c));
  }
};

inline const Tables& TablesOnce() {
  static const Tables tables;
  return tables;
}

}  // namespace match_lengths

// IntHypot2(a, b) for a, b ≥ 0.
inline int32_t PairLength(int32_t a, int32_t b) {
  if (a < match_lengths::kPairSide && b < match_lengths::kPairSide) return match_lengths::TablesOnce().pair[a][b];
  return IntHypot2(a, b);
}

// IntHypot3(a, b, c) for a, b, c ≥ 0.
inline int32_t WeightDistance(int32_t a, int32_t b, int32_t c) {
  constexpr int n = match_lengths::kWeightSide;
  if (a < n && b < n && c < n) return match_lengths::TablesOnce().weight[a][b][c];
  return IntHypot3(a, b, c);
}

}  // namespace fpalgo
