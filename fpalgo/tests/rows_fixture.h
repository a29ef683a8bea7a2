// Byte images in and out of ImageRows, for the tests of the extraction stages.
#pragma once

#include <cstdint>
#include <vector>

#include "fpalgo/image.h"

namespace fpalgo_test {

using Pixels = std::vector<uint8_t>;

inline fpalgo::ImageRows Rows(int w, int h, const Pixels& pixels) {
  return fpalgo::RowsFromBuffer(w, h, pixels.data());
}

inline Pixels Flatten(int w, int h, const fpalgo::ImageRows& rows) {
  Pixels pixels;
  for (int y = 0; y < h; ++y) pixels.insert(pixels.end(), rows[y], rows[y] + w);
  return pixels;
}

}  // namespace fpalgo_test
