// The skeleton of a binary ridge image and its primitives: thinning to lines one pixel wide, the
// crossing number, ridge following, digital lines, and the bridging of gaps between ridge endings
// that face each other.
//
// In a skeleton image exactly the value 0 is a ridge pixel; 255 (and any other value) is not.
// The neighbour ring of (x, y), clockwise as displayed (rows grow downwards): U (x, y − 1),
// UR, R (x + 1, y), DR, D (x, y + 1), DL, L (x − 1, y), UL.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fpalgo/image.h"

namespace fpalgo {

// 1 at the neighbourhood codes whose centre pixel a thinning sub-pass removes.  A code sums the
// weights U = 1, UR = 2, R = 4, DR = 8, D = 16, DL = 32, L = 64, UL = 128 of the ridge
// neighbours; the second sub-pass turns the neighbourhood by a half turn (D = 1, ..., DR = 128).
// ThinRidges applies the same rule as boolean logic on rows packed as bits, 64 pixels at once.
extern const std::array<uint8_t, 256> ThinningTable;

// Bytes of working memory ThinRidges needs for a w × h image: the rows packed as bits, two packed
// row copies and a flag per sub-pass and row (0 when w or h is below 1).
size_t ThinningWorkBytes(int w, int h);

// Thins every ridge of img (0 ridge, 255 background) to a line one pixel wide, in at most
// maxPasses passes of two parallel sub-passes; rows 0 and h − 1 and columns 0 and w − 1 never
// change.  A row in which a sub-pass removed nothing is not visited by that sub-pass again.
// work, when given, holds at least ThinningWorkBytes(w, h) bytes; without it the call allocates
// its own.  False, with img untouched, when img does not hold w × h, the work block is too small
// or memory runs out.
bool ThinRidges(int w, int h, ImageRows& img, int maxPasses, uint8_t* work = nullptr, size_t workBytes = 0);

// The number of places where, walking the ring U, UR, ..., UL and back to U, a neighbour of value
// 255 is directly followed by one of value 0 (other values take neither role); the pixel's own
// value is not read.  The ring must lie inside the image.
inline int RingCrossings(const ImageRows& img, int y, int x);

// −1 when img(x, y) is not 0 or its ring leaves the image, else RingCrossings: 1 a ridge ending,
// 2 inside a ridge, 3 or more a branching point.
int CrossingNumber(const ImageRows& img, int y, int x);

struct PixelPoint {
  int32_t x;
  int32_t y;
};

// Ridge following.  The trace stands on a pixel and asks go(x, y, j) with j the number of steps
// taken so far; when go says false the trace ends there.  Otherwise the pixel becomes 255 and the
// trace steps to its first neighbour of value 0 in the order U, R, D, L, UR, DR, DL, UL (it stays
// when there is none), and stepped(j, from, to) is told of the step.  At most maxSteps steps;
// returns the pixel where the trace ended.  The rules keep their own records and ensure every
// pixel the trace stands on has its ring inside the image; marked pixels stay 255 until the
// caller gives them back (SetPoints).
template <typename Go, typename Stepped>
PixelPoint FollowRidge(ImageRows& img, PixelPoint start, int maxSteps, Go&& go, Stepped&& stepped);

// Follows a ridge from an ending for at most maxSteps steps: the trace ends on a pixel outside
// rows 1..h − 2 and columns 1..w − 2 or whose ring has a crossing number other than 1; a ridge
// of k pixels therefore records k − 1.  The marked pixels (at most maxSteps) go to points and
// stay 255; returns their number, with the pixel where the trace ended in *end.
int TraceFromEnding(int w, int h, ImageRows& img, PixelPoint start, int maxSteps, PixelPoint* points,
                    PixelPoint* end);

// While a trace leaves its start P straight up or down (left or right), P's two side neighbours
// across that step are closed (255) for the second step, so it cannot cut the corner back into
// P's ring; Open gives them their former values back.
class SideNeighbourBlock {
 public:
  // Closes the neighbours across the step from p to `to`; nothing for a diagonal step or none.
  void Close(ImageRows& img, PixelPoint p, PixelPoint to) {
    if (to.x == p.x && to.y != p.y) {
      a_ = {p.x - 1, p.y};
      b_ = {p.x + 1, p.y};
    } else if (to.y == p.y && to.x != p.x) {
      a_ = {p.x, p.y - 1};
      b_ = {p.x, p.y + 1};
    } else {
      return;
    }
    savedA_ = img[a_.y][a_.x];
    savedB_ = img[b_.y][b_.x];
    img[a_.y][a_.x] = kValley;
    img[b_.y][b_.x] = kValley;
    closed_ = true;
  }
  // Gives the two neighbours back, once; call it also when a trace ends before its second step.
  void Open(ImageRows& img) {
    if (!closed_) return;
    img[a_.y][a_.x] = savedA_;
    img[b_.y][b_.x] = savedB_;
    closed_ = false;
  }

