// Plain, slow forms of the extraction stages on whole pixel arrays, each straight from its rule:
// clipped windows summed over tables of prefix sums, every result from the values before the
// stage.  The stage tests and the plain extraction share them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "flow_reference.h"
#include "fpalgo/geometry.h"
#include "fpalgo/kernel_tables.h"
#include "fpalgo/minutiae.h"
#include "fpalgo/orientation.h"
#include "fpalgo/skeleton.h"
#include "fpalgo/skeleton_repair.h"
#include "fpalgo/template.h"
#include "plain_singular_points.h"
#include "plain_skeleton.h"
#include "rows_fixture.h"
#include "skeleton_fixture.h"

namespace fpalgo_test {
namespace plain {

// Sums of any per-pixel term over clipped windows.
class WindowSums {
 public:
  template <typename Term>
  WindowSums(int w, int h, Term&& term) : w_(w), h_(h), s_(static_cast<size_t>(w + 1) * (h + 1), 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) At(x + 1, y + 1) = int64_t{term(x, y)} + At(x, y + 1) + At(x + 1, y) - At(x, y);
  }
  // The sum over the window of the radius around (x, y) and its pixel count.
  int64_t Sum(int x, int y, int radius, int64_t* count = nullptr) const {
    const int x0 = std::max(0, x - radius), x1 = std::min(w_ - 1, x + radius);
    const int y0 = std::max(0, y - radius), y1 = std::min(h_ - 1, y + radius);
    if (count) *count = int64_t{x1 - x0 + 1} * (y1 - y0 + 1);
    return Get(x1 + 1, y1 + 1) - Get(x0, y1 + 1) - Get(x1 + 1, y0) + Get(x0, y0);
  }
  int Mean(int x, int y, int radius) const {
    int64_t n = 0;
    const int64_t s = Sum(x, y, radius, &n);
    return static_cast<int>(s / n);
  }

