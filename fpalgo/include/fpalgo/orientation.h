// The ridge orientation of the extraction: per 16 × 16 block for the singular-point search, and per
// pixel over a large clipped window for every later stage.
//
// Orientations are 0..119 in 1.5° steps over a half turn (0 along +x, growing towards +y) or
// kNoDirection; confidences run from 0 (a clear orientation) to 255 (none).  Both come from
// FourSumOrientation over the sums of the four directional difference terms of each pixel c with
// its neighbours (rows grow downwards), which only pixels 1 ≤ x ≤ w − 2, 1 ≤ y ≤ h − 2 give:
//   S0 = |c − left| + |c − right|, S1 = |c − upper-left| + |c − lower-right|,
//   S2 = |c − above| + |c − below|, S3 = |c − upper-right| + |c − lower-left|.
//
// Every stage returns false, leaving its outputs untouched, when w × h is not inside the images
// given, a radius is negative, the window sums of the radius could pass 32 bits, or its working
// memory cannot be had.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fpalgo/image.h"

namespace fpalgo {

// The working memory of the ridge-flow stages (rings of row copies, column and row sums): made
// once per extraction and handed to each stage, or made by a stage called without one.
class RidgeFlowMemory {
 public:
  RidgeFlowMemory() = default;
  ~RidgeFlowMemory();
  RidgeFlowMemory(const RidgeFlowMemory&) = delete;
  RidgeFlowMemory& operator=(const RidgeFlowMemory&) = delete;

  // Room for every stage on images of up to w × h with window radii up to maxRadius; false (and
  // nothing held) when the memory cannot be had or an argument is out of range.
  bool Allocate(int w, int h, int maxRadius);
  // The same room carved from block, which holds at least WorkBytes(w, h, maxRadius) bytes and
  // outlives this; false (nothing held) when it is too small or an argument is out of range.
  bool Carve(uint8_t* block, size_t bytes, int w, int h, int maxRadius);
  // 0 when an argument is out of range.
  static size_t WorkBytes(int w, int h, int maxRadius);

  struct Buffers;  // private to the stages
  Buffers* buffers() const { return buffers_; }

 private:
  void Drop();
  Buffers* buffers_ = nullptr;
  bool carved_ = false;
};

struct FourSum {
  uint8_t orientation;  // 0..119 or kNoDirection
  uint8_t confidence;   // 0..255
};

// The orientation and confidence of the four directional sums d0..d3 (orientations 0, 30, 60 and
// 90), all ≥ 0: the quarter turn between the pair of neighbouring sums that is smallest, the
// centroid of its four offsets weighted by max − sum, and how much smaller the lesser middle sum
// is than the one across from it.  A maximum at most flatLimit gives confidence 255 (pass a
// negative limit for no flat test).  Four equal sums give kNoDirection and 255.
FourSum FourSumOrientation(int32_t d0, int32_t d1, int32_t d2, int32_t d3, int64_t flatLimit);

// bw = w / 16, bh = h / 16, truncated.
void BlockGridSize(int w, int h, int& bw, int& bh);

// Per block: the terms of its pixels summed, then over its 3 × 3 neighbourhood of blocks inside
// the grid and divided by their number; the diagonal sums are weighted by 71/100.  Flat below
// flatLevel × 512.  bw and bh must be BlockGridSize of w, h.
bool BlockOrientation(int w, int h, const ImageRows& img, int bw, int bh, BlockDirectionGrid& directionGrid,
                      BlockConfidenceGrid& confidenceGrid, uint8_t flatLevel, RidgeFlowMemory* memory = nullptr);

// A block with at most four blocks of confidence below limit in its 3 × 3 neighbourhood inside
// the grid (itself included) becomes background (direction 255).
bool DropIsolatedBlocks(int bw, int bh, BlockDirectionGrid& directionGrid, const BlockConfidenceGrid& confidenceGrid,
                        uint8_t limit);

// Per pixel over the clipped window of the radius: the orientation into bits 0-6 of the map (bit
// 7 kept), the confidence written over img.  The flat limit is 2 × (2·radius + 1)² × flatLevel,
// the full window's area even where the window is clipped.
bool PixelOrientationSingleScale(int w, int h, ImageRows& img, OrientationMap& map, int radius, uint8_t flatLevel,
                                 RidgeFlowMemory* memory = nullptr);

// Orientations only, at the radius; with squared nonzero the differences are squared and the
// diagonal sums halved.
bool PixelDirectionField(int w, int h, const ImageRows& img, OrientationMap& map, int radius, int squared,
                         RidgeFlowMemory* memory = nullptr);

// Confidences only, at the radius, written over img.
bool PixelConfidenceField(int w, int h, ImageRows& img, int radius, uint8_t flatLevel,
                          RidgeFlowMemory* memory = nullptr);

// The single-scale field when radius1 = radius2 and squared is 0, otherwise the directions at
// radius1 and then the confidences at radius2 from the same img.
bool PixelOrientation(int w, int h, ImageRows& img, OrientationMap& map, int radius1, int radius2, uint8_t flatLevel,
                      int squared, RidgeFlowMemory* memory = nullptr);

// Sum over the 5 × 5 square around (x, y) of how far each byte that is not kNoDirection lies from
// the centre's, as orientations (a distance d > 60 counts 120 − d); whole bytes are compared.  0
// when the centre is kNoDirection or outside the image; pixels outside the image are skipped.
int OrientationDeviation5x5(int w, int h, const OrientationMap& map, int y, int x);

}  // namespace fpalgo
