#include "testing/ridges.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <random>

namespace testing_support {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = kPi / 120;  // 1.5°

double Wrap(double a) { return std::remainder(a, 2 * kPi); }  // into [−π, π]

// A direction in steps turned by `by` steps, back in 0..240.
double Turn(double direction, double by) {
  const double d = std::fmod(direction + by, 240.0);
  return d < 0 ? d + 240 : d;
}

// Distance from p to the half-line leaving o in direction angle.
double RayDistance(double px, double py, double ox, double oy, double angle) {
  const double ux = std::cos(angle), uy = std::sin(angle);
  const double vx = px - ox, vy = py - oy;
  const double along = vx * ux + vy * uy;
  if (along <= 0) return std::hypot(vx, vy);
  return std::fabs(vx * uy - vy * ux);
}

// Uniform noise in [−a, a] without the library's distributions, whose output differs between
// standard libraries.
class Noise {
 public:
  explicit Noise(uint32_t seed) : gen_(seed) {}
  double Unit() { return static_cast<double>(gen_()) / 4294967296.0; }
  double Symmetric(double a) { return a * (2 * Unit() - 1); }

 private:
  std::mt19937 gen_;
};

uint8_t Grey(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// Draws 128 + A·cos φ + noise inside the print, the background elsewhere.
template <typename Inside>
void Draw(RidgeImage& image, double amplitude, double noise, uint32_t seed, int background, Inside inside) {
  Noise gen(seed);
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const double n = noise > 0 ? gen.Symmetric(noise) : 0.0;
      const double v = inside(x, y) ? 128 + amplitude * std::cos(image.phase(x, y)) : background;
      image.pixels[static_cast<size_t>(y) * image.width + x] = Grey(v + n);
    }
}

RidgeImage Framed(const RidgeOptions& o, std::function<double(double, double)> phase) {
  RidgeImage image;
  image.width = o.width;
  image.height = o.height;
  image.period = o.period;
  image.phase = std::move(phase);
  image.printCx = o.width / 2.0;
  image.printCy = o.height / 2.0;
  const int m = o.margin;
  Draw(image, o.amplitude, o.noise, o.seed, o.background,
       [&](int x, int y) { return x >= m && y >= m && x < o.width - m && y < o.height - m; });
  return image;
}

}  // namespace

RidgeImage Stripes(double orientation, const RidgeOptions& options) {
  // The phase grows across the ridges: along the normal of the orientation.
  const double a = orientation * kStep + kPi / 2;
  const double kx = 2 * kPi / options.period * std::cos(a), ky = 2 * kPi / options.period * std::sin(a);
  return Framed(options, [kx, ky](double x, double y) { return kx * x + ky * y; });
}

RidgeImage SingularRidges(Singularity kind, double px, double py, double direction, const RidgeOptions& options) {
  const double k = 2 * kPi / options.period;
  const double angle = direction * kStep;
  std::function<double(double, double)> phase;
  int type = 0;
  switch (kind) {
    case Singularity::kLoop:
      phase = [=](double x, double y) { return k * RayDistance(x, y, px, py, angle); };
      type = 1;
      break;
    case Singularity::kDelta:
      phase = [=](double x, double y) {
        double d = RayDistance(x, y, px, py, angle);
        for (int i = 1; i < 3; ++i) d = std::min(d, RayDistance(x, y, px, py, angle + i * 2 * kPi / 3));
        return k * d;
      };
      type = -1;
      break;
    case Singularity::kWhorl:
      phase = [=](double x, double y) { return k * std::hypot(x - px, y - py); };
      type = 2;
      break;
  }
  RidgeImage image = Framed(options, std::move(phase));
  image.hasSingularPoint = true;
  image.singularX = px;
  image.singularY = py;
  image.singularDirection = direction;
  image.singularType = type;
  return image;
}

double TrueOrientation(const RidgeImage& image, double x, double y) {
  const double h = 0.25;
  const double gx = Wrap(image.phase(x + h, y) - image.phase(x - h, y));
  const double gy = Wrap(image.phase(x, y + h) - image.phase(x, y - h));
  const double ridge = std::atan2(gy, gx) + kPi / 2;  // ridges run across the gradient
  const double steps = std::fmod(ridge / kStep, 120.0);
  return steps < 0 ? steps + 120 : steps;
}

