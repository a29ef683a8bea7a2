/*
 * Makes lists of minutiae from seeds or a simple grid, moves them about and packs them into
 * feature records. The generators return lists by value and the transforms work on a copy, so one
 * base list can serve several records; MakeRecord is the last step, from list to bytes. Each
 * random generator owns its engine, so the same arguments give the same list.
 */
#include "fpalgo_testing/minutiae_records.h"

#include <algorithm>
#include <memory>
#include <random>

#include "fpalgo/geometry.h"
#include "fpalgo/image.h"
#include "fpalgo/template.h"

namespace fpalgo_testing {
namespace {

// The remainder of a negative int is negative in C++, so 240 is added and the result reduced
// again: −3 gives 237.
int Mod240(int v) { return ((v % 240) + 240) % 240; }

// Distribution objects are avoided: their output differs between standard libraries.
int Uniform(std::mt19937& gen, int lo, int hi) {
  // Needs hi ≥ lo, as the span is the divisor. For −3 .. 3 the span is 7, and a draw of 12 gives
  // −3 + 12 % 7 = 2.
  return lo + static_cast<int>(gen() % static_cast<uint32_t>(hi - lo + 1));
}

bool InsideImage(const Minutia& m) {
  return m.x >= 0 && m.x < fpalgo::kImageWidth && m.y >= 0 && m.y < fpalgo::kImageHeight;
}

}  // namespace

Record MakeRecord(const Minutiae& minutiae, const std::vector<Core>& cores) {
  auto owned = std::make_unique<fpalgo::MinutiaeTemplate>();  // too large for a test's stack
  fpalgo::MinutiaeTemplate& t = *owned;
  // Minutiae past the capacity are left out from the end of the list without notice.
  t.count = static_cast<int32_t>(std::min<size_t>(minutiae.size(), fpalgo::kMaxMinutiae));
  for (int i = 0; i < t.count; ++i) {
    t.x[i] = minutiae[i].x;
    t.y[i] = minutiae[i].y;
    t.direction[i] = minutiae[i].direction;
    t.type[i] = fpalgo::kRidgeEnding;
    t.reliability[i] = 0;
  }
  t.singularCount = static_cast<int32_t>(std::min<size_t>(cores.size(), fpalgo::kMaxSingularPoints));
  for (int i = 0; i < t.singularCount; ++i) {
    t.singularX[i] = cores[i].x;
    t.singularY[i] = cores[i].y;
    t.singularDirection[i] = 0;
    t.singularType[i] = fpalgo::kCore;
  }
  Record r;
  fpalgo::WriteFeatureRecord(r.data(), &t, fpalgo::kRecordWithMinutiae, 7, 99, 80);
  return r;
}

Minutiae QuarterTurns(const Minutiae& m, int turns, int cx, int cy) {
  Minutiae out = m;
  // Negative turns go the other way: −1 becomes 3 turns.
  for (int k = 0; k < ((turns % 4) + 4) % 4; ++k)
    for (Minutia& p : out) {
      const int dx = p.x - cx, dy = p.y - cy;
      // With (dx, dy) = (10, 0) the point goes to (cx, cy + 10).
      p = {cx - dy, cy + dx, Mod240(p.direction + 60)};
    }
  return out;
}

Minutiae Translate(const Minutiae& m, int dx, int dy) {
  Minutiae out = m;
  for (Minutia& p : out) {
    p.x += dx;
    p.y += dy;
  }
  return out;
}

Minutiae RandomMinutiae(uint32_t seed, int count, int x0, int y0, int x1, int y1) {
  std::mt19937 gen(seed);
  Minutiae out;
  for (int i = 0; i < count; ++i) {
    // The draws go x, y, direction; another order would change the list of every seed.
    const int x = Uniform(gen, x0, x1);
    const int y = Uniform(gen, y0, y1);
    out.push_back({x, y, Uniform(gen, 0, 239)});
  }
  return out;
}

Minutiae GenuineLike(const Minutiae& base, uint32_t seed, int rotation, int dx, int dy, int moved, int dropped) {
  std::mt19937 gen(seed);
  const int cx = fpalgo::kImageWidth / 2, cy = fpalgo::kImageHeight / 2;
  const int64_t sn = fpalgo::SinTable[Mod240(rotation)], cs = fpalgo::CosTable[Mod240(rotation)];
  Minutiae out;
  for (const Minutia& p : base) {
    const int64_t ox = p.x - cx, oy = p.y - cy;
    // The products carry the tables' scale of 10000, which the rounding division takes out before
    // the shift is added.
    out.push_back({cx + dx + static_cast<int>(fpalgo::DivRound10000(ox * cs - oy * sn)),
                   cy + dy + static_cast<int>(fpalgo::DivRound10000(ox * sn + oy * cs)),
                   Mod240(p.direction + rotation)});
  }
  for (int i = 0; i < moved && !out.empty(); ++i) {
    // One minutia may be picked more than once, so fewer than `moved` may differ and a nudge can
    // add up.
    Minutia& p = out[gen() % out.size()];
    p.x += Uniform(gen, -3, 3);
    p.y += Uniform(gen, -3, 3);
    p.direction = Mod240(p.direction + Uniform(gen, -3, 3));
  }
  for (int i = 0; i < dropped && !out.empty(); ++i) out.erase(out.begin() + static_cast<long>(gen() % out.size()));
  // Done last, so that which minutiae leave the image has no influence on the draws above.
  out.erase(std::remove_if(out.begin(), out.end(), [](const Minutia& p) { return !InsideImage(p); }), out.end());
  return out;
}

Minutiae TwoTightClusters(int perGroup, int gap, int direction) {
  // 8 columns, 2 pixels apart: a group spans at most 14 × 14 pixels, so no pair inside a group
  // reaches the shortest pair length.
  Minutiae out;
  for (int g = 0; g < 2; ++g)
    for (int i = 0; i < perGroup; ++i) out.push_back({40 + g * gap + 2 * (i % 8), 150 + 2 * (i / 8), direction});
  return out;
}

}  // namespace fpalgo_testing