 private:
  int64_t& At(int x, int y) { return s_[static_cast<size_t>(y) * (w_ + 1) + x]; }
  int64_t Get(int x, int y) const { return s_[static_cast<size_t>(y) * (w_ + 1) + x]; }
  int w_, h_;
  std::vector<int64_t> s_;
};

inline WindowSums PixelSums(const Pixels& p, int w, int h) {
  return WindowSums(w, h, [&](int x, int y) { return p[y * w + x]; });
}

inline bool Interior(int w, int h, int x, int y) { return x >= 1 && y >= 1 && x <= w - 2 && y <= h - 2; }

// The 3 × 3 mean inside the image.
inline Pixels Mean3x3(const Pixels& p, int w, int h) {
  const WindowSums s = PixelSums(p, w, h);
  Pixels out(p.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[y * w + x] = static_cast<uint8_t>(s.Mean(x, y, 1));
  return out;
}

inline Pixels BoxMean(const Pixels& p, int w, int h, int radius) {
  const WindowSums s = PixelSums(p, w, h);
  Pixels out(p.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[y * w + x] = static_cast<uint8_t>(s.Mean(x, y, radius));
  return out;
}

// img stretched around its mean image by the mean deviation over the window.
inline Pixels StretchContrast(const Pixels& img, const Pixels& mean, int w, int h, int radius) {
  const WindowSums e(w, h, [&](int x, int y) { return std::abs(mean[y * w + x] - img[y * w + x]); });
  Pixels out(img.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int d = e.Mean(x, y, radius), m = mean[y * w + x], v = img[y * w + x];
      const int lo = d > m ? 0 : m - d, hi = m + d > 255 ? 255 : m + d;
      int r = v;
      if (hi != lo) r = v <= lo ? 0 : v >= hi ? 255 : (v - lo) * 255 / (hi - lo);
      out[y * w + x] = static_cast<uint8_t>(r);
    }
  return out;
}

// Per pixel: 255 when the value is at least the mean over the window of radius(x, y), else 0.
template <typename Radius>
Pixels ThresholdByRadius(const Pixels& p, int w, int h, Radius&& radius) {
  const WindowSums s = PixelSums(p, w, h);
  Pixels out(p.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[y * w + x] = p[y * w + x] >= s.Mean(x, y, radius(x, y)) ? 255 : 0;
  return out;
}

inline Pixels ThresholdLocalMean(const Pixels& p, int w, int h, int radius) {
  return ThresholdByRadius(p, w, h, [&](int, int) { return radius; });
}

inline Pixels ThresholdTwoWindow(const Pixels& p, int w, int h, int radius1, int radius2) {
  const WindowSums s = PixelSums(p, w, h);
  Pixels out(p.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[y * w + x] = p[y * w + x] >= (s.Mean(x, y, radius1) + s.Mean(x, y, radius2)) / 2 ? 255 : 0;
  return out;
}

inline Pixels ThresholdAdaptive(const Pixels& p, const Pixels& density, int w, int h, int high, int low, int small,
                                int medium, int large) {
  return ThresholdByRadius(p, w, h, [&](int x, int y) {
    const int d = density[y * w + x];
    return d >= high ? small : d >= low ? medium : large;
  });
}

// Percent factor of an orientation: 89 + 11·cos(6i°) rounded half up, 100 for NoDirection.
inline int DirectionFactor(int o) {
  if (o >= 120) return 100;
  return static_cast<int>(std::floor(89 + 11 * std::cos(6 * o * 3.14159265358979323846 / 180) + 0.5 + 1e-9));
}

// The share of edge pixels among the foreground pixels over the window, weighted by direction.
inline Pixels RidgeDensity(const Pixels& img, const Pixels& map, int w, int h, int radius) {
  const auto foreground = [&](int x, int y) { return Interior(w, h, x, y) && (map[y * w + x] & 0x80) == 0; };
  const auto edge = [&](int x, int y) {
    if (!foreground(x, y)) return 0;
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) sum += img[(y + dy) * w + x + dx];
    return sum >= 9 && sum <= 2286 ? 1 : 0;
  };
  const WindowSums f(w, h, [&](int x, int y) { return foreground(x, y) ? 1 : 0; });
  const WindowSums e(w, h, edge);
  Pixels out(img.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int64_t nf = f.Sum(x, y, radius), ne = e.Sum(x, y, radius);
      out[y * w + x] =
          nf == 0 ? 0 : static_cast<uint8_t>(DirectionFactor(map[y * w + x] & 0x7F) * (ne * 255 / nf) / 100);
    }
  return out;
}

inline Pixels Majority3x3(const Pixels& p, int w, int h) {
  Pixels out(p.size(), 255);
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += p[(y + dy) * w + x + dx];
      out[y * w + x] = sum >= 1152 ? 255 : 0;
    }
  return out;
}

inline int ForegroundPercent(const Pixels& map, int w, int h) {
  int64_t n = 0;
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) n += (map[y * w + x] & 0x80) == 0;
  return static_cast<int>(n * 100 / (int64_t{w} * h));
}

// Bit 7 set exactly where the whole window is background; bits 0-6 kept.
inline Pixels MaskBoxFilter(const Pixels& map, int w, int h, int radius) {
  const WindowSums f(w, h, [&](int x, int y) { return (map[y * w + x] & 0x80) == 0 ? 1 : 0; });
  Pixels out(map.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[y * w + x] = static_cast<uint8_t>((map[y * w + x] & 0x7F) | (f.Sum(x, y, radius) > 0 ? 0 : 0x80));
  return out;
}

// The fill as passes over the interior until nothing changes, one 4-neighbour step at a time.
inline Pixels FloodFillBorder(const Pixels& map, int w, int h) {
  Pixels p(map.size());
  for (size_t i = 0; i < map.size(); ++i) p[i] = (map[i] & 0x80) ? 255 : 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && p[y * w + x] == 255) p[y * w + x] = 127;
  for (bool changed = true; changed;) {
    changed = false;
    for (int y = 1; y <= h - 2; ++y)
      for (int x = 1; x <= w - 2; ++x) {
        uint8_t& v = p[y * w + x];
        if (v == 255 && (p[y * w + x - 1] == 127 || p[y * w + x + 1] == 127 || p[(y - 1) * w + x] == 127 ||
                         p[(y + 1) * w + x] == 127)) {
          v = 127;
          changed = true;
        }
      }
  }
  for (auto& v : p) v = v == 127 ? 255 : 0;
  return p;
}

// The pixel orientation rule over the clipped windows, the four term sums taken from prefix sums.
class DirectionSums {
 public:
  DirectionSums(const Pixels& p, int w, int h, bool squared)
      : terms_(TermImages(p, w, h, squared)),
        sums_{Channel(w, h, 0), Channel(w, h, 1), Channel(w, h, 2), Channel(w, h, 3)},
        squared_(squared) {}
  fpalgo::FourSum At(int x, int y, int radius, int64_t flatLimit) const {
    int64_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = sums_[c].Sum(x, y, radius);
    const int64_t d1 = squared_ ? s[1] / 2 : s[1] * 71 / 100;
    const int64_t d3 = squared_ ? s[3] / 2 : s[3] * 71 / 100;
    return plain::FourSumOrientation(s[0], d1, s[2], d3, flatLimit);
  }

 private:
  // The four difference terms of every pixel, one image each.
  static std::vector<int64_t> TermImages(const Pixels& p, int w, int h, bool squared) {
    std::vector<int64_t> t(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Terms(p, w, h, x, y, squared, &t[(static_cast<size_t>(y) * w + x) * 4]);
    return t;
  }
  WindowSums Channel(int w, int h, int c) const {
    return WindowSums(w, h, [&, c](int x, int y) { return terms_[(static_cast<size_t>(y) * w + x) * 4 + c]; });
  }
  std::vector<int64_t> terms_;
  WindowSums sums_[4];
  bool squared_;
};

// Directions into bits 0-6 of map (bit 7 kept), confidences over img: one scale when the radii
// agree and the differences are plain, else directions at radius1 and confidences at radius2.
inline void PixelOrientation(Pixels& img, Pixels& map, int w, int h, int radius1, int radius2, int flatLevel,
                             bool squared) {
  const DirectionSums plainSums(img, w, h, false);
  const bool twoScales = radius1 != radius2 || squared;
  const DirectionSums* directions = &plainSums;
  DirectionSums squaredSums = twoScales && squared ? DirectionSums(img, w, h, true) : DirectionSums({}, 0, 0, false);
  if (twoScales && squared) directions = &squaredSums;
  const int64_t flat = 2 * int64_t{2 * radius2 + 1} * (2 * radius2 + 1) * flatLevel;
  Pixels conf(img.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const fpalgo::FourSum d = directions->At(x, y, radius1, twoScales ? -1 : flat);
      map[y * w + x] = static_cast<uint8_t>((map[y * w + x] & 0x80) | d.orientation);
      conf[y * w + x] = plainSums.At(x, y, radius2, flat).confidence;
    }
  img = conf;
}


// Block orientation of 16 × 16 blocks smoothed over their 3 × 3 neighbourhood of blocks, then the
// blocks with at most four confident blocks around them (themselves included) made background.
struct BlockField {
  Pixels directions, confidences;
};
inline BlockField BlockOrientation(const Pixels& img, int w, int h, int flatLevel, int confidenceLimit) {
  const int bw = w / 16, bh = h / 16;
  std::vector<int64_t> sums(static_cast<size_t>(bw) * bh * 4, 0);
  for (int y = 0; y < bh * 16; ++y)
    for (int x = 0; x < bw * 16; ++x) {
      int64_t t[4];
      Terms(img, w, h, x, y, false, t);
      for (int c = 0; c < 4; ++c) sums[(static_cast<size_t>(y / 16) * bw + x / 16) * 4 + c] += t[c];
    }
  BlockField f{Pixels(static_cast<size_t>(bw) * bh), Pixels(static_cast<size_t>(bw) * bh)};
  for (int j = 0; j < bh; ++j)
    for (int i = 0; i < bw; ++i) {
      int64_t s[4] = {0, 0, 0, 0}, n = 0;
      for (int jj = std::max(0, j - 1); jj <= std::min(bh - 1, j + 1); ++jj)
        for (int ii = std::max(0, i - 1); ii <= std::min(bw - 1, i + 1); ++ii, ++n)
          for (int c = 0; c < 4; ++c) s[c] += sums[(static_cast<size_t>(jj) * bw + ii) * 4 + c];
      const fpalgo::FourSum r = plain::FourSumOrientation(s[0] / n, s[1] * 71 / (100 * n), s[2] / n,
                                                          s[3] * 71 / (100 * n), int64_t{flatLevel} * 512);
      f.directions[j * bw + i] = r.orientation;
      f.confidences[j * bw + i] = r.confidence;
    }
  Pixels kept = f.directions;
  for (int j = 0; j < bh; ++j)
    for (int i = 0; i < bw; ++i) {
      int n = 0;
      for (int jj = std::max(0, j - 1); jj <= std::min(bh - 1, j + 1); ++jj)
        for (int ii = std::max(0, i - 1); ii <= std::min(bw - 1, i + 1); ++ii) n += f.confidences[jj * bw + ii] < confidenceLimit;
      if (n <= 4) kept[j * bw + i] = 255;
    }
  f.directions = kept;
  return f;
}

// The score in exact integers, c = 14316558 / 2^32 (the single-precision 1/300 as a binary fraction).
inline int ExactScore(int qb, int fg) {
  const int64_t t0 = (255 - qb) * 100 / 256, t = 3 * t0 / 2;
  const int64_t u = 100 - fg, v = 100 - t, w = u * u + 2 * v * v;
  const int64_t m = 14316558, denominator = w << 32;
  const int64_t a = (fg + t) * m * t * v * v / denominator;  // every factor ≥ 0 but v, which is squared
  const int64_t b = 2 * t * m * fg * u * u / denominator;
  return static_cast<int>(std::min<int64_t>(2 * a + b, 100));
}

// The quality byte and background of the definition, window by window.
struct NaiveQuality {
  int qb;
  Pixels map;
};
inline NaiveQuality Naive(int w, int h, const Pixels& map, const Pixels& conf, const fpalgo::MinutiaeTemplate& tpl, int radius,
                   int limit) {
  NaiveQuality q{255, map};
  const WindowSums low(w, h, [&](int x, int y) { return conf[y * w + x] < limit ? 1 : 0; });
  int64_t count = 0, sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int64_t n = low.Sum(x, y, radius);
      bool foreground = n > (2 * radius + 1) * (2 * radius + 1) / 2;
      for (int i = 0; i < tpl.singularCount; ++i) {
        const int dx = x - tpl.singularX[i], dy = y - tpl.singularY[i];
        foreground = foreground || dx * dx + dy * dy < 256;
      }
      if (foreground) {
        ++count;
        sum += conf[y * w + x];
      } else {
        q.map[y * w + x] |= 0x80;
      }
    }
  if (count) q.qb = static_cast<int>(sum / count);
  return q;
}

// The source pixels that the oriented smoothing of (x, y) along c reads, inside the image, with
// their weights: the kernel's centre and both points of every tap, or the 3 × 3 neighbourhood
// with weight 1 for NoDirection and every other value above 119.  visit(index, weight).
template <typename Visit>
void ForEachInvolved(int w, int h, int x, int y, int c, Visit&& visit) {
  const auto add = [&](int xx, int yy, int weight) {
    if (xx >= 0 && yy >= 0 && xx < w && yy < h) visit(yy * w + xx, weight);
  };
  if (c > 119) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) add(x + dx, y + dy, 1);
    return;
  }
  add(x, y, fpalgo::KernelCentreWeight[c]);
  for (int k = 0; k < fpalgo::KernelTapCount[c]; ++k) {
    const int dy = fpalgo::KernelTapDy[c][k], dx = fpalgo::KernelTapDx[c][k], weight = fpalgo::KernelTapWeight[c][k];
    add(x + dx, y + dy, weight);
    add(x - dx, y - dy, weight);
  }
}

