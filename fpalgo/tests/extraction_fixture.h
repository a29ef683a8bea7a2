// ExtractMinutiae over pixel arrays: a fresh zeroed template in, the score, the template and the
// returned rows out; preset records made on fresh zeroed records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "fpalgo/extraction.h"
#include "fpalgo/params.h"
#include "fpalgo/template.h"
#include "rows_fixture.h"

namespace fpalgo_test {

inline const int kPresetCodes[] = {0, 100, 200, 300, 400, 500, 600, 700, 800, 810, 900, 1000, 1100, 1200};

inline fpalgo::AlgorithmParams Preset(int code) {
  fpalgo::AlgorithmParams p{};
  EXPECT_EQ(fpalgo::SetAlgorithmPreset(code, p), 0);
  return p;
}

struct Extraction {
  int score = 0;
  std::unique_ptr<fpalgo::MinutiaeTemplate> tpl = std::make_unique<fpalgo::MinutiaeTemplate>();
  Pixels rows;
  Extraction() { std::memset(tpl.get(), 0, sizeof(fpalgo::MinutiaeTemplate)); }
};

inline Extraction Extract(int w, int h, const Pixels& pixels, const fpalgo::AlgorithmParams& p) {
  Extraction e;
  fpalgo::ImageRows rows = Rows(w, h, pixels);
  e.score = fpalgo::ExtractMinutiae(w, h, rows, *e.tpl, p);
  e.rows = Flatten(w, h, rows);
  return e;
}

}  // namespace fpalgo_test
