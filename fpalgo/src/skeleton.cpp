#include "fpalgo/skeleton.h"

#include <cstring>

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

}  // namespace

const std::array<uint8_t, 256> ThinningTable = MakeThinningTable();

namespace {

// Thinning works on the rows packed as bits, 1 for a ridge pixel, 64 pixels to a word, pixel x
// at bit x mod 64 of word x / 64; every word's pixels are decided at once.
using Word = uint64_t;
constexpr int kWordBits = 64;

int WordsPerRow(int w) { return (w + kWordBits - 1) / kWordBits; }

// Bit i set where byte i of the eight at p is 0.
inline unsigned ZeroBytes8(const uint8_t* p) {
  Word v;
  std::memcpy(&v, p, sizeof v);
  constexpr Word kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const Word high = ~(((v & kLow7) + kLow7) | v | kLow7);  // bit 8i + 7 set for a zero byte
  return static_cast<unsigned>(((high >> 7) * 0x0102040810204080ULL) >> 56);
}

void PackRow(const uint8_t* row, int w, Word* out) {
  const int nw = WordsPerRow(w);
  for (int k = 0; k < nw; ++k) out[k] = 0;
  int x = 0;
  for (; x + 8 <= w; x += 8) out[x / kWordBits] |= static_cast<Word>(ZeroBytes8(row + x)) << (x % kWordBits);
  for (; x < w; ++x) out[x / kWordBits] |= static_cast<Word>(row[x] == kRidge) << (x % kWordBits);
}

// The ring of every pixel of a word, starting at the neighbour of weight 1: U, UR, R, DR, D, DL,
// L, UL for the first sub-pass, turned by a half turn for the second.
struct Ring {
  Word n[8];
};

// 1 where the thinning table removes the centre, for a ring given as its eight neighbour words:
// the ridge neighbours form one run of 3 to 7 around the ring (which is what the connectivity
// rule amounts to) without U, R and L all ridge nor U, D and L; or one of the six codes with L
// and U but not UL, or L and D but not DL.
inline Word Removable(const Ring& r) {
  const Word* n = r.n;
  Word one = 0, more = 0, three = 0;
  for (int i = 0; i < 8; ++i) {
    const Word before = n[(i + 7) % 8], after = n[(i + 1) % 8];
    const Word start = n[i] & ~before;
    more |= one & start;
    one |= start;
    three |= before & n[i] & after;
  }
  const Word run = one & ~more & three & ~(n[0] & n[2] & n[6]) & ~(n[0] & n[4] & n[6]);
  const Word withUp = n[6] & n[0] & ~n[7] & ~n[2] & ~n[3] & ~n[4] & (n[1] | n[5]);
  const Word withDown = n[6] & n[4] & ~n[5] & ~n[0] & ~n[1] & ~n[2] & (n[3] | n[7]);
  return run | withUp | withDown;
}

// Pixel x − 1 (x + 1) of a row at bit x of word k.
inline Word FromLeft(const Word* row, int k) { return (row[k] << 1) | (k > 0 ? row[k - 1] >> 63 : 0); }
inline Word FromRight(const Word* row, int k, int nw) { return (row[k] >> 1) | (k + 1 < nw ? row[k + 1] << 63 : 0); }

struct Thinning {
  int w, h, nw;
  Word* bits;     // h packed rows
  Word* copies;   // two packed rows: y − 1 and y as they were when the sub-pass began
  uint8_t* flags[2];
  Word interior[2];  // masks of columns 1.. in the first word and ..w − 2 in the last

  Word* Row(int y) const { return bits + static_cast<size_t>(y) * static_cast<size_t>(nw); }

  // One parallel sub-pass over the rows whose flag is clear; removed pixels become 255 in img.
  int SubPass(ImageRows& img, int sub) {
    int removed = 0;
    uint8_t* flag = flags[sub];
    const Word* above = Row(0);
    for (int y = 1; y <= h - 2; ++y) {
      Word* cur = Row(y);
      if (flag[y]) {
        above = cur;  // not visited, so unchanged
        continue;
      }
      Word* copy = copies + static_cast<size_t>(y & 1) * static_cast<size_t>(nw);
      std::memcpy(copy, cur, sizeof(Word) * static_cast<size_t>(nw));
      flag[y] = 1;
      const Word* below = Row(y + 1);
      for (int k = 0; k < nw; ++k) {
        if (!copy[k]) continue;
        const Word u = above[k], d = below[k];
        const Word ur = FromRight(above, k, nw), r = FromRight(copy, k, nw), dr = FromRight(below, k, nw);
        const Word ul = FromLeft(above, k), l = FromLeft(copy, k), dl = FromLeft(below, k);
        const Ring ring = sub == 0 ? Ring{{u, ur, r, dr, d, dl, l, ul}} : Ring{{d, dl, l, ul, u, ur, r, dr}};
        Word gone = copy[k] & Removable(ring);
        if (k == 0) gone &= interior[0];
        if (k == nw - 1) gone &= interior[1];
        if (!gone) continue;
        cur[k] &= ~gone;
        flag[y] = 0;
        uint8_t* out = img[y] + k * kWordBits;
        for (; gone; gone &= gone - 1, ++removed) out[__builtin_ctzll(gone)] = kValley;
      }
      above = copy;
    }
    return removed;
  }
};

}  // namespace

