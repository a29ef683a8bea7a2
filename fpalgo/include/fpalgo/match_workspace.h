// The matcher's working memory and the pair tables of the templates it compares.
//
// A pair entry describes two minutiae of one template by what a shift or a turn of the finger
// leaves alone: the pair's length and the angle of each minutia's direction to the line joining
// them.  The first template of a comparison keeps its shortest pairs both ways round, the second
// keeps every pair once; both are grouped by the angle at the first minutia, so the scoring only
// compares entries whose angles are close.
//
// One MatchWorkspace serves one comparison (both directions).  It is a single block sized from
// the call's parameters; only the match list grows, in blocks of its own, when a comparison finds
// more pair matches than the block holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fpalgo/feature_record.h"
#include "fpalgo/geometry.h"
#include "fpalgo/params.h"
#include "fpalgo/template.h"

namespace fpalgo {

// A slot holds what a feature record can carry: 120 minutiae and 3 cores.
constexpr int kSlotMaxMinutiae = kRecordMaxMinutiae;
constexpr int kSlotMaxSingular = kRecordSingularSlots;
constexpr int kSlotMaxPairs = kSlotMaxMinutiae * (kSlotMaxMinutiae - 1) / 2;  // 7,140
// Room of a slot's pair-entry array, whatever the parameters ask for.
constexpr int kSlotPairEntryRoom = 5000;
// Coordinates a slot accepts from a template (records give x < 256 and y < 512).
constexpr int kSlotCoordinateLimit = 4096;
// Pair lengths never exceed kHypotOutOfRange, so a longer limit changes nothing.
constexpr int kPairLengthLimit = kHypotOutOfRange + 1;

constexpr int kAngleBins = kDirections;  // one per angle at first, 0..239
constexpr int kLengthHistogramRoom = 400;
constexpr int kTranslationBins = 2048;

// The kept list holds 16-bit match indices and 0xFFFF is its mark of an entry removed, so only
// the first 65,535 matches of a direction can go on past the pair matching.
constexpr uint16_t kNoMatch = 0xFFFF;
constexpr int kMaxStoredMatches = kNoMatch;
constexpr int kInitialMatchRoom = 1500;

// One directed pair of minutiae of a template.
struct MinutiaPair {
  int32_t length;         // IntHypot2 of the coordinate differences (odd)
  int32_t lineDirection;  // 0..119: direction from first to second, folded onto a half turn
  int32_t angleAtFirst;   // 0..239: line direction from the first minutia, less its direction
  int32_t angleAtSecond;  // 0..239: the same from the second minutia back to the first
  int32_t first;          // minutia indices in the template
  int32_t second;
};

// The minutiae of a slot.  Minutia types are not kept: nothing in the matcher reads them.
struct SlotTemplate {
  int32_t count;
  int32_t x[kSlotMaxMinutiae];
  int32_t y[kSlotMaxMinutiae];
  int32_t direction[kSlotMaxMinutiae];
  int32_t reliability[kSlotMaxMinutiae];
  int32_t singularCount;
  int32_t singularX[kSlotMaxSingular];
  int32_t singularY[kSlotMaxSingular];
  int32_t singularType[kSlotMaxSingular];
};

// A bin's reference to a pair entry, with the fields the pair matching compares.
struct BinnedEntry {
  uint16_t entry;
  int16_t length;
  int16_t angleAtFirst;
  int16_t angleAtSecond;
};

// One template with its pair tables.
struct TemplateSlot {
  SlotTemplate tmpl;
  MinutiaPair* entries;  // entryRoom entries, the first entryCount in use
  int32_t entryRoom;
  int32_t entryCount;
  // Angle bins: bin b lists the entries binEntries[binStart[b] .. binStart[b + 1]) whose angle
  // at first is b, in entry order (the order in which they were appended).
  int32_t binStart[kAngleBins + 1];
  BinnedEntry* binEntries;  // entryRoom references
  int32_t longest;       // largest length in use plus 1, or 0 (first template only)
  bool hasCore;          // the template has exactly one core and core weighting is on
  int32_t coreDistance[kSlotMaxMinutiae];
  int32_t centreX;  // middle of the minutiae's bounding box (second template only)
  int32_t centreY;
};

struct PairCandidate {
  uint16_t length;
  uint16_t first;
  uint16_t second;
};

// Candidate pairs of a first template, the order in which they are used, and the histogram of
// their lengths that orders them.
struct PairCandidateList {
  PairCandidate* candidates;  // kSlotMaxPairs: every pair of 120 minutiae
  int32_t count;
  uint16_t* chosen;  // chosenRoom references to candidates, in the order used
  int32_t chosenRoom;
  int32_t* lengthHistogram;  // histogramRoom counters
  int32_t histogramRoom;
};

// A pair match: a first-template entry s and a second-template entry r whose geometry agrees.
struct PairMatch {
  uint16_t secondEntry;  // r, in the second slot
  uint16_t firstEntry;   // s, in the first slot
  uint8_t weight;        // 1..255
};

// How far a kept match's minutiae in the second template lie from their partners in the first
// (first minus second), once the second template is turned.
struct MatchDisplacement {
  int16_t x1, y1, x2, y2;
};

// A pair entry's minutiae, where they lie, and its line direction, side by side for the votes.
struct EntryEnds {
  int16_t x1, y1, x2, y2;
  int16_t lineDirection;
};

// Storage of the matches of one direction and of everything the later stages keep per match.
// All arrays have room entries; the list grows by replacing the whole store.
struct MatchStore {
  PairMatch* matches;
  uint16_t* kept;            // KeptMatchList: indices into matches, later the aligned ones
  uint8_t* positionState;    // per aligned match, for the clustering
  uint16_t* entryPositions;  // two per aligned match: grouped by first and by second entry
  int32_t* entrySlots;       // two per aligned match: its places in entryPositions
  uint64_t* queued;          // one bit per aligned match (room / 64 + 1 words), for the clustering
  MatchDisplacement* displacements;  // per kept match, from the translation votes
  uint16_t* crowded;         // the aligned matches of the clusters that have to be followed pass by pass
  uint32_t* entryPair;       // per aligned match: its first entry, and its second entry above 16 bits
  uint64_t* openMatches;     // one bit per aligned match not consumed (room / 64 + 1 words)
  int32_t room;
};

// The matches of an entry that the next pass still has to visit: its list up to end.
struct ClusterWindow {
  int32_t entry;
  int32_t end;
};

constexpr int kMaxClusterSize = 255;

// Per-entry scratch of the clustering; the two slots' entries are numbered side by side.
struct ClusterScratch {
  int32_t entryRoom;        // first-slot plus second-slot entries it can number
  int32_t* listStart;       // entryRoom + 1
  int32_t* cursor;          // entryRoom
  int32_t* windowEnd;       // entryRoom
  uint8_t* marked;          // entryRoom
  uint8_t* partBest;        // entryRoom
  ClusterWindow* pending;   // entryRoom
  uint16_t* members;        // kMaxClusterSize
  int32_t* markedEntries;   // 2 × kMaxClusterSize
  // The entries that share matches, joined into groups: per entry, its link towards the group's
  // root and, at a root, the group's tally.
  struct Tally {
    int32_t link;
    int32_t matches;
    int32_t firsts, seconds;      // distinct entries of either side
    int32_t firstSum, secondSum;  // their best weights, summed
    int32_t best;
  };
  Tally* tallies;     // entryRoom
  int32_t* touched;   // entryRoom: the entries the matches name, in the order first named
  int32_t* stamp;     // entryRoom: the number of the cluster that last took the entry
};

// A second-template reference that passed the pair matching's wide scan: its place in the bins,
// where its three differences lie in the weight table, and the two rotation bins it votes for.
struct PassingReference {
  uint16_t reference;
  uint16_t weightIndex;
  int16_t rotationFirst;
  int16_t rotationSecond;
};

struct MatchWorkspace {
  TemplateSlot slotA;  // the first record's template
  TemplateSlot slotB;  // the second record's
  TemplateSlot slotC;  // the working copy that is turned and shifted
  PairCandidateList candidates;

