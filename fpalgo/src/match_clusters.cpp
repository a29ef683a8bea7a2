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
        queued_(store.queued), pair_(store.entryPair), open_(store.openMatches), s_(scratch) {}

  int64_t Run() {
    std::fill_n(state_, a_.count, uint8_t{0});
    std::fill_n(queued_, a_.count / 64 + 1, uint64_t{0});
    const int32_t entries = a_.firstEntries + a_.secondEntries;
    std::fill_n(s_.marked, entries, uint8_t{0});
    std::fill_n(s_.partBest, entries, uint8_t{0});
    std::fill_n(s_.stamp, entries, -1);
    // Every match starts open: whole words of ones, and the last word's bits up to the count.
    const int32_t words = (a_.count + 63) / 64;
    std::fill_n(open_, words, ~uint64_t{0});
    if (a_.count % 64) open_[words - 1] = (uint64_t{1} << (a_.count % 64)) - 1;
    for (int32_t p = 0; p < a_.count; ++p)
      pair_[p] = At(p).firstEntry | static_cast<uint32_t>(a_.firstEntries + At(p).secondEntry) << 16;
    int64_t total = 0;
    for (int32_t seed = 0; seed < a_.count; ++seed) {
      if (state_[seed] & kConsumed) continue;
      if (direct_) {
        int64_t score;
        if (CollectDirectly(seed, score)) {
          total += score;
          continue;
        }
        direct_ = ++misses_ < kMaxMisses;
      }
      if (!listsBuilt_) BuildEntryLists();
      listsBuilt_ = true;
      total += Collect(seed);
      for (int32_t i = 0; i < memberCount_; ++i) Close(s_.members[i]);
    }
    return total;
  }

 private:
  const PairMatch& At(int32_t p) const { return a_.matches[a_.indices[p]]; }
  int32_t FirstEntry(int32_t p) const { return static_cast<int32_t>(pair_[p] & 0xFFFF); }
  int32_t SecondEntry(int32_t p) const { return static_cast<int32_t>(pair_[p] >> 16); }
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

  // Takes a consumed match out of the open ones.
  void Close(int32_t p) {
    if (state_[p] & kConsumed) open_[p >> 6] &= ~(uint64_t{1} << (p & 63));
  }

  // The passes as they read: each goes over the open matches in order, the cluster's entries
  // marked with its stamp.  That is quick when the cluster fills up soon, as it does in a crowd
  // of matches; when the passes have looked at kDirectVisits matches without that, the cluster
  // is undone (false) and followed by the entries' lists instead.
  bool CollectDirectly(int32_t seed, int64_t& score) {
    const int32_t stamp = ++stamp_;
    int32_t* mark = s_.stamp;
    memberCount_ = 0;
    AddMember(seed);
    mark[pair_[seed] & 0xFFFF] = mark[pair_[seed] >> 16] = stamp;
    int32_t visits = 0;
    bool full = false;
    const int32_t words = (a_.count + 63) / 64;
    for (bool added = true; added && !full;) {
      added = false;
      for (int32_t w = 0; w < words && !full; ++w) {
        for (uint64_t bits = open_[w]; bits; bits &= bits - 1) {
          const int32_t p = w * 64 + __builtin_ctzll(bits);
          if (!Free(p)) continue;
          if (++visits > kDirectVisits) {
            for (int32_t i = 0; i < memberCount_; ++i)
              state_[s_.members[i]] &= static_cast<uint8_t>(~(kMember | kConsumed));
            return false;
          }
          const uint32_t e = pair_[p];
          if (mark[e & 0xFFFF] != stamp && mark[e >> 16] != stamp) continue;
          AddMember(p);
          if (memberCount_ == kMaxClusterSize) {
            full = true;  // the match that fills the cluster stays unconsumed
            break;
          }
          state_[p] |= kConsumed;
          mark[e & 0xFFFF] = mark[e >> 16] = stamp;
          added = true;
        }
      }
    }
    score = ClusterContribution();
    for (int32_t i = 0; i < memberCount_; ++i) {
      state_[s_.members[i]] &= static_cast<uint8_t>(~kMember);
      Close(s_.members[i]);
    }
    return true;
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
    uint8_t* partBest = s_.partBest;
    for (int32_t i = 0; i < memberCount_; ++i) {
      const int32_t p = s_.members[i];
      uint8_t& part = partBest[bySecond ? SecondEntry(p) : FirstEntry(p)];
      sum += part;
      part = 0;
    }
    // A large cluster clears the whole array at once rather than entry by entry.
    const int32_t entries = a_.firstEntries + a_.secondEntries;
    if (16 * memberCount_ >= entries) {
      std::fill_n(partBest, entries, uint8_t{0});
      return sum;
    }
    for (int32_t i = 0; i < memberCount_; ++i) {
      const int32_t p = s_.members[i];
      partBest[bySecond ? FirstEntry(p) : SecondEntry(p)] = 0;
    }
    return sum;
  }

  const AlignedMatches& a_;
  uint8_t* state_;
  uint16_t* positions_;
  int32_t* slots_;
  uint64_t* queued_;
  uint32_t* pair_;
  uint64_t* open_;  // a bit per match not consumed
  int32_t stamp_ = -1;
  // Clusters are collected directly until kMaxMisses of them turned out not to fill up soon.
  static constexpr int32_t kDirectVisits = 8 * kMaxClusterSize;
  static constexpr int32_t kMaxMisses = 8;
  bool direct_ = true;
  bool listsBuilt_ = false;  // the entries' lists, made for the first cluster that needs them
  int32_t misses_ = 0;
  ClusterScratch& s_;
  int32_t waiting_ = 0;   // entries queued, counting a match waiting through both twice
  int32_t word_ = 0;      // the pass's place in queued_: no bit is set before this word
  int32_t lastWord_ = 0;  // no bit is set after this word
  int32_t pendingCount_ = 0;
  int32_t markedCount_ = 0;
  int32_t memberCount_ = 0;
};

