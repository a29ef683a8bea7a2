#include "fpalgo/extraction.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "fpalgo/alloc.h"
#include "fpalgo/binarisation.h"
#include "fpalgo/enhancement.h"
#include "fpalgo/feature_record.h"
#include "fpalgo/filters.h"
#include "fpalgo/matcher.h"
#include "fpalgo/minutiae.h"
#include "fpalgo/orientation.h"
#include "fpalgo/quality.h"
#include "fpalgo/singular_points.h"
#include "fpalgo/skeleton.h"
#include "fpalgo/skeleton_repair.h"
#include "fpalgo/window.h"
#include "ridge_flow.h"

namespace fpalgo {
namespace {

// Below this ridge-quality byte the minutiae filter also judges each minutia's texture.
constexpr int kTextureQualityLimit = 96;
constexpr int kMaskDilationRadius = 5;

bool RadiusFits(int w, int h, int radius, int32_t maxTerm) {
  return radius >= 0 && WindowSumFits(w, h, ClampRadius(radius, w, h), maxTerm);
}

bool RepairRuns(const AlgorithmParams& p) {
  return int64_t{p.directionalPasses} + p.repairBasePasses + p.repairExtraPasses != 0;
}
bool RepairPlanRuns(const AlgorithmParams& p) { return int64_t{p.repairBasePasses} + p.repairExtraPasses != 0; }

// Every radius the record sets, against the largest term its window sums add.
bool RadiiFit(int w, int h, const AlgorithmParams& p) {
  const int32_t orientationTerm = p.squaredDifferences ? kMaxSquaredTerm : kMaxAbsoluteTerm;
  const struct {
    int radius;
    int32_t maxTerm;
  } radii[] = {
      {p.meanRadius, 255},
      {p.contrastRadius, 255},
      {p.orientationRadius, orientationTerm},
      {p.confidenceRadius, kMaxAbsoluteTerm},
      {p.qualityRadius, 1},
      {p.thresholdRadiusSmall, 255},
      {p.thresholdRadiusMedium, 255},
      {p.thresholdRadiusLarge, 255},
      {p.densityRadius, 1},
      {p.densitySmoothRadius, 255},
      {p.directionalPasses != 0 ? p.directionalRadius : 0, kMaxAbsoluteTerm},
      {RepairPlanRuns(p) ? p.repairRadius : 0, kMaxAbsoluteTerm},
  };
  for (const auto& r : radii)
    if (!RadiusFits(w, h, r.radius, r.maxTerm)) return false;
  return true;
}

// The radius the ridge-flow memory must serve: the largest of the stages that run.
int FlowRadius(const AlgorithmParams& p) {
  int radius = std::max(p.orientationRadius, p.confidenceRadius);
  if (p.directionalPasses != 0) radius = std::max(radius, p.directionalRadius);
  if (RepairPlanRuns(p)) radius = std::max(radius, p.repairRadius);
  return radius;
}

// The most working memory any single stage that runs takes at once; the stages run one after
// another, so they all share one area.  A size that overflows comes out as SIZE_MAX, which the
// block cannot hold, or as 0, which the stage refuses: either way the call ends in no memory.
size_t StageBytes(int w, int h, const AlgorithmParams& p) {
  size_t bytes = std::max({Mean3x3WorkBytes(w, h), BoxMeanWorkBytes(w, h, p.meanRadius),
                           StretchContrastWorkBytes(w, h, p.contrastRadius), RidgeQualityByteWorkBytes(w, h, p.qualityRadius),
                           Majority3x3WorkBytes(w, h), ThinningWorkBytes(w, h), kTextureWorkBytes});
  if (p.dilateForeground != 0) bytes = std::max(bytes, MaskBoxFilterWorkBytes(w, h, kMaskDilationRadius));
  if (p.fillEnclosedBackground != 0) bytes = std::max(bytes, FloodFillBorderWorkBytes(w, h));
  if (p.adaptiveThreshold != 0) {
    bytes = std::max({bytes, ThresholdTwoWindowWorkBytes(w, h, p.thresholdRadiusSmall, p.thresholdRadiusLarge),
                      RidgeDensityMapWorkBytes(w, h, p.densityRadius), BoxMeanWorkBytes(w, h, p.densitySmoothRadius),
                      ThresholdAdaptiveWorkBytes(w, h, p.thresholdRadiusSmall, p.thresholdRadiusMedium,
                                                 p.thresholdRadiusLarge)});
  } else {
    bytes = std::max(bytes, ThresholdLocalMeanWorkBytes(w, h, p.thresholdRadiusMedium));
  }
  return bytes;
}

// Frees the one block of an extraction last, after everything carved from it is gone.
struct OwnedBlock {
  uint8_t* data = nullptr;
  ~OwnedBlock() { Release(data); }
};

// The working images, grids, lists and stage memory of one extraction, all carved from one block
// had before the first stage runs.
struct Workspace {
  OwnedBlock block;
  ImageRows rows;  // the caller's rows, worked on here and handed back only on success
  ImageRows scratch;
  OrientationMap map;
  ImageRows inputCopy;
  BlockDirectionGrid directionGrid;
  BlockConfidenceGrid confidenceGrid;
  SingularCandidates candidates;
  RidgeFlowMemory flow;
  MinutiaeTemplate* tpl = nullptr;
  uint8_t* stage = nullptr;  // every stage's own memory in turn
  size_t stageBytes = 0;
  int bw = 0, bh = 0;

