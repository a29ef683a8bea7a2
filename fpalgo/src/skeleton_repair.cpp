#include "fpalgo/skeleton_repair.h"

#include <cstring>

#include "fpalgo/geometry.h"
#include "fpalgo/skeleton.h"
#include "fpalgo/window.h"

namespace fpalgo {

namespace {

constexpr int kMargin = 2;
constexpr int kRepairMargin = 21;

// Angle between two branch directions as the trace stores it.
int32_t TraceAngle(int32_t a, int32_t b) {
  const int32_t d = a > b ? a - b : b - a;
  return d >= 120 ? 240 - d : d;
}

void SetBranch(ImageRows& img, const BranchTrace& t, int k, uint8_t value, int first = 0, int last = -1) {
  const int end = last < 0 ? t.count[k] : last;
  for (int i = first; i < end; ++i) img[t.Y[k][i]][t.X[k][i]] = value;
}
void RestoreBranch(ImageRows& img, const BranchTrace& t, int k) { SetBranch(img, t, k, kRidge); }
void EraseBranch(ImageRows& img, const BranchTrace& t, int k) { SetBranch(img, t, k, kValley); }

// The first three points (all, when fewer) of a branch back to 0.
void RestoreBranchStart(ImageRows& img, const BranchTrace& t, int k) {
  SetBranch(img, t, k, kRidge, 0, t.count[k] < 3 ? t.count[k] : 3);
}

bool SamePoint(const BranchTrace& a, int ka, int ia, const BranchTrace& b, int kb, int ib) {
  return a.X[ka][ia] == b.X[kb][ib] && a.Y[ka][ia] == b.Y[kb][ib];
}
bool SameLast(const BranchTrace& a, int ka, const BranchTrace& b, int kb) {
  return SamePoint(a, ka, a.count[ka] - 1, b, kb, b.count[kb] - 1);
}

// The points with index 2 or more of the branches traced so far, as a bitmap of the 61 × 61
// square around P that holds every point a branch of 30 points can reach.  Rows are cleared when
// first written, not all at the start: most traces touch a few of the 61.
class EarlierPoints {
 public:
  explicit EarlierPoints(int x0, int y0) : x0_(x0 - kHalf), y0_(y0 - kHalf) {}
  void Add(const BranchTrace& t, int k) {
    for (int i = 2; i < t.count[k]; ++i) {
      const int c = t.X[k][i] - x0_, r = t.Y[k][i] - y0_;
      const uint64_t row = uint64_t{1} << r;
      if ((written_ & row) == 0) {
        written_ |= row;
        rows_[r] = 0;
      }
      rows_[r] |= uint64_t{1} << c;
    }
  }
  // (x, y) must lie in the square, as every point of a trace from P does.
  bool Has(int x, int y) const {
    const int r = y - y0_;
    return (written_ >> r & 1) != 0 && (rows_[r] >> (x - x0_) & 1) != 0;
  }

