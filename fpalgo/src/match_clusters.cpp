#include "fpalgo/match_clusters.h"

#include <algorithm>

namespace fpalgo {
namespace {

constexpr uint8_t kConsumed = 1;
constexpr uint8_t kMember = 2;
// A match waits in the current pass through its first entry, through its second, or both.
constexpr uint8_t kQueuedFirst = 4;
constexpr uint8_t kQueuedSecond = 8;

// One run over the aligned matches of a direction.  Positions are indices into the aligned list;
// entries are numbered first-template entries first, then second-template entries.
class Clusterer {
 public:
  Clusterer(const AlignedMatches& aligned, const MatchStore& store, ClusterScratch& scratch)
      : a_(aligned), state_(store.positionState), positions_(store.entryPositions), slots_(store.entrySlots),
        queued_(store.queued), s_(scratch) {}

  int64_t Run() {
    std::fill_n(state_, a_.count, uint8_t{0});
    std::fill_n(queued_, a_.count / 64 + 1, uint64_t{0});
    const int32_t entries = a_.firstEntries + a_.secondEntries;
    std::fill_n(s_.marked, entries, uint8_t{0});
    std::fill_n(s_.partBest, entries, uint8_t{0});
    BuildEntryLists();
    int64_t total = 0;
    for (int32_t seed = 0; seed < a_.count; ++seed)
      if (!(state_[seed] & kConsumed)) total += Collect(seed);
    return total;
  }

 private:
  const PairMatch& At(int32_t p) const { return a_.matches[a_.indices[p]]; }
  int32_t FirstEntry(int32_t p) const { return At(p).firstEntry; }
  int32_t SecondEntry(int32_t p) const { return a_.firstEntries + At(p).secondEntry; }
  bool Free(int32_t p) const { return (state_[p] & (kConsumed | kMember)) == 0; }

  // For every entry, the positions of its matches in ascending order.
  void BuildEntryLists() {
    const int32_t entries = a_.firstEntries + a_.secondEntries;
    int32_t* start = s_.listStart;
    std::fill_n(start, entries + 1, 0);
    for (int32_t p = 0; p < a_.count; ++p) {
      ++start[FirstEntry(p) + 1];
      ++start[SecondEntry(p) + 1];
    }
    for (int32_t e = 0; e < entries; ++e) start[e + 1] += start[e];
    int32_t* next = s_.cursor;
    std::copy_n(start, entries, next);
    for (int32_t p = 0; p < a_.count; ++p) {
      slots_[2 * p] = next[FirstEntry(p)]++;
      slots_[2 * p + 1] = next[SecondEntry(p)]++;
      positions_[slots_[2 * p]] = static_cast<uint16_t>(p);
      positions_[slots_[2 * p + 1]] = static_cast<uint16_t>(p);
    }
  }

  // Moves the entry's cursor to its next free match inside its window and queues that match.
  void Seek(int32_t e) {
    int32_t& c = s_.cursor[e];
    while (c < s_.windowEnd[e] && !Free(positions_[c])) ++c;
    if (c >= s_.windowEnd[e]) return;
    Queue(positions_[c], e);
  }

  // The pass's queue: a bit per match that waits, and in its state the entries it waits through
  // (each match is on two lists, so at most two).  A pass only moves on, so the next match is
  // the first bit set from the pass's place.
  void Queue(int32_t p, int32_t e) {
    state_[p] |= e == FirstEntry(p) ? kQueuedFirst : kQueuedSecond;
    queued_[p >> 6] |= uint64_t{1} << (p & 63);
    ++waiting_;
    lastWord_ = std::max(lastWord_, p >> 6);
  }

  // Takes one entry through which the earliest waiting match waits; the match's position.
  int32_t Unqueue(int32_t& e) {
    while (queued_[word_] == 0) ++word_;
    const int32_t p = word_ * 64 + __builtin_ctzll(queued_[word_]);
    if (state_[p] & kQueuedFirst) {
      state_[p] &= static_cast<uint8_t>(~kQueuedFirst);
      e = FirstEntry(p);
    } else {
      state_[p] &= static_cast<uint8_t>(~kQueuedSecond);
      e = SecondEntry(p);
    }
    if (!(state_[p] & (kQueuedFirst | kQueuedSecond))) queued_[word_] &= queued_[word_] - 1;
    --waiting_;
    return p;
  }

  // Empties the queue of a cluster that stopped full.
  void ClearQueue() {
    for (; word_ <= lastWord_; ++word_) {
      for (uint64_t bits = queued_[word_]; bits; bits &= bits - 1)
        state_[word_ * 64 + __builtin_ctzll(bits)] &= static_cast<uint8_t>(~(kQueuedFirst | kQueuedSecond));
      queued_[word_] = 0;
    }
    waiting_ = 0;
  }

