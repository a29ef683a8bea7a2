#include "fpalgo/extraction.h"

#include <algorithm>
#include <cstring>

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

// The working images, grids, lists and stage memory of one extraction, all had before the first
// stage runs.
struct Workspace {
  ImageRows rows;  // the caller's rows, worked on here and handed back only on success
  ImageRows scratch;
  OrientationMap map;
  ImageRows inputCopy;
  BlockDirectionGrid directionGrid;
  BlockConfidenceGrid confidenceGrid;
  SingularCandidates candidates;
  RidgeFlowMemory flow;
  detail::OwnedArray<uint8_t> thinning;
  detail::OwnedArray<uint8_t> texture;
  MinutiaeTemplate* tpl = nullptr;
  int bw = 0, bh = 0;

  ~Workspace() { ReleaseObject(tpl); }

  bool Allocate(int w, int h, const AlgorithmParams& p) {
    BlockGridSize(w, h, bw, bh);
    const bool blocks = bw > 0 && bh > 0;  // below 16 pixels a side the grid is empty: no candidates
    int flowRadius = std::max(p.orientationRadius, p.confidenceRadius);
    if (p.directionalPasses != 0) flowRadius = std::max(flowRadius, p.directionalRadius);
    if (RepairPlanRuns(p)) flowRadius = std::max(flowRadius, p.repairRadius);
    rows = Alloc2D(w, h);
    scratch = Alloc2D(w, h);
    map = Alloc2D(w, h);
    if (rows.empty() || scratch.empty() || map.empty()) return false;
    if (p.textureFilter != 0 && (inputCopy = Alloc2D(w, h)).empty()) return false;
    if (blocks) {
      directionGrid = Alloc2D(bw, bh);
      confidenceGrid = Alloc2D(bw, bh);
      if (directionGrid.empty() || confidenceGrid.empty()) return false;
    }
    return candidates.AllocateForGrid(bw, bh) && flow.Allocate(w, h, ClampRadius(flowRadius, w, h)) &&
           thinning.Allocate(ThinningWorkBytes(w, h)) && texture.Allocate(kTextureWorkBytes) &&
           (tpl = AllocateObject<MinutiaeTemplate>()) != nullptr;
  }
};

// The stages in order; false only when a stage's own working memory runs out.
bool RunStages(int w, int h, Workspace& ws, const AlgorithmParams& p, int& score) {
  ImageRows& rows = ws.rows;
  ImageRows& scratch = ws.scratch;
  OrientationMap& map = ws.map;
  MinutiaeTemplate& tpl = *ws.tpl;
  RidgeFlowMemory* flow = &ws.flow;
  if (p.textureFilter != 0) CopyImage(w, h, rows, ws.inputCopy);

  // Preprocessing.
  if (!Mean3x3(w, h, rows) || (p.extraSmoothing != 0 && !Mean3x3(w, h, rows))) return false;
  CopyImage(w, h, rows, scratch);
  if (!BoxMean(w, h, scratch, p.meanRadius) || !StretchContrast(w, h, rows, scratch, p.contrastRadius)) return false;
  for (int pass = 0; pass < (p.extraSmoothing != 0 ? 3 : 2); ++pass)
    if (!Mean3x3(w, h, scratch)) return false;

  // Block orientation and the singular-point candidates.
  ws.candidates.Clear();
  if (ws.bw > 0 && ws.bh > 0) {
    if (!BlockOrientation(w, h, scratch, ws.bw, ws.bh, ws.directionGrid, ws.confidenceGrid, p.blockFlatLevel) ||
        !DropIsolatedBlocks(ws.bw, ws.bh, ws.directionGrid, ws.confidenceGrid, p.blockConfidenceLimit) ||
        !FindSingularPoints(ws.bw, ws.bh, ws.directionGrid, ws.candidates))
      return false;
  }

  // Pixel orientation, singular points, segmentation.
  if (!PixelOrientation(w, h, scratch, map, p.orientationRadius, p.confidenceRadius, p.pixelFlatLevel,
                        p.squaredDifferences, flow))
    return false;
  RefineSingularPoints(w, h, map, ws.candidates, tpl);
  const int qb = RidgeQualityByte(w, h, map, scratch, tpl, p.qualityRadius, p.confidenceLimit);
  if (qb < 0) return false;

  // Mask filters.
  if (p.dilateForeground != 0 && !MaskBoxFilter(w, h, map, kMaskDilationRadius)) return false;
  if (p.fillEnclosedBackground != 0) {
    CopyImage(w, h, map, scratch);
    if (!FloodFillBorder(w, h, scratch)) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        map[y][x] = static_cast<uint8_t>((map[y][x] & ~kBackgroundBit) | (scratch[y][x] & kBackgroundBit));
  }

  // Enhancement and binarisation.
  if (!OrientedSmoothing(w, h, rows, map, flow)) return false;
  const auto binarise = [&] {
    if (p.adaptiveThreshold == 0) return ThresholdLocalMean(w, h, rows, p.thresholdRadiusMedium);
    return ThresholdAdaptive(w, h, rows, scratch, p.densityHigh, p.densityLow, p.thresholdRadiusSmall,
                             p.thresholdRadiusMedium, p.thresholdRadiusLarge);
  };
  if (p.adaptiveThreshold != 0 &&
      (!ThresholdTwoWindow(w, h, rows, scratch, p.thresholdRadiusSmall, p.thresholdRadiusLarge) ||
       !RidgeDensityMap(w, h, scratch, map, p.densityRadius) || !BoxMean(w, h, scratch, p.densitySmoothRadius)))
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
  if (!Majority3x3(w, h, rows)) return false;
  CopyImage(w, h, rows, scratch);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (map[y][x] & kBackgroundBit) rows[y][x] = kValley;
  const int fg = ForegroundPercent(w, h, map);
  if (!ThinRidges(w, h, scratch, p.thinningPasses, ws.thinning.get(), ThinningWorkBytes(w, h)) ||
      !CleanSkeleton(w, h, scratch, map) || !RepairSkeleton(w, h, scratch, map))
    return false;

  // Minutiae.
  const int textureRule = p.textureFilter != 0 && qb < kTextureQualityLimit;
  if (!DetectMinutiae(w, h, scratch, map, tpl) ||
      !FilterMinutiae(w, h, p.textureFilter != 0 ? &ws.inputCopy : nullptr, map, tpl, p.opposedPairFilter,
                      textureRule, ws.texture.get(), kTextureWorkBytes))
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