inline std::vector<std::pair<int, int>> Involved(int w, int h, int x, int y, int c) {
  std::vector<std::pair<int, int>> out;  // (index, weight)
  ForEachInvolved(w, h, x, y, c, [&](int i, int weight) { out.emplace_back(i, weight); });
  return out;
}

// The weighted mean over the involved pixels, truncated.
inline int ReferenceSmooth(const Pixels& s, int w, int h, int x, int y, int c) {
  int64_t sum = 0, div = 0;
  ForEachInvolved(w, h, x, y, c, [&](int i, int weight) {
    sum += int64_t{weight} * s[i];
    div += weight;
  });
  return static_cast<int>(sum / div);
}

// Directional smoothing by the rule: per pass, the orientation of each pixel's full window sums
// and the smoothing along it, both from the values at the start of the pass.
inline Pixels ReferenceDirectional(Pixels s, int w, int h, int radius, int passes) {
  for (int p = 0; p < passes; ++p) {
    Pixels next(s.size());
    const DirectionSums sums(s, w, h, false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        next[y * w + x] = static_cast<uint8_t>(ReferenceSmooth(s, w, h, x, y, sums.At(x, y, radius, -1).orientation));
    s = next;
  }
  return s;
}

// The repair count of a confidence: the base passes, and one more for every share of the step
// between the levels that the extra passes times the confidence above the low level holds.  Levels
// that give no step add nothing, and the count is what three bits hold.
inline int RepairCount(int confidence, int high, int low, int base, int extra) {
  const int g = std::min(confidence, high);
  int64_t n = base;
  if (high > low)
    for (int64_t e = g > low ? int64_t{extra} * (g - low) : 0; e >= (high - low) / 2; e -= high - low) ++n;
  return static_cast<int>(std::clamp<int64_t>(n, 0, 7));
}

// The repair plan by the rule: every pixel's orientation over the rows' window sums without the
// flat test (bit 7 kept), and a count in the low three bits of scratch for the foreground pixels
// that lie 16 px or more from every singular point.
inline void PlanRidgeRepair(const Pixels& rows, Pixels& map, Pixels& scratch, int w, int h,
                            const fpalgo::MinutiaeTemplate& points, int radius, int high, int low, int base,
                            int extra) {
  const DirectionSums sums(rows, w, h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const fpalgo::FourSum r = sums.At(x, y, radius, -1);
      map[i] = static_cast<uint8_t>((map[i] & 0x80) | r.orientation);
      bool near = false;
      for (int k = 0; k < std::min(points.singularCount, fpalgo::kMaxSingularPoints); ++k) {
        const int64_t dx = int64_t{points.singularX[k]} - x, dy = int64_t{points.singularY[k]} - y;
        near = near || dx * dx + dy * dy < 256;
      }
      const int count = (map[i] & 0x80) || near ? 0 : RepairCount(r.confidence, high, low, base, extra);
      scratch[i] = static_cast<uint8_t>((scratch[i] & 0xF8) | count);
    }
}

// The repair by the rule: sweeps from the start-of-sweep values, each smoothing the pixels whose
// count is left along their map orientation and taking one off, until a sweep finds no count.
inline void RepairRidges(Pixels& rows, const Pixels& map, Pixels& scratch, int w, int h) {
  for (bool found = true; found;) {
    found = false;
    const Pixels before = rows;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!(scratch[i] & 7)) continue;
      found = true;
      const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
      rows[i] = static_cast<uint8_t>(ReferenceSmooth(before, w, h, x, y, map[i] & 0x7F));
      --scratch[i];
    }
  }
}

