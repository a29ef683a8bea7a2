// Binarisation of the smoothed grey image (ridges 0, valleys and background 255) and the filters of
// the background mask that the OrientationMap carries in its kBackgroundBit.
//
// Every windowed operation uses the clipped windows and truncating means of the preprocessing
// filters, at constant cost per pixel whatever the radius.  Each returns false, leaving every image
// untouched, when w × h is not inside the images given, a radius is negative, its window sums could
// pass 32 bits, or its working memory cannot be had; otherwise true.
//
// work, when given, is a block of at least the operation's ...WorkBytes that it takes its memory
// from (a smaller one is refused); without it the operation allocates its own.  A ...WorkBytes of
// 0 means the operation refuses those sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fpalgo/image.h"

namespace fpalgo {

// Percent factors per orientation 0..119: 89 + 11·cos(6i°) rounded half up, 100 along the axes,
// 78 on the diagonals.
extern const int32_t kDirectionFactorTable[120];

// Each pixel becomes 255 when its value is at least the mean of its window, else 0.
bool ThresholdLocalMean(int w, int h, ImageRows& img, int radius, uint8_t* work = nullptr, size_t workBytes = 0);
size_t ThresholdLocalMeanWorkBytes(int w, int h, int radius);

// out = 255 where img ≥ (m1 + m2) / 2, the means over the windows of radius1 and radius2; img is
// only read.
bool ThresholdTwoWindow(int w, int h, const ImageRows& img, ImageRows& out, int radius1, int radius2,
                        uint8_t* work = nullptr, size_t workBytes = 0);
size_t ThresholdTwoWindowWorkBytes(int w, int h, int radius1, int radius2);

// img (a binary image) becomes its density map: over each pixel's window, the share of the
// foreground pixels (interior, kBackgroundBit clear in map) that are edge pixels (their 3 × 3
// neighbourhood holds both values), times 255, weighted by the direction factor of the pixel's
// orientation; 0 where the window holds no foreground.
bool RidgeDensityMap(int w, int h, ImageRows& img, const OrientationMap& map, int radius, uint8_t* work = nullptr,
                     size_t workBytes = 0);
size_t RidgeDensityMapWorkBytes(int w, int h, int radius);

// Each pixel of img becomes 255 when its value is at least the mean of its window, else 0; the
// window's radius is radiusSmall where density ≥ highLevel, radiusMedium where lowLevel ≤ density
// < highLevel, radiusLarge elsewhere.  The levels are compared as ints, so a highLevel of 0 gives
// radiusSmall everywhere.  density is only read.
bool ThresholdAdaptive(int w, int h, ImageRows& img, const ImageRows& density, uint8_t highLevel, uint8_t lowLevel,
                       int radiusSmall, int radiusMedium, int radiusLarge, uint8_t* work = nullptr,
                       size_t workBytes = 0);
size_t ThresholdAdaptiveWorkBytes(int w, int h, int radiusSmall, int radiusMedium, int radiusLarge);

// Interior pixels become 255 when their 3 × 3 sum is at least 1152 (five of nine 255), else 0;
// the border rows and columns become 255.
bool Majority3x3(int w, int h, ImageRows& img, uint8_t* work = nullptr, size_t workBytes = 0);
size_t Majority3x3WorkBytes(int w, int h);

// The interior pixels whose kBackgroundBit is clear, in percent of the whole w × h, truncated; 0
// when w × h is not inside the map.
int ForegroundPercent(int w, int h, const OrientationMap& map);

// Every pixel whose window holds a foreground pixel (kBackgroundBit clear) becomes foreground,
// every other one background; bits 0-6 stay.
bool MaskBoxFilter(int w, int h, OrientationMap& map, int radius, uint8_t* work = nullptr, size_t workBytes = 0);
size_t MaskBoxFilterWorkBytes(int w, int h, int radius);

// img, a copy of the OrientationMap, becomes 255 on the background pixels 4-connected to the image
// border through background pixels, 0 elsewhere.
bool FloodFillBorder(int w, int h, ImageRows& img, uint8_t* work = nullptr, size_t workBytes = 0);
size_t FloodFillBorderWorkBytes(int w, int h);

}  // namespace fpalgo
