// The minutiae matcher: two feature records in, a raw score out, and the similarity a host sees.
//
// One direction of a comparison (MatchPairs) matches the first template's pairs against the
// second's by their rotation-free geometry, turns the second template by the rotation the
// matched minutiae agree on, shifts it by the translation they vote for, and scores the matches
// whose minutiae then coincide, in clusters.  A hopeless direction ends after the pair matching
// or after the translation votes.  MatchTemplates averages both directions when the first score
// lies in the middle band.  All arithmetic is integer and truncating.
#pragma once

#include <cstdint>
#include <optional>

#include "fpalgo/match_workspace.h"
#include "fpalgo/params.h"

namespace fpalgo {

// MatchTemplates' result when working memory runs out.
constexpr int32_t kMatchOutOfMemory = -2;

// Raw scores are clamped to 0..kRawScoreClamp before they are mapped to a similarity.
constexpr int32_t kRawScoreClamp = 1000;

// What one direction of a comparison did.
struct DirectionTrace {
  int stagesRun;          // 1: ended after the pair matching; 3: after the votes; 5: scored
  int32_t score;          // what the direction returned
  int32_t early;          // score after the pair matching
  int32_t second;         // after the translation votes
  int32_t final;          // after the clusters (never negative)
  int64_t matchesFound;   // pair matches, stored or not
  int32_t matchesStored;  // the first kMaxStoredMatches of them
  int32_t kept;           // matches whose line directions agree after the turn
  int32_t aligned;        // kept matches whose minutiae coincide after the shift
  int32_t rotation;       // 0..239
  int32_t shiftX;
  int32_t shiftY;
};

struct MatchTrace {
  DirectionTrace forward;
  DirectionTrace reverse;
  bool reverseRun;
};

// Raw score of two feature records: 0 or more, 0 when either is refused or null, and
// kMatchOutOfMemory when working memory runs out.  Builds and releases its own parameters.
int32_t MatchTemplates(const uint8_t* first, const uint8_t* second);

// MatchTemplates with the caller's parameters.  Makes params.workspace when it has none; the
// workspace stays in the record, which releases it (DestroyCallParams).
int32_t MatchRecords(AlgorithmParams& params, const uint8_t* first, const uint8_t* second,
                     MatchTrace* trace = nullptr);

// One direction: first and second are slots of params.workspace, the first prepared as a first
// template and the second as a second one; the second is turned and shifted.  The score may be
// negative; nullopt when memory runs out.
std::optional<int32_t> MatchPairs(TemplateSlot& first, TemplateSlot& second, int32_t earlyExitScore,
                                  AlgorithmParams& params, DirectionTrace* trace = nullptr);

// The score of a sum of weights, normalised by the first template's entry count.
int32_t PairScore(const AlgorithmParams& params, int32_t entryCount, int64_t sum);

// The stages of MatchPairs, in order; each works on params.workspace.
// Pair matching: fills the match list and the rotation histogram; the sum of every first entry's
// best weight, or nullopt when the match list cannot grow.
std::optional<int64_t> CollectPairMatches(const TemplateSlot& first, const TemplateSlot& second,
                                          const AlgorithmParams& params);
// Smooths the rotation histogram in place and returns the rotation (0..239) of the second
// template onto the first: the centroid around the peak, or the peak itself when no bin near it
// stands clear of half the peak and of 20.
int32_t EstimateRotation(int64_t* histogram, const uint8_t* mask);
// Turns the slot's minutiae about its centre and its pair entries' line directions.
void TurnTemplate(TemplateSlot& slot, int32_t rotation);
// Translation votes of the matches whose line directions agree; fills the kept list.  Returns the
// sum of every first entry's best weight among them.
int64_t VoteTranslations(const TemplateSlot& first, const TemplateSlot& second, const AlgorithmParams& params);
// Smooths a translation histogram (using smooth as scratch) and returns the shift it votes for.
int32_t FindTranslationPeak(int32_t* histogram, int32_t* smooth);
void ShiftTemplate(TemplateSlot& slot, int32_t dx, int32_t dy);
// Keeps the matches whose minutiae coincide and scores them in clusters.
int64_t ScoreAlignedMatches(const TemplateSlot& first, const TemplateSlot& second, const AlgorithmParams& params);

// The similarity of a raw score: a step function from 0.03 to 0.48, then 1.0 from raw 57 on.
float SimilarityMapping(int32_t raw);

// FP_FeatureMatch: 1 with the similarity written; -1 (nothing written) for a null pointer; -2
// when memory runs out, with the similarity of raw score 0 written.
int FeatureMatch(const uint8_t* first, const uint8_t* second, float* similarity);

}  // namespace fpalgo
