// The settings record of the extraction and the matcher, filled from numbered presets.  Every
// operation builds its own record with BuildCallParams and releases it with DestroyCallParams.
#pragma once

#include <cstdint>

namespace fpalgo {

struct MatchWorkspace;

// The preset every operation runs.
constexpr int kCallPresetCode = 1000;

// What a setter returns for a code or mode outside its table (the record is then unchanged).
constexpr int kParamsOutOfTable = -5;

// Which of the two score-coefficient tables `scoreTableSelect` names.
constexpr int32_t kScoreTablePrimary = 0;
constexpr int32_t kScoreTableSecondary = 256;

struct AlgorithmParams {
  // Binarisation.
  int32_t adaptiveThreshold;
  int32_t thresholdRadiusSmall;
  int32_t thresholdRadiusMedium;
  int32_t thresholdRadiusLarge;
  uint8_t densityHigh;
  uint8_t densityLow;
  // Orientation and confidence.
  uint8_t pixelFlatLevel;
  uint8_t blockFlatLevel;
  uint8_t confidenceLimit;
  uint8_t blockConfidenceLimit;
  // Smoothing, repair, thinning and the minutiae filter.
  int32_t directionalPasses;
  uint8_t repairLevelHigh;
  uint8_t repairLevelLow;
  int32_t repairBasePasses;
  int32_t repairExtraPasses;
  int32_t thinningPasses;
  int32_t opposedPairFilter;
  int32_t textureFilter;
  int32_t extractMode;
  // Window radii and optional passes of the extraction.
  int32_t meanRadius;
  int32_t contrastRadius;
  int32_t densityRadius;
  int32_t densitySmoothRadius;
  int32_t orientationRadius;
  int32_t directionalRadius;
  int32_t repairRadius;
  int32_t confidenceRadius;
  int32_t squaredDifferences;
  int32_t fillEnclosedBackground;
  int32_t dilateForeground;
  int32_t extraSmoothing;
  int32_t qualityRadius;
  // The matcher.  The record owns `workspace` once the matcher has made it.
  MatchWorkspace* workspace;
  int32_t distanceTolerance;
  int32_t angleTolerance;
  int32_t firstPairEntries;
  int32_t secondPairLimit;
  int32_t minPairDistance;
  int32_t maxPairDistance;
  int32_t coreWeightRange;
  int32_t coreWeightNorm;
  int32_t coreDistanceSlack;
  int32_t reliabilityWeightRange;
  int32_t reliabilityWeightNorm;
  int32_t scoreEntryBase;
  int32_t scoreEntryScale;
  int32_t twoWayLow;
  int32_t twoWayHigh;
  int32_t matchMode;
  int32_t reliabilityWeighting;
  int32_t coreWeighting;
  int32_t clusterScoring;
  int32_t scoreTableSelect;
  int32_t scoreSlope;
  int32_t scoreIntercept;
  int32_t earlyExitScore;
  int32_t rotationWindow;
  int32_t presetCode;
};

// Fills the preset's fields for code 0, 100, 200, …, 800, 810, 900, …, 1200, sets `presetCode`
// and the score coefficients for the record's table and match mode; 0, or kParamsOutOfTable.
int SetAlgorithmPreset(int code, AlgorithmParams& p);

// Sets `scoreSlope` and `scoreIntercept` for the record's `presetCode`, `scoreTableSelect` and
// `matchMode`; 0, or kParamsOutOfTable when one of the three is outside the table.
int SetScoreCoefficients(AlgorithmParams& p);

// Mode 0, 1 or 2: sets `matchMode` and `reliabilityWeighting`, then the coefficients; 0, or
// kParamsOutOfTable.
int SetMatchMode(int mode, AlgorithmParams& p);

// Mode 0, 1 or 2 is recorded in `extractMode`; 0, or kParamsOutOfTable.
int SetExtractMode(int mode, AlgorithmParams& p);

// A fresh record with the per-call settings (preset 1000 and the fixed overrides), or nullptr
// when memory runs out.  Release it with DestroyCallParams.
AlgorithmParams* BuildCallParams();

// Releases the record and the workspace it holds; null is accepted.
void DestroyCallParams(AlgorithmParams* p);

}  // namespace fpalgo