size_t ThinningWorkBytes(int w, int h) {
  if (w < 1 || h < 1) return 0;
  const size_t nw = static_cast<size_t>(WordsPerRow(w));
  return sizeof(Word) * (static_cast<size_t>(h) + 2) * nw + 2 * static_cast<size_t>(h) + alignof(Word);
}

bool ThinRidges(int w, int h, ImageRows& img, int maxPasses, uint8_t* work, size_t workBytes) {
  if (!ImageHolds(img, w, h)) return false;
  WorkBlock block(work, workBytes, ThinningWorkBytes(w, h));
  if (!block.get()) return false;
  if (w < 3 || h < 3 || maxPasses < 1) return true;

  Thinning t{};
  t.w = w;
  t.h = h;
  t.nw = WordsPerRow(w);
  uint8_t* base = block.get();
  base += (alignof(Word) - reinterpret_cast<uintptr_t>(base) % alignof(Word)) % alignof(Word);
  t.bits = reinterpret_cast<Word*>(base);
  t.copies = t.bits + static_cast<size_t>(h) * static_cast<size_t>(t.nw);
  t.flags[0] = reinterpret_cast<uint8_t*>(t.copies + 2 * static_cast<size_t>(t.nw));
  t.flags[1] = t.flags[0] + h;
  std::memset(t.flags[0], 0, 2 * static_cast<size_t>(h));
  t.interior[0] = ~Word{1};
  const int last = (w - 1) % kWordBits;  // bit of column w − 1 in the last word
  t.interior[1] = last == kWordBits - 1 ? ~(Word{1} << last) : ((Word{1} << last) - 1);
  for (int y = 0; y < h; ++y) PackRow(img[y], w, t.Row(y));

  for (int pass = 0; pass < maxPasses; ++pass)
    if (t.SubPass(img, 0) + t.SubPass(img, 1) == 0) break;
  return true;
}

namespace detail {

int MixedRingCrossings(const ImageRows& img, int y, int x) {
  const uint8_t* up = img[y - 1];
  const uint8_t* mid = img[y];
  const uint8_t* down = img[y + 1];
  const uint8_t ring[8] = {up[x], up[x + 1], mid[x + 1], down[x + 1], down[x], down[x - 1], mid[x - 1], up[x - 1]};
  int crossings = 0;
  for (int i = 0; i < 8; ++i) crossings += ring[i] == kValley && ring[(i + 1) % 8] == kRidge;
  return crossings;
}

}  // namespace detail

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
  const int m0 = x - kBridgeReach < 1 ? 1 : x - kBridgeReach, m1 = x + kBridgeReach < w - 2 ? x + kBridgeReach : w - 2;
  for (int l = y - kBridgeReach < 1 ? 1 : y - kBridgeReach; l <= y + kBridgeReach && l < h - 1; ++l) {
    bool found = false;
    ForEachCrossingPixel(img, l, nullptr, m0, m1, 1U << 1, [&](int m, int) {
      const int c = IntAtan2(x, y, m, l);
      if (DirectionAngle(c, d1) < kFacingAngle || RidgeOnLine(x, y, m, l, img) != 0) return ScanStep::kNext;
      PixelPoint end{};
      const int np = TraceFromEnding(w, h, img, {m, l}, kBridgeTraceSteps, partner, &end);
      SetPoints(img, partner, np, kRidge);
      if (np < kBridgeMinTrace) return ScanStep::kNext;
      const int o = IntAtan2(m, l, end.x, end.y);
      const int back = c + 120 >= 240 ? c - 120 : c + 120;
      if (DirectionAngle(o, back) < kFacingAngle) return ScanStep::kNext;
      ForEachLinePoint(x, y, m, l, [&](int px, int py) {
        if (n < kBridgeListRoom) list[n++] = {px, py};
      });
      found = true;
      return ScanStep::kStop;
    });
    if (found) return;
  }
}

}  // namespace

bool CleanSkeleton(int w, int h, ImageRows& img, const ImageRows& map) {
  if (!ImageHolds(img, w, h) || !ImageHolds(map, w, h)) return false;
  PixelPoint list[kBridgeListRoom];
  for (int y = 1; y <= h - 2; ++y) {
    ForEachCrossingPixel(img, y, map[y], 1, w - 2, 1U << 1, [&](int x, int) {
      PixelPoint end{};
      const int traced = TraceFromEnding(w, h, img, {x, y}, kBridgeTraceSteps, list, &end);
      int n = traced;
      if (n >= kBridgeMinTrace) BridgeEnding(w, h, img, x, y, IntAtan2(x, y, end.x, end.y), list, n);
      SetPoints(img, list, n, kRidge);
      return n > traced ? ScanStep::kRescan : ScanStep::kNext;  // a bridge may reach further along the row
    });
  }
  return true;
}

}  // namespace fpalgo