  bool Allocate(int w, int h, const AlgorithmParams& p) {
    BlockGridSize(w, h, bw, bh);
    WorkArea measure = WorkArea::Measuring();
    Lay(measure, w, h, p);
    if (measure.used() == SIZE_MAX) return false;
    block.data = static_cast<uint8_t*>(AllocateUninitialized(measure.used()));
    if (!block.data) return false;
    WorkArea area(block.data, measure.used());
    if (!Lay(area, w, h, p)) return false;
    // The two maps are read before they are written: bit 7 of the receiving byte.  Nothing else
    // but the template (in Lay) is cleared.
    for (int y = 0; y < h; ++y) std::memset(map[y], 0, static_cast<size_t>(w));
    if (!directionGrid.empty())
      for (int y = 0; y < bh; ++y) std::memset(directionGrid[y], 0, static_cast<size_t>(bw));
    return true;
  }

 private:
  // Row by row, so that each row is an array of its own to the sanitizer.
  static bool TakeImage(WorkArea& area, ImageRows& img, int w, int h) {
    auto** table = static_cast<uint8_t**>(area.Take(static_cast<size_t>(h), sizeof(uint8_t*)));
    for (int y = 0; y < h; ++y) {
      uint8_t* row = static_cast<uint8_t*>(area.Take(static_cast<size_t>(w), 1));
      if (table) table[y] = row;
    }
    if (area.measuring()) return true;
    if (!table || area.used() == SIZE_MAX) return false;
    img.Borrow(table, w, h);
    return true;
  }

  // Lays every piece out in the area: measures them, or carves them from its block.
  bool Lay(WorkArea& area, int w, int h, const AlgorithmParams& p) {
    const bool blocks = bw > 0 && bh > 0;  // below 16 pixels a side the grid is empty: no candidates
    if (!TakeImage(area, rows, w, h) || !TakeImage(area, scratch, w, h) || !TakeImage(area, map, w, h)) return false;
    if (p.textureFilter != 0 && !TakeImage(area, inputCopy, w, h)) return false;
    if (blocks && (!TakeImage(area, directionGrid, bw, bh) || !TakeImage(area, confidenceGrid, bw, bh))) return false;
    if (!candidates.AllocateForGrid(bw, bh, &area)) return false;
    const int flowRadius = ClampRadius(FlowRadius(p), w, h);
    const size_t flowBytes = RidgeFlowMemory::WorkBytes(w, h, flowRadius);
    auto* flowBlock = static_cast<uint8_t*>(area.Take(flowBytes, 1));
    tpl = static_cast<MinutiaeTemplate*>(area.Take(1, sizeof(MinutiaeTemplate)));
    stageBytes = StageBytes(w, h, p);
    stage = static_cast<uint8_t*>(area.Take(stageBytes, 1));
    if (area.measuring()) return true;
    if (!flowBlock || !tpl || !stage || !flow.Carve(flowBlock, flowBytes, w, h, flowRadius)) return false;
    // The stages leave entries past the counts as they found them, and the caller gets the
    // whole template, so it starts at 0 as the working template always has.
    new (tpl) MinutiaeTemplate();
    return true;
  }
};

// rows becomes kValley wherever the map's kBackgroundBit is set, sixteen pixels at a time: the
// bit is the byte's sign.
void SetBackgroundToValley(int w, int h, const OrientationMap& map, ImageRows& rows) {
  static_assert(kBackgroundBit == 0x80 && kValley == 0xFF, "the mask is the sign spread over the byte");
  for (int y = 0; y < h; ++y) {
    const uint8_t* m = map[y];
    uint8_t* r = rows[y];
    int x = 0;
    for (; x + 16 <= w; x += 16) {
      const __m128i background = _mm_cmplt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x)), _mm_setzero_si128());
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r + x), _mm_or_si128(v, background));
    }
    for (; x < w; ++x)
      if (m[x] & kBackgroundBit) r[x] = kValley;
  }
}

