// Crafted and seeded feature records for the matcher's tests and benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fpalgo/feature_record.h"

namespace fpalgo_testing {

struct Minutia {
  int x, y, direction;  // pixels, and 0..239
};
using Minutiae = std::vector<Minutia>;
using Record = std::array<uint8_t, fpalgo::kFeatureRecordSize>;

struct Core {
  int x, y;
};

// A type-1 record of the minutiae (at most 120 are stored) and cores.
Record MakeRecord(const Minutiae& minutiae, const std::vector<Core>& cores = {});

// Exact quarter turns about (cx, cy): each turns positions by 90° towards +y and adds 60 to the
// directions.
Minutiae QuarterTurns(const Minutiae& m, int turns, int cx, int cy);
Minutiae Translate(const Minutiae& m, int dx, int dy);

// count minutiae uniformly in [x0, x1] × [y0, y1] with random directions, from a fixed seed.
Minutiae RandomMinutiae(uint32_t seed, int count, int x0 = 16, int y0 = 16, int x1 = 239, int y1 = 343);

// A second impression of the same finger: the minutiae turned by `rotation` steps of 1.5° about
// the centre of the image and shifted, then `moved` of them nudged by up to 3 pixels and 3 steps
// and `dropped` of them left out, all chosen from a fixed seed.  Minutiae that leave the image
// are dropped as well.
Minutiae GenuineLike(const Minutiae& base, uint32_t seed, int rotation, int dx, int dy, int moved, int dropped);

// Two tight groups of `perGroup` minutiae, all of one direction, `gap` pixels apart along x: every
// pair across the groups has nearly one geometry, so two such records find a pair match for
// almost every pair of pairs.
Minutiae TwoTightClusters(int perGroup, int gap, int direction = 0);

}  // namespace fpalgo_testing
