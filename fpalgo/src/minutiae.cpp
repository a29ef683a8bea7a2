/*
 * Finds the minutiae of a one-pixel-wide ridge skeleton and weeds out the doubtful ones.
 * DetectMinutiae scans the skeleton in raster order, gives each ridge ending or bifurcation a
 * direction and a figure from the orientation map, and fills the template. FilterMinutiae then
 * runs its tests over that list and strikes an entry out by writing a mark over its direction, so
 * the direction field doubles as status and a negative value means there is no usable direction.
 * CompactMinutiae closes the gaps last. The filter relies on the raster order of detection, and
 * tracing changes the skeleton in place and puts it back before the scan goes on.
 */
#include "fpalgo/minutiae.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fpalgo/alloc.h"
#include "fpalgo/geometry.h"
#include "fpalgo/skeleton.h"
#include "fpalgo/window.h"
#include "minutiae_patch.h"

namespace fpalgo {

namespace {

constexpr int kEndingSteps = 20;
constexpr int kBranchSteps = 20;
constexpr int kBranchMinSteps = 10;
constexpr int kBranchFreeSteps = 3;  // the first steps leave the branching point whatever its ring
constexpr int kReliabilityRadius = 10;
constexpr int kOrientations = 120;  // orientation bits at or above this carry none

constexpr int kCrowdDistanceSquared = 196;  // IntHypot2 < 15
// The row stretch only narrows the search, so it must reach at least as far as the distance test.
// Here it spans 15 rows either way, while a squared distance below 196 allows at most 13.
constexpr int kCrowdRows = 16;
constexpr int kCrowdLimit = 5;
constexpr int kPairDistanceSquared = 36;  // IntHypot2 < 6
constexpr int kPairNeighbourSquared = 4;  // IntHypot2 < 3: the same pixel or 8-neighbours
constexpr int kPairRows = 11;
// Directions count 240 units to the full turn, so a pair passes when it is at most 18 units, or 27
// degrees, away from exactly opposite.
constexpr int kPairTolerance = 19;
constexpr int kBorder = 10;

// Difference 0..60 of two orientations over a half turn, and 0 for one without orientation (it
// is not counted either).
struct OrientationDifferences {
  // The second index has 128 places so that a map byte masked with 0x7F can be used without a
  // check. Places 120 to 127 keep their zero.
  std::array<std::array<uint8_t, 128>, kOrientations> d{};
  OrientationDifferences() {
    for (int c = 0; c < kOrientations; ++c)
      for (int v = 0; v < kOrientations; ++v) {
        const int diff = v > c ? v - c : c - v;
        // Orientations repeat after 120 units, so the shorter way round counts: 5 and 115 differ
        // by 110, which is stored as 10.
        d[static_cast<size_t>(c)][static_cast<size_t>(v)] = static_cast<uint8_t>(diff > 60 ? 120 - diff : diff);
      }
  }
};
const OrientationDifferences kOrientationDifferences;

// Leaves out the outermost pixels, so all eight neighbours of an accepted pixel lie in the image.
bool Inside(int w, int h, int x, int y) { return x >= 1 && y >= 1 && x <= w - 2 && y <= h - 2; }

}  // namespace

// Follows the ridge away from its end and takes the direction from the end to the last point
// reached. Only a full walk of kEndingSteps counts; a shorter ridge yields kNoMinutiaDirection.
// Note that y comes before x in the parameters.
int32_t EndingDirection(int w, int h, ImageRows& skeleton, int y, int x) {
  if (!ImageHolds(skeleton, w, h)) return kNoMinutiaDirection;
  PixelPoint points[kEndingSteps];
  PixelPoint end{};
  const int n = TraceFromEnding(w, h, skeleton, {x, y}, kEndingSteps, points, &end);
  // Done before the length is judged, so the skeleton is restored after a failed walk as well. The
  // scan in DetectMinutiae goes on reading the same image.
  SetPoints(skeleton, points, n, kRidge);
  return n == kEndingSteps ? IntAtan2(x, y, end.x, end.y) : kNoMinutiaDirection;
}

// Walks the three branches one after another from the same pixel and lets BranchBisector combine
// their directions. Each branch needs at least kBranchMinSteps steps; one that is too short gives
// kShortBranchDirection for the whole point.
int32_t BifurcationDirection(int w, int h, ImageRows& skeleton, int y, int x) {
  if (!ImageHolds(skeleton, w, h)) return kNoMinutiaDirection;
  // Holds the points of all three walks, up to kBranchSteps each. They are written back as ridge
  // only after the loop, so that a later walk is not led down a branch already taken.
  PixelPoint points[3 * kBranchSteps];
  int total = 0;
  int32_t a[3] = {-1, -1, -1};
  for (int k = 0; k < 3; ++k) {
    int steps = 0;
    SideNeighbourBlock block;
    const PixelPoint end = FollowRidge(
        skeleton, {x, y}, kBranchSteps,
        [&](int cx, int cy, int j) {
          if (!Inside(w, h, cx, cy)) return false;
          // With the trail behind it gone, a plain ridge pixel has one crossing left on its ring.
          // Any other count ends the walk there.
          if (j >= kBranchFreeSteps && RingCrossings(skeleton, cy, cx) != 1) return false;
          points[total++] = {cx, cy};
          ++steps;
          return true;
        },
        [&](int j, PixelPoint from, PixelPoint to) {
          // The side neighbours are closed only for the start of the walk, from the first step to
          // the second, to keep it from slipping into a neighbouring branch beside the junction.
          if (j == 0)
            block.Close(skeleton, from, to);
          else if (j == 1)
            block.Open(skeleton);
        });
    // A walk that ends before its second step does not reach the Open in the callback, so the
    // block is lifted here before the next branch starts.
    block.Open(skeleton);
    // Leaves a[k] at -1, which the test after the loop recognises. It is a break and not a return
    // because the points gathered so far must still be restored.
    if (steps < kBranchMinSteps) break;
    a[k] = IntAtan2(x, y, end.x, end.y);
  }
  SetPoints(skeleton, points, total, kRidge);
  if (a[0] < 0 || a[1] < 0 || a[2] < 0) return kShortBranchDirection;

  return BranchBisector(a[0], a[1], a[2]);
}

// Picks the two branches that enclose the smallest angle and returns the direction halfway between
// them. On equal angles the pair a2, a1 wins over a1, a0, and that one over a2, a0, because the
// comparisons are strict.
int32_t BranchBisector(int32_t a0, int32_t a1, int32_t a2) {
  const int t21 = DirectionAngle(a2, a1), t10 = DirectionAngle(a1, a0), t20 = DirectionAngle(a2, a0);
  int first = a1, second = a2, closest = t21;
  if (t10 < t21) {
    first = a0;
    second = a1;
    closest = t10;
  }
  if (t20 < closest) {
    first = a0;
    second = a2;
    closest = t20;
  }
  int widest = t21 > t10 ? t21 : t10;
  if (t20 > widest) widest = t20;
  // Two branches in the same direction, or all three within less than a quarter turn (60 of 240
  // units), do not form a fork with a clear direction.
  if (closest == 0 || widest < 60) return kNoMinutiaDirection;
  const int f = first > second ? first - second : second - first;
  // Up to half a turn apart, the plain mean lies between the two: 20 and 50 give 35.
  if (f <= 120) return (first + second) / 2;
  // Otherwise the short way crosses zero, and half of the remaining gap is added to the larger
  // value. For 10 and 230, f is 220, the sum is 10 + 230 = 240, and the result wraps to 0.
  const int sum = (240 - f) / 2 + (first > second ? first : second);
  return sum >= 240 ? sum - 240 : sum;
}

// Averages how far the orientations in a square window stray from the one at its centre, scaled to
// 0..255. A window that agrees with its centre gives 0, and one lying a quarter turn off
// throughout gives 255; a mean difference of 12 gives 12 · 255 / 60 = 51. Bad arguments and a
// centre without orientation also return 0, so 0 alone does not tell these cases apart.
int32_t MinutiaReliability(int w, int h, const ImageRows& map, int y, int x, int radius) {
  if (!ImageHolds(map, w, h) || x < 0 || y < 0 || x >= w || y >= h || radius < 0) return 0;
  const int c0 = map[y][x] & 0x7F;
  if (c0 >= kOrientations) return 0;
  const auto& d = kOrientationDifferences.d[static_cast<size_t>(c0)];
  const int a = ClampRadius(radius, w, h);
  // The window is cut at the image edges; the mean stays comparable because n counts just the
  // pixels that were read.
  const int x0 = x - a < 0 ? 0 : x - a, x1 = x + a > w - 1 ? w - 1 : x + a;
  const int y0 = y - a < 0 ? 0 : y - a, y1 = y + a > h - 1 ? h - 1 : y + a;
  int64_t sum = 0, n = 0;
  for (int yy = y0; yy <= y1; ++yy) {
    const uint8_t* row = map[yy];
    for (int xx = x0; xx <= x1; ++xx) {
      const int v = row[xx] & 0x7F;
      // A value without orientation adds 0 from the table and is left out of n below, so it does
      // not pull the mean down.
      sum += d[static_cast<size_t>(v)];
      n += v < kOrientations;
    }
  }
  return n == 0 ? 0 : static_cast<int32_t>(sum * 255 / (n * 60));
}

// Collects pixels with crossing number 1 as endings and 3 as bifurcations until the template is
// full. A point whose direction could not be found is still stored, with the code its direction
// function returned. Images that fail the check return false and leave the template as it was.
bool DetectMinutiae(int w, int h, ImageRows& skeleton, const ImageRows& map, MinutiaeTemplate& tpl) {
  if (!ImageHolds(skeleton, w, h) || !ImageHolds(map, w, h)) return false;
  int count = 0;
  for (int y = 2; y <= h - 3 && count < kMaxMinutiae; ++y) {
    // The last mask selects crossing numbers 1 and 3, which is why the callback may treat anything
    // but 1 as a bifurcation.
    ForEachCrossingPixel(skeleton, y, map[y], 2, w - 3, 1U << 1 | 1U << 3, [&](int x, int cn) {
      tpl.x[count] = x;
      tpl.y[count] = y;
      tpl.direction[count] = cn == 1 ? EndingDirection(w, h, skeleton, y, x) : BifurcationDirection(w, h, skeleton, y, x);
      tpl.type[count] = cn == 1 ? kRidgeEnding : kBifurcation;
      tpl.reliability[count] = MinutiaReliability(w, h, map, y, x, kReliabilityRadius);
      // Stops within the row as soon as the arrays are full; the row loop tests the same limit, so
      // count cannot run past the last place.
      return ++count < kMaxMinutiae ? ScanStep::kNext : ScanStep::kStop;
    });
  }
  tpl.count = count;
  return true;
}

namespace {

// The template comes from the caller, so its count is forced into the range of the arrays before
// it bounds a loop.
int ListCount(const MinutiaeTemplate& tpl) {
  return tpl.count < 0 ? 0 : tpl.count > kMaxMinutiae ? kMaxMinutiae : tpl.count;
}

// Squared distance, capped for coordinates so far apart that their squares would overflow.
int64_t SquaredDistance(const MinutiaeTemplate& t, int i, int j) {
  constexpr int64_t kFar = int64_t{1} << 30;
  const int64_t dx = static_cast<int64_t>(t.x[i]) - t.x[j], dy = static_cast<int64_t>(t.y[i]) - t.y[j];
  // The capped value, 2^60, is far above the thresholds compared with it, so such a pair simply
  // counts as distant. Below the cap the sum stays under 2^61.
  if (dx >= kFar || dx <= -kFar || dy >= kFar || dy <= -kFar) return kFar * kFar;
  return dx * dx + dy * dy;
}

// The list is in raster order, so the minutiae whose row lies within rows − 1 of minutia i's
// form one stretch [lo, hi) of it.
void RowStretch(const MinutiaeTemplate& t, int n, int i, int rows, int& lo, int& hi) {
  // Held in 64 bits so that the row differences cannot overflow, whatever the coordinates.
  const int64_t y = t.y[i];
  lo = i;
  while (lo > 0 && y - t.y[lo - 1] < rows) --lo;
  // The stretch includes i itself, so callers have to skip j == i.
  hi = i + 1;
  while (hi < n && static_cast<int64_t>(t.y[hi]) - y < rows) ++hi;
}

// Marks a minutia with more than kCrowdLimit others close by. Only positions are read, so entries
// already marked still count as neighbours and the outcome does not depend on the order of the
// loop. An earlier negative direction is overwritten here, unlike in the later passes.
void MarkCrowding(MinutiaeTemplate& t, int n) {
  for (int i = 0; i < n; ++i) {
    int lo, hi, k = 0;
    RowStretch(t, n, i, kCrowdRows, lo, hi);
    for (int j = lo; j < hi; ++j) k += j != i && SquaredDistance(t, i, j) < kCrowdDistanceSquared;
    if (k > kCrowdLimit) t.direction[i] = kCrowdedMark;
  }
}

// Strikes out both members of a close pair that points in opposite directions, as the two sides of
// a small break or bridge do. Entries already struck out take no part, so each minutia is used up
// by its first match in list order.
void MarkOpposedPairs(MinutiaeTemplate& t, int n) {
  for (int i = 0; i < n; ++i) {
    if (t.direction[i] < 0) continue;
    int lo, hi;
    RowStretch(t, n, i, kPairRows, lo, hi);
    for (int j = lo; j < hi; ++j) {
      if (j == i || t.direction[j] < 0) continue;
      const int64_t s = SquaredDistance(t, i, j);
      if (s >= kPairDistanceSquared) continue;
      // Two bifurcations may be up to kPairDistanceSquared apart; a pair with an ending in it has
      // to touch.
      if (!(t.type[i] == kBifurcation && t.type[j] == kBifurcation) && s >= kPairNeighbourSquared) continue;
      int64_t dd = static_cast<int64_t>(t.direction[i]) - t.direction[j];
      // Brings the difference into 0..239, where 120 is exactly opposite. Directions 10 and 125
      // give -115, then 125, which is 5 away from 120 and so within the tolerance.
      if (dd < 0) dd += 240;
      if (dd > 239) dd -= 240;
      if ((dd > 120 ? dd - 120 : 120 - dd) < kPairTolerance) {
        t.direction[i] = t.direction[j] = kOpposedPairMark;
        break;
      }
    }
  }
}

// Strikes out minutiae less than kBorder pixels from the image edge, or with any background pixel
// in the 21 by 21 square of the map around them.
void MarkBorder(int w, int h, const ImageRows& map, MinutiaeTemplate& t, int n) {
  for (int i = 0; i < n; ++i) {
    if (t.direction[i] < 0) continue;
    const int32_t x = t.x[i], y = t.y[i];
    // Bounds first, so the map is only read inside.
    if (x < kBorder || x >= w - kBorder || y < kBorder || y >= h - kBorder) {
      t.direction[i] = kBorderMark;
      continue;
    }
    bool background = false;
    for (int yy = y - kBorder; yy <= y + kBorder && !background; ++yy) {
      const uint8_t* row = map[yy];
      for (int xx = x - kBorder; xx <= x + kBorder; ++xx) background |= (row[xx] & kBackgroundBit) != 0;
    }
    if (background) t.direction[i] = kBorderMark;
  }
}

}  // namespace

// The patch around (x, y) in the frame turned to the direction: columns along it, rows across.
void detail::SampleTexturePatch(int w, int h, const ImageRows& img, int x, int y, int direction, uint8_t* patch) {
  // Table index of the negated direction: 30 becomes 210. The outer remainder turns the 240 that
  // direction 0 would give back into 0.
  const int a = (240 - direction % 240) % 240;
  const int32_t s = SinTable[static_cast<size_t>(a)], c = CosTable[static_cast<size_t>(a)];
  constexpr int kHalf = kPatchSize / 2;
  // The offsets change linearly along rows and columns and the division keeps their order, so the
  // four corners bound every sample.
  bool inside = true;
  for (int u : {-kHalf, kPatchSize - 1 - kHalf})
    for (int v : {-kHalf, kPatchSize - 1 - kHalf}) {
      const int px = x + (c * u + s * v) / kTrigScale, py = y + (c * v - s * u) / kTrigScale;
      inside = inside && px >= 0 && py >= 0 && px < w && py < h;
    }
#if defined(__SSE2__)
  // Four quotients at a time in single precision: the products are below 2^24 in size, so they
  // convert exactly, and a quotient below 32 that is not whole lies at least 1/scale from the
  // next whole number, far more than its rounding moves it, so truncating gives the integer
  // quotient towards zero.
  alignas(16) int32_t offX[kPatchSize + 2], offY[kPatchSize + 2];
  const __m128 scale = _mm_set1_ps(static_cast<float>(kTrigScale));
  // Lane k carries the offset of column k within a group of four, and the steps below move all
  // lanes on by four columns.
  const __m128i laneC = _mm_setr_epi32(0, c, 2 * c, 3 * c), laneS = _mm_setr_epi32(0, s, 2 * s, 3 * s);
  const __m128i stepC = _mm_set1_epi32(4 * c), stepS = _mm_set1_epi32(4 * s);
  const auto quotients = [&scale](__m128i products) {
    // Truncation matches the integer division of the plain loop, so both builds sample the same
    // pixels.
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(products), scale));
  };
  for (int r = 0; r < kPatchSize; ++r) {
    const int v = r - kHalf;
    __m128i ox = _mm_add_epi32(_mm_set1_epi32(-kHalf * c + s * v), laneC);
    __m128i oy = _mm_sub_epi32(_mm_set1_epi32(c * v + kHalf * s), laneS);
    // Runs in whole groups of four, so the last group may write past the patch width; the offset
    // arrays have two spare places for that.
    for (int col = 0; col < kPatchSize; col += 4, ox = _mm_add_epi32(ox, stepC), oy = _mm_sub_epi32(oy, stepS)) {
      _mm_store_si128(reinterpret_cast<__m128i*>(offX + col), quotients(ox));
      _mm_store_si128(reinterpret_cast<__m128i*>(offY + col), quotients(oy));
    }
    uint8_t* out = patch + r * kPatchSize;
    if (inside) {
      for (int col = 0; col < kPatchSize; ++col) out[col] = img[y + offY[col]][x + offX[col]];
    } else {
      for (int col = 0; col < kPatchSize; ++col) {
        const int px = x + offX[col], py = y + offY[col];
        // Samples beyond the image read as valley, so a turned patch may stick out over the edge.
        out[col] = px >= 0 && py >= 0 && px < w && py < h ? img[py][px] : kValley;
      }
    }
  }
