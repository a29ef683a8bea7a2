// Runs a check on every SIMD path this machine has: its widest, then SSE2 alone.
#pragma once

#include <gtest/gtest.h>

#include "../src/simd_choice.h"

namespace fpalgo_test {

template <typename Check>
void OnBothPaths(Check&& check) {
  for (const bool baseline : {false, true}) {
    SCOPED_TRACE(baseline ? "SSE2 alone" : "widest SIMD");
    fpalgo::SimdChoice::baselineOnly() = baseline;
    check();
    fpalgo::SimdChoice::baselineOnly() = false;
  }
}

}  // namespace fpalgo_test