// Matches sharing an entry, directly or through others, form a group; a cluster never reaches
// outside its group, and clusters of different groups never meet.  The first match of a group
// seeds its first cluster, which then takes the whole group unless it fills up first: a group of
// fewer than kMaxClusterSize matches is exactly one cluster and is scored from its tally, and only
// the matches of larger groups are followed pass by pass.
class Groups {
 public:
  Groups(const AlignedMatches& aligned, ClusterScratch& scratch) : a_(aligned), s_(scratch) {}

  // The contribution of the small groups; crowded receives the larger groups' matches in order.
  // Most aligned matches share no entry at all: each is a group of its own, found by counting the
  // matches of every entry (up to two), and adds its weight; the others are tallied.
  int64_t Score(uint16_t* crowded, int32_t& crowdedCount) {
    // Locals, so that the byte counters are not taken to alias the list's fields.
    uint8_t* uses = s_.marked;
    const PairMatch* matches = a_.matches;
    const uint16_t* indices = a_.indices;
    const int32_t count = a_.count, seconds = a_.firstEntries;
    int32_t named = 0;
    for (int32_t p = 0; p < count; ++p) {
      const PairMatch& m = matches[indices[p]];
      uint8_t& f = uses[m.firstEntry];
      uint8_t& r = uses[seconds + m.secondEntry];
      named += (f == 0) + (r == 0);
      f = static_cast<uint8_t>(f + (f < 2));
      r = static_cast<uint8_t>(r + (r < 2));
    }
    int64_t total = 0;
    int32_t shared = 0;
    uint16_t* sharing = crowded;  // the matches that share, in order, until the tally is done
    for (int32_t p = 0; p < count; ++p) {
      const PairMatch& m = matches[indices[p]];
      if (uses[m.firstEntry] == 1 && uses[seconds + m.secondEntry] == 1) total += m.weight;
      else sharing[shared++] = indices[p];
    }
    std::fill_n(uses, a_.firstEntries + a_.secondEntries, uint8_t{0});
    // Many matches on few entries make few, large groups, which have to be followed anyway: the
    // tally is left out, and all the sharing matches are followed.
    if (shared > kCrowdedRatio * named) {
      crowdedCount = shared;
      return total;
    }
    return total + TallyGroups(sharing, shared, crowded, crowdedCount);
  }