#else
  for (int r = 0; r < kPatchSize; ++r) {
    const int v = r - kHalf;
    int32_t ox = -kHalf * c + s * v;  // C·u + S·v at u = −15
    int32_t oy = c * v + kHalf * s;   // C·v − S·u
    uint8_t* out = patch + r * kPatchSize;
    for (int col = 0; col < kPatchSize; ++col, ox += c, oy -= s) {
      const int px = x + ox / kTrigScale, py = y + oy / kTrigScale;
      out[col] = inside || (px >= 0 && py >= 0 && px < w && py < h) ? img[py][px] : kValley;
    }
  }
#endif
}

namespace {

// Samples, smooths and tests the patch of each minutia still standing. The work block holds two
// squares of kPatchSize, the patch and the scratch. Struck-out entries must be skipped, since
// their direction is a mark and not an angle.
void MarkPoorTexture(int w, int h, const ImageRows& img, MinutiaeTemplate& t, int n, uint8_t* work) {
  uint8_t* patch = work;
  uint8_t* scratch = work + kPatchSize * kPatchSize;
  int32_t measures[4];
  for (int i = 0; i < n; ++i) {
    if (t.direction[i] < 0) continue;
    detail::SampleTexturePatch(w, h, img, t.x[i], t.y[i], t.direction[i], patch);
    SmoothPatch(patch, scratch, kPatchSize, kPatchSize);
    if (TextureHalvesTest(patch, scratch, kPatchSize, measures) == 1) t.direction[i] = kPoorTextureMark;
  }
}

}  // namespace

