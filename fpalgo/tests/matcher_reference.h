// A plain, slow reading of one direction of a comparison and of the clustering, for the matcher's
// tests to compare with: every stage written out as it reads, on copies of prepared slots, with
// the per-call parameters (no core term; records carry no reliability, so that term never applies).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "fpalgo/geometry.h"
#include "fpalgo/match_workspace.h"
#include "fpalgo/params.h"

namespace matcher_reference {

// An aligned match as the clustering sees it: first-template entry, second-template entry, weight.
struct M {
  int first, second, weight;
};

// The clustering as it reads: for each unconsumed match in order a cluster, grown by passes over
// every match until a pass adds nothing, checking each candidate against every member.
inline int64_t LiteralClusters(const std::vector<M>& m) {
  const size_t n = m.size();
  std::vector<bool> consumed(n, false);
  int64_t total = 0;
  for (size_t seed = 0; seed < n; ++seed) {
    if (consumed[seed]) continue;
    std::vector<size_t> cluster{seed};
    bool full = false;
    for (bool added = true; added && !full;) {
      added = false;
      for (size_t p = 0; p < n && !full; ++p) {
        if (p == seed || consumed[p]) continue;
        const bool shares = std::any_of(cluster.begin(), cluster.end(), [&](size_t c) {
          return m[c].first == m[p].first || m[c].second == m[p].second;
        });
        if (!shares) continue;
        cluster.push_back(p);
        if (cluster.size() == fpalgo::kMaxClusterSize) {
          full = true;
          break;
        }
        consumed[p] = true;
        added = true;
      }
    }
    int best = 0;
    for (size_t c : cluster) best = std::max(best, m[c].weight);
    if (cluster.size() <= 3) {
      total += best;
      continue;
    }
    std::set<int> firsts, seconds;
    for (size_t c : cluster) {
      firsts.insert(m[c].first);
      seconds.insert(m[c].second);
    }
    const bool bySecond = firsts.size() > seconds.size();
    for (int part : bySecond ? seconds : firsts) {
      int partBest = 0;
      for (size_t c : cluster)
        if ((bySecond ? m[c].second : m[c].first) == part) partBest = std::max(partBest, m[c].weight);
      total += partBest;
    }
  }
  return total;
}

struct Direction {
  int stagesRun;
  int32_t score, early, second, final;
  int32_t rotation, shiftX, shiftY;
  int64_t matchesFound;
  int32_t kept, aligned;
};

inline int32_t AngleDifference(int32_t a, int32_t b) {
  const int32_t d = std::abs(a - b);
  return d >= 120 ? 240 - d : d;
}
inline int32_t LineDifference(int32_t a, int32_t b) {
  const int32_t d = std::abs(a - b);
  return d >= 60 ? 120 - d : d;
}
inline int32_t Into240(int32_t v) { return v < 0 ? v + 240 : v >= 240 ? v - 240 : v; }
inline int32_t Modulo240(int32_t v) { return ((v % 240) + 240) % 240; }
inline int64_t Round10000(int64_t v) { return v > 0 ? (v + 5000) / 10000 : (v - 5000) / 10000; }

inline int32_t Score(const fpalgo::AlgorithmParams& p, int32_t entries, int64_t t) {
  const int64_t e = entries > p.scoreEntryBase ? t * p.scoreEntryScale / entries : 2 * t;
  return static_cast<int32_t>((e * p.scoreSlope + p.scoreIntercept + 500) / 1000);
}

// The shift a translation histogram of 2,048 bins votes for.
inline int32_t TranslationShift(const std::vector<int64_t>& h) {
  const int n = 2048;
  std::vector<int64_t> smooth(n, 0);
  for (int i = 5; i <= n - 6; ++i)
    for (int k = i - 5; k <= i + 4; ++k) smooth[static_cast<size_t>(i)] += h[static_cast<size_t>(k)];
  int peak = 0;
  int64_t max = 0;
  for (int i = 0; i < n; ++i)
    if (smooth[static_cast<size_t>(i)] > max) {
      max = smooth[static_cast<size_t>(i)];
      peak = i;
    }
  const int64_t t = 2 * max / 3;
  int64_t w = 0, ws = 0;
  for (int i = std::max(peak - 10, 0); i < std::min(peak + 10, n - 1); ++i)
    if (smooth[static_cast<size_t>(i)] > t) {
      w += smooth[static_cast<size_t>(i)];
      ws += smooth[static_cast<size_t>(i)] * i;
    }
  return w > 0 ? static_cast<int32_t>(ws / w - n / 2) : 0;
}

// One direction: F prepared as a first template, S as a second one (neither is changed).  Only
// the first 65,535 matches go on past the pair matching, as the kept list can refer to no more.
// With clusters false the clustering is left out (final stays 0) for match sets too large for it.
inline Direction OneDirection(const fpalgo::TemplateSlot& F, const fpalgo::TemplateSlot& S0,
                              const fpalgo::AlgorithmParams& p, bool clusters = true) {
  const int tolA = p.angleTolerance, tolD = p.distanceTolerance;
  const fpalgo::SlotTemplate& f = F.tmpl;
  std::vector<int32_t> sx(S0.tmpl.x, S0.tmpl.x + S0.tmpl.count), sy(S0.tmpl.y, S0.tmpl.y + S0.tmpl.count);
  std::vector<int32_t> sd(S0.tmpl.direction, S0.tmpl.direction + S0.tmpl.count);
  std::vector<fpalgo::MinutiaPair> se(S0.entries, S0.entries + S0.entryCount);
  Direction out{};

  // Stage 1: pair matching, bin by bin, entries of a bin in entry order.
  std::vector<std::vector<int>> firstBins(240), secondBins(240);
  for (int i = 0; i < F.entryCount; ++i) firstBins[static_cast<size_t>(F.entries[i].angleAtFirst)].push_back(i);
  for (int i = 0; i < S0.entryCount; ++i) secondBins[static_cast<size_t>(se[static_cast<size_t>(i)].angleAtFirst)].push_back(i);
  std::vector<int64_t> rotation(240, 0);
  struct Match {
    int f, r, s;
  };
  std::vector<Match> matches;
  int64_t t1 = 0;
  for (int b = 0; b < 240; ++b) {
    for (int s : firstBins[static_cast<size_t>(b)]) {
      const fpalgo::MinutiaPair& fs = F.entries[s];
      int best = 0;
      for (int c = b - tolA; c <= b + tolA - 1; ++c) {
        for (int r : secondBins[static_cast<size_t>(Modulo240(c))]) {
          const fpalgo::MinutiaPair& sr = se[static_cast<size_t>(r)];
          const int da1 = AngleDifference(fs.angleAtFirst, sr.angleAtFirst);
          if (da1 >= tolA) continue;
          const int dd = std::abs(fs.length - sr.length);
          const int da2 = AngleDifference(fs.angleAtSecond, sr.angleAtSecond);
          int w = 0;
          if (dd < tolD && da2 < tolA) w = std::max((tolA + tolD) * 600 / 1000 - fpalgo::IntHypot3(dd, da1, da2), 0);
          if (w > 0) {
            ++out.matchesFound;
            if (matches.size() < fpalgo::kMaxStoredMatches) matches.push_back({w, r, s});
            rotation[static_cast<size_t>(Into240(f.direction[fs.first] - sd[static_cast<size_t>(sr.first)]))] += w;
            rotation[static_cast<size_t>(Into240(f.direction[fs.second] - sd[static_cast<size_t>(sr.second)]))] += w;
          }
          best = std::max(best, w);
        }
      }
      t1 += best;
    }
  }
  out.stagesRun = 1;
  out.score = out.early = Score(p, F.entryCount, t1);
  if (out.early < p.earlyExitScore) return out;

  // Stage 2: the rotation, and S turned about its centre.
  std::vector<int64_t> smooth(240, 0);
  for (int i = 0; i < 240; ++i)
    for (int k = -4; k <= 4; ++k) smooth[static_cast<size_t>(i)] += rotation[static_cast<size_t>(Modulo240(i + k))];
  const int window = std::min(p.rotationWindow, 120);
  int peak = 0;
  int64_t max = 0;
  for (int i = 0; i < 240; ++i) {
    const bool allowed = i < window || i >= 240 - window;
    if (allowed && smooth[static_cast<size_t>(i)] > max) {
      max = smooth[static_cast<size_t>(i)];
      peak = i;
    }
  }
  const int64_t half = max / 2;
  int64_t w = 0, ws = 0;
  for (int j = 0; j <= 20; ++j) {
    const int64_t v = smooth[static_cast<size_t>(Modulo240(peak - 10 + j))];
    if (v > half && v > 20) {
      w += v - half;
      ws += (v - half) * (peak + j);
    }
  }
  // No bin of the window counts: the peak itself (the code's choice where the rule is silent).
  const int rot = w > 0 ? Into240(static_cast<int32_t>((ws * 100 / w + 50) / 100) - 10) : peak;
  out.rotation = rot;
  const int64_t sn = fpalgo::SinTable[static_cast<size_t>((240 - rot) % 240)];
  const int64_t cs = fpalgo::CosTable[static_cast<size_t>((240 - rot) % 240)];
  for (size_t i = 0; i < sx.size(); ++i) {
    const int64_t dx = sx[i] - S0.centreX, dy = sy[i] - S0.centreY;
    sx[i] = S0.centreX + static_cast<int32_t>(Round10000(dx * cs + dy * sn));
    sy[i] = S0.centreY + static_cast<int32_t>(Round10000(dy * cs - dx * sn));
    sd[i] = Into240(sd[i] + rot);
  }
  for (fpalgo::MinutiaPair& e : se) {
    e.lineDirection = Into240(e.lineDirection + rot);
    if (e.lineDirection >= 120) e.lineDirection -= 120;
  }

  // Stage 3: translation votes of the matches whose lines agree.
  std::vector<int64_t> hx(2048, 0), hy(2048, 0);
  std::vector<size_t> kept;
  int64_t t2 = 0;
  int best = 0;
  int current = matches.empty() ? -1 : matches[0].s;
  for (size_t i = 0; i < matches.size(); ++i) {
    const Match& m = matches[i];
    const fpalgo::MinutiaPair& fs = F.entries[m.s];
    const fpalgo::MinutiaPair& sr = se[static_cast<size_t>(m.r)];
    if (LineDifference(fs.lineDirection, sr.lineDirection) >= tolA) continue;
    const int dx1 = f.x[fs.first] - sx[static_cast<size_t>(sr.first)], dx2 = f.x[fs.second] - sx[static_cast<size_t>(sr.second)];
    const int dy1 = f.y[fs.first] - sy[static_cast<size_t>(sr.first)], dy2 = f.y[fs.second] - sy[static_cast<size_t>(sr.second)];
    if (std::abs(dx1 - dx2) < tolD && std::abs(dy1 - dy2) < tolD && std::abs(dx1) < 1024 && std::abs(dx2) < 1024 &&
        std::abs(dy1) < 1024 && std::abs(dy2) < 1024) {
      hx[static_cast<size_t>((dx1 + dx2) / 2 + 1024)] += m.f;
      hy[static_cast<size_t>((dy1 + dy2) / 2 + 1024)] += m.f;
    }
    kept.push_back(i);
    if (m.s != current) {
      t2 += best;
      best = 0;
      current = m.s;
    }
    best = std::max(best, m.f);
  }
  t2 += best;
  out.kept = static_cast<int32_t>(kept.size());
  out.stagesRun = 3;
  out.score = out.second = Score(p, F.entryCount, t2);
  if (out.second < p.earlyExitScore) return out;

  // Stage 4: the shift, and S moved by it.
  out.shiftX = TranslationShift(hx);
  out.shiftY = TranslationShift(hy);
  for (size_t i = 0; i < sx.size(); ++i) {
    sx[i] += out.shiftX;
    sy[i] += out.shiftY;
  }

  // Stage 5: the aligned matches, scored in clusters.
  std::vector<M> aligned;
  for (size_t i : kept) {
    const Match& m = matches[i];
    const fpalgo::MinutiaPair& fs = F.entries[m.s];
    const fpalgo::MinutiaPair& sr = se[static_cast<size_t>(m.r)];
    const bool near = std::abs(f.x[fs.first] - sx[static_cast<size_t>(sr.first)]) < tolD &&
                      std::abs(f.y[fs.first] - sy[static_cast<size_t>(sr.first)]) < tolD &&
                      std::abs(f.x[fs.second] - sx[static_cast<size_t>(sr.second)]) < tolD &&
                      std::abs(f.y[fs.second] - sy[static_cast<size_t>(sr.second)]) < tolD;
    if (near) aligned.push_back({m.s, m.r, m.f});
  }
  out.aligned = static_cast<int32_t>(aligned.size());
  out.stagesRun = 5;
  out.final = clusters ? std::max(Score(p, F.entryCount, LiteralClusters(aligned)), 0) : 0;
  out.score = out.final;
  return out;
}

// The raw score of a comparison from its two directions (the reverse one needed only for a first
// score inside the band).
inline int32_t RawScore(const fpalgo::AlgorithmParams& p, const Direction& forward, const Direction& reverse) {
  if (forward.score < p.twoWayLow || forward.score > p.twoWayHigh) return std::max(forward.score, 0);
  return std::max((forward.score + reverse.score) / 2, 0);
}

}  // namespace matcher_reference