 private:
  PixelPoint a_{}, b_{};
  uint8_t savedA_ = 0, savedB_ = 0;
  bool closed_ = false;
};

// Sets the n pixels of points to value (0 gives a trace back, 255 erases it).
void SetPoints(ImageRows& img, const PixelPoint* points, int n, uint8_t value);

// Digital line from (x1, y1) to (x2, y2): visit(x, y) for its points in order, the start
// included, the end excluded; two equal points give no points.  Both accumulator tests run at
// every point, the one for an increase first.
template <typename Visit>
void ForEachLinePoint(int x1, int y1, int x2, int y2, Visit&& visit);

// 1 when the points are equal or some point of the digital line other than its start is 0
// (the end is not tested); else 0.  Both points must lie inside img.
int RidgeOnLine(int x1, int y1, int x2, int y2, const ImageRows& img);

// Sets the end point and every point of the digital line to 0; nothing when the points are equal.
// Both points must lie inside img.
void DrawRidgeLine(int x1, int y1, int x2, int y2, ImageRows& img);

// Bridges, in place, the gap in front of every ridge ending away from the border whose map byte
// has the BackgroundBit clear, towards the first ending within 15 pixels that faces it and whose
// ridge leads away.  False, with img untouched, when img or map does not hold w × h.
bool CleanSkeleton(int w, int h, ImageRows& img, const ImageRows& map);

// The angle 0..120 between two directions 0..239.
inline int DirectionAngle(int a, int b) {
  const int d = a > b ? a - b : b - a;
  return d > 120 ? 240 - d : d;
}

// What a row scan does after a visit: go on, go on after reading the rest of the row afresh
// (the visit changed pixels after its own), or stop.
enum class ScanStep { kNext, kRescan, kStop };

// Calls visit(x, cn) → ScanStep for x = x0..x1 in order wherever img(x, y) is 0, the map byte
// (when mapRow is given) has the BackgroundBit clear and cn = RingCrossings(img, y, x) is one of
// the crossing numbers in `wanted` (bit c for crossing number c).  Needs 1 ≤ y ≤ height − 2 and
// 1 ≤ x0, x1 ≤ width − 2 of img; sixteen pixels are tested at a time.
template <typename Visit>
void ForEachCrossingPixel(const ImageRows& img, int y, const uint8_t* mapRow, int x0, int x1, unsigned wanted,
                          Visit&& visit);

// ---------------------------------------------------------------------------------------------

namespace detail {

// The ring offsets in the order ridge following tries them: U, R, D, L, UR, DR, DL, UL.
constexpr int kFollowDx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr int kFollowDy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

// Crossings of a ring whose neighbours are all 0 or 255, by the ridge bits of the 3 × 3 block
// (bit 3r + c for row r and column c; the centre bit is not read).
constexpr std::array<uint8_t, 512> MakeBlockCrossings() {
  constexpr int kRing[8] = {1, 2, 5, 8, 7, 6, 3, 0};  // U, UR, R, DR, D, DL, L, UL
  std::array<uint8_t, 512> crossings{};
  for (int block = 0; block < 512; ++block) {
    int n = 0;
    for (int i = 0; i < 8; ++i) n += !(block >> kRing[i] & 1) && (block >> kRing[(i + 1) % 8] & 1);
    crossings[static_cast<size_t>(block)] = static_cast<uint8_t>(n);
  }
  return crossings;
}
inline constexpr std::array<uint8_t, 512> kBlockCrossings = MakeBlockCrossings();

// The first ridge neighbour in the order ridge following tries them (an index into kFollowDx and
// kFollowDy), or 8 for none, by the ridge bits of the 3 × 3 block.
constexpr std::array<uint8_t, 512> MakeBlockFirstSteps() {
  std::array<uint8_t, 512> steps{};
  for (int block = 0; block < 512; ++block) {
    int first = 8;
    for (int k = 7; k >= 0; --k)
      if (block >> (3 * (1 + kFollowDy[k]) + 1 + kFollowDx[k]) & 1) first = k;
    steps[static_cast<size_t>(block)] = static_cast<uint8_t>(first);
  }
  return steps;
}
inline constexpr std::array<uint8_t, 512> kBlockFirstSteps = MakeBlockFirstSteps();

// Bytes 0..2 of v with each byte's top bit moved to the byte's bit 0: for bytes that are all 0
// or 255 this is where they are 255, and times 255 it gives v back.
inline uint32_t TopBits3(uint32_t v) { return v >> 7 & 0x010101U; }
// Bits 0..2 set where TopBits3's bytes 0..2 are 1 (the products of the multiplication never meet).
inline unsigned PackTopBits3(uint32_t t) { return t * 0x4081U >> 14 & 7U; }
inline uint32_t Three(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

// RingCrossings of a ring with some neighbour neither 0 nor 255, which takes neither role.
int MixedRingCrossings(const ImageRows& img, int y, int x);

// When every neighbour of (x, y) is 0 or 255: true, with the ridge bits of the 3 × 3 block (bit
// 3r + c for row r and column c, the centre clear) in *ridge.  False otherwise.
inline bool PureRingBlock(const ImageRows& img, int y, int x, unsigned* ridge) {
  const uint8_t* up = img[y - 1];
  const uint8_t* mid = img[y];
  const uint8_t* down = img[y + 1];
  // The centre counts as 255, so that only the ring decides whether every byte is 0 or 255.
  const uint32_t u = Three(up + x - 1), m = Three(mid + x - 1) | 0xFF00U, d = Three(down + x - 1);
  const uint32_t tu = TopBits3(u), tm = TopBits3(m), td = TopBits3(d);
  if (((u ^ tu * 0xFFU) | (m ^ tm * 0xFFU) | (d ^ td * 0xFFU)) != 0) return false;
  *ridge = ~(PackTopBits3(tu) | PackTopBits3(tm) << 3 | PackTopBits3(td) << 6) & 0x1FFU;
  return true;
}

}  // namespace detail

inline int RingCrossings(const ImageRows& img, int y, int x) {
  unsigned ridge;
  return detail::PureRingBlock(img, y, x, &ridge) ? detail::kBlockCrossings[ridge] : detail::MixedRingCrossings(img, y, x);
}

namespace detail {

// The pixels of the n ≤ 16 from x that ForEachCrossingPixel visits, as bits.
inline unsigned CrossingBits(const ImageRows& img, int y, const uint8_t* mapRow, int x, int n, unsigned wanted) {
  const uint8_t* up = img[y - 1];
  const uint8_t* mid = img[y];
  const uint8_t* down = img[y + 1];
#if defined(__SSE2__)
  // A short run is read as the sixteen pixels that end with it, so that nothing is read past
  // its last pixel's ring or its last map byte; the pixels before it are masked off.
  const int shift = 16 - n;
  if (n >= 1 && n <= 16 && x - shift >= 1 && x + n < img.width()) {
    x -= shift;
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
    const unsigned centre = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(mid + x), zero)));
    unsigned found = (mapRow ? centre & ~static_cast<unsigned>(_mm_movemask_epi8(load(mapRow + x))) : centre) &
                     (0xFFFFU << shift);
    if (!found) return 0;
    const __m128i ring[8] = {load(up + x),       load(up + x + 1),   load(mid + x + 1), load(down + x + 1),
                             load(down + x),     load(down + x - 1), load(mid + x - 1), load(up + x - 1)};
    __m128i crossings = zero;
    for (int i = 0; i < 8; ++i)  // each 255 followed by a 0 counts -1, so subtracting counts up
      crossings = _mm_sub_epi8(crossings, _mm_and_si128(_mm_cmpeq_epi8(ring[i], full), _mm_cmpeq_epi8(ring[(i + 1) % 8], zero)));
    unsigned accepted = 0;
    for (int c = 0; c <= 4; ++c)
      if (wanted >> c & 1)
        accepted |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(crossings, _mm_set1_epi8(static_cast<char>(c)))));
    return (found & accepted) >> shift;
  }