// Marks doubtful minutiae without removing them; positions and count stay unchanged until
// CompactMinutiae runs. All checks come before the first mark, so a false return leaves the
// template untouched. Crowding goes first because it judges the complete list, and the texture
// test last, so it samples only what the other rules left. pairRule and textureRule switch their
// passes on when nonzero.
bool FilterMinutiae(int w, int h, const ImageRows* inputCopy, const ImageRows& map, MinutiaeTemplate& tpl,
                    int pairRule, int textureRule, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(map, w, h)) return false;
  if (textureRule && (!inputCopy || !ImageHolds(*inputCopy, w, h))) return false;
  // Without the texture rule no bytes are asked for, and the block is then neither checked nor
  // used.
  WorkBlock block(work, workBytes, textureRule ? kTextureWorkBytes : 0);
  if (textureRule && !block.get()) return false;
  const int n = ListCount(tpl);
  MarkCrowding(tpl, n);
  if (pairRule) MarkOpposedPairs(tpl, n);
  MarkBorder(w, h, map, tpl, n);
  if (textureRule) MarkPoorTexture(w, h, *inputCopy, tpl, n, block.get());
  return true;
}

namespace {

bool FinishSmoothing(uint8_t* patch, uint8_t* scratch, int width, int height);

#if defined(__SSE2__)
// SmoothPatch's inner rows for a width of 16 or more: the column sums of each row's first and
// last sixteen columns, then eight means at a time, the last eight reaching back to the row's end.
// A sum of nine bytes is at most 2295, and up to there s · 7282 / 65536 rounds down to s / 9.
void SmoothInnerRows(const uint8_t* patch, uint8_t* scratch, int width, int height) {
  alignas(16) uint16_t columns[32];
  const __m128i zero = _mm_setzero_si128(), ninth = _mm_set1_epi16(7282);
  const auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
  for (int r = 1; r <= height - 2; ++r) {
    const uint8_t* up = patch + (r - 1) * width;
    // The two loads of sixteen overlap in the middle and write equal sums there. Together they
    // cover the row for widths from 16 to 32.
    for (int at : {0, width - 16}) {
      const __m128i a = load(up + at), b = load(up + width + at), c = load(up + 2 * width + at);
      const __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                        _mm_unpacklo_epi8(c, zero));
      const __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                         _mm_unpackhi_epi8(c, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + at), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + at + 8), high);
    }
    uint8_t* out = scratch + r * width;
    for (int c = 1;; c += 8) {
      // For a width of 30 the groups start at 1, 9, 17 and then 21 instead of 25. Columns 21 to 24
      // are computed twice with the same result, as the means go to the scratch and the sums stay
      // as they are.
      if (c > width - 9) c = width - 9;  // the last eight means end at column width − 2
      const __m128i sum = _mm_add_epi16(_mm_add_epi16(load(columns + c - 1), load(columns + c)), load(columns + c + 1));
      // The high half of the product is the division by 65536: a sum of 2295 gives 255, so the
      // packing to bytes cuts nothing off.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(_mm_mulhi_epu16(sum, ninth), zero));
      if (c == width - 9) break;
    }
  }
}
#endif

}  // namespace

