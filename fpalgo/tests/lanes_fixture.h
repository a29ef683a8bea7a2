// Runs a check with the widest lanes the processor has and again with the SSE2 ones forced, so
// both forms of the 16-bit window sums meet the same references.
#pragma once

#include <gtest/gtest.h>

#include "../src/window_sums16.h"

namespace fpalgo_test {

template <typename Check>
void OnBothLanes(Check&& check) {
  for (bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "SSE2 lanes" : "widest lanes");
    fpalgo::ForcedSse2() = forced;
    check();
  }
  fpalgo::ForcedSse2() = false;
}

}  // namespace fpalgo_test
