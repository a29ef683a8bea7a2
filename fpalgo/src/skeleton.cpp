#include "fpalgo/skeleton.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fpalgo/alloc.h"
#include "fpalgo/geometry.h"
#include "fpalgo/window.h"

namespace fpalgo {

namespace {

constexpr std::array<uint8_t, 256> MakeThinningTable() {
  constexpr int kCodes[] = {7,   14,  15,  28,  30,  31,  56,  60,  62,  63,  67,  88,  97,  99,  112, 120, 124,
                            126, 131, 135, 143, 159, 191, 193, 195, 208, 216, 224, 225, 227, 240, 248, 252, 254};
  std::array<uint8_t, 256> table{};
  for (int code : kCodes) table[static_cast<size_t>(code)] = 1;
  return table;
}

// The second sub-pass weighs the ring turned by a half turn, which swaps the code's nibbles.
constexpr std::array<uint8_t, 256> MakeTurnedTable(const std::array<uint8_t, 256>& table) {
  std::array<uint8_t, 256> turned{};
  for (int code = 0; code < 256; ++code)
    turned[static_cast<size_t>(code)] = table[static_cast<size_t>(((code << 4) | (code >> 4)) & 0xFF)];
  return turned;
}

}  // namespace

const std::array<uint8_t, 256> ThinningTable = MakeThinningTable();

namespace {

const std::array<uint8_t, 256> kTurnedThinningTable = MakeTurnedTable(MakeThinningTable());

// First-sub-pass code of column x from the rows above (a), at (c) and below (b).
inline int NeighbourCode(const uint8_t* a, const uint8_t* c, const uint8_t* b, int x) {
  return (a[x] == 0) | (a[x + 1] == 0) << 1 | (c[x + 1] == 0) << 2 | (b[x + 1] == 0) << 3 | (b[x] == 0) << 4 |
         (b[x - 1] == 0) << 5 | (c[x - 1] == 0) << 6 | (a[x - 1] == 0) << 7;
}

// One sub-pass over row y: out is the row in the image, a, c, b the pre-sub-pass rows y − 1, y,
// y + 1.  Returns the number of pixels removed.
int ThinRow(int w, const uint8_t* a, const uint8_t* c, const uint8_t* b, uint8_t* out,
            const std::array<uint8_t, 256>& table) {
  int removed = 0;
  int x = 1;
#if defined(__SSE2__)
  // Sixteen codes at a time; only ridge pixels that are not interior (code 255) are looked up.
  const __m128i zero = _mm_setzero_si128();
  const auto ridge = [zero](const uint8_t* p) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero);
  };
  const auto weighed = [](__m128i mask, int weight) {
    return _mm_and_si128(mask, _mm_set1_epi8(static_cast<char>(weight)));
  };
  alignas(16) uint8_t codes[16];
  for (; x + 16 <= w - 1; x += 16) {
    const unsigned centre = static_cast<unsigned>(_mm_movemask_epi8(ridge(c + x)));
    if (centre == 0) continue;
    __m128i code = _mm_or_si128(weighed(ridge(a + x), 1), weighed(ridge(a + x + 1), 2));
    code = _mm_or_si128(code, _mm_or_si128(weighed(ridge(c + x + 1), 4), weighed(ridge(b + x + 1), 8)));
    code = _mm_or_si128(code, _mm_or_si128(weighed(ridge(b + x), 16), weighed(ridge(b + x - 1), 32)));
    code = _mm_or_si128(code, _mm_or_si128(weighed(ridge(c + x - 1), 64), weighed(ridge(a + x - 1), 128)));
    unsigned candidates = centre & ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(code, _mm_set1_epi8(-1))));
    if (candidates == 0) continue;
    _mm_store_si128(reinterpret_cast<__m128i*>(codes), code);
    while (candidates) {
      const int i = __builtin_ctz(candidates);
      candidates &= candidates - 1;
      if (table[codes[i]]) {
        out[x + i] = kValley;
        ++removed;
      }
    }
  }
#endif
  for (; x <= w - 2; ++x) {
    if (c[x] != kRidge) continue;
    if (table[static_cast<size_t>(NeighbourCode(a, c, b, x))]) {
      out[x] = kValley;
      ++removed;
    }
  }
  return removed;
}

// One parallel sub-pass over the rows whose flag is clear.
int ThinSubPass(int w, int h, ImageRows& img, uint8_t* flags, uint8_t* copies, const std::array<uint8_t, 256>& table) {
  int removed = 0;
  const uint8_t* above = img[0];  // row y − 1 as it was when the sub-pass began
  for (int y = 1; y <= h - 2; ++y) {
    if (flags[y]) {
      above = img[y];  // not visited, so unchanged
      continue;
    }
    uint8_t* copy = copies + static_cast<size_t>(y & 1) * static_cast<size_t>(w);
    std::memcpy(copy, img[y], static_cast<size_t>(w));
    flags[y] = 1;
    const int n = ThinRow(w, above, copy, img[y + 1], img[y], table);
    if (n) flags[y] = 0;
    removed += n;
    above = copy;
  }
  return removed;
}

}  // namespace

size_t ThinningWorkBytes(int w, int h) {
  if (w < 1 || h < 1) return 0;
  return 2 * static_cast<size_t>(w) + 2 * static_cast<size_t>(h);
}