// Replaces the patch by its 3 by 3 mean, with the edges copied from their inner neighbours. The
// scratch must hold width · height bytes and comes back zeroed. Sizes outside 3..kPatchSize return
// false with both buffers untouched. The vector and the plain path give the same bytes.
bool SmoothPatch(uint8_t* patch, uint8_t* scratch, int width, int height) {
  if (width < 3 || height < 3 || width > kPatchSize || height > kPatchSize) return false;
#if defined(__SSE2__)
  if (width >= 16) {
    SmoothInnerRows(patch, scratch, width, height);
    return FinishSmoothing(patch, scratch, width, height);
  }
#endif
  int columns[kPatchSize];
  for (int r = 1; r <= height - 2; ++r) {
    const uint8_t* up = patch + (r - 1) * width;
    const uint8_t* mid = up + width;
    const uint8_t* down = mid + width;
    for (int c = 0; c < width; ++c) columns[c] = up[c] + mid[c] + down[c];
    uint8_t* out = scratch + r * width;
    // Starts with the first two columns; each step adds the column on the right, writes the mean
    // and drops the one on the left, so sum holds three columns at the division.
    int sum = columns[0] + columns[1];
    for (int c = 1; c <= width - 2; ++c) {
      sum += columns[c + 1];
      out[c] = static_cast<uint8_t>(sum / 9);
      sum -= columns[c - 1];
    }
  }
  return FinishSmoothing(patch, scratch, width, height);
}

