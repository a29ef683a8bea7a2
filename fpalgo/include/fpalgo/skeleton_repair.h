// Repair of the skeleton where ridges branch: small holes in a ridge (two branching points joined
// by two paths), small triangles of three branching points, and short links between ridges.
#pragma once

#include <cstdint>

#include "fpalgo/image.h"

namespace fpalgo {

constexpr int kBranchPoints = 30;

// How a traced branch ended.
constexpr int32_t kBranchEnded = 0;       // on a pixel with crossing number 0: the ridge ends
constexpr int32_t kBranchFull = 1;        // it reached kBranchPoints points
constexpr int32_t kBranchJoins = 2;       // on a pixel with crossing number 2 or an earlier branch's end:
                                          // its last point is another branching point
constexpr int32_t kBranchBranches = -1;   // on a pixel with crossing number 3 or more
constexpr int32_t kBranchAtMargin = 3;    // cut off by the 2-pixel margin of the image

// The three branches of a branching point P = (x0, y0).  Point 0 of every branch is P.  Branches
// at and after branchCount hold count 0 and status kBranchEnded.
struct BranchTrace {
  int32_t x0;
  int32_t y0;
  int32_t X[3][kBranchPoints];
  int32_t Y[3][kBranchPoints];
  int32_t count[3];
  int32_t status[3];
  int32_t direction[3];  // IntAtan2 from P to the branch's last point
  int32_t angle01;       // angles 0..120 between the branch directions; 255 with fewer than
  int32_t angle12;       // three branches
  int32_t angle02;
  int32_t branchCount;  // 0..3
};

// Traces up to three branches from (x, y), which must lie at least 2 pixels inside the w × h
// image.  Afterwards the traced points are 255 (restore = 0) or 0 (restore = 1): with restore = 1
// the skeleton is as it was.  False, with branchCount 0 and img untouched, when img does not hold
// w × h or the point lies nearer the border.
bool TraceBranches(ImageRows& img, int w, int h, int x, int y, BranchTrace& trace, int restore);

// 1 for a T (two branches almost opposite, the third near a right angle to both), 2 for a Y,
// −1 otherwise; the trace must have three branches.
int ClassifyBranchAngles(const BranchTrace& trace);

// Examines the point (x, y) and, when it is a branching point (0 with crossing number 3) of a
// hole, a triangle or a short link, removes or redraws the offending pieces, in place.  Points
// nearer the border than 2 pixels are left alone.
void RepairSkeletonAt(int w, int h, ImageRows& img, int x, int y);

// RepairSkeletonAt at every pixel at least 21 pixels inside whose map byte has the BackgroundBit
// clear, in raster order.  False, with img untouched, when img or map does not hold w × h.
bool RepairSkeleton(int w, int h, ImageRows& img, const ImageRows& map);

}  // namespace fpalgo
