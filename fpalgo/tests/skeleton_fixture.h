// Small skeletons and binary images drawn as rows of text: '#' is a ridge pixel (0), anything
// else 255.  Failures print the image back as text.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fpalgo/image.h"
#include "fpalgo/skeleton.h"

namespace skeleton_testing {

using Text = std::vector<std::string>;

inline fpalgo::ImageRows TextImage(const Text& rows) {
  const int h = static_cast<int>(rows.size());
  const int w = h ? static_cast<int>(rows[0].size()) : 0;
  fpalgo::ImageRows img = fpalgo::Alloc2D(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img[y][x] = rows[y][x] == '#' ? fpalgo::kRidge : fpalgo::kValley;
  return img;
}

inline Text ImageText(const fpalgo::ImageRows& img) {
  Text rows(static_cast<size_t>(img.height()), std::string(static_cast<size_t>(img.width()), '.'));
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img[y][x] == fpalgo::kRidge) rows[y][x] = '#';
  return rows;
}

inline std::vector<uint8_t> Pixels(const fpalgo::ImageRows& img) {
  std::vector<uint8_t> p;
  for (int y = 0; y < img.height(); ++y) p.insert(p.end(), img[y], img[y] + img.width());
  return p;
}

// The crossing number of (x, y) in a plain w-wide pixel array, walked around its ring: the
// places where a 255 is followed by a 0.
inline int PlainCrossings(const std::vector<uint8_t>& p, int w, int x, int y) {
  const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  const auto at = [&](int i) { return p[static_cast<size_t>(y + dy[i % 8]) * static_cast<size_t>(w) + static_cast<size_t>(x + dx[i % 8])]; };
  int n = 0;
  for (int i = 0; i < 8; ++i) n += at(i) == 255 && at(i + 1) == 0;
  return n;
}

// A map of w × h bytes, all orientation 0 and foreground.
inline fpalgo::ImageRows FlatMap(int w, int h) { return fpalgo::Alloc2D(w, h); }

// A seeded random binary image of blobs: each pixel is ridge when a sum of random bumps lies
// below a threshold, so the ridges come out a few pixels wide and crooked.
inline fpalgo::ImageRows BlobImage(int w, int h, uint32_t seed, int density = 50) {
  std::mt19937 gen(seed);
  std::vector<int> noise(static_cast<size_t>(w) * h);
  for (int& v : noise) v = static_cast<int>(gen() % 256);
  fpalgo::ImageRows img = fpalgo::Alloc2D(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = 0, n = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int yy = y + dy, xx = x + dx;
          if (yy < 0 || xx < 0 || yy >= h || xx >= w) continue;
          sum += noise[static_cast<size_t>(yy) * w + xx];
          ++n;
        }
      img[y][x] = sum / n < 128 - density / 10 ? fpalgo::kRidge : fpalgo::kValley;
    }
  return img;
}

// A thinned BlobImage: a seeded random skeleton.
inline fpalgo::ImageRows BlobSkeleton(int w, int h, uint32_t seed, int density = 50) {
  fpalgo::ImageRows img = BlobImage(w, h, seed, density);
  fpalgo::ThinRidges(w, h, img, 12);
  return img;
}

}  // namespace skeleton_testing
