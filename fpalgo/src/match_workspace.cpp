/*
 * Builds the matcher's scratch memory as one block, with the workspace struct at its front and its
 * arrays behind it. The same carving code runs twice, first without a block to learn the size and
 * then on the real block to set the pointers, so both runs must take the same arrays in the same
 * order with the same sizes. The match store starts inside that block, and GrowMatchStore moves it
 * to a separate block that the workspace also owns.
 */
#include "fpalgo/match_workspace.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "fpalgo/alloc.h"

namespace fpalgo {
namespace {

// Lays arrays out one after another in one block: first run on no block to measure it, then on
// the block itself to hand out the pointers.
class BlockCarver {
 public:
  explicit BlockCarver(unsigned char* block) : block_(block) {}

  template <typename T>
  T* Take(size_t count) {
    // Rounds the offset up to the type's alignment: with 5 bytes used, a 4-byte aligned type
    // starts at (5 + 3) / 4 * 4 = 8. Only the offset is aligned, so the block itself must start on
    // a boundary that suits every type taken.
    used_ = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
    T* at = block_ ? reinterpret_cast<T*>(block_ + used_) : nullptr;
    used_ += count * sizeof(T);
    return at;
  }
  size_t used() const { return used_; }

 private:
  unsigned char* block_;
  size_t used_ = 0;
};

void CarveMatchStore(BlockCarver& carver, MatchStore& store, int32_t room) {
  const size_t n = static_cast<size_t>(room);
  store.matches = carver.Take<PairMatch>(n);
  store.kept = carver.Take<uint16_t>(n);
  store.positionState = carver.Take<uint8_t>(n);
  // Two places per match, since each match stands in the list of its first entry and in that of
  // its second.
  store.entryPositions = carver.Take<uint16_t>(2 * n);
  store.entrySlots = carver.Take<int32_t>(2 * n);
  // One bit per match. The extra word matches the clusterer, which clears count / 64 + 1 words: a
  // full room of 64 needs 2.
  store.queued = carver.Take<uint64_t>(n / 64 + 1);
  store.displacements = carver.Take<MatchDisplacement>(n);
  store.crowded = carver.Take<uint16_t>(n);
  store.entryPair = carver.Take<uint32_t>(n);
  store.openMatches = carver.Take<uint64_t>(n / 64 + 1);
  store.room = room;
}

struct WorkspaceSizes {
  int32_t firstEntries;   // slots A and B
  int32_t secondEntries;  // slot C
  int32_t histogram;
};

// Brings the caller's parameters into range before they size anything; a negative count becomes 0,
// and the histogram never falls below kLengthHistogramRoom.
WorkspaceSizes SizesFor(const AlgorithmParams& params) {
  WorkspaceSizes sizes;
  sizes.firstEntries = std::clamp(params.firstPairEntries, 0, kSlotPairEntryRoom);
  sizes.secondEntries = std::clamp(params.secondPairLimit, 0, std::min(kSlotPairEntryRoom, kSlotMaxPairs));
  sizes.histogram = std::max(kLengthHistogramRoom, std::clamp(params.maxPairDistance, 0, kPairLengthLimit));
  return sizes;
}

void CarveSlot(BlockCarver& carver, TemplateSlot& slot, int32_t entries) {
  slot.entries = carver.Take<MinutiaPair>(static_cast<size_t>(entries));
  slot.binEntries = carver.Take<BinnedEntry>(static_cast<size_t>(entries));
  slot.entryRoom = entries;
}

// Everything but the match store's growth, in one block that starts with the workspace itself.
void CarveWorkspace(BlockCarver& carver, MatchWorkspace*& ws, const WorkspaceSizes& sizes) {
  ws = carver.Take<MatchWorkspace>(1);
  MatchWorkspace scratch;  // takes the pointers of the measuring run (the arrays are all carved)
  MatchWorkspace& w = ws ? *ws : scratch;
  CarveSlot(carver, w.slotA, sizes.firstEntries);
  CarveSlot(carver, w.slotB, sizes.firstEntries);
  CarveSlot(carver, w.slotC, sizes.secondEntries);

  w.candidates.candidates = carver.Take<PairCandidate>(kSlotMaxPairs);
  w.candidates.chosenRoom = sizes.firstEntries / 2;
  w.candidates.chosen = carver.Take<uint16_t>(static_cast<size_t>(w.candidates.chosenRoom));
  w.candidates.histogramRoom = sizes.histogram;
  w.candidates.lengthHistogram = carver.Take<int32_t>(static_cast<size_t>(sizes.histogram));

  w.rotationHistogram = carver.Take<int64_t>(kAngleBins);
  w.rotationMask = carver.Take<uint8_t>(kAngleBins);
  w.translationX = carver.Take<int32_t>(kTranslationBins);
  w.translationY = carver.Take<int32_t>(kTranslationBins);
  w.translationSmooth = carver.Take<int32_t>(kTranslationBins);

  // Any two slots may be compared, so the clustering numbers up to twice the larger room.
  ClusterScratch& c = w.clusters;
  c.entryRoom = 2 * std::max(sizes.firstEntries, sizes.secondEntries);
  const size_t entries = static_cast<size_t>(c.entryRoom);
  c.listStart = carver.Take<int32_t>(entries + 1);
  c.cursor = carver.Take<int32_t>(entries);
  c.windowEnd = carver.Take<int32_t>(entries);
  c.marked = carver.Take<uint8_t>(entries);
  c.partBest = carver.Take<uint8_t>(entries);
  // One window per entry is enough, because an entry is marked once per cluster and leaves at most
  // one window when that happens.
  c.pending = carver.Take<ClusterWindow>(entries);
  c.members = carver.Take<uint16_t>(kMaxClusterSize);
  // Each member of a cluster brings in at most its two entries.
  c.markedEntries = carver.Take<int32_t>(2 * kMaxClusterSize);
  c.tallies = carver.Take<ClusterScratch::Tally>(entries);
  c.stamp = carver.Take<int32_t>(entries);
  c.touched = carver.Take<int32_t>(entries);

  w.binFieldRoom = std::max(sizes.firstEntries, sizes.secondEntries);
  const size_t fields = static_cast<size_t>(w.binFieldRoom) + 8;
  w.binLengths = carver.Take<int16_t>(fields);
  w.binAnglesAtFirst = carver.Take<int16_t>(fields);
  w.binAnglesAtSecond = carver.Take<int16_t>(fields);
  w.binDirectionsFirst = carver.Take<int16_t>(fields);
  w.binDirectionsSecond = carver.Take<int16_t>(fields);
  w.passingReferences = carver.Take<PassingReference>(fields);
  w.firstEnds = carver.Take<EntryEnds>(fields);
  w.secondEnds = carver.Take<EntryEnds>(fields);

  CarveMatchStore(carver, w.store, kInitialMatchRoom);
}

}  // namespace

MatchWorkspace* AllocMatchWorkspace(const AlgorithmParams& params) {
  const WorkspaceSizes sizes = SizesFor(params);
  BlockCarver measure(nullptr);
  MatchWorkspace* none = nullptr;
  CarveWorkspace(measure, none, sizes);

  // Only the workspace's own fields start at zero; every array is written before it is read.
  auto* block = static_cast<unsigned char*>(AllocateUninitialized(measure.used()));
  if (!block) return nullptr;
  // The workspace must be constructed before the second carving, which writes the array pointers
  // into its fields. It is the first thing carved, so ws equals block and FreeMatchWorkspace can
  // release the whole block through it.
  new (block) MatchWorkspace();
  BlockCarver carve(block);
  MatchWorkspace* ws = nullptr;
  CarveWorkspace(carve, ws, sizes);
  SetRotationMask(ws->rotationMask, params.rotationWindow);
  return ws;
}

void FreeMatchWorkspace(MatchWorkspace* workspace) {
  if (!workspace) return;
  // The grown block is reachable only through the workspace, so it goes first.
  Release(workspace->grownStore);
  workspace->~MatchWorkspace();
  Release(workspace);
}

// Sets the bins within the window on both sides of direction 0, wrapping round: a window of 3 sets
// 0 to 2 and 237 to 239. A window of 0 or less sets none, and one of half a turn or more sets all.
void SetRotationMask(uint8_t* mask, int32_t window) {
  const int32_t w = std::clamp(window, 0, kDirections / 2);
  std::fill_n(mask, kDirections, uint8_t{0});
  std::fill_n(mask, w, uint8_t{1});
  std::fill_n(mask + kDirections - w, w, uint8_t{1});
}

// True can mean less room than was asked for, as the request is first capped at kMaxStoredMatches;
// callers should go by store.room. On failure the old store stays in use, unchanged. After a
// growth, pointers taken from the old store must be fetched again.
bool GrowMatchStore(MatchWorkspace& ws, int32_t room) {
  room = std::min(room, kMaxStoredMatches);
  if (room <= ws.store.room) return true;
  BlockCarver measure(nullptr);
  MatchStore grown;
  CarveMatchStore(measure, grown, room);
  auto* block = static_cast<unsigned char*>(AllocateUninitialized(measure.used()));
  if (!block) return false;
  BlockCarver carve(block);
  CarveMatchStore(carve, grown, room);
  // Only the matches found so far carry over; the other arrays start with undefined contents. The
  // copy has to come before the release, since after an earlier growth the old matches lie in
  // grownStore.
  std::memcpy(grown.matches, ws.store.matches, static_cast<size_t>(ws.matchCount) * sizeof(PairMatch));
  Release(ws.grownStore);
  ws.grownStore = block;
  ws.store = grown;
  return true;
}

}  // namespace fpalgo