namespace {

// The border rows and columns of the smoothed patch copied from the inner ones, and the result
// moved back over the patch.
bool FinishSmoothing(uint8_t* patch, uint8_t* scratch, int width, int height) {
  // The first and last bytes copied with these rows are not set yet. The loop below fills them
  // from their neighbours, which also settles the corners.
  std::memcpy(scratch, scratch + width, static_cast<size_t>(width));
  std::memcpy(scratch + (height - 1) * width, scratch + (height - 2) * width, static_cast<size_t>(width));
  for (int r = 0; r < height; ++r) {
    uint8_t* row = scratch + r * width;
    row[0] = row[1];
    row[width - 1] = row[width - 2];
  }
  std::memcpy(patch, scratch, static_cast<size_t>(width) * static_cast<size_t>(height));
  std::memset(scratch, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
  return true;
}

}  // namespace

namespace {

#if defined(__SSE2__)
// TextureHalvesTest's sums for a size of 16 or more, sixteen bytes at a time: each row is read as
// its first sixteen bytes and its last sixteen, the bytes the two share counted once.
struct RowHalves {
  int n, half;
  __m128i tailMask, leftMask;
  explicit RowHalves(int size) : n(size), half(size / 2) {
    alignas(16) uint8_t tail[16], left[16];
    for (int j = 0; j < 16; ++j) {
      // The last sixteen bytes start at column n - 16, so their first 32 - n bytes were already
      // summed with the first load. For n = 30 that masks two bytes; for n = 16 it masks them all.
      tail[j] = j >= 32 - n ? 0xFF : 0;
      // Half of a size up to 32 is at most 16, so the left columns lie entirely within the first
      // load.
      left[j] = j < half ? 0xFF : 0;
    }
    tailMask = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
    leftMask = _mm_load_si128(reinterpret_cast<const __m128i*>(left));
  }
  static __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static int Sum(__m128i v) {
    // Adds the bytes into one sum per eight-byte half, which the next line joins.
    const __m128i s = _mm_sad_epu8(v, _mm_setzero_si128());
    return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
  }
  // The differences between each row and the next into the scratch; returns their sum.
  int Differences(const uint8_t* patch, uint8_t* scratch) const {
    int sum = 0;
    for (int r = 0; r < n - 1; ++r) {
      const uint8_t* up = patch + r * n;
      uint8_t* out = scratch + r * n;
      for (int second = 0; second <= 1; ++second) {
        const int at = second ? n - 16 : 0;
        const __m128i a = Load(up + at), b = Load(up + n + at);
        // One of the two saturating subtractions is zero for each byte, so the OR is the absolute
        // difference.
        const __m128i d = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
        Store(out + at, d);
        sum += Sum(second ? _mm_and_si128(d, tailMask) : d);
      }
    }
    return sum;
  }
  // Clips the scratch at limit and sums it: all of it, the top rows and the left columns.
  void Clip(uint8_t* scratch, int limit, int& all, int& top, int& left) const {
    // Twice the mean can exceed a byte. Held at 255 it cuts nothing, just as the larger limit
    // would.
    const __m128i cap = _mm_set1_epi8(static_cast<char>(limit < 255 ? limit : 255));
    all = top = left = 0;
    for (int r = 0; r < n; ++r) {
      uint8_t* row = scratch + r * n;
      // Both ends are loaded before either is stored. The shared bytes are clipped to the same
      // value, so it does not matter which store comes last.
      const __m128i first = _mm_min_epu8(Load(row), cap), last = _mm_min_epu8(Load(row + n - 16), cap);
      Store(row, first);
      Store(row + n - 16, last);
      const int sum = Sum(first) + Sum(_mm_and_si128(last, tailMask));
      all += sum;
      if (r < half) top += sum;
      left += Sum(_mm_and_si128(first, leftMask));
    }
  }
};
#endif

}  // namespace

namespace {

// The four measures of the halves' sums, and 1 unless all are strong.
int HalvesVerdict(int n, int top, int bottom, int left, int right, int32_t measures[4]) {
  const int half = n / 2;
  // Each measure is a hundred times the mean clipped difference per pixel. With n = 30 the top
  // half has 450 pixels, and a sum of 900 gives 200.
  measures[0] = 100 * top / (half * n);
  measures[1] = 100 * bottom / ((n - half) * n);
  measures[2] = 100 * left / (half * n);
  measures[3] = 100 * right / ((n - half) * n);
  // Four measures of 150 pass singly but fail together, as their total of 600 is not above 759.
  const bool strong = measures[0] > 129 && measures[1] > 129 && measures[2] > 129 && measures[3] > 129 &&
                      measures[0] + measures[1] + measures[2] + measures[3] > 759;
  return strong ? 0 : 1;
}

}  // namespace

// Measures how strongly brightness changes from row to row, separately for the top, bottom, left
// and right halves. In a patch turned to the minutia's direction, ridges along the rows make these
// differences large. Returns 0 for strong texture, 1 for weak and -1 for a size out of range, in
// which case the measures are not written.
int TextureHalvesTest(const uint8_t* patch, uint8_t* scratch, int size, int32_t measures[4]) {
  if (size < 2 || size > kPatchSize) return -1;
  const int n = size;
  const int half = n / 2;
  int top = 0, bottom = 0, left = 0, right = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const RowHalves rows(n);
    // The last row has no row below it and gets no differences, yet Clip reads it, so it must be
    // zero.
    std::memset(scratch + (n - 1) * n, 0, static_cast<size_t>(n));
    // Clipping at twice the mean keeps a few harsh edges from passing for texture. For n = 30 a
    // sum of 2600 over 870 differences has a whole mean of 2 and so a limit of 4; a mean below 1
    // gives limit 0, which clears everything and ends in verdict 1.
    const int limit = 2 * (rows.Differences(patch, scratch) / ((n - 1) * n));
    int all = 0;
    rows.Clip(scratch, limit, all, top, left);
    bottom = all - top;
    right = all - left;
    return HalvesVerdict(n, top, bottom, left, right, measures);
  }
#endif
  int sum = 0;
  for (int r = 0; r < n - 1; ++r)
    for (int c = 0; c < n; ++c) {
      const int d = patch[r * n + c] - patch[(r + 1) * n + c];
      scratch[r * n + c] = static_cast<uint8_t>(d < 0 ? -d : d);
      sum += scratch[r * n + c];
    }
  std::memset(scratch + (n - 1) * n, 0, static_cast<size_t>(n));
  const int limit = 2 * (sum / ((n - 1) * n));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      uint8_t& d = scratch[r * n + c];
      if (d > limit) d = static_cast<uint8_t>(limit);
      (r < half ? top : bottom) += d;
      (c < half ? left : right) += d;
    }
  return HalvesVerdict(n, top, bottom, left, right, measures);
}


// Drops entries with a negative direction, whether it came from detection or from a filter pass.
// The rest move forward in place and keep their raster order; kept never passes i, so no entry is
// overwritten before it has been read.
void CompactMinutiae(MinutiaeTemplate& tpl) {
  const int n = ListCount(tpl);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (tpl.direction[i] < 0) continue;
    tpl.x[kept] = tpl.x[i];
    tpl.y[kept] = tpl.y[i];
    tpl.direction[kept] = tpl.direction[i];
    tpl.type[kept] = tpl.type[i];
    tpl.reliability[kept] = tpl.reliability[i];
    ++kept;
  }
  tpl.count = kept;
}

}  // namespace fpalgo
