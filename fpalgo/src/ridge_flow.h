// Shared machinery of the ridge-flow stages: their working memory and the direction-sum pass
// that the pixel orientation, the directional smoothing and the repair plan all run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fpalgo/orientation.h"
#include "fpalgo/window.h"

namespace fpalgo {

// Rows of the ring every stage keeps: the window's 2a + 2 rows and the row on either side that
// the difference terms read, and at least the 13 rows an oriented kernel spans; never more than
// the image has.
inline int RingRows(int a, int h) { return std::min(h, std::max(2 * a + 4, 13)); }

// Largest difference term: two absolute differences, or two squared ones.
constexpr int32_t kMaxAbsoluteTerm = 2 * 255;
constexpr int32_t kMaxSquaredTerm = 2 * 255 * 255;

struct RidgeFlowMemory::Buffers {
  int w = 0, h = 0, radius = 0;  // the largest image and (clamped) radius it serves
  RowRing<> ring;
  detail::OwnedArray<int32_t> columns;  // four channels of w running column sums
  detail::OwnedArray<int32_t> prefix;   // w + 1 running sums along the row, one channel at a time
  detail::OwnedArray<int32_t> window;   // four channels of w window sums of the current row
  detail::OwnedArray<uint8_t> mask;     // one flag per column of the current row

  bool Allocate(int width, int height, int a) {
    const size_t cw = static_cast<size_t>(width);
    if (!ring.Allocate(RingRows(a, height), height, width) || !columns.Allocate(4 * cw) ||
        !prefix.Allocate(cw + 1) || !window.Allocate(4 * cw) || !mask.Allocate(cw))
      return false;
    w = width;
    h = height;
    radius = a;
    return true;
  }
  bool Fits(int width, int height, int a) const { return width <= w && height <= h && a <= radius; }
};

// The caller's memory when it fits a w × h image at radius a (already clamped), else local memory
// made here; nullptr when none can be had.
inline RidgeFlowMemory::Buffers* UseMemory(RidgeFlowMemory* given, RidgeFlowMemory& local, int w, int h, int a) {
  if (given && given->buffers() && given->buffers()->Fits(w, h, a)) return given->buffers();
  return local.Allocate(w, h, a) ? local.buffers() : nullptr;
}

// The flat limit 2 × (2·radius + 1)² × level of the nominal radius; radii beyond any image are cut
// where the limit already exceeds every possible window sum, so it cannot overflow.
inline int64_t PixelFlatLimit(int radius, uint8_t level) { return 2 * FullWindowArea(std::min(radius, 65535)) * level; }

// The orientation steps of FourSumOrientation, shared by every caller; confidence only when
// wanted.
template <bool WithConfidence>
inline FourSum FourSumCore(int64_t d0, int64_t d1, int64_t d2, int64_t d3, int64_t flatLimit) {
  const int64_t u = std::max(std::max(d0, d1), std::max(d2, d3));
  int theta = 45;
  int64_t best = d1 + d2;
  int64_t qm45 = d0, qm15 = d1, qp15 = d2, qp45 = d3;
  if (d2 + d3 < best) {
    best = d2 + d3;
    theta = 75;
    qm45 = d1, qm15 = d2, qp15 = d3, qp45 = d0;
  }
  if (d3 + d0 < best) {
    best = d3 + d0;
    theta = 105;
    qm45 = d2, qm15 = d3, qp15 = d0, qp45 = d1;
  }
  if (d0 + d1 < best) {
    theta = 15;
    qm45 = d3, qm15 = d0, qp15 = d1, qp45 = d2;
  }
  const int64_t den = qm45 + qm15 + qp15 + qp45 - 4 * u;
  if (den == 0) return {kNoDirection, 255};
  const int64_t off = (3 * qp45 + qp15 - 3 * qm45 - qm15) * 15 / den;
  int orientation = theta + static_cast<int>(off);
  if (orientation == 120) orientation = 0;
  if (!WithConfidence) return {static_cast<uint8_t>(orientation), 255};
  const bool lowIsMinus = qm15 <= qp15;
  const int64_t lo = lowIsMinus ? qm15 : qp15;
  const int64_t hi = lowIsMinus ? qp45 : qm45;
  const int64_t k = (15 - std::abs(off)) * (hi - lo) / 30;
  const int64_t loShrunk = k > lo ? 0 : lo - k;
  int confidence = hi + k == 0 ? 255 : static_cast<int>(255 * loShrunk / (hi + k));
  if (u <= flatLimit) confidence = 255;
  return {static_cast<uint8_t>(orientation), static_cast<uint8_t>(confidence)};
}

template <bool Squared>
inline int32_t Difference(int a, int b) {
  const int d = a - b;
  return Squared ? d * d : std::abs(d);
}

// Adds (Sign 1) or subtracts (−1) the four difference terms of one row m, with the rows above and
// below it, to four channels of column sums.
template <int Sign, bool Squared>
inline void AddTermRow(const uint8_t* up, const uint8_t* m, const uint8_t* dn, int w, int32_t* columns) {
  int32_t* s0 = columns;
  int32_t* s1 = columns + w;
  int32_t* s2 = columns + 2 * w;
  int32_t* s3 = columns + 3 * w;
  for (int x = 1; x < w - 1; ++x) {
    const int c = m[x];
    s0[x] += Sign * (Difference<Squared>(c, m[x - 1]) + Difference<Squared>(c, m[x + 1]));
    s1[x] += Sign * (Difference<Squared>(c, up[x - 1]) + Difference<Squared>(c, dn[x + 1]));
    s2[x] += Sign * (Difference<Squared>(c, up[x]) + Difference<Squared>(c, dn[x]));
    s3[x] += Sign * (Difference<Squared>(c, up[x + 1]) + Difference<Squared>(c, dn[x - 1]));
  }
}

// One pass of directional sums over a w × h image at (clamped) radius a: Advance(y) for y = 0, 1,
// ... brings pre-pass copies of the rows the pass needs into the ring, slides the window to row y
// and leaves in Sum(c)[x] the sum of the terms Sc over the clipped window of (x, y).
class DirectionSums {
 public:
  DirectionSums(RidgeFlowMemory::Buffers& b, int w, int h, int a, bool squared)
      : b_(b), w_(w), h_(h), a_(a), squared_(squared), lead_(std::max(a + 1, 6)) {
    std::fill_n(b_.columns.get(), 4 * static_cast<size_t>(w), 0);
  }