namespace {

// The finger before it is moved: a loop whose half-line points downwards, ridges bent by a
// gentle sideways sway, and the dislocations of the planted minutiae.
//
// The loop's phase folds along its half-line (it is k·distance, so its gradient turns over there),
// and cos φ stays smooth across that line only where φ is a multiple of π.  A plain atan2 around
// each site would shift the phase along the line and make ridges merge or end on it, and at the
// core.  So each dislocation is taken in the plane slit along the half-line, opened by a square
// root into a half-plane: there the site and its mirror image make a phase that winds once around
// the site and is 0 on the whole slit, so the centre line stays a valley and the core a loop.
struct FingerField {
  double coreX, coreY, rayAngle, k, sway;
  std::vector<PlantedMinutia> sites;

  double Bend(double y) const { return sway * std::sin((y - coreY) / 70.0); }
  // k·distance d to the half-line, eased near the core into k·(√(d² + b²) − b), b = 30·e^(−r/15)
  // px at r from the core: the period grows towards the core, so the innermost ridge turns about
  // it at some 12 px, round on the scale of the extraction's 33-px flow windows (a tighter
  // hairpin is read as running straight and smoothed into two endings).  Still even in d, so
  // smooth across the half-line.
  double Base(double x, double y) const {
    const double vx = x + Bend(y) - coreX, vy = y - coreY;
    const double along = vx * std::cos(rayAngle) + vy * std::sin(rayAngle);
    const double across = vx * std::sin(rayAngle) - vy * std::cos(rayAngle);
    const double d = along > 0 ? std::fabs(across) : std::hypot(across, along);
    const double b = 30 * std::exp(-std::hypot(vx, vy) / 15);
    return k * (std::sqrt(d * d + b * b) - b);
  }
  // The point in the opened half-plane (real part ≥ 0): the slit maps onto the imaginary axis.
  std::complex<double> Opened(double x, double y) const {
    const std::complex<double> z(x + Bend(y) - coreX, y - coreY);
    return std::sqrt(z * std::polar(1.0, kPi - rayAngle));
  }
  std::vector<std::complex<double>> openedSites;  // once the sites are settled
  double Own(size_t i, double x, double y) const {
    const std::complex<double> w = Opened(x, y);
    const std::complex<double> ws = openedSites.empty() ? Opened(sites[i].x, sites[i].y) : openedSites[i];
    // −(w − ws)(w + conj ws) is real and positive wherever w lies on the imaginary axis.
    return sites[i].sign * std::arg(-(w - ws) * (w + std::conj(ws)));
  }
  // Each site's term is linear in the opened coordinate at the core, which grows like √r, and
  // would swamp the eased base there: the sum fades out within 28 px of the core (a smooth bump).
  // Sites keep 40 px off, 37 px once bent, so no term's branch cut comes that near.
  double Fade(double x, double y) const {
    const double t = std::hypot(x + Bend(y) - coreX, y - coreY) / 28;
    return t >= 1 ? 1 : 1 - std::exp(1 - 1 / (1 - t * t));
  }
  // φ at (x, y) with the dislocations of every site but `skip`.
  double Phase(double x, double y, size_t skip = static_cast<size_t>(-1)) const {
    double own = 0;
    for (size_t i = 0; i < sites.size(); ++i)
      if (i != skip) own += Own(i, x, y);
    return Base(x, y) + Fade(x, y) * own;
  }
};

// Straight stripes with the dislocations of the planted minutiae.
struct StripeField {
  double kx, ky;
  std::vector<PlantedMinutia> sites;

