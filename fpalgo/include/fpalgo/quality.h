// The quality of an extraction: the ridge-quality byte qb, which also decides the background, and
// the score 0..100 from qb and the foreground share fg.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fpalgo/image.h"
#include "fpalgo/template.h"

namespace fpalgo {

// A pixel is foreground when more than half of the full (2·radius + 1)² window's area holds
// confidences below limit in its clipped window, or when it lies within 16 pixels (squared
// distance below 256) of one of the template's singular points; every other pixel gets its
// kBackgroundBit set in map (the bit is never cleared, bits 0-6 stay).  Returns qb, the truncated
// mean confidence of the foreground, or 255 when there is none; −1, writing nothing, when w × h is
// not inside the images, the radius is negative or its window counts could pass 32 bits, or the
// working memory cannot be had.  work, when given, holds at least RidgeQualityByteWorkBytes(w, h,
// radius) bytes to take the memory from; without it the call allocates its own.
int RidgeQualityByte(int w, int h, OrientationMap& map, const ConfidenceMap& confidence, const MinutiaeTemplate& tpl,
                     int radius, uint8_t limit, uint8_t* work = nullptr, size_t workBytes = 0);
size_t RidgeQualityByteWorkBytes(int w, int h, int radius);

// The score 0..100 of qb (0..255) and fg (0..99), evaluated in double in a fixed order, so it
// equals exact arithmetic with the single-precision 1/300 it uses.
int QualityScore(int qb, int fg);

}  // namespace fpalgo
