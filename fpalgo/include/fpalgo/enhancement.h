// Ridge enhancement: smoothing of the image along the local ridge orientation with the oriented
// kernels (fpalgo/kernel_tables.h), before the first binarisation and in the ridge repair after it.
//
// The oriented smoothing of one pixel p along orientation c reads the source as it was before the
// pass: for c in 0..119 the kernel's weighted mean over its pixels inside the image (the centre
// and each tap at p + (dx, dy) and p − (dx, dy)); for kNoDirection, and any other value above 119,
// the mean of p's 3 × 3 neighbourhood inside the image; both truncated.
//
// Every stage returns false, leaving every image untouched, when w × h is not inside the images
// given, a radius is negative, its window sums could pass 32 bits, or its working memory cannot
// be had.
#pragma once

#include <cstdint>

#include "fpalgo/image.h"
#include "fpalgo/orientation.h"
#include "fpalgo/template.h"

namespace fpalgo {

// Every pixel of rows smoothed along its map byte's bits 0-6 (the background bit is ignored).
bool OrientedSmoothing(int w, int h, ImageRows& rows, const OrientationMap& map, RidgeFlowMemory* memory = nullptr);

// `passes` rounds, each smoothing every pixel along the orientation FourSumOrientation gives for
// the directional sums over its window of the radius, from the values at the start of the round.
bool DirectionalSmoothing(int w, int h, ImageRows& rows, int radius, int passes, RidgeFlowMemory* memory = nullptr);

// The repair passes a pixel of the given confidence gets, 0..7: basePasses, plus one for every
// (levelHigh − levelLow) of extraPasses × (confidence − levelLow), the confidence cut to
// levelHigh and a half step counting whole.  No extra passes when levelHigh ≤ levelLow.
int RepairPasses(int confidence, uint8_t levelHigh, uint8_t levelLow, int basePasses, int extraPasses);

// rows are only read.  Every pixel's map byte gets the orientation of the directional sums over
// its window of the radius (its background bit kept); its scratch byte's low three bits get the
// RepairPasses of their confidence, or 0 for a background pixel and for one closer than 16 pixels
// to a singular point of `points` (singularCount, singularX, singularY).  The upper five bits of
// scratch are kept.
bool PlanRidgeRepair(int w, int h, const ImageRows& rows, OrientationMap& map, ImageRows& scratch,
                     const MinutiaeTemplate& points, int radius, uint8_t levelHigh, uint8_t levelLow, int basePasses,
                     int extraPasses, RidgeFlowMemory* memory = nullptr);

// Sweeps over rows until one finds no count: each smooths every pixel whose scratch count (low
// three bits) is not 0 along its map byte and takes one off the count.
bool RepairRidges(int w, int h, ImageRows& rows, const OrientationMap& map, ImageRows& scratch,
                  RidgeFlowMemory* memory = nullptr);

}  // namespace fpalgo
