// The extraction: one grey fingerprint image to its minutiae, singular points and quality score.
#pragma once

#include <cstdint>

#include "fpalgo/image.h"
#include "fpalgo/params.h"
#include "fpalgo/template.h"

namespace fpalgo {

constexpr int kExtractBadCall = -1;
constexpr int kExtractNoMemory = -2;

// Runs every stage the fields of params switch on the w × h image rows and returns its quality
// score 0..100: tpl receives the minutiae and singular points, rows the binary image with the
// background set to 255.  kExtractBadCall when w or h is below 1, rows do not hold w × h, or a
// radius is negative or too large for its window sums; kExtractNoMemory when the working memory
// cannot be had.  On either failure neither rows nor tpl is written.  All working memory is one
// block, had before the first stage and freed before the call returns; nothing is kept between
// calls.
int ExtractMinutiae(int w, int h, ImageRows& rows, MinutiaeTemplate& tpl, const AlgorithmParams& params);

}  // namespace fpalgo

namespace fpalgo {

// The extracting operations of the library, each over one 256 × 360 image with the per-call
// parameters.  Each returns 1; −1, writing nothing, when a pointer is null; −2, writing nothing,
// when working memory cannot be had.

// A type-1 record of the image's minutiae and score, with the two header bytes.
int FeatureExtract(uint8_t header2, uint8_t header5, const uint8_t* image, uint8_t* record);

// The similarity of the image to the record: 0.0 when the image scores 0, otherwise the matcher's
// score of the image's record against the caller's.  When the matcher runs out of memory the
// similarity of no match (0.03) is written and the result is −2.
int ImageMatch(const uint8_t* image, const uint8_t* record, float* similarity);

// The image's quality score 0..100, one byte.
int GetQualityScore(const uint8_t* image, uint8_t* score);

}  // namespace fpalgo