  double Own(size_t i, double x, double y) const { return sites[i].sign * std::atan2(y - sites[i].y, x - sites[i].x); }
  double Phase(double x, double y, size_t skip = static_cast<size_t>(-1)) const {
    double phi = kx * x + ky * y;
    for (size_t i = 0; i < sites.size(); ++i)
      if (i != skip) phi += Own(i, x, y);
    return phi;
  }
};

// Moves each site along the local phase gradient until the phase there (without its own
// dislocation) is the one its type needs, and records its direction: the side that holds the
// extra ridge, a quarter turn from the gradient against the sign.
template <typename Field>
void SettleSites(Field& f) {
  for (int round = 0; round < 12; ++round)
    for (size_t i = 0; i < f.sites.size(); ++i) {
      PlantedMinutia& s = f.sites[i];
      const double h = 0.25;
      const double gx = Wrap(f.Phase(s.x + h, s.y, i) - f.Phase(s.x - h, s.y, i)) / (2 * h);
      const double gy = Wrap(f.Phase(s.x, s.y + h, i) - f.Phase(s.x, s.y - h, i)) / (2 * h);
      const double extra = std::atan2(gy, gx) - s.sign * kPi / 2;
      // Near the site I ≈ cos(φ + own), own the site's dislocation, which winds once around it:
      // dark where φ + own = π.  An ending's ridge runs to the extra side, a bifurcation's valley
      // does; own is read just off the site on that side.
      const double own = f.Own(i, s.x + 1e-3 * std::cos(extra), s.y + 1e-3 * std::sin(extra));
      const double target = s.type == 0 ? kPi - own : -own;
      const double miss = Wrap(target - f.Phase(s.x, s.y, i));
      const double g2 = gx * gx + gy * gy;
      s.x += miss * gx / g2;
      s.y += miss * gy / g2;
      s.direction = Turn(extra / kStep, 0);
    }
}

// The truth of each settled site: the site kept, and the minutia's point put a quarter of the
// local period along the ridge's centre line from it (ahead of an ending, behind a fork), then
// brought onto that line (φ ≡ π) by Newton steps along the phase gradient.
template <typename Field>
std::vector<PlantedMinutia> SkeletonPoints(const Field& f) {
  std::vector<PlantedMinutia> truth = f.sites;
  const double h = 0.25;
  for (size_t i = 0; i < truth.size(); ++i) {
    PlantedMinutia& m = truth[i];
    m.siteX = m.x;
    m.siteY = m.y;
    const double gx = Wrap(f.Phase(m.x + h, m.y, i) - f.Phase(m.x - h, m.y, i)) / (2 * h);
    const double gy = Wrap(f.Phase(m.x, m.y + h, i) - f.Phase(m.x, m.y - h, i)) / (2 * h);
    const double along = (m.type == 0 ? 0.25 : -0.25) * 2 * kPi / std::hypot(gx, gy);
    m.x += along * std::cos(m.direction * kStep);
    m.y += along * std::sin(m.direction * kStep);
    for (int step = 0; step < 4; ++step) {
      const double px = Wrap(f.Phase(m.x + h, m.y) - f.Phase(m.x - h, m.y)) / (2 * h);
      const double py = Wrap(f.Phase(m.x, m.y + h) - f.Phase(m.x, m.y - h)) / (2 * h);
      const double miss = Wrap(kPi - f.Phase(m.x, m.y)), p2 = px * px + py * py;
      m.x += miss * px / p2;
      m.y += miss * py / p2;
    }
  }
  return truth;
}

}  // namespace

