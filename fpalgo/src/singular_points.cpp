/*
 * Locates points around which the ridge orientation turns by whole half turns, first by block and
 * then to the pixel. FindSingularPoints clears a SingularCandidates list and fills it from the
 * block grid. RefineSingularPoints then merges neighbouring candidates, places each group on the
 * orientation map and writes position, direction and type into the template. The list must be
 * allocated before the search, and refinement uses it up: it zeroes the types, so a second run
 * over the same list yields no points. Directions count 240 units to a full turn, orientations
 * 120.
 */
#include "fpalgo/singular_points.h"

#include <algorithm>
#include <cstdlib>

#include "fpalgo/geometry.h"
#include "fpalgo/orientation.h"
#include "ridge_flow.h"

namespace fpalgo {
namespace {

struct Offset {
  int dx, dy;
};
// Both rings run the same way round, so the signs of their indices can be compared. Offsets reach
// two blocks, hence the search keeps two blocks from the grid's edge.
constexpr Offset kInnerRing[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
constexpr Offset kOuterRing[12] = {{-1, -2}, {0, -2}, {1, -2}, {2, -1}, {2, 0}, {2, 1},
                                   {1, 2},   {0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}};
constexpr uint8_t kBackgroundBlock = 255;
constexpr int kRadialRadius = 40;

// Reads a ring around block (j, i) into values; false when it touches a background block.
template <int N>
bool ReadRing(const BlockDirectionGrid& grid, int i, int j, const Offset (&ring)[N], uint8_t (&values)[N]) {
  for (int k = 0; k < N; ++k) {
    values[k] = grid[i + ring[k].dy][j + ring[k].dx];
    if (values[k] == kBackgroundBlock) return false;
  }
  return true;
}

}  // namespace

bool SingularCandidates::Allocate(int capacity, WorkArea* area) {
  // Both counts stay 0 until the two arrays are held, so after a failed allocation Append refuses
  // instead of writing.
  count_ = capacity_ = 0;
  if (capacity < 1) capacity = 1;
  if (!items_.Allocate(static_cast<size_t>(capacity), area) || !scratch_.Allocate(static_cast<size_t>(capacity), area))
    return false;
  capacity_ = capacity;
  return true;
}

// One slot for each block that FindSingularPoints can visit, so a search of the same grid cannot
// fill the list early.
bool SingularCandidates::AllocateForGrid(int bw, int bh, WorkArea* area) {
  return Allocate(std::max(0, bw - 4) * std::max(0, bh - 4), area);
}

bool SingularCandidates::Append(const SingularCandidate& c) {
  if (count_ >= capacity_) return false;
  items_.get()[count_++] = c;
  return true;
}

// Sums the turns from value to value round the closed ring, starting from the last one, and
// returns them in half turns. An orientation c also reads as c + 120, and the reading nearer to
// the previous one is taken: after 110, a 10 becomes 130, a step of 20 rather than −100.
int PoincareIndex(int n, const uint8_t* values) {
  if (n < 1) return 0;
  int prev = values[n - 1];
  int sum = 0;
  for (int k = 0; k < n; ++k) {
    int c = values[k];
    const int lifted = c + 120;
    int a = std::abs(prev - c);
    int b = std::abs(prev - lifted);
    if (a > 120) a = 240 - a;
    if (b > 120) b = 240 - b;
    // A tie means exactly 60 units either way, a right angle with no nearer sense, so the whole
    // ring counts as 0.
    if (a == b) return 0;
    if (b < a) c = lifted;
    int step = c - prev;
    if (step > 120) step -= 240;
    if (step < -120) step += 240;
    sum += step;
    prev = c;
  }
  return sum / 120;
}

bool FindSingularPoints(int bw, int bh, const BlockDirectionGrid& directionGrid, SingularCandidates& candidates) {
  candidates.Clear();
  if (bw < 5 || bh < 5) return bw >= 0 && bh >= 0;  // no block has both rings inside
  if (!ImageHolds(directionGrid, bw, bh)) return false;
  for (int i = 2; i <= bh - 3; ++i)
    for (int j = 2; j <= bw - 3; ++j) {
      uint8_t inner[8], outer[12];
      if (!ReadRing(directionGrid, i, j, kInnerRing, inner) || !ReadRing(directionGrid, i, j, kOuterRing, outer))
        continue;
      const int d = PoincareIndex(8, inner);
      const int e = PoincareIndex(12, outer);
      // The rings need only agree in sign; the outer index becomes the type.
      if ((d > 0 && e > 0) || (d < 0 && e < 0)) candidates.Append({j, i, -1, e});
    }
  return true;
}

int RefineSingularPoints(int w, int h, const OrientationMap& map, SingularCandidates& candidates,
                         MinutiaeTemplate& points) {
  points.singularCount = 0;
  if (!ImageHolds(map, w, h)) return 0;
  // A candidate that arrives with type 0 counts as consumed, so the loop always ends.
  int remaining = 0;
  for (int k = 0; k < candidates.count(); ++k) remaining += candidates[k].type != 0;
  int32_t* group = candidates.scratch();
  while (remaining > 0) {
    int members = 0;
    // Passes repeat until one adds nothing, because a late member can bring in a candidate that
    // was passed over earlier.
    for (bool took = true; took;) {
      took = false;
      for (int k = 0; k < candidates.count(); ++k) {
        SingularCandidate& c = candidates[k];
        if (c.type == 0) continue;
        bool near = members == 0;
        for (int m = 0; m < members && !near; ++m) {
          const int64_t dx = int64_t{c.x} - candidates[group[m]].x, dy = int64_t{c.y} - candidates[group[m]].y;
          // Below 4 admits the eight surrounding blocks (at most 1 + 1 = 2) but not one two blocks
          // away (4).
          near = dx * dx + dy * dy < 4;
        }
        if (!near) continue;
        // The member keeps its type in its direction field, which is free while it waits.
        c.direction = c.type;
        c.type = 0;
        group[members++] = k;
        --remaining;
        took = true;
      }
    }
    const int32_t type = candidates[group[0]].direction;
    bool mixed = false;
    for (int m = 1; m < members; ++m) mixed = mixed || candidates[group[m]].direction != type;
    for (int m = 0; m < members; ++m) candidates[group[m]].direction = -1;
    // The group is already consumed here, so skipping it still brings the outer loop nearer its
    // end.
    if (mixed || points.singularCount >= kMaxSingularPoints) continue;

    int best = -1, bx = 0, by = 0;
    for (int m = 0; m < members; ++m) {
      const SingularCandidate& c = candidates[group[m]];
      const int64_t x0 = int64_t{c.x} * kBlockSize, y0 = int64_t{c.y} * kBlockSize;
      if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h)
        ScanForDeviation(w, h, map, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x0) + 15,
                         static_cast<int>(y0) + 15, best, bx, by);
      if (best < 0) continue;  // a block off the image has no pixel yet
      const int cx = bx, cy = by;
      // The best pixel carries over between members, so this square centres on the group's best so
      // far, which may lie in an earlier member's block.
      ScanForDeviation(w, h, map, cx - 16, cy - 16, cx + 16, cy + 16, best, bx, by);
    }
    if (best < 0) continue;
    const int n = points.singularCount++;
    points.singularX[n] = bx;
    points.singularY[n] = by;
    points.singularDirection[n] = RadialConsistency(w, h, map, by, bx);
    points.singularType[n] = type;
  }
  return points.singularCount;
}