// Ring positions U, UR, R, DR, D, DL, L, UL as offsets, with the first-sub-pass weights 1 << i.
inline constexpr int kRingDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int kRingDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Thinning straight from its description: whole-image copies at the start of every sub-pass.
inline void ReferenceThin(int w, int h, std::vector<uint8_t>& img, int maxPasses) {
  std::vector<int> flags[2] = {std::vector<int>(h, 0), std::vector<int>(h, 0)};
  const auto ridge = [&](const std::vector<uint8_t>& p, int x, int y) { return p[y * w + x] == 0; };
  for (int pass = 0; pass < maxPasses; ++pass) {
    int removed = 0;
    for (int sub = 0; sub < 2; ++sub) {
      const std::vector<uint8_t> before = img;
      for (int y = 1; y <= h - 2; ++y) {
        if (flags[sub][y]) continue;
        flags[sub][y] = 1;
        for (int x = 1; x <= w - 2; ++x) {
          if (!ridge(before, x, y)) continue;
          int code = 0;
          for (int i = 0; i < 8; ++i) {
            // The second sub-pass weighs the ring turned by a half turn: weight 1 at D.
            const int k = sub == 0 ? i : (i + 4) % 8;
            if (ridge(before, x + kRingDx[k], y + kRingDy[k])) code |= 1 << i;
          }
          if (fpalgo::ThinningTable[static_cast<size_t>(code)]) {
            img[y * w + x] = 255;
            flags[sub][y] = 0;
            ++removed;
          }
        }
      }
    }
    if (removed == 0) break;
  }
}

