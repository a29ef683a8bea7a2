// The preprocessing filters of the extraction: means over clipped windows and the local contrast
// stretch, each in place and computed from the values the image had before the call.
//
// Each returns false, leaving every image untouched, when w × h is not inside the image(s) given,
// when the radius is negative, or when its working memory (a ring of row copies and the column
// sums) cannot be allocated; otherwise true.  A radius larger than the image is allowed: the
// window is clipped to the image.
//
// work, when given, is a block of at least the filter's ...WorkBytes that the filter takes its
// memory from (a smaller one is refused); without it the filter allocates its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fpalgo/image.h"

namespace fpalgo {

// Each pixel becomes the truncated mean of the pixels of its 3 × 3 neighbourhood inside the image
// (9 inside, 6 on an edge, 4 in a corner).
bool Mean3x3(int w, int h, ImageRows& img, uint8_t* work = nullptr, size_t workBytes = 0);
size_t Mean3x3WorkBytes(int w, int h);

// Each pixel becomes the truncated mean of its clipped (2·radius + 1)² window; radius 0 leaves the
// image as it is.
bool BoxMean(int w, int h, ImageRows& img, int radius, uint8_t* work = nullptr, size_t workBytes = 0);
// 0 when the filter needs nothing (radius 0) or refuses the radius.
size_t BoxMeanWorkBytes(int w, int h, int radius);

// Local contrast stretch of img (the 3 × 3-smoothed image) around mean (its BoxMean), written over
// mean; img is only read.  At each pixel, with m the mean there and d the truncated mean of
// |mean − img| over the clipped window of the radius, the range m − d .. m + d (cut to 0..255) is
// stretched linearly over 0..255; where d is 0 the pixel keeps its img value.
bool StretchContrast(int w, int h, const ImageRows& img, ImageRows& mean, int radius, uint8_t* work = nullptr,
                     size_t workBytes = 0);
size_t StretchContrastWorkBytes(int w, int h, int radius);

}  // namespace fpalgo