 private:
  // Groups of the matches `list` (count of them) that share entries; crowded (which may be list
  // itself) receives the matches of the groups too large to score from their tally, in order.
  int64_t TallyGroups(const uint16_t* list, int32_t count, uint16_t* crowded, int32_t& crowdedCount) {
    ClusterScratch::Tally* t = s_.tallies;
    int32_t touched = 0;
    // Every weight is at least 1, so an entry's best of 0 marks one not yet named.
    uint8_t* entryBest = s_.partBest;
    const auto name = [&](int32_t e, uint8_t w) {
      if (entryBest[e] == 0) {
        t[e] = {e, 0, 0, 0, 0, 0, 0};
        s_.touched[touched++] = e;
      }
      entryBest[e] = std::max(entryBest[e], w);
    };
    for (int32_t i = 0; i < count; ++i) {
      const PairMatch& m = a_.matches[list[i]];
      const int32_t f = m.firstEntry, r = a_.firstEntries + m.secondEntry;
      name(f, m.weight);
      name(r, m.weight);
      const int32_t rf = Root(f), rr = Root(r);
      if (rf != rr) t[std::max(rf, rr)].link = std::min(rf, rr);
    }
    // Every entry straight to its root, so that the tallies below find it in one step.
    for (int32_t i = 0; i < touched; ++i) t[s_.touched[i]].link = Root(s_.touched[i]);
    for (int32_t i = 0; i < count; ++i) {
      const PairMatch& m = a_.matches[list[i]];
      ClusterScratch::Tally& g = t[t[m.firstEntry].link];
      ++g.matches;
      g.best = std::max<int32_t>(g.best, m.weight);
    }
    for (int32_t i = 0; i < touched; ++i) {
      const int32_t e = s_.touched[i];
      ClusterScratch::Tally& g = t[t[e].link];
      if (e < a_.firstEntries) {
        ++g.firsts;
        g.firstSum += entryBest[e];
      } else {
        ++g.seconds;
        g.secondSum += entryBest[e];
      }
    }
    int64_t total = 0;
    bool anyCrowded = false;
    for (int32_t i = 0; i < touched; ++i) {
      const int32_t e = s_.touched[i];
      entryBest[e] = 0;
      const ClusterScratch::Tally& g = t[e];
      if (g.link != e) continue;  // not a root
      if (g.matches >= kMaxClusterSize) {
        anyCrowded = true;
        continue;
      }
      // The side with fewer distinct entries divides a group of more than three.
      if (g.matches <= 3) total += g.best;
      else total += g.firsts > g.seconds ? g.secondSum : g.firstSum;
    }
    crowdedCount = 0;
    if (anyCrowded)
      for (int32_t i = 0; i < count; ++i)
        if (t[t[a_.matches[list[i]].firstEntry].link].matches >= kMaxClusterSize) crowded[crowdedCount++] = list[i];
    return total;
  }

  const PairMatch& At(int32_t p) const { return a_.matches[a_.indices[p]]; }

  // The group's root, halving the path on the way.
  int32_t Root(int32_t e) {
    ClusterScratch::Tally* t = s_.tallies;
    while (t[e].link != e) {
      t[e].link = t[t[e].link].link;
      e = t[e].link;
    }
    return e;
  }

  static constexpr int32_t kCrowdedRatio = 8;
  const AlignedMatches& a_;
  ClusterScratch& s_;
};

}  // namespace

int64_t ScoreClusters(const AlignedMatches& aligned, const MatchStore& store, ClusterScratch& scratch) {
  const int32_t entries = aligned.firstEntries + aligned.secondEntries;
  std::fill_n(scratch.partBest, entries, uint8_t{0});
  std::fill_n(scratch.marked, entries, uint8_t{0});
  int32_t crowdedCount = 0;
  const int64_t small = Groups(aligned, scratch).Score(store.crowded, crowdedCount);
  if (crowdedCount == 0) return small;
  const AlignedMatches crowded{aligned.matches, store.crowded, crowdedCount, aligned.firstEntries,
                               aligned.secondEntries};
  return small + Clusterer(crowded, store, scratch).Run();
}

}  // namespace fpalgo