bool ThinRidges(int w, int h, ImageRows& img, int maxPasses, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h)) return false;
  WorkBlock block(work, workBytes, ThinningWorkBytes(w, h));
  if (!block.get()) return false;
  work = block.get();
  uint8_t* copies = work;
  uint8_t* flags1 = work + 2 * static_cast<size_t>(w);
  uint8_t* flags2 = flags1 + h;
  std::memset(flags1, 0, 2 * static_cast<size_t>(h));
  if (h >= 3 && w >= 3) {
    for (int pass = 0; pass < maxPasses; ++pass) {
      const int removed = ThinSubPass(w, h, img, flags1, copies, ThinningTable) +
                          ThinSubPass(w, h, img, flags2, copies, kTurnedThinningTable);
      if (removed == 0) break;
    }
  }
  return true;
}

int RingCrossings(const ImageRows& img, int y, int x) {
  const uint8_t* up = img[y - 1];
  const uint8_t* mid = img[y];
  const uint8_t* down = img[y + 1];
  const uint8_t ring[9] = {up[x],       up[x + 1],   mid[x + 1], down[x + 1], down[x],
                           down[x - 1], mid[x - 1], up[x - 1],  up[x]};
  int crossings = 0;
  for (int i = 0; i < 8; ++i) crossings += ring[i] == kValley && ring[i + 1] == kRidge;
  return crossings;
}

int CrossingNumber(const ImageRows& img, int y, int x) {
  if (x < 1 || y < 1 || x > img.width() - 2 || y > img.height() - 2) return -1;
  if (img[y][x] != kRidge) return -1;
  return RingCrossings(img, y, x);
}

void SetPoints(ImageRows& img, const PixelPoint* points, int n, uint8_t value) {
  for (int i = 0; i < n; ++i) img[points[i].y][points[i].x] = value;
}

int RidgeOnLine(int x1, int y1, int x2, int y2, const ImageRows& img) {
  if (x1 == x2 && y1 == y2) return 1;
  bool ridge = false, start = true;
  ForEachLinePoint(x1, y1, x2, y2, [&](int x, int y) {
    if (!start && img[y][x] == kRidge) ridge = true;
    start = false;
  });
  return ridge ? 1 : 0;
}

void DrawRidgeLine(int x1, int y1, int x2, int y2, ImageRows& img) {
  if (x1 == x2 && y1 == y2) return;
  img[y2][x2] = kRidge;
  ForEachLinePoint(x1, y1, x2, y2, [&img](int x, int y) { img[y][x] = kRidge; });
}

int TraceFromEnding(int w, int h, ImageRows& img, PixelPoint start, int maxSteps, PixelPoint* points,
                    PixelPoint* end) {
  int n = 0;
  *end = FollowRidge(
      img, start, maxSteps,
      [&](int x, int y, int) {
        if (x < 1 || y < 1 || x > w - 2 || y > h - 2 || RingCrossings(img, y, x) != 1) return false;
        points[n++] = {x, y};
        return true;
      },
      [](int, PixelPoint, PixelPoint) {});
  return n;
}

namespace {

constexpr int kBridgeTraceSteps = 10;
constexpr int kBridgeReach = 15;
constexpr int kBridgeMinTrace = 4;  // a ridge traced for fewer points gives no direction
constexpr int kFacingAngle = 110;
constexpr int kBridgeListRoom = kBridgeTraceSteps + kBridgeReach;

// Looks for E's partner around (x, y) and appends the bridge to E's list.
void BridgeEnding(int w, int h, ImageRows& img, int x, int y, int d1, PixelPoint* list, int& n) {
  PixelPoint partner[kBridgeTraceSteps];
  for (int l = y - kBridgeReach < 1 ? 1 : y - kBridgeReach; l <= y + kBridgeReach && l < h - 1; ++l) {
    for (int m = x - kBridgeReach < 1 ? 1 : x - kBridgeReach; m <= x + kBridgeReach && m < w - 1; ++m) {
      if (CrossingNumber(img, l, m) != 1 || RidgeOnLine(x, y, m, l, img) != 0) continue;
      const int c = IntAtan2(x, y, m, l);
      if (DirectionAngle(c, d1) < kFacingAngle) continue;
      PixelPoint end{};
      const int np = TraceFromEnding(w, h, img, {m, l}, kBridgeTraceSteps, partner, &end);
      SetPoints(img, partner, np, kRidge);
      if (np < kBridgeMinTrace) continue;
      const int o = IntAtan2(m, l, end.x, end.y);
      const int back = c + 120 >= 240 ? c - 120 : c + 120;
      if (DirectionAngle(o, back) < kFacingAngle) continue;
      ForEachLinePoint(x, y, m, l, [&](int px, int py) {
        if (n < kBridgeListRoom) list[n++] = {px, py};
      });
      return;
    }
  }
}

}  // namespace

bool CleanSkeleton(int w, int h, ImageRows& img, const ImageRows& map) {
  if (!ImageHolds(img, w, h) || !ImageHolds(map, w, h)) return false;
  PixelPoint list[kBridgeListRoom];
  for (int y = 1; y <= h - 2; ++y) {
    for (int x = 1; x <= w - 2; ++x) {
      if (img[y][x] != kRidge || (map[y][x] & kBackgroundBit) || RingCrossings(img, y, x) != 1) continue;
      PixelPoint end{};
      int n = TraceFromEnding(w, h, img, {x, y}, kBridgeTraceSteps, list, &end);
      if (n >= kBridgeMinTrace) BridgeEnding(w, h, img, x, y, IntAtan2(x, y, end.x, end.y), list, n);
      SetPoints(img, list, n, kRidge);
    }
  }
  return true;
}

}  // namespace fpalgo
