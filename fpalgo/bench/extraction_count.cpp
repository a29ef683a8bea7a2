// Runs the whole extraction of the benchmarks' 256 × 360 finger a given number of times, outside
// Google Benchmark, so that an instruction counter (callgrind, perf stat) sees nothing but the
// extraction; callgrind's per-function counts then give each stage's share.
//   fpalgo_extraction_count repeats
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fpalgo/extraction.h"
#include "fpalgo/image.h"
#include "fpalgo/params.h"
#include "fpalgo/template.h"
#include "testing/ridges.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s repeats\n", argv[0]);
    return 2;
  }
  const long repeats = std::strtol(argv[1], nullptr, 10);
  constexpr int kW = fpalgo::kImageWidth, kH = fpalgo::kImageHeight;
  std::vector<uint8_t> pixels = testing_support::Finger(1).pixels;
  const fpalgo::ImageRows input = fpalgo::RowsFromBuffer(kW, kH, pixels.data());
  fpalgo::ImageRows rows = fpalgo::Alloc2D(kW, kH);
  fpalgo::AlgorithmParams* params = fpalgo::BuildCallParams();
  auto tpl = std::make_unique<fpalgo::MinutiaeTemplate>();
  if (input.empty() || rows.empty() || !params) return 1;
  int score = 0;
  for (long i = 0; i < repeats; ++i) {
    fpalgo::CopyImage(kW, kH, input, rows);
    score = fpalgo::ExtractMinutiae(kW, kH, rows, *tpl, *params);
    if (score < 0) return 1;
  }
  std::printf("score %d minutiae %d\n", score, tpl->count);
  fpalgo::DestroyCallParams(params);
  return 0;
}