  MatchStore store;
  void* grownStore;  // the block that holds store once it has outgrown the workspace, or null
  int64_t matchesFound;   // pair matches of the direction, stored or not
  int32_t matchCount;     // stored ones: min(matchesFound, kMaxStoredMatches)
  int32_t keptCount;

  int64_t* rotationHistogram;  // kAngleBins counters
  uint8_t* rotationMask;        // kAngleBins flags
  int32_t* translationX;        // kTranslationBins counters each
  int32_t* translationY;
  int32_t* translationSmooth;

  ClusterScratch clusters;

  // The second template's bin references field by field (lengths, angles at first and at second),
  // with room for a last group of eight read past the end, for the pair matching's wide scan.
  int16_t* binLengths;
  int16_t* binAnglesAtFirst;
  int16_t* binAnglesAtSecond;
  // With them, the directions of each reference's first and second minutiae, which the rotation
  // votes of a match read.
  int16_t* binDirectionsFirst;
  int16_t* binDirectionsSecond;
  PassingReference* passingReferences;  // as many as the fields, for one first-template entry
  EntryEnds* firstEnds;   // binFieldRoom each: the first and the second slot's entries, for the votes
  EntryEnds* secondEnds;
  int32_t binFieldRoom;   // references they hold, the eight past the end not counted
};

// A workspace for the parameters' pair limits and lengths, or null when memory runs out.
MatchWorkspace* AllocMatchWorkspace(const AlgorithmParams& params);
// Releases the workspace and any match storage it grew; null is accepted.
void FreeMatchWorkspace(MatchWorkspace* workspace);

// Rotations allowed by a window of w steps either side of 0 (at most 120: every rotation).  A new
// workspace has the mask of its parameters' window.
void SetRotationMask(uint8_t* mask, int32_t window);

// Makes room for at least `room` matches (at most kMaxStoredMatches), keeping the stored ones;
// false when memory runs out, the store then being as it was.
bool GrowMatchStore(MatchWorkspace& workspace, int32_t room);

// Fills the line direction and the two angles of an entry whose first and second are set.
void PairGeometry(MinutiaPair& entry, const int32_t* x, const int32_t* y, const int32_t* direction);

// First template: the pairs with lower ≤ length < upper, each stored as two consecutive entries
// (first→second, then second→first).  Fewer than entryLimit / 2 are all kept in the order found;
// otherwise the entryLimit / 2 shortest, shortest first.  Returns the number of entries.
int BuildPairList(TemplateSlot& slot, PairCandidateList& candidates, int entryLimit, int upper, int lower);
// Second template: every pair with lower < length < upper in the order found, one way round, at
// most pairLimit of them, found by way of the candidate list.  Returns the number of entries.
int BuildPairBins(TemplateSlot& slot, PairCandidateList& scratch, int pairLimit, int upper, int lower);

// Pair tables and core distances of the first template; params.workspace holds the candidates.
void PrepareFirstTemplate(const AlgorithmParams& params, TemplateSlot& slot);
// Pair tables, core distances (when wanted) and centre of the second template.
void PrepareSecondTemplate(const AlgorithmParams& params, TemplateSlot& slot, int upper, bool coreWanted);
// Copies the minutiae and singular points; pair tables, core distances and centre stay.
void CopyTemplate(TemplateSlot& destination, const TemplateSlot& source);

// Loads a template into a slot; false (slot unchanged) when it has more minutiae or singular
// points than a slot holds, a coordinate outside 0..kSlotCoordinateLimit − 1 or a direction
// outside 0..239.
bool LoadTemplate(TemplateSlot& slot, const MinutiaeTemplate& tmpl);
// Reads a feature record into a slot; false when the record is refused (not of type 1, or no
// minutiae).
bool LoadRecord(TemplateSlot& slot, const uint8_t* record);

}  // namespace fpalgo
