// Minutiae read off the repaired skeleton: ridge endings (crossing number 1) and bifurcations
// (crossing number 3) with their directions and reliabilities, then the filter that marks false
// ones and the compaction that drops them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fpalgo/image.h"
#include "fpalgo/template.h"

namespace fpalgo {

// Negative directions mark a minutia for removal; the value tells why.
constexpr int32_t kNoMinutiaDirection = -20;  // ridge too short, or degenerate branches
constexpr int32_t kShortBranchDirection = -666;  // a bifurcation branch under 10 steps
constexpr int32_t kCrowdedMark = -15;
constexpr int32_t kOpposedPairMark = -45;
constexpr int32_t kBorderMark = -25;
constexpr int32_t kPoorTextureMark = -1;

// The texture patch: kPatchSize × kPatchSize bytes sampled along the minutia direction, and a
// scratch of the same size.
constexpr int kPatchSize = 30;
constexpr size_t kTextureWorkBytes = 2 * kPatchSize * kPatchSize;

// Every foreground pixel 2 or more pixels inside with crossing number 1 or 3, in raster order,
// with EndingDirection or BifurcationDirection and MinutiaReliability (radius 10); at most
// kMaxMinutiae, later ones are dropped.  The skeleton is left as it was.  Writes count and the
// minutiae only; false, writing nothing, when skeleton or map does not hold w × h.
bool DetectMinutiae(int w, int h, ImageRows& skeleton, const ImageRows& map, MinutiaeTemplate& tpl);

// Direction 0..239 from the ending (x, y) towards its ridge's pixel 20 steps along it, or
// kNoMinutiaDirection when the ridge runs out, branches or nears the border first.
int32_t EndingDirection(int w, int h, ImageRows& skeleton, int y, int x);

// Direction 0..239 of the bisector of the two branches of (x, y) closest in angle, pointing
// between them; kNoMinutiaDirection when two branches point the same way or all three lie within
// 60 steps; kShortBranchDirection when a branch ends within 10 steps.
int32_t BifurcationDirection(int w, int h, ImageRows& skeleton, int y, int x);

// The direction between the two of three branch directions a0, a1, a2 (0..239) that are closest
// in angle; kNoMinutiaDirection when that angle is 0 or all three angles are below 60.
int32_t BranchBisector(int32_t a0, int32_t a1, int32_t a2);

// 0..255: the mean difference between the orientation at (x, y) and the orientations of the
// clipped window of the radius around it, 255 for a right angle.  Orientation bits of 120 and
// more carry no orientation; 0 when the centre has none or nothing in the window has one.
int32_t MinutiaReliability(int w, int h, const ImageRows& map, int y, int x, int radius);

// Marks false minutiae of a raster-ordered list with negative directions: crowding, opposed
// pairs (pairRule), closeness to the border or the background, and poor texture in inputCopy
// around the minutia (textureRule).  work, when given, holds kTextureWorkBytes; without it the
// texture rule allocates its own.  False, marking nothing, when map (or, for the texture rule,
// inputCopy) does not hold w × h, the work block is too small or memory runs out.
bool FilterMinutiae(int w, int h, const ImageRows* inputCopy, const ImageRows& map, MinutiaeTemplate& tpl,
                    int pairRule, int textureRule, uint8_t* work = nullptr, size_t workBytes = 0);

// 3 × 3 mean of a width × height patch, the border replicated from the inner pixels, written
// back over the patch; the scratch is left 0.  False, doing nothing, unless both sides are
// 3..kPatchSize.
bool SmoothPatch(uint8_t* patch, uint8_t* scratch, int width, int height);

// 1 when the changes across the rows of the size × size patch are too weak or too uneven over
// its four halves (top, bottom, left, right, written to measures), else 0; −1 unless the size is
// 2..kPatchSize.  The scratch receives the clipped differences.
int TextureHalvesTest(const uint8_t* patch, uint8_t* scratch, int size, int32_t measures[4]);

// Keeps, in order, the minutiae whose direction is not negative.
void CompactMinutiae(MinutiaeTemplate& tpl);

}  // namespace fpalgo