// The stages in order; false only when a stage's own working memory runs out.
bool RunStages(int w, int h, Workspace& ws, const AlgorithmParams& p, int& score) {
  ImageRows& rows = ws.rows;
  ImageRows& scratch = ws.scratch;
  OrientationMap& map = ws.map;
  MinutiaeTemplate& tpl = *ws.tpl;
  RidgeFlowMemory* flow = &ws.flow;
  uint8_t* const work = ws.stage;
  const size_t workBytes = ws.stageBytes;
  if (p.textureFilter != 0) CopyImage(w, h, rows, ws.inputCopy);

  // Preprocessing.
  if (!Mean3x3(w, h, rows, work, workBytes) || (p.extraSmoothing != 0 && !Mean3x3(w, h, rows, work, workBytes)))
    return false;
  CopyImage(w, h, rows, scratch);
  if (!BoxMean(w, h, scratch, p.meanRadius, work, workBytes) ||
      !StretchContrast(w, h, rows, scratch, p.contrastRadius, work, workBytes))
    return false;
  for (int pass = 0; pass < (p.extraSmoothing != 0 ? 3 : 2); ++pass)
    if (!Mean3x3(w, h, scratch, work, workBytes)) return false;

  // Block orientation and the singular-point candidates.
  ws.candidates.Clear();
  if (ws.bw > 0 && ws.bh > 0) {
    if (!BlockOrientation(w, h, scratch, ws.bw, ws.bh, ws.directionGrid, ws.confidenceGrid, p.blockFlatLevel,
                          flow) ||
        !DropIsolatedBlocks(ws.bw, ws.bh, ws.directionGrid, ws.confidenceGrid, p.blockConfidenceLimit) ||
        !FindSingularPoints(ws.bw, ws.bh, ws.directionGrid, ws.candidates))
      return false;
  }

  // Pixel orientation, singular points, segmentation.
  if (!PixelOrientation(w, h, scratch, map, p.orientationRadius, p.confidenceRadius, p.pixelFlatLevel,
                        p.squaredDifferences, flow))
    return false;
  RefineSingularPoints(w, h, map, ws.candidates, tpl);
  const int qb = RidgeQualityByte(w, h, map, scratch, tpl, p.qualityRadius, p.confidenceLimit, work, workBytes);
  if (qb < 0) return false;

  // Mask filters.
  if (p.dilateForeground != 0 && !MaskBoxFilter(w, h, map, kMaskDilationRadius, work, workBytes)) return false;
  if (p.fillEnclosedBackground != 0) {
    CopyImage(w, h, map, scratch);
    if (!FloodFillBorder(w, h, scratch, work, workBytes)) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        map[y][x] = static_cast<uint8_t>((map[y][x] & ~kBackgroundBit) | (scratch[y][x] & kBackgroundBit));
  }

  // Enhancement and binarisation.
  if (!OrientedSmoothing(w, h, rows, map, flow)) return false;
  const auto binarise = [&] {
    if (p.adaptiveThreshold == 0) return ThresholdLocalMean(w, h, rows, p.thresholdRadiusMedium, work, workBytes);
    return ThresholdAdaptive(w, h, rows, scratch, p.densityHigh, p.densityLow, p.thresholdRadiusSmall,
                             p.thresholdRadiusMedium, p.thresholdRadiusLarge, work, workBytes);
  };
  if (p.adaptiveThreshold != 0 &&
      (!ThresholdTwoWindow(w, h, rows, scratch, p.thresholdRadiusSmall, p.thresholdRadiusLarge, work, workBytes) ||
       !RidgeDensityMap(w, h, scratch, map, p.densityRadius, work, workBytes) ||
       !BoxMean(w, h, scratch, p.densitySmoothRadius, work, workBytes)))
    return false;
  if (!binarise()) return false;

  // Ridge repair, then the second binarisation against the density map as the repair left it.
  if (RepairRuns(p)) {
    if (p.directionalPasses != 0 && !DirectionalSmoothing(w, h, rows, p.directionalRadius, p.directionalPasses, flow))
      return false;
    if (RepairPlanRuns(p) &&
        (!PlanRidgeRepair(w, h, rows, map, scratch, tpl, p.repairRadius, p.repairLevelHigh, p.repairLevelLow,
                          p.repairBasePasses, p.repairExtraPasses, flow) ||
         !RepairRidges(w, h, rows, map, scratch, flow)))
      return false;
    if (!binarise()) return false;
  }

  // The binary image, its skeleton (taken before the background is set) and the foreground share.
  if (!Majority3x3(w, h, rows, work, workBytes)) return false;
  CopyImage(w, h, rows, scratch);
  SetBackgroundToValley(w, h, map, rows);
  const int fg = ForegroundPercent(w, h, map);
  if (!ThinRidges(w, h, scratch, p.thinningPasses, work, workBytes) ||
      !CleanSkeleton(w, h, scratch, map) || !RepairSkeleton(w, h, scratch, map))
    return false;

  // Minutiae.
  const int textureRule = p.textureFilter != 0 && qb < kTextureQualityLimit;
  if (!DetectMinutiae(w, h, scratch, map, tpl) ||
      !FilterMinutiae(w, h, p.textureFilter != 0 ? &ws.inputCopy : nullptr, map, tpl, p.opposedPairFilter,
                      textureRule, work, workBytes))
    return false;
  CompactMinutiae(tpl);
  score = QualityScore(qb, fg);
  return true;
}

}  // namespace