RidgeImage Finger(const FingerOptions& o) {
  Noise gen(o.seed);
  const double w = o.width, h = o.height;
  FingerField f;
  f.coreX = w * (0.42 + 0.16 * gen.Unit());
  f.coreY = h * (0.36 + 0.12 * gen.Unit());
  f.rayAngle = (60 + 16 * (gen.Unit() - 0.5)) * kStep;
  const double period = 8.5 + 2.0 * gen.Unit();
  f.k = 2 * kPi / period;
  f.sway = 4 + 6 * gen.Unit();
  const double cx = w / 2, cy = h / 2 + 4, rx = 0.44 * w, ry = 0.45 * h;

  // Sites: far enough inside the print, apart from each other, from the core and from the
  // crease along the loop's half-line; placed with room for the settling moves.
  const auto fits = [&](double x, double y) {
    const double ex = (x - cx) / (rx - 26), ey = (y - cy) / (ry - 26);
    if (ex * ex + ey * ey > 1) return false;
    if (std::hypot(x - f.coreX, y - f.coreY) < 48) return false;
    if (RayDistance(x + f.Bend(y), y, f.coreX, f.coreY, f.rayAngle) < 16) return false;
    for (const PlantedMinutia& s : f.sites)
      if (std::hypot(x - s.x, y - s.y) < 48) return false;
    return true;
  };
  for (int tries = 0; tries < 4000 && f.sites.size() < 12; ++tries) {
    const double x = cx + rx * (2 * gen.Unit() - 1), y = cy + ry * (2 * gen.Unit() - 1);
    const int type = gen.Unit() < 0.5 ? 0 : 1;
    const int sign = gen.Unit() < 0.5 ? 1 : -1;
    if (fits(x, y)) f.sites.push_back({x, y, 0, type, sign, x, y});
  }
  // Settling moves sites by up to half a period; one that then breaks its distances is dropped,
  // and the rest settle again without its dislocation.
  for (bool dropped = true; dropped;) {
    SettleSites(f);
    dropped = false;
    for (size_t i = 0; i < f.sites.size() && !dropped; ++i) {
      const PlantedMinutia& s = f.sites[i];
      const double ex = (s.x - cx) / (rx - 20), ey = (s.y - cy) / (ry - 20);
      bool bad = ex * ex + ey * ey > 1 || std::hypot(s.x - f.coreX, s.y - f.coreY) < 40;
      for (size_t j = 0; j < i; ++j) bad = bad || std::hypot(s.x - f.sites[j].x, s.y - f.sites[j].y) < 40;
      if (bad) {
        f.sites.erase(f.sites.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
      }
    }
  }

  for (const PlantedMinutia& s : f.sites) f.openedSites.push_back(f.Opened(s.x, s.y));

  // Moving: image point p shows the finger at q = R⁻¹(p − c − shift) + c.
  const double turn = o.rotation * kStep, cs = std::cos(turn), sn = std::sin(turn);
  const double mx = w / 2, my = h / 2;
  const auto forward = [=](double x, double y, double& ox, double& oy) {
    ox = mx + cs * (x - mx) - sn * (y - my) + o.dx;
    oy = my + sn * (x - mx) + cs * (y - my) + o.dy;
  };
  const auto back = [=](double x, double y, double& ox, double& oy) {
    const double vx = x - mx - o.dx, vy = y - my - o.dy;
    ox = mx + cs * vx + sn * vy;
    oy = my - sn * vx + cs * vy;
  };

  RidgeImage image;
  image.width = o.width;
  image.height = o.height;
  image.period = period;
  image.phase = [f, back](double x, double y) {
    double qx, qy;
    back(x, y, qx, qy);
    return f.Phase(qx, qy);
  };
  const auto inside = [&](int x, int y) {
    double qx, qy;
    back(x, y, qx, qy);
    const double ex = (qx - cx) / rx, ey = (qy - cy) / ry;
    return ex * ex + ey * ey <= 1;
  };
  Draw(image, o.amplitude, o.noise, o.noiseSeed ? o.noiseSeed : o.seed ^ 0x9E3779B9u, 224, inside);

  image.hasSingularPoint = true;
  image.singularType = 1;
  forward(f.coreX, f.coreY, image.singularX, image.singularY);
  image.singularDirection = Turn(f.rayAngle / kStep, o.rotation);
  forward(cx, cy, image.printCx, image.printCy);
  image.printRx = rx;
  image.printRy = ry;
  image.printAngle = o.rotation;
  // A site the move takes off the image, or within 20 px of its edge, is not in the truth.
  for (PlantedMinutia s : SkeletonPoints(f)) {
    const double x = s.x, y = s.y, sx = s.siteX, sy = s.siteY;
    forward(x, y, s.x, s.y);
    forward(sx, sy, s.siteX, s.siteY);
    s.direction = Turn(s.direction, o.rotation);
    if (s.siteX < 20 || s.siteY < 20 || s.siteX > w - 21 || s.siteY > h - 21) continue;
    image.minutiae.push_back(s);
  }
  return image;
}

RidgeImage PlantedStripes(double orientation, const std::vector<PlantedMinutia>& sites, const RidgeOptions& options) {
  const double a = orientation * kStep + kPi / 2;
  StripeField f{2 * kPi / options.period * std::cos(a), 2 * kPi / options.period * std::sin(a), sites};
  SettleSites(f);
  RidgeImage image = Framed(options, [f](double x, double y) { return f.Phase(x, y); });
  image.minutiae = SkeletonPoints(f);
  return image;
}

RidgeImage Finger(uint32_t seed) {
  FingerOptions options;
  options.seed = seed;
  return Finger(options);
}

}  // namespace testing_support
