// Plain, slow forms of the per-pixel skeleton rules on plain pixel arrays (0 ridge): crossing
// numbers, ridge following, digital lines, the minutia direction tracers and reliability, the
// branch traces and the repair at a branching point, and the compaction of a minutiae list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fpalgo/geometry.h"
#include "fpalgo/skeleton_repair.h"
#include "fpalgo/template.h"
#include "skeleton_fixture.h"

namespace fpalgo_test {
namespace plain {

using Point = std::pair<int, int>;  // (x, y)

// The crossings of the ring of (x, y), whatever the pixel itself holds.
inline int RingCrossings(const std::vector<uint8_t>& p, int w, int x, int y) {
  return skeleton_testing::PlainCrossings(p, w, x, y);
}

// −1 off the ridge, else the crossings of the ring.
inline int CrossingNumber(const std::vector<uint8_t>& p, int w, int x, int y) {
  return p[static_cast<size_t>(y) * w + x] != 0 ? -1 : RingCrossings(p, w, x, y);
}

// One step of ridge following: to the first ridge neighbour in the order U, R, D, L, UR, DR, DL,
// UL, or nowhere.
inline Point FollowStep(const std::vector<uint8_t>& p, int w, Point at) {
  static const int dx[8] = {0, 1, 0, -1, 1, 1, -1, -1}, dy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
  for (int k = 0; k < 8; ++k)
    if (p[static_cast<size_t>(at.second + dy[k]) * w + at.first + dx[k]] == 0)
      return {at.first + dx[k], at.second + dy[k]};
  return at;
}

// The points of the digital line from a to b: the start and the points before the end.
inline std::vector<Point> DigitalLine(Point a, Point b) {
  std::vector<Point> pts;
  const int dx = b.first - a.first, dy = b.second - a.second;
  const bool alongX = std::abs(dx) > std::abs(dy);
  const int major = alongX ? dx : dy, minor = alongX ? dy : dx;
  if (major == 0) return pts;
  const int step = major > 0 ? 1 : -1, slope = 100 * minor / std::abs(major);
  int u = alongX ? a.first : a.second, v = alongX ? a.second : a.first, acc = 0;
  for (; u != (alongX ? b.first : b.second); u += step) {
    pts.push_back(alongX ? Point{u, v} : Point{v, u});
    acc += slope;
    if (acc >= 50) acc -= 100, ++v;
    if (acc <= -50) acc += 100, --v;
  }
  return pts;
}

inline void DrawRidgeLine(std::vector<uint8_t>& p, int w, Point a, Point b) {
  if (a == b) return;
  p[static_cast<size_t>(b.second) * w + b.first] = 0;
  for (const Point& q : DigitalLine(a, b)) p[static_cast<size_t>(q.second) * w + q.first] = 0;
}

inline bool InsideByOne(int w, int h, Point q) {
  return q.first >= 1 && q.second >= 1 && q.first <= w - 2 && q.second <= h - 2;
}

// The ending's ridge followed for 20 steps, each taken from a pixel 1 inside whose ring crosses
// once: the direction towards where it got to, or −20 when it stopped first.  Every traced pixel
// comes back.
inline int EndingDirection(int w, int h, std::vector<uint8_t>& p, int y, int x) {
  Point at{x, y};
  std::vector<Point> traced;
  bool full = true;
  for (int step = 0; step < 20; ++step) {
    if (!InsideByOne(w, h, at) || RingCrossings(p, w, at.first, at.second) != 1) {
      full = false;
      break;
    }
    p[static_cast<size_t>(at.second) * w + at.first] = 255;
    traced.push_back(at);
    at = FollowStep(p, w, at);
  }
  for (const Point& q : traced) p[static_cast<size_t>(q.second) * w + q.first] = 0;
  return full ? fpalgo::IntAtan2(x, y, at.first, at.second) : -20;
}

inline int DirectionAngle(int a, int b) { return std::abs(a - b) > 120 ? 240 - std::abs(a - b) : std::abs(a - b); }

// The bisector of the closest pair of three branch directions, pointing between them.
inline int BranchBisector(int a0, int a1, int a2) {
  const int t21 = DirectionAngle(a2, a1), t10 = DirectionAngle(a1, a0), t20 = DirectionAngle(a2, a0);
  int first = a1, second = a2, angle = t21;
  if (t10 < t21) first = a0, second = a1, angle = t10;
  if (t20 < angle) first = a0, second = a2, angle = t20;
  if (angle == 0 || std::max({t21, t10, t20}) < 60) return -20;
  const int f = std::abs(second - first);
  if (f <= 120) return (first + second) / 2;
  const int sum = (240 - f) / 2 + std::max(first, second);
  return sum >= 240 ? sum - 240 : sum;
}

// Three branches traced from the bifurcation for up to 20 steps each, the first three steps
// taken whatever the ring; after the first step the two neighbours of B across it are closed
// until the second.  A branch under 10 steps ends the tracing and gives −666.  Every traced
// pixel comes back, and so do closed neighbours when a branch stops before its second step.
inline int BifurcationDirection(int w, int h, std::vector<uint8_t>& p, int y, int x) {
  const auto at = [&](int xx, int yy) -> uint8_t& { return p[static_cast<size_t>(yy) * w + xx]; };
  std::vector<Point> traced;
  int a[3] = {-1, -1, -1};
  for (int k = 0; k < 3; ++k) {
    const uint8_t l = at(x - 1, y), r = at(x + 1, y), u = at(x, y - 1), d = at(x, y + 1);
    std::vector<Point> closed;  // the two neighbours set to 255, given their saved values back
    const auto reopen = [&] {
      for (const Point& q : closed)
        at(q.first, q.second) = q.first == x - 1 ? l : q.first == x + 1 ? r : q.second == y - 1 ? u : d;
      closed.clear();
    };
    Point cur{x, y};
    int j = 0;
    for (int n = 0; n < 20; ++n) {
      if (!InsideByOne(w, h, cur) || (j >= 3 && RingCrossings(p, w, cur.first, cur.second) != 1)) break;
      at(cur.first, cur.second) = 255;
      traced.push_back(cur);
      const Point next = FollowStep(p, w, cur);
      if (j == 0 && next.first == cur.first && next.second != cur.second)
        closed = {{x - 1, y}, {x + 1, y}};
      else if (j == 0 && next.second == cur.second && next.first != cur.first)
        closed = {{x, y - 1}, {x, y + 1}};
      else if (j == 1)
        reopen();
      for (const Point& q : closed) at(q.first, q.second) = 255;
      cur = next;
      ++j;
    }
    reopen();
    if (j < 10) break;
    a[k] = fpalgo::IntAtan2(x, y, cur.first, cur.second);
  }
  for (const Point& q : traced) at(q.first, q.second) = 0;
  if (a[0] < 0 || a[1] < 0 || a[2] < 0) return -666;
  return BranchBisector(a[0], a[1], a[2]);
}

// The mean distance of the directed window orientations from the centre's, a right angle 255.
inline int MinutiaReliability(int w, int h, const std::vector<uint8_t>& map, int y, int x, int radius) {
  const int c0 = map[static_cast<size_t>(y) * w + x] & 0x7F;
  if (c0 == 127) return 0;
  int64_t sum = 0, n = 0;
  for (int yy = std::max(0, y - radius); yy <= std::min(h - 1, y + radius); ++yy)
    for (int xx = std::max(0, x - radius); xx <= std::min(w - 1, x + radius); ++xx) {
      const int v = map[static_cast<size_t>(yy) * w + xx] & 0x7F;
      if (v == 127) continue;
      const int d = std::abs(v - c0);
      sum += d > 60 ? 120 - d : d;
      ++n;
    }
  return n == 0 ? 0 : static_cast<int>(sum * 255 / (n * 60));
}

// The minutiae whose direction is not negative, in order, all five fields together.
inline void CompactMinutiae(fpalgo::MinutiaeTemplate& tpl) {
  std::vector<int> kept;
  for (int i = 0; i < std::min(tpl.count, fpalgo::kMaxMinutiae); ++i)
    if (tpl.direction[i] >= 0) kept.push_back(i);
  int to = 0;
  for (int i : kept) {
    const int32_t x = tpl.x[i], y = tpl.y[i], d = tpl.direction[i], t = tpl.type[i], r = tpl.reliability[i];
    tpl.x[to] = x, tpl.y[to] = y, tpl.direction[to] = d, tpl.type[to] = t, tpl.reliability[to] = r;
    ++to;
  }
  tpl.count = to;
}

// TraceBranches straight from its description, on a plain pixel array: its own crossing
// numbers, steps and list of earlier points.
struct ReferenceTrace {
  int w, h;
  std::vector<uint8_t>& p;
  uint8_t& At(int x, int y) { return p[static_cast<size_t>(y) * w + x]; }
  int Ring(int x, int y) const { return skeleton_testing::PlainCrossings(p, w, x, y); }
  static int Angle(int a, int b) { return std::abs(a - b) >= 120 ? 240 - std::abs(a - b) : std::abs(a - b); }
  fpalgo::BranchTrace Run(int x, int y, int restore) {
    fpalgo::BranchTrace t{};
    t.x0 = x;
    t.y0 = y;
    t.angle01 = t.angle12 = t.angle02 = 255;
    const int dx[8] = {0, 1, 0, -1, 1, 1, -1, -1}, dy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
    std::vector<std::pair<int, int>> earlier;
    t.branchCount = 3;
    for (int k = 0; k < t.branchCount; ++k) {
      bool stopped = false;
      int cx = x, cy = y;
      std::vector<std::pair<std::pair<int, int>, uint8_t>> closed;
      for (int j = 0; j < 30; ++j) {
        stopped = true;
        if (cx < 2 || cy < 2 || cx > w - 3 || cy > h - 3) {
          t.status[k] = fpalgo::kBranchAtMargin;
          break;
        }
        const int cn = Ring(cx, cy);
        if (cn == 0 && j == 0) {
          t.branchCount = k;
          break;
        }
        t.X[k][j] = cx;
        t.Y[k][j] = cy;
        t.count[k] = j + 1;
        if (k >= 1 && std::find(earlier.begin(), earlier.end(), std::make_pair(cx, cy)) != earlier.end()) {
          At(cx, cy) = 255;
          t.status[k] = fpalgo::kBranchJoins;
          break;
        }
        if (cn != 1 && j >= 2) {
          t.status[k] = cn == 0 ? fpalgo::kBranchEnded : cn == 2 ? fpalgo::kBranchJoins : fpalgo::kBranchBranches;
          break;
        }
        stopped = false;
        At(cx, cy) = 255;
        const int fx = cx, fy = cy;
        for (int q = 0; q < 8; ++q)
          if (At(cx + dx[q], cy + dy[q]) == 0) {
            cx += dx[q];
            cy += dy[q];
            break;
          }
        if (j == 0) {
          const bool vertical = At(x, y - 1) == 0 || At(x, y + 1) == 0;
          const bool horizontal = At(x - 1, y) == 0 || At(x + 1, y) == 0;
          std::vector<std::pair<int, int>> sides;
          if (vertical && horizontal && cx == fx && cy != fy) sides = {{x - 1, y}, {x + 1, y}};
          if (vertical && horizontal && cy == fy && cx != fx) sides = {{x, y - 1}, {x, y + 1}};
          for (const auto& q : sides) closed.push_back({q, At(q.first, q.second)});
          for (const auto& q : sides) At(q.first, q.second) = 255;
        } else if (j == 1) {
          for (const auto& q : closed) At(q.first.first, q.first.second) = q.second;
          closed.clear();
        }
      }
      for (const auto& q : closed) At(q.first.first, q.first.second) = q.second;
      if (k < t.branchCount && !stopped) t.status[k] = fpalgo::kBranchFull;
      if (k < t.branchCount)
        for (int i = 2; i < t.count[k]; ++i) earlier.push_back({t.X[k][i], t.Y[k][i]});
    }
    for (int k = t.branchCount; k < 3; ++k) {
      t.count[k] = t.status[k] = 0;
      for (int i = 0; i < 30; ++i) t.X[k][i] = t.Y[k][i] = 0;
    }
    for (int k = 0; k < t.branchCount; ++k) {
      for (int i = 0; i < t.count[k]; ++i) At(t.X[k][i], t.Y[k][i]) = restore ? 0 : 255;
      for (int i = t.count[k]; i < 30; ++i) t.X[k][i] = t.Y[k][i] = 0;
      t.direction[k] = fpalgo::IntAtan2(x, y, t.X[k][t.count[k] - 1], t.Y[k][t.count[k] - 1]);
    }
    if (t.branchCount == 3) {
      t.angle01 = Angle(t.direction[0], t.direction[1]);
      t.angle12 = Angle(t.direction[1], t.direction[2]);
      t.angle02 = Angle(t.direction[0], t.direction[2]);
    }
    return t;
  }
};

// The largest of the three angles against the other two: a T, a Y, or neither.
inline int ClassifyBranchAngles(const fpalgo::BranchTrace& t) {
  int angles[3] = {t.angle01, t.angle12, t.angle02};
  int largest = 0;
  for (int i = 1; i < 3; ++i)
    if (angles[i] > angles[largest]) largest = i;
  const int p = angles[largest == 0 ? 1 : 0], q = angles[largest == 2 ? 1 : 2], a = angles[largest];
  const auto within = [](int v, int lo, int hi) { return v > lo && v < hi; };
  if (a > 110 && within(p, 50, 70) && within(q, 50, 70)) return 1;
  if (a > 93 && within(p, 30, 93) && within(q, 30, 93)) return 2;
  return -1;
}

// The repair at one point, step by step as its rule reads, over ReferenceTrace.
inline void RepairSkeletonAt(int w, int h, std::vector<uint8_t>& p, int x, int y) {
  if (x < 2 || y < 2 || x > w - 3 || y > h - 3) return;  // a trace needs its 2-pixel margin
  if (CrossingNumber(p, w, x, y) != 3) return;
  const auto point = [](const fpalgo::BranchTrace& t, int k, int i) { return Point{t.X[k][i], t.Y[k][i]}; };
  const auto last = [&](const fpalgo::BranchTrace& t, int k) { return point(t, k, t.count[k] - 1); };
  const auto set = [&](const fpalgo::BranchTrace& t, int k, int from, int to, uint8_t v) {
    for (int i = from; i < to; ++i) p[static_cast<size_t>(t.Y[k][i]) * w + t.X[k][i]] = v;
  };
  const auto restore = [&](const fpalgo::BranchTrace& t, int k) { set(t, k, 0, t.count[k], 0); };
  const auto erase = [&](const fpalgo::BranchTrace& t, int k) { set(t, k, 0, t.count[k], 255); };
  const auto others = [](int k) { return std::pair<int, int>{k == 0 ? 1 : 0, k == 2 ? 1 : 2}; };
  ReferenceTrace tracer{w, h, p};

  const fpalgo::BranchTrace a = tracer.Run(x, y, 0);
  if (a.branchCount < 3) {
    for (int k = 0; k < a.branchCount; ++k) restore(a, k);
    return;
  }
  if (a.status[0] != 2 && a.status[1] != 2 && a.status[2] != 2) {
    for (int k = 0; k < 3; ++k) restore(a, k);
    return;
  }
  int loop = -1;
  const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  for (int i = 0; i < 3; ++i)
    if (last(a, pairs[i][0]) == last(a, pairs[i][1])) loop = i;
  if (loop >= 0) {
    const int f = pairs[loop][0], s = pairs[loop][1];
    const int stays = a.count[f] >= a.count[s] ? f : s;
    for (int k = 0; k < 3; ++k)
      if (k != stays) restore(a, k);
    return;
  }
  for (int k = 0; k < 3; ++k) restore(a, k);
  int shortBranches = 0;
  for (int k = 0; k < 3; ++k) shortBranches += a.count[k] <= 10;

  for (int b = 0; b < 3; ++b) {
    if (a.status[b] != 2) continue;
    const Point m = last(a, b);
    const fpalgo::BranchTrace bt = tracer.Run(m.first, m.second, 1);
    if (bt.branchCount < 3) return;
    const auto [o1, o2] = others(b);
    if (shortBranches >= 2)
      for (int o : {o1, o2})
        for (int k = 0; k < 3; ++k)
          if (last(a, o) == last(bt, k)) {
            const Point n = last(a, o);
            erase(a, b);
            erase(a, o);
            erase(bt, k);
            const Point c{(x + m.first + n.first) / 3, (y + m.second + n.second) / 3};
            DrawRidgeLine(p, w, c, m);
            DrawRidgeLine(p, w, c, n);
            DrawRidgeLine(p, w, c, {x, y});
            return;
          }
    const Point middle = point(a, b, a.count[b] / 2);
    int mb = 0;
    bool seen = false;
    for (int k = 0; k < 3 && !seen; ++k)
      for (int i = 0; i < bt.count[k] && !seen; ++i)
        if (point(bt, k, i) == middle) mb = k, seen = true;
    const auto [n1, n2] = others(mb);
    const auto keepEnds = [&] {
      set(a, o1, 0, std::min(3, a.count[o1]), 0);
      set(a, o2, 0, std::min(3, a.count[o2]), 0);
      restore(bt, n1);
      restore(bt, n2);
    };
    if (a.count[b] < 15 && plain::ClassifyBranchAngles(a) == 2 && plain::ClassifyBranchAngles(bt) == 2) {
      erase(a, b);
      keepEnds();
      return;
    }
    const auto angle = ReferenceTrace::Angle;
    if (a.count[b] <= 5 && angle(a.direction[o1], a.direction[o2]) <= 40 &&
        angle(bt.direction[n1], bt.direction[n2]) <= 40) {
      set(a, b, 1, a.count[b] - 1, 255);
      keepEnds();
      return;
    }
  }
}

}  // namespace plain
}  // namespace fpalgo_test
