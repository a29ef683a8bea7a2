// Scoring the aligned matches of one direction in clusters of matches that share pair entries.
//
// The aligned matches are taken in order; each one no earlier cluster has consumed seeds a
// cluster, which then collects, pass after pass over the matches in order, every unconsumed
// match sharing a first-template or a second-template entry with one already in it (at most
// kMaxClusterSize; the one that fills it stops the collection and stays unconsumed, and so does
// the seed).  A cluster of three matches or fewer adds its best weight; a larger one is divided
// by the entries of the side with fewer distinct entries and adds the best weight of each part.
//
// The passes are followed without rescanning the matches: each entry of the cluster lists its
// matches in order, and a merge over those lists visits exactly the matches a pass would take,
// in the order it would take them.
#pragma once

#include <cstdint>

#include "fpalgo/match_workspace.h"

namespace fpalgo {

struct AlignedMatches {
  const PairMatch* matches;
  const uint16_t* indices;  // into matches, in order
  int32_t count;
  int32_t firstEntries;   // every firstEntry is below this
  int32_t secondEntries;  // every secondEntry is below this
};

// The sum of the clusters' contributions.  The store's per-match arrays (not its matches, which
// aligned may refer to) need room for count matches; scratch must number firstEntries +
// secondEntries entries.
int64_t ScoreClusters(const AlignedMatches& aligned, const MatchStore& store, ClusterScratch& scratch);

}  // namespace fpalgo
