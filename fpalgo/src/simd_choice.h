// Which SIMD forms the stages run: AVX2 where the processor has it (checked once), else the SSE2
// forms every x86 target has.  Both give the same results; tests force SSE2 to run each.
#pragma once

#include <immintrin.h>

#include <cstdint>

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

// The lane steps that more than one stage's AVX2 forms take.
namespace avx2 {

// Sixteen bytes from q as 16-bit lanes.
FPALGO_AVX2 inline __m256i Widen16(const uint8_t* q) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
}

// Truncating quotients of eight 32-bit lanes in double, exact for 32-bit operands.
FPALGO_AVX2 inline __m256i DivideInDouble(__m256i n, __m256i d) {
  const __m128i lo = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)),
                                                       _mm256_cvtepi32_pd(_mm256_castsi256_si128(d))));
  const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)),
                                                       _mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1))));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

}  // namespace avx2

}  // namespace fpalgo