 private:
  static constexpr int kHalf = kBranchPoints;
  static constexpr int kSide = 2 * kHalf + 1;
  static_assert(kSide <= 64, "one bit of written_ per row");
  int x0_, y0_;
  uint64_t written_ = 0;
  uint64_t rows_[kSide];  // only the rows marked in written_ are read
};

}  // namespace

bool TraceBranches(ImageRows& img, int w, int h, int x, int y, BranchTrace& t, int restore) {
  std::memset(&t, 0, sizeof t);
  t.x0 = x;
  t.y0 = y;
  t.angle01 = t.angle12 = t.angle02 = 255;
  if (!ImageHolds(img, w, h) || x < kMargin || y < kMargin || x > w - 1 - kMargin || y > h - 1 - kMargin) return false;

  const PixelPoint p{x, y};
  EarlierPoints earlier(x, y);
  // A trace stays within kBranchPoints − 1 pixels of P, so only near the border can it reach the margin.
  const bool nearMargin = x < kMargin + kBranchPoints || y < kMargin + kBranchPoints ||
                          x > w - 1 - kMargin - kBranchPoints || y > h - 1 - kMargin - kBranchPoints;
  t.branchCount = 3;
  for (int k = 0; k < 3 && k < t.branchCount; ++k) {
    bool stopped = false;  // by a rule below, rather than by running to kBranchPoints points
    SideNeighbourBlock block;
    // Ridge following, its rules tested in the order kept below; one reading of the ring gives
    // the crossing number, the step and the closing test.
    PixelPoint c = p;
    for (int j = 0; j < kBranchPoints; ++j) {
      stopped = true;
      if (nearMargin && (c.x > w - 1 - kMargin || c.x < kMargin || c.y > h - 1 - kMargin || c.y < kMargin)) {
        t.status[k] = kBranchAtMargin;
        break;
      }
      unsigned ridge = 0;
      const bool pure = detail::PureRingBlock(img, c.y, c.x, &ridge);
      const int cn = pure ? detail::kBlockCrossings[ridge] : detail::MixedRingCrossings(img, c.y, c.x);
      if (cn == 0 && j == 0) {  // P has no further branch
        t.branchCount = k;
        break;
      }
      t.X[k][j] = c.x;
      t.Y[k][j] = c.y;
      t.count[k] = j + 1;
      if (k >= 1 && earlier.Has(c.x, c.y)) {
        img[c.y][c.x] = kValley;
        t.status[k] = kBranchJoins;
        break;
      }
      if (cn != 1 && j >= 2) {  // this last point stays 0
        t.status[k] = cn == 0 ? kBranchEnded : cn == 2 ? kBranchJoins : kBranchBranches;
        break;
      }
      stopped = false;
      img[c.y][c.x] = kValley;
      const PixelPoint from = c;
      if (!pure) {  // the ridge bits of a mixed ring, read one by one
        ridge = 0;
        for (int q = 0; q < 8; ++q)
          if (img[c.y + detail::kFollowDy[q]][c.x + detail::kFollowDx[q]] == kRidge)
            ridge |= 1U << (3 * (1 + detail::kFollowDy[q]) + 1 + detail::kFollowDx[q]);
      }
      const int step = detail::kBlockFirstSteps[ridge];
      if (step < 8) c = {c.x + detail::kFollowDx[step], c.y + detail::kFollowDy[step]};
      if (j == 0) {
        constexpr unsigned kUpDown = 1U << 1 | 1U << 7, kLeftRight = 1U << 3 | 1U << 5;
        if ((ridge & kUpDown) != 0 && (ridge & kLeftRight) != 0) block.Close(img, from, c);
      } else if (j == 1) {
        block.Open(img);
      }
    }
    block.Open(img);
    if (k < t.branchCount && !stopped) t.status[k] = kBranchFull;
    if (k < 2 && k < t.branchCount) earlier.Add(t, k);  // the last branch's points are never asked for
  }
  if (t.branchCount < 3) {
    for (int k = t.branchCount; k < 3; ++k) t.count[k] = t.status[k] = 0;
  }
  for (int k = 0; k < t.branchCount; ++k) {
    SetBranch(img, t, k, restore ? kRidge : kValley);
    t.direction[k] = IntAtan2(x, y, t.X[k][t.count[k] - 1], t.Y[k][t.count[k] - 1]);
  }
  if (t.branchCount == 3) {
    t.angle01 = TraceAngle(t.direction[0], t.direction[1]);
    t.angle12 = TraceAngle(t.direction[1], t.direction[2]);
    t.angle02 = TraceAngle(t.direction[0], t.direction[2]);
  }
  return true;
}

int ClassifyBranchAngles(const BranchTrace& t) {
  int32_t a = t.angle01, p = t.angle12, q = t.angle02;
  if (t.angle12 > a) {
    a = t.angle12;
    p = t.angle01;
    q = t.angle02;
  }
  if (t.angle02 > a) {
    a = t.angle02;
    p = t.angle01;
    q = t.angle12;
  }
  if (a > 110 && p > 50 && p < 70 && q > 50 && q < 70) return 1;
  if (a > 93 && p > 30 && p < 93 && q > 30 && q < 93) return 2;
  return -1;
}

namespace {

// The two of the three branches other than k, lower index first.
void Others(int k, int& o1, int& o2) {
  o1 = k == 0 ? 1 : 0;
  o2 = k == 2 ? 1 : 2;
}

// Ends a short link b of A towards M by what B, traced from M, is: keeps P and M and the starts
// of their other branches.
void KeepLinkEnds(ImageRows& img, const BranchTrace& a, int b, const BranchTrace& m, int mb) {
  int o1, o2;
  Others(b, o1, o2);
  RestoreBranchStart(img, a, o1);
  RestoreBranchStart(img, a, o2);
  Others(mb, o1, o2);
  RestoreBranch(img, m, o1);
  RestoreBranch(img, m, o2);
}

}  // namespace

namespace {

// RepairSkeletonAt; true when it changed the skeleton.
bool RepairAt(int w, int h, ImageRows& img, int x, int y) {
  if (!ImageHolds(img, w, h) || x < kMargin || y < kMargin || x > w - 1 - kMargin || y > h - 1 - kMargin) return false;
  if (img[y][x] != kRidge || RingCrossings(img, y, x) != 3) return false;

  BranchTrace a;
  TraceBranches(img, w, h, x, y, a, 0);
  if (a.branchCount < 3) {
    for (int k = 0; k < a.branchCount; ++k) RestoreBranch(img, a, k);
    return false;
  }
  if (a.status[0] != kBranchJoins && a.status[1] != kBranchJoins && a.status[2] != kBranchJoins) {
    for (int k = 0; k < 3; ++k) RestoreBranch(img, a, k);
    return false;
  }

  // A closed loop: two branches end on the same point, so P and it are joined by two paths.
  static constexpr int kPairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  int loop = -1;
  for (int i = 0; i < 3; ++i)
    if (SameLast(a, kPairs[i][0], a, kPairs[i][1])) loop = i;
  if (loop >= 0) {
    const int first = kPairs[loop][0], second = kPairs[loop][1];
    const int erased = a.count[first] >= a.count[second] ? first : second;
    for (int k = 0; k < 3; ++k)
      if (k != erased) RestoreBranch(img, a, k);
    return true;
  }

  for (int k = 0; k < 3; ++k) RestoreBranch(img, a, k);
  int shortBranches = 0;
  for (int k = 0; k < 3; ++k) shortBranches += a.count[k] <= 10;

  for (int b = 0; b < 3; ++b) {
    if (a.status[b] != kBranchJoins) continue;
    const int mx = a.X[b][a.count[b] - 1], my = a.Y[b][a.count[b] - 1];
    BranchTrace m;
    TraceBranches(img, w, h, mx, my, m, 1);
    if (m.branchCount < 3) return false;

    int o1, o2;
    Others(b, o1, o2);
    if (shortBranches >= 2) {
      for (int o : {o1, o2})
        for (int mb = 0; mb < 3; ++mb) {
          if (!SameLast(a, o, m, mb)) continue;
          // A triangle of branching points P, M and N: its sides give way to a star from the centre.
          const int nx = a.X[o][a.count[o] - 1], ny = a.Y[o][a.count[o] - 1];
          EraseBranch(img, a, b);
          EraseBranch(img, a, o);
          EraseBranch(img, m, mb);
          const int cx = (x + mx + nx) / 3, cy = (y + my + ny) / 3;
          DrawRidgeLine(cx, cy, mx, my, img);
          DrawRidgeLine(cx, cy, nx, ny, img);
          DrawRidgeLine(cx, cy, x, y, img);
          return true;
        }
    }

    int mb = 0;
    const int middle = a.count[b] / 2;
    for (int k = 2; k >= 0; --k)
      for (int i = 0; i < m.count[k]; ++i)
        if (SamePoint(a, b, middle, m, k, i)) mb = k;

    if (a.count[b] < 15 && ClassifyBranchAngles(a) == 2 && ClassifyBranchAngles(m) == 2) {
      // A short link between two Y shapes.
      EraseBranch(img, a, b);
      KeepLinkEnds(img, a, b, m, mb);
      return true;
    }
    int n1, n2;
    Others(mb, n1, n2);
    if (a.count[b] <= 5 && TraceAngle(a.direction[o1], a.direction[o2]) <= 40 &&
        TraceAngle(m.direction[n1], m.direction[n2]) <= 40) {
      // A very short link: only its inner points go.
      SetBranch(img, a, b, kValley, 1, a.count[b] - 1);
      KeepLinkEnds(img, a, b, m, mb);
      return true;
    }
  }
  return false;
}

}  // namespace

void RepairSkeletonAt(int w, int h, ImageRows& img, int x, int y) { RepairAt(w, h, img, x, y); }

bool RepairSkeleton(int w, int h, ImageRows& img, const ImageRows& map) {
  if (!ImageHolds(img, w, h) || !ImageHolds(map, w, h)) return false;
  for (int y = kRepairMargin; y <= h - 1 - kRepairMargin; ++y)
    ForEachCrossingPixel(img, y, map[y], kRepairMargin, w - 1 - kRepairMargin, 1U << 3, [&](int x, int) {
      return RepairAt(w, h, img, x, y) ? ScanStep::kRescan : ScanStep::kNext;
    });
  return true;
}

}  // namespace fpalgo