// CleanSkeleton straight from its description, on a plain pixel array: its own crossing
// numbers, ridge following, digital line and search.
struct ReferenceClean {
  int w, h;
  std::vector<uint8_t>& p;
  uint8_t& At(int x, int y) { return p[static_cast<size_t>(y) * w + x]; }
  int Ring(int x, int y) const { return skeleton_testing::PlainCrossings(p, w, x, y); }
  // Traces from (x, y) for at most 10 steps; the recorded pixels stay 255.
  std::vector<std::pair<int, int>> Trace(int& x, int& y) {
    std::vector<std::pair<int, int>> list;
    const int dx[8] = {0, 1, 0, -1, 1, 1, -1, -1}, dy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
    for (int step = 0; step < 10; ++step) {
      if (x < 1 || y < 1 || x > w - 2 || y > h - 2 || Ring(x, y) != 1) break;
      At(x, y) = 255;
      list.push_back({x, y});
      for (int k = 0; k < 8; ++k)
        if (At(x + dx[k], y + dy[k]) == 0) {
          x += dx[k];
          y += dy[k];
          break;
        }
    }
    return list;
  }
  static int Angle(int a, int b) { return std::abs(a - b) > 120 ? 240 - std::abs(a - b) : std::abs(a - b); }
  void Run(const std::vector<uint8_t>& map) {
    for (int y = 1; y <= h - 2; ++y)
      for (int x = 1; x <= w - 2; ++x) {
        if (At(x, y) != 0 || (map[static_cast<size_t>(y) * w + x] & 0x80) || Ring(x, y) != 1) continue;
        int cx = x, cy = y;
        std::vector<std::pair<int, int>> list = Trace(cx, cy);
        if (list.size() > 3) {
          const int d1 = fpalgo::IntAtan2(x, y, cx, cy);
          bool found = false;
          for (int l = std::max(y - 15, 1); l <= y + 15 && l < h - 1 && !found; ++l)
            for (int m = std::max(x - 15, 1); m <= x + 15 && m < w - 1 && !found; ++m) {
              if (At(m, l) != 0 || Ring(m, l) != 1) continue;
              bool between = false;
              const auto line = DigitalLine({x, y}, {m, l});
              for (size_t i = 1; i < line.size(); ++i) between |= At(line[i].first, line[i].second) == 0;
              if (between) continue;
              const int c = fpalgo::IntAtan2(x, y, m, l);
              if (Angle(c, d1) < 110) continue;
              int fx = m, fy = l;
              const auto partner = Trace(fx, fy);
              for (const auto& q : partner) At(q.first, q.second) = 0;
              if (partner.size() <= 3) continue;
              const int o = fpalgo::IntAtan2(m, l, fx, fy);
              if (Angle(o, (c + 120) % 240) < 110) continue;
              list.insert(list.end(), line.begin(), line.end());
              found = true;
            }
        }
        for (const auto& q : list) At(q.first, q.second) = 0;
      }
  }
};

