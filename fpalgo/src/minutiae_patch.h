// The texture patch of a minutia, shared by the texture rule and its tests.
#pragma once

#include <cstdint>

#include "fpalgo/image.h"

namespace fpalgo::detail {

// The kPatchSize × kPatchSize samples of img around (x, y) in the frame turned to the direction
// (0..239): row r, column col holds the pixel at offsets (C·u + S·v) / 10000 and
// (C·v − S·u) / 10000 from (x, y), divided towards zero, with u = col − 15, v = r − 15 and C, S
// the cosine and sine of the turn back; 255 where that pixel lies outside the w × h image.
void SampleTexturePatch(int w, int h, const ImageRows& img, int x, int y, int direction, uint8_t* patch);

}  // namespace fpalgo::detail