  // An entry joins the cluster as the match at position p joins it, p lying at `slot` of the
  // entry's list: its matches after p are reached later in this pass, those before it only in
  // the next one.
  void Mark(int32_t e, int32_t slot) {
    if (s_.marked[e]) return;
    s_.marked[e] = 1;
    s_.markedEntries[markedCount_++] = e;
    const int32_t before = slot, after = slot + 1;
    if (before > s_.listStart[e]) s_.pending[pendingCount_++] = {e, before};
    if (after < s_.listStart[e + 1]) {
      s_.cursor[e] = after;
      s_.windowEnd[e] = s_.listStart[e + 1];
      Seek(e);
    }
  }

  // The next match of the current pass in order, or -1 when the pass is over.
  int32_t NextOfPass() {
    while (waiting_ > 0) {
      int32_t e;
      const int32_t p = Unqueue(e);
      ++s_.cursor[e];
      Seek(e);
      if (Free(p)) return p;  // else it joined through its other entry
    }
    return -1;
  }

  // Starts the next pass over the windows the last one left behind; false when there are none.
  bool StartPass() {
    const int32_t windows = pendingCount_;
    pendingCount_ = 0;
    word_ = 0;
    for (int32_t i = 0; i < windows; ++i) {
      const ClusterWindow w = s_.pending[i];
      s_.cursor[w.entry] = s_.listStart[w.entry];
      s_.windowEnd[w.entry] = w.end;
      Seek(w.entry);
    }
    return waiting_ > 0;
  }

  int64_t Collect(int32_t seed) {
    waiting_ = pendingCount_ = markedCount_ = memberCount_ = 0;
    word_ = lastWord_ = 0;
    AddMember(seed);
    // The seed's own entries from the start of their lists: the seed itself is never free.
    Mark(FirstEntry(seed), s_.listStart[FirstEntry(seed)] - 1);
    Mark(SecondEntry(seed), s_.listStart[SecondEntry(seed)] - 1);
    for (bool full = false; !full;) {
      for (int32_t p = NextOfPass(); p >= 0; p = NextOfPass()) {
        AddMember(p);
        if (memberCount_ == kMaxClusterSize) {
          full = true;  // the match that fills the cluster stays unconsumed
          break;
        }
        state_[p] |= kConsumed;
        Mark(FirstEntry(p), slots_[2 * p]);
        Mark(SecondEntry(p), slots_[2 * p + 1]);
      }
      if (!full && !StartPass()) break;
    }
    if (waiting_ > 0) ClearQueue();
    const int64_t score = ClusterContribution();
    for (int32_t i = 0; i < markedCount_; ++i) s_.marked[s_.markedEntries[i]] = 0;
    for (int32_t i = 0; i < memberCount_; ++i) state_[s_.members[i]] &= static_cast<uint8_t>(~kMember);
    return score;
  }

  void AddMember(int32_t p) {
    state_[p] |= kMember;
    s_.members[memberCount_++] = static_cast<uint16_t>(p);
  }

  int64_t ClusterContribution() {
    int32_t best = 0;
    for (int32_t i = 0; i < memberCount_; ++i) best = std::max<int32_t>(best, At(s_.members[i]).weight);
    if (memberCount_ <= 3) return best;

    // Best weight per entry on both sides (weights are at least 1, so 0 marks an entry not seen).
    int32_t firstDistinct = 0, secondDistinct = 0;
    for (int32_t i = 0; i < memberCount_; ++i) {
      const int32_t p = s_.members[i];
      const uint8_t w = At(p).weight;
      uint8_t& f = s_.partBest[FirstEntry(p)];
      uint8_t& r = s_.partBest[SecondEntry(p)];
      firstDistinct += f == 0;
      secondDistinct += r == 0;
      f = std::max(f, w);
      r = std::max(r, w);
    }
    const bool bySecond = firstDistinct > secondDistinct;
    int64_t sum = 0;
    for (int32_t i = 0; i < memberCount_; ++i) {
      const int32_t p = s_.members[i];
      uint8_t& part = s_.partBest[bySecond ? SecondEntry(p) : FirstEntry(p)];
      sum += part;
      part = 0;
    }
    for (int32_t i = 0; i < memberCount_; ++i) {
      const int32_t p = s_.members[i];
      s_.partBest[bySecond ? FirstEntry(p) : SecondEntry(p)] = 0;
    }
    return sum;
  }

  const AlignedMatches& a_;
  uint8_t* state_;
  uint16_t* positions_;
  int32_t* slots_;
  uint64_t* queued_;
  ClusterScratch& s_;
  int32_t waiting_ = 0;   // entries queued, counting a match waiting through both twice
  int32_t word_ = 0;      // the pass's place in queued_: no bit is set before this word
  int32_t lastWord_ = 0;  // no bit is set after this word
  int32_t pendingCount_ = 0;
  int32_t markedCount_ = 0;
  int32_t memberCount_ = 0;
};

}  // namespace

int64_t ScoreClusters(const AlignedMatches& aligned, const MatchStore& store, ClusterScratch& scratch) {
  return Clusterer(aligned, store, scratch).Run();
}

}  // namespace fpalgo