// Tries straight lines from a circle of radius 40 to the point and returns the direction of the
// one whose pixels' orientations differ least from its own on average. Ties keep the first found.
// Note that y comes before x.
int32_t RadialConsistency(int w, int h, const OrientationMap& map, int y, int x) {
  if (!ImageHolds(map, w, h) || x < 0 || y < 0 || x >= w || y >= h) return 0;
  int best = 120;
  int32_t result = 0;
  for (int r = y - kRadialRadius; r <= y + kRadialRadius; ++r)
    for (int c = x - kRadialRadius; c <= x + kRadialRadius; ++c) {
      const int dx = x - c, dy = y - r;
      // Keeps squared distances 1561 to 1639: (40, 6) gives 1636 and stays, (40, 7) gives 1649 and
      // goes. The longer axis is thus never 0 in the division below.
      if (std::abs(dx * dx + dy * dy - kRadialRadius * kRadialRadius) >= 40) continue;
      const int32_t o = IntAtan2(x, y, c, r);
      const int ori = o >= 120 ? o - 120 : o;
      int sum = 0, n = 0;
      const auto sample = [&](int sc, int sr) {
        if (sr < 0 || sr >= h || sc < 0 || sc >= w) return;
        int e = std::abs((map[sr][sc] & 0x7F) - ori);
        if (e > 60) e = 120 - e;
        sum += e;
        ++n;
      };
      // Along the longer axis one pixel a step towards the point; the other coordinate follows
      // with an accumulator of hundredths.
      const bool alongX = std::abs(dx) > std::abs(dy);
      const int dMajor = alongX ? dx : dy, dMinor = alongX ? dy : dx;
      // For dx = 38, dy = 12 the slope is 31, and the accumulator runs 31, 62 → −38, −7, 24, 55 →
      // −45, moving the minor coordinate at steps 2 and 5.
      const int slope = 100 * dMinor / std::abs(dMajor);
      const int step = dMajor > 0 ? 1 : -1;
      const int end = alongX ? x : y;
      int major = alongX ? c : r, minor = alongX ? r : c, acc = 0;
      do {
        if (alongX)
          sample(major, minor);
        else
          sample(minor, major);
        acc += slope;
        if (acc >= 50) acc -= 100, ++minor;
        if (acc <= -50) acc += 100, --minor;
        major += step;
      } while (major != end);
      const int avg = n ? sum / n : 60;
      if (avg < best) {
        best = avg;
        result = o;
      }
    }
  return result;
}

}  // namespace fpalgo