// Skeleton repair at every foreground pixel 21 inside, in raster order, each seeing what the
// earlier ones left; the count of pixels whose repair changed the skeleton.
inline int RepairSkeleton(int w, int h, fpalgo::ImageRows& img, const fpalgo::ImageRows& map) {
  std::vector<uint8_t> p = skeleton_testing::Pixels(img);
  int changed = 0;
  for (int y = 21; y <= h - 22; ++y)
    for (int x = 21; x <= w - 22; ++x)
      if (!(map[y][x] & fpalgo::kBackgroundBit)) {
        const std::vector<uint8_t> before = p;
        RepairSkeletonAt(w, h, p, x, y);
        changed += p != before;
      }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img[y][x] = p[static_cast<size_t>(y) * w + x];
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Minutiae filter

struct Minutia {
  int x, y, direction, type;
};

// Detection: the direction tracers and the reliability at every foreground pixel 2 inside with
// crossing number 1 or 3, in raster order, however many there are.
inline std::vector<Minutia> DetectMinutiae(int w, int h, fpalgo::ImageRows& img, const fpalgo::ImageRows& map,
                                           std::vector<int>& reliability) {
  std::vector<uint8_t> p = skeleton_testing::Pixels(img);
  const std::vector<uint8_t> m = skeleton_testing::Pixels(map);
  std::vector<Minutia> found;
  for (int y = 2; y <= h - 3; ++y)
    for (int x = 2; x <= w - 3; ++x) {
      if (m[static_cast<size_t>(y) * w + x] & fpalgo::kBackgroundBit) continue;
      const int cn = CrossingNumber(p, w, x, y);
      if (cn != 1 && cn != 3) continue;
      const int d = cn == 1 ? EndingDirection(w, h, p, y, x) : BifurcationDirection(w, h, p, y, x);
      found.push_back({x, y, d, cn == 1 ? 0 : 1});
      reliability.push_back(MinutiaReliability(w, h, m, y, x, 10));
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img[y][x] = p[static_cast<size_t>(y) * w + x];
  return found;
}

// The four rules of the filter straight from their description, over the whole list.
inline void ReferenceFilter(int w, int h, const fpalgo::ImageRows& map, std::vector<Minutia>& m, bool pairRule) {
  const int n = static_cast<int>(m.size());
  const auto dist = [&](int i, int j) { return fpalgo::IntHypot2(std::abs(m[i].x - m[j].x), std::abs(m[i].y - m[j].y)); };
  for (int i = 0; i < n; ++i) {
    int k = 0;
    for (int j = 0; j < n; ++j) k += j != i && dist(i, j) < 15;
    if (k > 5) m[i].direction = -15;
  }
  if (pairRule)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n && m[i].direction >= 0; ++j) {
        if (j == i || m[j].direction < 0) continue;
        const int d = dist(i, j);
        if (d < 6 && ((m[i].type == 1 && m[j].type == 1) || d < 3)) {
          int dd = m[i].direction - m[j].direction;
          if (dd < 0) dd += 240;
          if (dd > 239) dd -= 240;
          if (std::abs(dd - 120) < 19) m[i].direction = m[j].direction = -45;
        }
      }
  for (Minutia& p : m) {
    if (p.direction < 0) continue;
    bool out = p.x - 10 < 0 || p.x + 10 >= w || p.y - 10 < 0 || p.y + 10 >= h;
    for (int y = p.y - 10; !out && y <= p.y + 10; ++y)
      for (int x = p.x - 10; x <= p.x + 10; ++x) out |= (map[y][x] & 0x80) != 0;
    if (out) p.direction = -25;
  }
}

// The texture patch of a minutia, smoothed, and the test of its halves.
using Patch = std::vector<uint8_t>;

inline Patch ReferenceSmoothPatch(const Patch& p, int w, int h) {
  Patch s(p.size(), 0);
  for (int r = 1; r <= h - 2; ++r)
    for (int c = 1; c <= w - 2; ++c) {
      int sum = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) sum += p[(r + dr) * w + c + dc];
      s[r * w + c] = static_cast<uint8_t>(sum / 9);
    }
  for (int c = 0; c < w; ++c) {
    s[c] = s[w + c];
    s[(h - 1) * w + c] = s[(h - 2) * w + c];
  }
  for (int r = 0; r < h; ++r) {
    s[r * w] = s[r * w + 1];
    s[r * w + w - 1] = s[r * w + w - 2];
  }
  return s;
}