#endif
  unsigned bits = 0;
  for (int i = 0; i < n; ++i) {
    if (mid[x + i] != kRidge || (mapRow && (mapRow[x + i] & kBackgroundBit))) continue;
    const int cn = RingCrossings(img, y, x + i);
    if (cn < 32 && (wanted >> cn & 1)) bits |= 1U << i;
  }
  return bits;
}

}  // namespace detail

template <typename Visit>
void ForEachCrossingPixel(const ImageRows& img, int y, const uint8_t* mapRow, int x0, int x1, unsigned wanted,
                          Visit&& visit) {
  // Visits the pixels of found among the n from base; false when a visit says stop.
  const auto visitRun = [&](int base, int n, unsigned found) {
    while (found) {
      const int i = __builtin_ctz(found);
      const ScanStep step = visit(base + i, RingCrossings(img, y, base + i));
      if (step == ScanStep::kStop) return false;
      found &= found - 1;
      if (step == ScanStep::kRescan) found = detail::CrossingBits(img, y, mapRow, base, n, wanted) & (~0U << i << 1);
    }
    return true;
  };
  int base = x0;
  for (; base + 15 <= x1; base += 16) {  // whole runs of sixteen first, the short rest after
    const unsigned found = detail::CrossingBits(img, y, mapRow, base, 16, wanted);
    if (found && !visitRun(base, 16, found)) return;
  }
  if (base <= x1) {
    const unsigned found = detail::CrossingBits(img, y, mapRow, base, x1 - base + 1, wanted);
    if (found) visitRun(base, x1 - base + 1, found);
  }
}