int ExtractMinutiae(int w, int h, ImageRows& rows, MinutiaeTemplate& tpl, const AlgorithmParams& params) {
  if (!ImageHolds(rows, w, h) || !RadiiFit(w, h, params)) return kExtractBadCall;
  Workspace ws;
  if (!ws.Allocate(w, h, params)) return kExtractNoMemory;
  CopyImage(w, h, rows, ws.rows);
  int score = 0;
  if (!RunStages(w, h, ws, params, score)) return kExtractNoMemory;
  CopyImage(w, h, ws.rows, rows);
  std::memcpy(&tpl, ws.tpl, sizeof tpl);
  return score;
}

namespace {

constexpr uint8_t kImageRecordHeader2 = 0xFF;
constexpr uint8_t kImageRecordHeader5 = 99;

// Owns what one operation allocates: its parameter record and template.
struct CallExtraction {
  AlgorithmParams* params = BuildCallParams();
  MinutiaeTemplate* tpl = AllocateObject<MinutiaeTemplate>();
  ~CallExtraction() {
    ReleaseObject(tpl);
    DestroyCallParams(params);
  }
  CallExtraction() = default;
  CallExtraction(const CallExtraction&) = delete;
  CallExtraction& operator=(const CallExtraction&) = delete;

  // The image's score into tpl, or kExtractNoMemory; the image is copied and never written.
  int Run(const uint8_t* image) {
    if (!params || !tpl) return kExtractNoMemory;
    ImageRows rows = RowsFromBuffer(kImageWidth, kImageHeight, image);
    if (rows.empty()) return kExtractNoMemory;
    return ExtractMinutiae(kImageWidth, kImageHeight, rows, *tpl, *params);
  }
};

}  // namespace

int FeatureExtract(uint8_t header2, uint8_t header5, const uint8_t* image, uint8_t* record) {
  if (!image || !record) return -1;
  CallExtraction call;
  const int score = call.Run(image);
  if (score < 0) return -2;
  WriteFeatureRecord(record, call.tpl, kRecordWithMinutiae, header2, header5, score);
  return 1;
}

int ImageMatch(const uint8_t* image, const uint8_t* record, float* similarity) {
  if (!image || !record || !similarity) return -1;
  CallExtraction call;
  const int score = call.Run(image);
  if (score < 0) return -2;
  if (score == 0) {
    *similarity = 0.0f;
    return 1;
  }
  uint8_t own[kFeatureRecordSize];
  WriteFeatureRecord(own, call.tpl, kRecordWithMinutiae, kImageRecordHeader2, kImageRecordHeader5, score);
  const int32_t raw = MatchTemplates(own, record);
  if (raw == kMatchOutOfMemory) {
    *similarity = SimilarityMapping(0);
    return -2;
  }
  *similarity = SimilarityMapping(raw);
  return 1;
}

int GetQualityScore(const uint8_t* image, uint8_t* score) {
  if (!image || !score) return -1;
  CallExtraction call;
  const int result = call.Run(image);
  if (result < 0) return -2;
  *score = static_cast<uint8_t>(result);
  return 1;
}

}  // namespace fpalgo
