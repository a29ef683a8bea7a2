/*
 * Fills an AlgorithmParams record from constant tables keyed by a numeric preset code. A preset
 * copies its row into the record, stores the code there, and then looks up the slope and intercept
 * of the score line from that code, the selected score table and the match mode. Those three
 * fields are the shared state: after changing one of them directly, SetScoreCoefficients has to
 * run again, or the old line stays in force. BuildCallParams chains these steps into a ready heap
 * record, and DestroyCallParams releases it together with its workspace.
 */
#include "fpalgo/params.h"

#include <new>

#include "fpalgo/alloc.h"
#include "fpalgo/match_workspace.h"

namespace fpalgo {
namespace {

constexpr int32_t kNotWritten = -1;  // a preset column that leaves the field as the record holds it

// The fields in which the presets differ, in this order.
struct PresetRow {
  // Rows are filled by position and the fields are all int32_t, so a reordered or inserted field
  // would shift values into the wrong column without a compile error. Change the struct, the
  // column legend and the rows together.
  int32_t code;
  int32_t adaptiveThreshold;  // or kNotWritten
  int32_t densityHigh, densityLow, pixelFlatLevel, confidenceLimit, opposedPairFilter;
  int32_t meanRadius, contrastRadius, orientationRadius, directionalRadius, repairRadius, confidenceRadius;
  int32_t squaredDifferences, fillEnclosedBackground, dilateForeground, extraSmoothing;
  int32_t distanceTolerance, angleTolerance, minPairDistance, maxPairDistance;
  // In the present rows coreWeightNorm is the square of coreWeightRange (30 gives 900, 34 gives
  // 1156) and scoreEntryScale is twice scoreEntryBase, so edit these as pairs.
  int32_t coreWeightRange, coreWeightNorm, coreDistanceSlack, scoreEntryBase, scoreEntryScale;
  int32_t firstPairEntries, secondPairLimit;  // or kNotWritten
};

constexpr int32_t K = kNotWritten;

// code adapt dHi dLo pFlat conf opp | mean contr orient dir repair confR | sq fill dil extra |
// tolD tolA minPD maxPD | cwRange cwNorm cwSlack entryBase entryScale | firstEntries secondLimit
static const PresetRow kPresets[] = {
    {0,    1, 130, 115, 19, 196, 1,  4, 128, 12, 12, 12, 12,  0, 0, 0, 0,  13,  9, 50, 150,  30,  900, 40, 100, 200,   K,    K},
    {100,  1, 130, 115, 19, 196, 1,  4, 128, 12, 12, 12, 12,  0, 0, 0, 0,  13,  9, 50, 150,  30,  900, 40, 100, 200,   K,    K},
    {200,  K, 145, 115, 19, 185, 1,  6, 128, 24, 12, 12, 20,  1, 1, 0, 0,  12,  9, 20, 150,  30,  900, 40, 100, 200,   K,    K},
    {300,  1, 102,  92, 19, 196, 1,  4, 128, 12, 12, 12, 12,  0, 0, 0, 0,  14, 10, 10, 300,  30,  900, 40,  50, 100,   K,    K},
    {400,  K, 145, 110, 19, 196, 1,  4, 128, 12, 12, 12, 12,  1, 1, 0, 0,  12,  9, 20, 150,  30,  900, 40, 100, 200,   K,    K},
    {500,  1, 130, 115, 19, 180, 1,  4, 128, 12, 12, 12, 12,  0, 0, 0, 0,  12,  9, 20, 200,  30,  900, 40, 100, 200,   K,    K},
    {600,  1, 147, 125, 17, 196, 0,  4, 128, 12, 12, 12, 12,  0, 0, 0, 0,  10,  9, 35, 300,  34, 1156, 45, 100, 200, 650, 1300},
    {700,  1, 147, 126, 19, 185, 1, 16,  16, 12, 12, 12, 12,  0, 0, 0, 0,  13,  9, 25, 220,  34, 1156, 45, 300, 600,   K,    K},
    {800,  1, 130, 115, 19, 196, 1,  4, 128, 12, 12, 12, 12,  0, 0, 0, 0,  13,  9, 50, 150,  30,  900, 40, 100, 200,   K,    K},
    {810,  1, 130, 115, 19, 196, 1,  4, 128, 12, 12, 12, 12,  0, 0, 0, 0,  13,  9, 50, 150,  30,  900, 40, 100, 200,   K,    K},
    {900,  1, 130, 115, 19, 130, 1,  4, 128, 20, 20, 20, 12,  0, 0, 0, 1,  16,  9, 20, 150,  30,  900, 40, 130, 260,   K,    K},
    {1000, 1, 130, 115, 19, 196, 1,  4, 128, 16, 16, 12, 16,  0, 0, 0, 0,  12,  9, 20, 150,  30,  900, 40,  80, 160,   K,    K},
    {1100, 1, 130, 115, 19, 196, 1,  4, 128, 12, 12, 12, 12,  0, 0, 1, 0,  13,  9, 20, 150,  30,  900, 40, 100, 200,   K,    K},
    {1200, 1, 130, 115, 19, 196, 1,  4, 128, 12, 12, 12, 12,  0, 0, 0, 0,  13,  9, 50, 150,  30,  900, 40, 100, 200,   K,    K},
};

// Slope and intercept of the matcher's raw-score line, per mille.
struct Coefficients {
  int32_t slope, intercept;
};

// The coefficients of one preset for both score tables and the three match modes. For example,
// preset 300 with the secondary table and mode 1 reads byTable[1][1], slope 1714 and intercept
// -7682.
struct ScoreRow {
  int32_t presetCode;
  Coefficients byTable[2][3];  // [table 0 or 256][match mode]
};

// Holds the same codes as kPresets. A preset added there without a row here would still be applied
// with result 0, but the record would keep the slope and intercept of its previous settings.
static const ScoreRow kScoreRows[] = {
    {0,    {{{929, 2898},   {880, 1362},   {535, 1360}},   {{788, 2361},   {764, -57},    {461, 32}}}},
    {100,  {{{1015, 3821},  {971, 2197},   {578, 1792}},   {{1000, 0},     {955, -3075},  {573, -3092}}}},
    {200,  {{{2200, -6318}, {2006, -8725}, {1153, -5571}}, {{1492, -5578}, {1249, -7476}, {750, -4592}}}},
    {300,  {{{2391, -1822}, {2394, -6096}, {1317, -3111}}, {{2069, -6435}, {1714, -7682}, {903, -2123}}}},
    {400,  {{{1640, -793},  {1428, -1627}, {876, -1178}},  {{1122, -744},  {978, -3189},  {636, -2218}}}},
    {500,  {{{1470, 572},   {1332, -315},  {857, -890}},   {{1153, 262},   {1045, -1938}, {686, -2762}}}},
    {600,  {{{1475, 894},   {1365, -1052}, {903, -1894}},  {{1151, -2015}, {1027, -4866}, {694, -5109}}}},
    {700,  {{{739, 894},    {629, -714},   {419, -1819}},  {{977, -2462},  {782, -4637},  {569, -5802}}}},
    {800,  {{{929, 2898},   {880, 1362},   {535, 1360}},   {{788, 2361},   {764, -57},    {461, 32}}}},
    {810,  {{{929, 2898},   {880, 1362},   {535, 1360}},   {{788, 2361},   {764, -57},    {461, 32}}}},
    {900,  {{{578, 4669},   {553, 2698},   {406, -1609}},  {{642, -750},   {585, -4490},  {391, -5905}}}},
    {1000, {{{1911, -3207}, {1766, -5212}, {1047, -4266}}, {{1541, -3387}, {1384, -6392}, {826, -4858}}}},
    {1100, {{{1514, -528},  {1378, -2507}, {783, -1512}},  {{1095, -729},  {933, -3172},  {644, -5583}}}},
    {1200, {{{929, 2898},   {880, 1362},   {535, 1360}},   {{788, 2361},   {764, -57},    {461, 32}}}},
};

// Matches the code exactly, with no fallback to a neighbour: 800 and 810 are found, 805 gives
// nullptr. The result points into the static table, so it stays valid and must not be freed.
const PresetRow* FindPreset(int code) {
  for (const PresetRow& row : kPresets)
    if (row.code == code) return &row;
  return nullptr;
}

const ScoreRow* FindScoreRow(int32_t presetCode) {
  for (const ScoreRow& row : kScoreRows)
    if (row.presetCode == presetCode) return &row;
  return nullptr;
}

// The bounds match the three mode columns of ScoreRow::byTable, which SetScoreCoefficients indexes
// after this check. A fourth mode needs a further column there first.
bool IsMode(int mode) { return mode >= 0 && mode <= 2; }

}  // namespace

// Overwrites the fields that presets govern but leaves matchMode, scoreTableSelect, extractMode
// and reliabilityWeighting as they were. Adjustments to preset fields therefore belong after this
// call.
int SetAlgorithmPreset(int code, AlgorithmParams& p) {
  const PresetRow* row = FindPreset(code);
  // Nothing has been written yet, so an unknown code leaves the record unchanged.
  if (!row) return kParamsOutOfTable;

  // Fields every preset sets alike.
  p.thresholdRadiusSmall = 3;
  p.thresholdRadiusMedium = 5;
  p.thresholdRadiusLarge = 7;
  p.blockFlatLevel = 17;
  p.blockConfidenceLimit = 207;
  p.directionalPasses = 2;
  p.repairLevelHigh = 30;
  p.repairLevelLow = 20;
  p.repairBasePasses = 0;
  p.repairExtraPasses = 4;
  p.thinningPasses = 12;
  p.textureFilter = 1;
  p.densityRadius = 16;
  p.densitySmoothRadius = 16;
  p.qualityRadius = 16;
  p.reliabilityWeightRange = 30;
  p.reliabilityWeightNorm = 900;

  // Presets 200 and 400 skip this write, which makes the outcome depend on the record's past:
  // applying 100 and then 200 leaves the value at 1.
  if (row->adaptiveThreshold != kNotWritten) p.adaptiveThreshold = row->adaptiveThreshold;
  // The table keeps these four levels as int32_t; the present values run from 17 to 196, so
  // narrowing to a byte loses nothing. A new row must stay within 0 to 255.
  p.densityHigh = static_cast<uint8_t>(row->densityHigh);
  p.densityLow = static_cast<uint8_t>(row->densityLow);
  p.pixelFlatLevel = static_cast<uint8_t>(row->pixelFlatLevel);
  p.confidenceLimit = static_cast<uint8_t>(row->confidenceLimit);
  p.opposedPairFilter = row->opposedPairFilter;
  p.meanRadius = row->meanRadius;
  p.contrastRadius = row->contrastRadius;
  p.orientationRadius = row->orientationRadius;
  p.directionalRadius = row->directionalRadius;
  p.repairRadius = row->repairRadius;
  p.confidenceRadius = row->confidenceRadius;
  p.squaredDifferences = row->squaredDifferences;
  p.fillEnclosedBackground = row->fillEnclosedBackground;
  p.dilateForeground = row->dilateForeground;
  p.extraSmoothing = row->extraSmoothing;
  p.distanceTolerance = row->distanceTolerance;
  p.angleTolerance = row->angleTolerance;
  p.minPairDistance = row->minPairDistance;
  p.maxPairDistance = row->maxPairDistance;
  p.coreWeightRange = row->coreWeightRange;
  p.coreWeightNorm = row->coreWeightNorm;
  p.coreDistanceSlack = row->coreDistanceSlack;
  p.scoreEntryBase = row->scoreEntryBase;
  p.scoreEntryScale = row->scoreEntryScale;
  // Only preset 600 writes this pair, as 650 and 1300. Switching from 600 to 100 keeps those
  // numbers, since no other row resets them.
  if (row->firstPairEntries != kNotWritten) p.firstPairEntries = row->firstPairEntries;
  if (row->secondPairLimit != kNotWritten) p.secondPairLimit = row->secondPairLimit;

  p.clusterScoring = 1;
  p.coreWeighting = 0;
  // Must precede SetScoreCoefficients, which finds its row through presetCode and would otherwise
  // load the line of the preset before.
  p.presetCode = code;
  // The code is in both tables, so only a table or mode the record already held out of range can
  // refuse here; the preset stands regardless.
  SetScoreCoefficients(p);
  return 0;
}

// Checks the preset code, mode and table before writing, so a refusal leaves the earlier slope and
// intercept both in place, never a mixture.
int SetScoreCoefficients(AlgorithmParams& p) {
  const ScoreRow* row = FindScoreRow(p.presetCode);
  if (!row || !IsMode(p.matchMode)) return kParamsOutOfTable;
  int table;
  if (p.scoreTableSelect == kScoreTablePrimary)
    table = 0;
  else if (p.scoreTableSelect == kScoreTableSecondary)
    table = 1;
  else
    return kParamsOutOfTable;
  const Coefficients& c = row->byTable[table][p.matchMode];
  p.scoreSlope = c.slope;
  p.scoreIntercept = c.intercept;
  return 0;
}

int SetMatchMode(int mode, AlgorithmParams& p) {
  if (!IsMode(mode)) return kParamsOutOfTable;
  p.matchMode = mode;
  // Mode 2 turns the weighting off and modes 0 and 1 turn it on, replacing whatever the caller had
  // set.
  p.reliabilityWeighting = mode == 2 ? 0 : 1;
  // The result is dropped: a return of 0 from SetMatchMode says that the mode was stored, not that
  // a score line was found for it.
  SetScoreCoefficients(p);
  return 0;
}

// Independent of the score line, so no coefficients are looked up again here.
int SetExtractMode(int mode, AlgorithmParams& p) {
  if (!IsMode(mode)) return kParamsOutOfTable;
  p.extractMode = mode;
  return 0;
}

// Returns a record the caller owns and hands back through DestroyCallParams, or nullptr when
// allocation fails.
AlgorithmParams* BuildCallParams() {
  AlgorithmParams* p = AllocateObject<AlgorithmParams>();
  if (!p) return nullptr;
  // DestroyCallParams passes this pointer on whatever happened in between, so it needs a definite
  // value from the start.
  p->workspace = nullptr;
  SetAlgorithmPreset(kCallPresetCode, *p);
  // Set after the preset so that these values win even if the chosen preset comes to write the
  // pair itself.
  p->firstPairEntries = 700;
  p->secondPairLimit = 1400;
  p->twoWayLow = 0;
  p->twoWayHigh = 500;
  // The table has to be selected before SetMatchMode below, whose own lookup settles the final
  // slope and intercept.
  p->scoreTableSelect = kScoreTablePrimary;
  SetScoreCoefficients(*p);
  SetExtractMode(2, *p);
  SetMatchMode(2, *p);  // preset 1000, table 0, mode 2: slope 1047, intercept -4266
  p->earlyExitScore = 10;
  p->rotationWindow = 120;
  return p;
}

void DestroyCallParams(AlgorithmParams* p) {
  if (!p) return;
  // The record owns the matcher's workspace of its call.
  FreeMatchWorkspace(p->workspace);
  p->workspace = nullptr;
  ReleaseObject(p);
}

}  // namespace fpalgo
