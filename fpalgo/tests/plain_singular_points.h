// Plain, slow forms of the singular-point stages on whole arrays: the Poincaré index of the block
// rings, the candidate search, the clustering and placing of the points and their radial
// direction, each as its rule reads, every list as long as it comes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fpalgo/geometry.h"
#include "fpalgo/singular_points.h"
#include "fpalgo/template.h"
#include "rows_fixture.h"

namespace fpalgo_test {
namespace plain {

// The orientations of a ring lifted one after another onto the full turn: each value or the
// value + 120, whichever lies nearer its predecessor; 0 at once when both lie equally near.
inline int PoincareIndex(const std::vector<int>& ring) {
  const auto turnDistance = [](int a, int b) {
    const int d = std::abs(a - b);
    return d > 120 ? 240 - d : d;
  };
  if (ring.empty()) return 0;
  int prev = ring.back(), total = 0;
  for (int value : ring) {
    const int near = turnDistance(prev, value), far = turnDistance(prev, value + 120);
    if (near == far) return 0;
    const int lifted = far < near ? value + 120 : value;
    int step = lifted - prev;
    if (step > 120) step -= 240;
    if (step < -120) step += 240;
    total += step;
    prev = lifted;
  }
  return total / 120;
}

// The two rings around a block as (column, row) offsets in walking order.
inline const std::vector<std::pair<int, int>>& InnerRing() {
  static const std::vector<std::pair<int, int>> ring = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                                        {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};
  return ring;
}
inline const std::vector<std::pair<int, int>>& OuterRing() {
  static const std::vector<std::pair<int, int>> ring = {{-1, -2}, {0, -2}, {1, -2}, {2, -1}, {2, 0},  {2, 1},
                                                        {1, 2},   {0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}};
  return ring;
}

// Every block of rows 2..bh − 3 and columns 2..bw − 3 whose rings hold no background block and
// turn the same way, however many there are.
inline std::vector<fpalgo::SingularCandidate> FindSingularPoints(int bw, int bh, const Pixels& grid) {
  std::vector<fpalgo::SingularCandidate> found;
  for (int i = 2; i <= bh - 3; ++i)
    for (int j = 2; j <= bw - 3; ++j) {
      bool background = false;
      const auto read = [&](const std::vector<std::pair<int, int>>& offsets) {
        std::vector<int> values;
        for (const auto& o : offsets) {
          const int v = grid[static_cast<size_t>(i + o.second) * bw + j + o.first];
          background = background || v == 255;
          values.push_back(v);
        }
        return values;
      };
      const std::vector<int> inner = read(InnerRing()), outer = read(OuterRing());
      if (background) continue;
      const int d = PoincareIndex(inner), e = PoincareIndex(outer);
      if (d * e > 0) found.push_back({j, i, -1, e});
    }
  return found;
}

// The distances of the 5 × 5 square's orientations from the centre's, whole bytes, the pixels
// off the image left out.
inline int OrientationDeviation5x5(int w, int h, const Pixels& map, int y, int x) {
  const int c = map[static_cast<size_t>(y) * w + x];
  if (c == fpalgo::kNoDirection) return 0;
  int sum = 0;
  for (int yy = y - 2; yy <= y + 2; ++yy)
    for (int xx = x - 2; xx <= x + 2; ++xx) {
      if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
      const int v = map[static_cast<size_t>(yy) * w + xx];
      if (v == fpalgo::kNoDirection) continue;
      const int d = std::abs(v - c);
      sum += d > 60 ? 120 - d : d;
    }
  return sum;
}

// The direction from (x, y) towards the circle position of radius 40 whose walk back towards the
// point meets map orientations nearest the radial one on average; the first such in scan order.
inline int RadialConsistency(int w, int h, const Pixels& map, int y, int x) {
  int best = 120, result = 0;
  for (int r = y - 40; r <= y + 40; ++r)
    for (int c = x - 40; c <= x + 40; ++c) {
      const int dx = x - c, dy = y - r;
      if (std::abs(dx * dx + dy * dy - 1600) >= 40) continue;
      const int o = fpalgo::IntAtan2(x, y, c, r);
      const int ori = o >= 120 ? o - 120 : o;
      int sum = 0, n = 0;
      const auto sample = [&](int col, int row) {
        if (row < 0 || row >= h || col < 0 || col >= w) return;
        int e = std::abs((map[static_cast<size_t>(row) * w + col] & 0x7F) - ori);
        if (e > 60) e = 120 - e;
        sum += e;
        ++n;
      };
      // Along the longer axis one pixel a step up to the point's own column (or row); the other
      // coordinate moves by the accumulator, the test for 50 first.
      int col = c, row = r, acc = 0;
      const bool alongX = std::abs(dx) > std::abs(dy);
      int& major = alongX ? col : row;
      int& minor = alongX ? row : col;
      const int dMajor = alongX ? dx : dy, slope = 100 * (alongX ? dy : dx) / std::abs(dMajor);
      do {
        sample(col, row);
        acc += slope;
        if (acc >= 50) acc -= 100, minor += 1;
        if (acc <= -50) acc += 100, minor -= 1;
        major += dMajor > 0 ? 1 : -1;
      } while (major != (alongX ? x : y));
      const int avg = n == 0 ? 60 : sum / n;
      if (avg < best) {
        best = avg;
        result = o;
      }
    }
  return result;
}

struct SingularPoint {
  int x, y, direction, type;
};

// The clusters of candidate blocks in list order, each placed on its largest deviation and given
// its radial direction; a cluster of mixed types gives nothing, and so does every cluster after
// the template's 64 points, or one whose blocks all lie off the image.  Candidates that come with
// type 0 are taken as consumed.  The candidates' types end as 0.
inline std::vector<SingularPoint> RefineSingularPoints(int w, int h, const Pixels& map,
                                                       std::vector<fpalgo::SingularCandidate>& candidates) {
  std::vector<SingularPoint> points;
  const auto deviationScan = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, int& best, int& bx, int& by) {
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const int dev = OrientationDeviation5x5(w, h, map, static_cast<int>(y), static_cast<int>(x));
        if (dev > best) best = dev, bx = static_cast<int>(x), by = static_cast<int>(y);
      }
  };
  while (std::any_of(candidates.begin(), candidates.end(), [](const auto& c) { return c.type != 0; })) {
    std::vector<fpalgo::SingularCandidate> group;
    for (bool took = true; took;) {
      took = false;
      for (auto& c : candidates) {
        if (c.type == 0) continue;
        bool next = group.empty();
        for (const auto& g : group) {
          const int64_t dx = int64_t{c.x} - g.x, dy = int64_t{c.y} - g.y;
          next = next || dx * dx + dy * dy < 4;
        }
        if (!next) continue;
        group.push_back(c);
        c.type = 0;
        took = true;
      }
    }
    const bool mixed =
        std::any_of(group.begin(), group.end(), [&](const auto& g) { return g.type != group[0].type; });
    if (mixed || points.size() >= static_cast<size_t>(fpalgo::kMaxSingularPoints)) continue;
    int best = -1, bx = 0, by = 0;
    for (const auto& g : group) {
      deviationScan(int64_t{g.x} * 16, int64_t{g.y} * 16, int64_t{g.x} * 16 + 15, int64_t{g.y} * 16 + 15, best, bx, by);
      if (best >= 0) {
        const int cx = bx, cy = by;
        deviationScan(cx - 16, cy - 16, cx + 16, cy + 16, best, bx, by);
      }
    }
    if (best < 0) continue;
    points.push_back({bx, by, RadialConsistency(w, h, map, by, bx), group[0].type});
  }
  return points;
}

// The points into a template's singular-point fields.
inline void StorePoints(const std::vector<SingularPoint>& points, fpalgo::MinutiaeTemplate& tpl) {
  tpl.singularCount = static_cast<int>(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    tpl.singularX[i] = points[i].x;
    tpl.singularY[i] = points[i].y;
    tpl.singularDirection[i] = points[i].direction;
    tpl.singularType[i] = points[i].type;
  }
}

}  // namespace plain
}  // namespace fpalgo_test
