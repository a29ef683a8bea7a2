#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fpalgo/alloc.h"
#include "fpalgo/params.h"

namespace {

using fpalgo::AlgorithmParams;

struct ParamsDeleter {
  void operator()(AlgorithmParams* p) const { fpalgo::DestroyCallParams(p); }
};
using ParamsPtr = std::unique_ptr<AlgorithmParams, ParamsDeleter>;

// A record whose every byte is seeded noise, so that a field a setter should not touch shows.
AlgorithmParams NoiseRecord(uint32_t seed) {
  std::mt19937 rng(seed);
  unsigned char bytes[sizeof(AlgorithmParams)];
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
  AlgorithmParams p;
  std::memcpy(&p, bytes, sizeof p);
  return p;
}

// One int field of the record, named, with read and write access.
struct Field {
  const char* name;
  int32_t (*get)(const AlgorithmParams&);
  void (*set)(AlgorithmParams&, int32_t);
};

#define FIELD(f)                                                   \
  Field{#f, [](const AlgorithmParams& p) -> int32_t { return p.f; }, \
        [](AlgorithmParams& p, int32_t v) { p.f = static_cast<decltype(p.f)>(v); }}

// Every field of the record but `workspace`, in order, with its value after BuildCallParams.
const std::pair<Field, int32_t> kCallValues[] = {
    {FIELD(adaptiveThreshold), 1},
    {FIELD(thresholdRadiusSmall), 3},
    {FIELD(thresholdRadiusMedium), 5},
    {FIELD(thresholdRadiusLarge), 7},
    {FIELD(densityHigh), 130},
    {FIELD(densityLow), 115},
    {FIELD(pixelFlatLevel), 19},
    {FIELD(blockFlatLevel), 17},
    {FIELD(confidenceLimit), 196},
    {FIELD(blockConfidenceLimit), 207},
    {FIELD(directionalPasses), 2},
    {FIELD(repairLevelHigh), 30},
    {FIELD(repairLevelLow), 20},
    {FIELD(repairBasePasses), 0},
    {FIELD(repairExtraPasses), 4},
    {FIELD(thinningPasses), 12},
    {FIELD(opposedPairFilter), 1},
    {FIELD(textureFilter), 1},
    {FIELD(extractMode), 2},
    {FIELD(meanRadius), 4},
    {FIELD(contrastRadius), 128},
    {FIELD(densityRadius), 16},
    {FIELD(densitySmoothRadius), 16},
    {FIELD(orientationRadius), 16},
    {FIELD(directionalRadius), 16},
    {FIELD(repairRadius), 12},
    {FIELD(confidenceRadius), 16},
    {FIELD(squaredDifferences), 0},
    {FIELD(fillEnclosedBackground), 0},
    {FIELD(dilateForeground), 0},
    {FIELD(extraSmoothing), 0},
    {FIELD(qualityRadius), 16},
    {FIELD(distanceTolerance), 12},
    {FIELD(angleTolerance), 9},
    {FIELD(firstPairEntries), 700},
    {FIELD(secondPairLimit), 1400},
    {FIELD(minPairDistance), 20},
    {FIELD(maxPairDistance), 150},
    {FIELD(coreWeightRange), 30},
    {FIELD(coreWeightNorm), 900},
    {FIELD(coreDistanceSlack), 40},
    {FIELD(reliabilityWeightRange), 30},
    {FIELD(reliabilityWeightNorm), 900},
    {FIELD(scoreEntryBase), 80},
    {FIELD(scoreEntryScale), 160},
    {FIELD(twoWayLow), 0},
    {FIELD(twoWayHigh), 500},
    {FIELD(matchMode), 2},
    {FIELD(reliabilityWeighting), 0},
    {FIELD(coreWeighting), 0},
    {FIELD(clusterScoring), 1},
    {FIELD(scoreTableSelect), 0},
    {FIELD(scoreSlope), 1047},
    {FIELD(scoreIntercept), -4266},
    {FIELD(earlyExitScore), 10},
    {FIELD(rotationWindow), 120},
    {FIELD(presetCode), 1000},
};

// Field by field (padding bytes need not survive a copy of the record); names the fields that differ.
::testing::AssertionResult SameFields(const AlgorithmParams& a, const AlgorithmParams& b) {
  std::string differing;
  for (const auto& entry : kCallValues)
    if (entry.first.get(a) != entry.first.get(b)) differing += std::string(" ") + entry.first.name;
  if (a.workspace != b.workspace) differing += " workspace";
  if (differing.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "fields differ:" << differing;
}

// ---------------------------------------------------------------------------------------------
// Presets

const int kPresetCodes[] = {0, 100, 200, 300, 400, 500, 600, 700, 800, 810, 900, 1000, 1100, 1200};
constexpr int kPresetCount = sizeof kPresetCodes / sizeof kPresetCodes[0];
constexpr int32_t KEEP = INT32_MIN;  // the preset leaves the field as the record held it

// The fields in which the presets differ, one row per field, one column per code of kPresetCodes.
struct PresetFieldRow {
  Field field;
  int32_t value[kPresetCount];
};

// clang-format off
const PresetFieldRow kPresetFields[] = {
    //                                  0   100   200   300   400   500   600   700   800   810   900  1000  1100  1200
    {FIELD(adaptiveThreshold),      {   1,    1, KEEP,    1, KEEP,    1,    1,    1,    1,    1,    1,    1,    1,    1}},
    {FIELD(densityHigh),            { 130,  130,  145,  102,  145,  130,  147,  147,  130,  130,  130,  130,  130,  130}},
    {FIELD(densityLow),             { 115,  115,  115,   92,  110,  115,  125,  126,  115,  115,  115,  115,  115,  115}},
    {FIELD(pixelFlatLevel),         {  19,   19,   19,   19,   19,   19,   17,   19,   19,   19,   19,   19,   19,   19}},
    {FIELD(confidenceLimit),        { 196,  196,  185,  196,  196,  180,  196,  185,  196,  196,  130,  196,  196,  196}},
    {FIELD(opposedPairFilter),      {   1,    1,    1,    1,    1,    1,    0,    1,    1,    1,    1,    1,    1,    1}},
    {FIELD(meanRadius),             {   4,    4,    6,    4,    4,    4,    4,   16,    4,    4,    4,    4,    4,    4}},
    {FIELD(contrastRadius),         { 128,  128,  128,  128,  128,  128,  128,   16,  128,  128,  128,  128,  128,  128}},
    {FIELD(orientationRadius),      {  12,   12,   24,   12,   12,   12,   12,   12,   12,   12,   20,   16,   12,   12}},
    {FIELD(directionalRadius),      {  12,   12,   12,   12,   12,   12,   12,   12,   12,   12,   20,   16,   12,   12}},
    {FIELD(repairRadius),           {  12,   12,   12,   12,   12,   12,   12,   12,   12,   12,   20,   12,   12,   12}},
    {FIELD(confidenceRadius),       {  12,   12,   20,   12,   12,   12,   12,   12,   12,   12,   12,   16,   12,   12}},
    {FIELD(squaredDifferences),     {   0,    0,    1,    0,    1,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    {FIELD(fillEnclosedBackground), {   0,    0,    1,    0,    1,    0,    0,    0,    0,    0,    0,    0,    0,    0}},
    {FIELD(dilateForeground),       {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    1,    0}},
    {FIELD(extraSmoothing),         {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    1,    0,    0,    0}},
    {FIELD(distanceTolerance),      {  13,   13,   12,   14,   12,   12,   10,   13,   13,   13,   16,   12,   13,   13}},
    {FIELD(angleTolerance),         {   9,    9,    9,   10,    9,    9,    9,    9,    9,    9,    9,    9,    9,    9}},
    {FIELD(minPairDistance),        {  50,   50,   20,   10,   20,   20,   35,   25,   50,   50,   20,   20,   20,   50}},
    {FIELD(maxPairDistance),        { 150,  150,  150,  300,  150,  200,  300,  220,  150,  150,  150,  150,  150,  150}},
    {FIELD(coreWeightRange),        {  30,   30,   30,   30,   30,   30,   34,   34,   30,   30,   30,   30,   30,   30}},
    {FIELD(coreWeightNorm),         { 900,  900,  900,  900,  900,  900, 1156, 1156,  900,  900,  900,  900,  900,  900}},
    {FIELD(coreDistanceSlack),      {  40,   40,   40,   40,   40,   40,   45,   45,   40,   40,   40,   40,   40,   40}},
    {FIELD(scoreEntryBase),         { 100,  100,  100,   50,  100,  100,  100,  300,  100,  100,  130,   80,  100,  100}},
    {FIELD(scoreEntryScale),        { 200,  200,  200,  100,  200,  200,  200,  600,  200,  200,  260,  160,  200,  200}},
    {FIELD(firstPairEntries),       {KEEP, KEEP, KEEP, KEEP, KEEP, KEEP,  650, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP}},
    {FIELD(secondPairLimit),        {KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, 1300, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP}},
};
// clang-format on

// Fields every preset writes alike, and what it writes.
const std::pair<Field, int32_t> kCommonPresetFields[] = {
    {FIELD(thresholdRadiusSmall), 3},    {FIELD(thresholdRadiusMedium), 5},
    {FIELD(thresholdRadiusLarge), 7},    {FIELD(blockFlatLevel), 17},
    {FIELD(blockConfidenceLimit), 207},  {FIELD(directionalPasses), 2},
    {FIELD(repairLevelHigh), 30},        {FIELD(repairLevelLow), 20},
    {FIELD(repairBasePasses), 0},        {FIELD(repairExtraPasses), 4},
    {FIELD(thinningPasses), 12},         {FIELD(textureFilter), 1},
    {FIELD(densityRadius), 16},          {FIELD(densitySmoothRadius), 16},
    {FIELD(qualityRadius), 16},          {FIELD(reliabilityWeightRange), 30},
    {FIELD(reliabilityWeightNorm), 900}, {FIELD(clusterScoring), 1},
    {FIELD(coreWeighting), 0},
};

// Fields no preset touches.
const Field kFieldsPresetsKeep[] = {
    FIELD(extractMode), FIELD(twoWayLow),        FIELD(twoWayHigh),       FIELD(matchMode),
    FIELD(reliabilityWeighting), FIELD(scoreTableSelect), FIELD(earlyExitScore), FIELD(rotationWindow),
};

// A noise record with a valid table and mode, so the preset also sets the coefficients.
AlgorithmParams NoiseRecordForPreset(uint32_t seed) {
  AlgorithmParams p = NoiseRecord(seed);
  p.scoreTableSelect = 0;
  p.matchMode = 0;
  return p;
}

TEST(AlgorithmPreset, WritesEachPresetsValuesAndKeepsTheRest) {
  for (int column = 0; column < kPresetCount; ++column) {
    const int code = kPresetCodes[column];
    SCOPED_TRACE(code);
    const AlgorithmParams before = NoiseRecordForPreset(static_cast<uint32_t>(code) + 1);
    AlgorithmParams p = before;
    ASSERT_EQ(fpalgo::SetAlgorithmPreset(code, p), 0);

    for (const PresetFieldRow& row : kPresetFields) {
      const int32_t expected = row.value[column] == KEEP ? row.field.get(before) : row.value[column];
      EXPECT_EQ(row.field.get(p), expected) << row.field.name;
    }
    for (const auto& [field, value] : kCommonPresetFields) EXPECT_EQ(field.get(p), value) << field.name;
    for (const Field& field : kFieldsPresetsKeep) EXPECT_EQ(field.get(p), field.get(before)) << field.name;
    EXPECT_EQ(p.workspace, before.workspace);
    EXPECT_EQ(p.presetCode, code);
  }
}

TEST(AlgorithmPreset, HoldsTheWeightInvariants) {
  for (int code : kPresetCodes) {
    AlgorithmParams p{};
    ASSERT_EQ(fpalgo::SetAlgorithmPreset(code, p), 0);
    EXPECT_EQ(p.coreWeightNorm, p.coreWeightRange * p.coreWeightRange) << code;
    EXPECT_EQ(p.reliabilityWeightNorm, p.reliabilityWeightRange * p.reliabilityWeightRange) << code;
    EXPECT_EQ(p.scoreEntryScale, 2 * p.scoreEntryBase) << code;
  }
}

TEST(AlgorithmPreset, CodesOfOneFamilyDifferOnlyInCodeAndCoefficients) {
  auto preset = [](int code) {
    AlgorithmParams p{};
    EXPECT_EQ(fpalgo::SetAlgorithmPreset(code, p), 0);
    p.presetCode = 0;
    return p;
  };
  const AlgorithmParams zero = preset(0);
  for (int code : {800, 810, 1200}) EXPECT_TRUE(SameFields(preset(code), zero)) << code;

  AlgorithmParams hundred = preset(100);
  EXPECT_NE(hundred.scoreSlope, zero.scoreSlope);
  hundred.scoreSlope = zero.scoreSlope;
  hundred.scoreIntercept = zero.scoreIntercept;
  EXPECT_TRUE(SameFields(hundred, zero));
}

TEST(AlgorithmPreset, AdaptiveThresholdOfAFreshRecordStaysOffFor200And400) {
  for (int code : {200, 400}) {
    AlgorithmParams p{};
    ASSERT_EQ(fpalgo::SetAlgorithmPreset(code, p), 0);
    EXPECT_EQ(p.adaptiveThreshold, 0) << code;
  }
}

TEST(AlgorithmPreset, StandsWhenTheRecordsTableOrModeIsOutOfRange) {
  // The coefficients cannot be looked up, so they stay; the preset is written and succeeds.
  AlgorithmParams p = NoiseRecord(7);
  p.scoreTableSelect = 1;
  p.matchMode = 0;
  const AlgorithmParams before = p;
  ASSERT_EQ(fpalgo::SetAlgorithmPreset(700, p), 0);
  EXPECT_EQ(p.presetCode, 700);
  EXPECT_EQ(p.meanRadius, 16);
  EXPECT_EQ(p.scoreSlope, before.scoreSlope);
  EXPECT_EQ(p.scoreIntercept, before.scoreIntercept);

  p.scoreTableSelect = 0;
  p.matchMode = 3;
  ASSERT_EQ(fpalgo::SetAlgorithmPreset(1000, p), 0);
  EXPECT_EQ(p.presetCode, 1000);
  EXPECT_EQ(p.scoreSlope, before.scoreSlope);
}

// ---------------------------------------------------------------------------------------------
// Score coefficients

struct SlopeIntercept {
  int32_t slope, intercept;
};

// One row per line of presets sharing coefficients: [table 0 modes 0-2, table 256 modes 0-2].
struct CoefficientRow {
  std::vector<int> codes;
  SlopeIntercept values[6];
};

// clang-format off
const CoefficientRow kCoefficientRows[] = {
    {{0, 800, 810, 1200}, {{929, 2898},   {880, 1362},   {535, 1360},   {788, 2361},   {764, -57},    {461, 32}}},
    {{100},               {{1015, 3821},  {971, 2197},   {578, 1792},   {1000, 0},     {955, -3075},  {573, -3092}}},
    {{200},               {{2200, -6318}, {2006, -8725}, {1153, -5571}, {1492, -5578}, {1249, -7476}, {750, -4592}}},
    {{300},               {{2391, -1822}, {2394, -6096}, {1317, -3111}, {2069, -6435}, {1714, -7682}, {903, -2123}}},
    {{400},               {{1640, -793},  {1428, -1627}, {876, -1178},  {1122, -744},  {978, -3189},  {636, -2218}}},
    {{500},               {{1470, 572},   {1332, -315},  {857, -890},   {1153, 262},   {1045, -1938}, {686, -2762}}},
    {{600},               {{1475, 894},   {1365, -1052}, {903, -1894},  {1151, -2015}, {1027, -4866}, {694, -5109}}},
    {{700},               {{739, 894},    {629, -714},   {419, -1819},  {977, -2462},  {782, -4637},  {569, -5802}}},
    {{900},               {{578, 4669},   {553, 2698},   {406, -1609},  {642, -750},   {585, -4490},  {391, -5905}}},
    {{1000},              {{1911, -3207}, {1766, -5212}, {1047, -4266}, {1541, -3387}, {1384, -6392}, {826, -4858}}},
    {{1100},              {{1514, -528},  {1378, -2507}, {783, -1512},  {1095, -729},  {933, -3172},  {644, -5583}}},
};
// clang-format on

TEST(ScoreCoefficients, EveryPresetTableAndModeGivesItsLine) {
  int covered = 0;
  for (const CoefficientRow& row : kCoefficientRows) {
    for (int code : row.codes) {
      ++covered;
      for (int column = 0; column < 6; ++column) {
        const int32_t table = column < 3 ? 0 : 256;
        const int32_t mode = column % 3;
        AlgorithmParams p = NoiseRecord(static_cast<uint32_t>(code * 10 + column));
        p.presetCode = code;
        p.scoreTableSelect = table;
        p.matchMode = mode;
        AlgorithmParams expected = p;
        expected.scoreSlope = row.values[column].slope;
        expected.scoreIntercept = row.values[column].intercept;
        ASSERT_EQ(fpalgo::SetScoreCoefficients(p), 0) << code << " " << table << " " << mode;
        EXPECT_TRUE(SameFields(p, expected)) << code << " table " << table << " mode " << mode;
      }
    }
  }
  EXPECT_EQ(covered, kPresetCount);
}

TEST(ScoreCoefficients, PresetWritesTheLineOfTheRecordsTableAndMode) {
  AlgorithmParams p{};
  p.scoreTableSelect = 256;
  p.matchMode = 1;
  ASSERT_EQ(fpalgo::SetAlgorithmPreset(300, p), 0);
  EXPECT_EQ(p.scoreSlope, 1714);
  EXPECT_EQ(p.scoreIntercept, -7682);
}

// ---------------------------------------------------------------------------------------------
// Refusals leave every byte as it was

// Runs a setter that must refuse on a byte-exact copy of the record and compares all its bytes.
template <typename Setter>
void ExpectRefusedUntouched(const AlgorithmParams& record, Setter setter, const std::string& what) {
  unsigned char before[sizeof(AlgorithmParams)];
  std::memcpy(before, &record, sizeof before);
  AlgorithmParams p;
  std::memcpy(&p, before, sizeof p);
  EXPECT_EQ(setter(p), fpalgo::kParamsOutOfTable) << what;
  EXPECT_EQ(std::memcmp(&p, before, sizeof p), 0) << what;
}

TEST(ParamsSetters, RefusalsLeaveTheRecordUnchanged) {
  ParamsPtr built(fpalgo::BuildCallParams());
  ASSERT_TRUE(built);
  const AlgorithmParams noise = NoiseRecordForPreset(11);
  const AlgorithmParams* records[] = {built.get(), &noise};

  for (const AlgorithmParams* record : records) {
    for (int code : {1300, -1, 1, 99, 101, 805, 1001, 10000, INT_MIN, INT_MAX}) {
      ExpectRefusedUntouched(
          *record, [code](AlgorithmParams& p) { return fpalgo::SetAlgorithmPreset(code, p); },
          "preset " + std::to_string(code));
    }
    for (int mode : {-1, 3, INT_MIN, INT_MAX}) {
      ExpectRefusedUntouched(
          *record, [mode](AlgorithmParams& p) { return fpalgo::SetMatchMode(mode, p); },
          "match mode " + std::to_string(mode));
      ExpectRefusedUntouched(
          *record, [mode](AlgorithmParams& p) { return fpalgo::SetExtractMode(mode, p); },
          "extract mode " + std::to_string(mode));
    }

    struct Lookup {
      int32_t presetCode, scoreTableSelect, matchMode;
    };
    const Lookup outside[] = {{1300, 0, 2}, {1, 0, 2},    {1000, 1, 2},   {1000, 255, 2}, {1000, 257, 2},
                              {1000, -256, 2}, {1000, 512, 0}, {1000, 0, -1}, {1000, 0, 3},   {1000, 256, 3}};
    for (const Lookup& l : outside) {
      AlgorithmParams asked;
      std::memcpy(&asked, record, sizeof asked);
      asked.presetCode = l.presetCode;
      asked.scoreTableSelect = l.scoreTableSelect;
      asked.matchMode = l.matchMode;
      ExpectRefusedUntouched(
          asked, [](AlgorithmParams& p) { return fpalgo::SetScoreCoefficients(p); },
          "coefficients " + std::to_string(l.presetCode) + "/" + std::to_string(l.scoreTableSelect) + "/" +
              std::to_string(l.matchMode));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Modes

TEST(ParamsSetters, MatchModeSetsWeightingAndCoefficients) {
  struct Case {
    int mode;
    int32_t reliabilityWeighting, slope, intercept;  // preset 1000, table 0
  };
  const Case cases[] = {{0, 1, 1911, -3207}, {1, 1, 1766, -5212}, {2, 0, 1047, -4266}};
  for (const Case& c : cases) {
    AlgorithmParams p = NoiseRecord(static_cast<uint32_t>(c.mode) + 40);
    p.presetCode = 1000;
    p.scoreTableSelect = 0;
    AlgorithmParams expected = p;
    expected.matchMode = c.mode;
    expected.reliabilityWeighting = c.reliabilityWeighting;
    expected.scoreSlope = c.slope;
    expected.scoreIntercept = c.intercept;
    ASSERT_EQ(fpalgo::SetMatchMode(c.mode, p), 0);
    EXPECT_TRUE(SameFields(p, expected)) << c.mode;

    // With a table the record cannot look up, the mode is still set and still succeeds.
    AlgorithmParams q = NoiseRecord(static_cast<uint32_t>(c.mode) + 50);
    q.scoreTableSelect = 3;
    expected = q;
    expected.matchMode = c.mode;
    expected.reliabilityWeighting = c.reliabilityWeighting;
    ASSERT_EQ(fpalgo::SetMatchMode(c.mode, q), 0);
    EXPECT_TRUE(SameFields(q, expected)) << c.mode;
  }
}

TEST(ParamsSetters, ExtractModeIsOnlyRecorded) {
  for (int mode : {0, 1, 2}) {
    AlgorithmParams p = NoiseRecord(static_cast<uint32_t>(mode) + 60);
    AlgorithmParams expected = p;
    expected.extractMode = mode;
    ASSERT_EQ(fpalgo::SetExtractMode(mode, p), 0);
    EXPECT_TRUE(SameFields(p, expected)) << mode;
  }
}

// ---------------------------------------------------------------------------------------------
// The per-call record

TEST(CallParams, HoldsExactlyThePerCallValues) {
  ParamsPtr p(fpalgo::BuildCallParams());
  ASSERT_TRUE(p);
  for (const auto& [field, value] : kCallValues) EXPECT_EQ(field.get(*p), value) << field.name;
  EXPECT_EQ(p->workspace, nullptr);

  // The list covers the whole record (the field comparisons of these tests rely on it): written
  // into a zeroed record, it gives the same bytes, padding included, as the zeroed allocation.
  AlgorithmParams expected;
  std::memset(&expected, 0, sizeof expected);
  for (const auto& [field, value] : kCallValues) field.set(expected, value);
  EXPECT_EQ(std::memcmp(p.get(), &expected, sizeof expected), 0);
}

TEST(CallParams, MatchesPreset1000OutsideThePerCallFields) {
  ParamsPtr built(fpalgo::BuildCallParams());
  ASSERT_TRUE(built);
  AlgorithmParams preset{};
  ASSERT_EQ(fpalgo::SetAlgorithmPreset(fpalgo::kCallPresetCode, preset), 0);
  EXPECT_EQ(preset.scoreSlope, 1911);
  EXPECT_EQ(preset.scoreIntercept, -3207);

  AlgorithmParams perCallOnly = *built;
  perCallOnly.extractMode = 0;
  perCallOnly.firstPairEntries = perCallOnly.secondPairLimit = 0;
  perCallOnly.twoWayHigh = 0;
  perCallOnly.matchMode = 0;
  perCallOnly.scoreSlope = preset.scoreSlope;
  perCallOnly.scoreIntercept = preset.scoreIntercept;
  perCallOnly.earlyExitScore = perCallOnly.rotationWindow = 0;
  EXPECT_TRUE(SameFields(perCallOnly, preset));
}

TEST(CallParams, EachCallGetsItsOwnRecord) {
  ParamsPtr a(fpalgo::BuildCallParams());
  ParamsPtr b(fpalgo::BuildCallParams());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  a->rotationWindow = 5;
  EXPECT_EQ(b->rotationWindow, 120);
}

TEST(CallParams, AllocationFailureGivesNoRecord) {
  fpalgo::FailAllocationsAfter(0);
  AlgorithmParams* p = fpalgo::BuildCallParams();
  fpalgo::FailAllocationsAfter(-1);
  EXPECT_EQ(p, nullptr);
  fpalgo::DestroyCallParams(p);  // accepted, does nothing
}

}  // namespace