inline int ReferenceHalves(const Patch& p, int n, int measures[4]) {
  std::vector<int> d(static_cast<size_t>(n * n), 0);
  int sum = 0;
  for (int r = 0; r + 1 < n; ++r)
    for (int c = 0; c < n; ++c) sum += d[r * n + c] = std::abs(p[r * n + c] - p[(r + 1) * n + c]);
  const int mean = sum / ((n - 1) * n);
  for (int& v : d) v = std::min(v, 2 * mean);
  int top = 0, bottom = 0, left = 0, right = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      (r < n / 2 ? top : bottom) += d[r * n + c];
      (c < n / 2 ? left : right) += d[r * n + c];
    }
  measures[0] = 100 * top / (n / 2 * n);
  measures[1] = 100 * bottom / ((n - n / 2) * n);
  measures[2] = 100 * left / (n / 2 * n);
  measures[3] = 100 * right / ((n - n / 2) * n);
  bool good = true;
  for (int i = 0; i < 4; ++i) good = good && measures[i] > 129;
  return good && measures[0] + measures[1] + measures[2] + measures[3] > 759 ? 0 : 1;
}

// The texture patch straight from its description: each sample's products worked out on their own.
inline Patch ReferencePatch(const fpalgo::ImageRows& img, int w, int h, const Minutia& m) {
  const int a = (240 - m.direction) % 240;
  const int s = fpalgo::SinTable[a], c = fpalgo::CosTable[a];
  Patch patch(900);
  for (int r = 0; r < 30; ++r)
    for (int col = 0; col < 30; ++col) {
      const int u = col - 15, v = r - 15;
      const int px = m.x + (c * u + s * v) / 10000, py = m.y + (c * v - s * u) / 10000;
      patch[r * 30 + col] = px >= 0 && py >= 0 && px < w && py < h ? img[py][px] : 255;
    }
  return patch;
}

inline bool ReferencePoorTexture(const fpalgo::ImageRows& img, int w, int h, const Minutia& m) {
  int measures[4];
  return ReferenceHalves(ReferenceSmoothPatch(ReferencePatch(img, w, h, m), 30, 30), 30, measures) == 1;
}

// The filter with its texture rule, given the input copy: every minutia still kept whose texture
// is poor is marked -1 after the other rules.
inline void ReferenceFilter(int w, int h, const fpalgo::ImageRows* input, const fpalgo::ImageRows& map,
                            std::vector<Minutia>& m, bool pairRule) {
  ReferenceFilter(w, h, map, m, pairRule);
  if (!input) return;
  for (Minutia& p : m)
    if (p.direction >= 0 && ReferencePoorTexture(*input, w, h, p)) p.direction = -1;
}

}  // namespace plain
}  // namespace fpalgo_test
