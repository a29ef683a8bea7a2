// Runs a check on every SIMD path of the ridge-flow stages this machine has: its widest, then
// SSE2 alone.
#pragma once

#include <gtest/gtest.h>

#include "../src/ridge_flow.h"

namespace fpalgo_test {

template <typename Check>
void OnBothPaths(Check&& check) {
  for (const bool baseline : {false, true}) {
    SCOPED_TRACE(baseline ? "SSE2 alone" : "widest SIMD");
    fpalgo::RidgeFlowSimd::baselineOnly() = baseline;
    check();
    fpalgo::RidgeFlowSimd::baselineOnly() = false;
  }
}

}  // namespace fpalgo_test
