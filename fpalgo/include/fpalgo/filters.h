// The preprocessing filters of the extraction: means over clipped windows and the local contrast
// stretch, each in place and computed from the values the image had before the call.
//
// Each returns false, leaving every image untouched, when w × h is not inside the image(s) given,
// when the radius is negative, or when its working memory (a ring of row copies and the column
// sums) cannot be allocated; otherwise true.  A radius larger than the image is allowed: the
// window is clipped to the image.
#pragma once

#include "fpalgo/image.h"

namespace fpalgo {

// Each pixel becomes the truncated mean of the pixels of its 3 × 3 neighbourhood inside the image
// (9 inside, 6 on an edge, 4 in a corner).
bool Mean3x3(int w, int h, ImageRows& img);

// Each pixel becomes the truncated mean of its clipped (2·radius + 1)² window; radius 0 leaves the
// image as it is.
bool BoxMean(int w, int h, ImageRows& img, int radius);

// Local contrast stretch of img (the 3 × 3-smoothed image) around mean (its BoxMean), written over
// mean; img is only read.  At each pixel, with m the mean there and d the truncated mean of
// |mean − img| over the clipped window of the radius, the range m − d .. m + d (cut to 0..255) is
// stretched linearly over 0..255; where d is 0 the pixel keeps its img value.
bool StretchContrast(int w, int h, const ImageRows& img, ImageRows& mean, int radius);

}  // namespace fpalgo