template <typename Go, typename Stepped>
PixelPoint FollowRidge(ImageRows& img, PixelPoint start, int maxSteps, Go&& go, Stepped&& stepped) {
  PixelPoint p = start;
  for (int j = 0; j < maxSteps; ++j) {
    if (!go(p.x, p.y, j)) break;
    img[p.y][p.x] = kValley;
    const PixelPoint from = p;
    for (int k = 0; k < 8; ++k) {
      const int nx = p.x + detail::kFollowDx[k], ny = p.y + detail::kFollowDy[k];
      if (img[ny][nx] == kRidge) {
        p = {nx, ny};
        break;
      }
    }
    stepped(j, from, p);
  }
  return p;
}

template <typename Visit>
void ForEachLinePoint(int x1, int y1, int x2, int y2, Visit&& visit) {
  const int dx = x2 - x1, dy = y2 - y1;
  const bool majorX = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
  const int majorDiff = majorX ? dx : dy, minorDiff = majorX ? dy : dx;
  if (majorDiff == 0) return;  // equal points: no line, and nothing to divide by
  const int step = majorDiff > 0 ? 1 : -1;
  const int slope = 100 * minorDiff / (majorDiff < 0 ? -majorDiff : majorDiff);
  int major = majorX ? x1 : y1, minor = majorX ? y1 : x1;
  const int majorEnd = majorX ? x2 : y2;
  int acc = 0;
  while (major != majorEnd) {
    if (majorX)
      visit(major, minor);
    else
      visit(minor, major);
    acc += slope;
    if (acc >= 50) {
      acc -= 100;
      ++minor;
    }
    if (acc <= -50) {
      acc += 100;
      --minor;
    }
    major += step;
  }
}


}  // namespace fpalgo
