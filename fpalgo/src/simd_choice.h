// Which SIMD forms the stages run: AVX2 where the processor has it (checked once), else the SSE2
// forms every x86 target has.  Both give the same results; tests force SSE2 to run each.
#pragma once

// Functions of the AVX2 forms, compiled for AVX2 while the rest of the code stays SSE2.
#define FPALGO_AVX2 __attribute__((target("avx2")))

namespace fpalgo {

struct SimdChoice {
  // Set by tests only, while no stage runs.
  static bool& baselineOnly() {
    static bool only = false;
    return only;
  }
  static bool Avx2Present() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
  }
  static bool Avx2() { return Avx2Present() && !baselineOnly(); }
};

}  // namespace fpalgo
