// Singular points: cores and deltas of the ridge flow, found on the block grid with the Poincaré
// index of two rings of blocks and placed on the pixel where the pixel orientations vary most.
//
// Rings around a block, as (column offset, row offset) in walking order, clockwise on the image
// as displayed: the inner ring of 8 blocks around it, the outer ring of 12 (the border of the
// 5 × 5 square without its corners).
#pragma once

#include <cstdint>

#include "fpalgo/alloc.h"
#include "fpalgo/image.h"
#include "fpalgo/template.h"
#include "fpalgo/window.h"

namespace fpalgo {

// One candidate block: x the block column, y the block row, direction −1, type the Poincaré
// value of the outer ring (0 once refinement has consumed it).
struct SingularCandidate {
  int32_t x, y, direction, type;
};

// Every candidate of the search range, however many: (bw − 4) × (bh − 4) blocks of a grid (216
// for 256 × 360), with the working room refinement needs.
class SingularCandidates {
 public:
  // Room for capacity candidates; false (holding none) when the memory cannot be had.
  // With an area, the room is taken from it (WorkArea).
  bool Allocate(int capacity, WorkArea* area = nullptr);
  // Room for every block of the search range of a bw × bh grid.
  bool AllocateForGrid(int bw, int bh, WorkArea* area = nullptr);

  int count() const { return count_; }
  int capacity() const { return capacity_; }
  SingularCandidate& operator[](int i) { return items_.get()[i]; }
  const SingularCandidate& operator[](int i) const { return items_.get()[i]; }
  void Clear() { count_ = 0; }
  // False, adding nothing, when the list is full.
  bool Append(const SingularCandidate& c);
  int32_t* scratch() const { return scratch_.get(); }  // capacity entries for refinement

 private:
  detail::OwnedArray<SingularCandidate> items_;
  detail::OwnedArray<int32_t> scratch_;
  int count_ = 0;
  int capacity_ = 0;
};

// The orientations (period 120) of a ring of n bytes lifted one after another onto directions
// (period 240); the total turn divided by 120, truncated.  0 at once when some value is equally
// near both lifts (60 from its predecessor).  kNoDirection counts as 127.
int PoincareIndex(int n, const uint8_t* values);

// Clears the list, then appends (j, i, −1, e) for every block of rows 2..bh − 3 and columns
// 2..bw − 3 whose rings hold no background block (255) and whose inner and outer indices d, e
// are nonzero with the same sign.  False when the grid does not hold bw × bh.
bool FindSingularPoints(int bw, int bh, const BlockDirectionGrid& directionGrid, SingularCandidates& candidates);

// Merges the 8-connected clusters of candidate blocks, drops a cluster of mixed types, places
// each point on the pixel of largest OrientationDeviation5x5 (each member's block, then the
// 33 × 33 square around the best pixel so far, after each member) and gives it the direction of
// RadialConsistency.  Writes singularCount and the points (the first 64; later clusters are
// dropped) and returns their number.  The candidates' types end as 0.
int RefineSingularPoints(int w, int h, const OrientationMap& map, SingularCandidates& candidates,
                         MinutiaeTemplate& points);

// The direction 0..239 from (x, y) along which the map's orientations run most nearly radially:
// over the 248 positions of a circle of radius 40, the first in scan order whose walk back to the
// point meets the smallest average distance from the radial orientation.  0 for a point off the
// image.
int32_t RadialConsistency(int w, int h, const OrientationMap& map, int y, int x);

}  // namespace fpalgo