  // fetch(r) gives row r of the source as it was before the pass.
  template <typename Fetch>
  void Advance(int y, Fetch&& fetch) {
    for (const int last = std::min(h_ - 1, y + lead_); copied_ <= last; ++copied_)
      std::memcpy(b_.ring[copied_], fetch(copied_), static_cast<size_t>(w_));
    SlideWindow(
        y, a_, h_, [this](int r) { Terms<1>(r); }, [this](int r) { Terms<-1>(r); });
    for (int c = 0; c < 4; ++c) {
      const int32_t* col = b_.columns.get() + static_cast<size_t>(c) * w_;
      int32_t* p = b_.prefix.get();
      int32_t* out = Sum(c);
      p[0] = 0;
      for (int x = 0; x < w_; ++x) p[x + 1] = p[x] + col[x];
      for (int x = 0; x < w_; ++x) out[x] = p[std::min(x + a_, w_ - 1) + 1] - p[std::max(x - a_, 0)];
    }
  }

  int32_t* Sum(int c) const { return b_.window.get() + static_cast<size_t>(c) * w_; }
  // The pre-pass copy of row r, while it is within the ring's reach of the current row.
  const uint8_t* Row(int r) const { return b_.ring[r]; }

 private:
  template <int Sign>
  void Terms(int r) {
    if (r < 1 || r > h_ - 2) return;
    if (squared_)
      AddTermRow<Sign, true>(b_.ring[r - 1], b_.ring[r], b_.ring[r + 1], w_, b_.columns.get());
    else
      AddTermRow<Sign, false>(b_.ring[r - 1], b_.ring[r], b_.ring[r + 1], w_, b_.columns.get());
  }

  RidgeFlowMemory::Buffers& b_;
  int w_, h_, a_;
  bool squared_;
  int lead_;
  int copied_ = 0;
};

}  // namespace fpalgo
