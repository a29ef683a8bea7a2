// The cluster scoring of aligned matches, against the passes written out literally.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "fpalgo/match_clusters.h"
#include "matcher_fixture.h"
#include "matcher_reference.h"

namespace {

using matcher_reference::LiteralClusters;
using matcher_reference::M;

class Clusters : public matcher_test::MatcherFixture {
 protected:
  // Scores the matches as the aligned matches of the workspace's store, all of them in order.
  int64_t Score(const std::vector<M>& m, int firstEntries, int secondEntries) {
    fpalgo::MatchStore& store = ws().store;
    EXPECT_TRUE(fpalgo::GrowMatchStore(ws(), static_cast<int32_t>(m.size())));
    for (size_t i = 0; i < m.size(); ++i) {
      store.matches[i] = {static_cast<uint16_t>(m[i].second), static_cast<uint16_t>(m[i].first),
                          static_cast<uint8_t>(m[i].weight)};
      store.kept[i] = static_cast<uint16_t>(i);
    }
    const fpalgo::AlignedMatches aligned{store.matches, store.kept, static_cast<int32_t>(m.size()), firstEntries,
                                         secondEntries};
    return fpalgo::ScoreClusters(aligned, store, ws().clusters);
  }
};

TEST_F(Clusters, SmallClustersAddTheirBestLargerOnesTheirPartsBest) {
  const struct {
    const char* what;
    std::vector<M> matches;  // first entry, second entry, weight
    int64_t score;
  } cases[] = {
      {"nothing shared", {{0, 0, 5}, {1, 1, 7}, {2, 2, 3}}, 15},
      {"three in a chain add their best once", {{0, 0, 5}, {0, 1, 7}, {1, 1, 3}}, 7},
      // Two distinct first entries against three second ones: one part per first entry.
      {"four divided by first entry", {{0, 0, 5}, {0, 1, 7}, {0, 2, 3}, {1, 0, 9}}, 7 + 9},
      // Three first entries against two second ones: one part per second entry.
      {"four divided by second entry", {{0, 0, 5}, {1, 0, 7}, {2, 0, 3}, {0, 1, 9}}, 7 + 9},
      {"equal counts divide by first entry", {{0, 0, 5}, {0, 1, 7}, {1, 0, 3}, {1, 1, 9}}, 7 + 9},
      // Matches ahead of the one that links them to the cluster join in the next pass.
      {"joined in a later pass", {{0, 0, 2}, {5, 5, 4}, {5, 6, 8}, {0, 5, 1}, {6, 6, 3}}, 2 + 8 + 3},
      {"two clusters", {{0, 0, 5}, {3, 3, 1}, {0, 1, 6}, {3, 4, 2}}, 6 + 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Score(c.matches, 8, 8), c.score) << c.what;
  for (const auto& c : cases) EXPECT_EQ(LiteralClusters(c.matches), c.score) << c.what;
}

TEST_F(Clusters, AFullClusterLeavesItsLastMatchAndItsSeedForLaterClusters) {
  // 300 matches on one first entry, each with a second entry of its own: the first cluster takes
  // 255 and stops; the 255th and the seed remain, and the next clusters start from there.
  std::vector<M> m;
  for (int i = 0; i < 300; ++i) m.push_back({0, i, 1 + i % 11});
  EXPECT_EQ(Score(m, 1, 300), LiteralClusters(m));
  // The same entries shared both ways round.
  std::vector<M> grid;
  for (int i = 0; i < 30; ++i)
    for (int k = 0; k < 20; ++k) grid.push_back({i, k, 1 + (i * 7 + k) % 11});
  EXPECT_EQ(Score(grid, 30, 20), LiteralClusters(grid));
}

// Matches that share entries with nothing, small groups, and crowds of more than a full cluster:
// scored from the groups' tallies, by passes over the open matches, or by the entries' lists.
TEST_F(Clusters, CrowdsChainsAndLoneMatchesAgreeWithTheLiteralPasses) {
  std::mt19937 gen(2105);
  const auto weight = [&gen] { return 1 + static_cast<int>(gen() % 11); };
  // Every pair of 30 first and 40 second entries, by first entry: clusters fill within a pass.
  std::vector<M> crowd;
  for (int f = 0; f < 30; ++f)
    for (int r = 0; r < 40; ++r) crowd.push_back({f, r, weight()});
  // A chain of 300 matches, each sharing an entry with the next, placed so that every pass adds
  // only one: the seed first, then the chain from its far end back to the seed's neighbour.
  std::vector<M> chain(300);
  for (int i = 0; i < 300; ++i) chain[i == 0 ? 0 : 300 - i] = {(i + 1) / 2, i / 2, weight()};
  // A crowd among lone matches and pairs, shuffled.
  std::vector<M> mixed;
  for (int i = 0; i < 600; ++i) mixed.push_back({static_cast<int>(gen() % 12), static_cast<int>(gen() % 20), weight()});
  for (int i = 0; i < 400; ++i) mixed.push_back({12 + i, 20 + i, weight()});
  for (int i = 0; i < 100; ++i) {
    mixed.push_back({412 + i, 420 + i, weight()});
    mixed.push_back({412 + i, 520 + i, weight()});
  }
  std::shuffle(mixed.begin(), mixed.end(), gen);
  // A crowd of exactly one full cluster: its last match stays for a cluster of its own.
  std::vector<M> full;
  for (int i = 0; i < fpalgo::kMaxClusterSize; ++i) full.push_back({0, i, weight()});
  const struct {
    const char* what;
    const std::vector<M>& matches;
    int firsts, seconds;
  } cases[] = {
      {"crowd", crowd, 30, 40}, {"chain", chain, 151, 150}, {"mixed", mixed, 512, 620}, {"full", full, 1, 255}};
  for (const auto& c : cases) EXPECT_EQ(Score(c.matches, c.firsts, c.seconds), LiteralClusters(c.matches)) << c.what;
}

TEST_F(Clusters, AgreeWithTheLiteralPassesOnSeededMatchSets) {
  std::mt19937 gen(2106);
  for (int round = 0; round < 300; ++round) {
    const int firsts = 1 + static_cast<int>(gen() % 40);
    const int seconds = 1 + static_cast<int>(gen() % 60);
    const int count = 1 + static_cast<int>(gen() % (round < 250 ? 120 : 900));
    std::vector<M> m;
    for (int i = 0; i < count; ++i)
      m.push_back({static_cast<int>(gen() % firsts), static_cast<int>(gen() % seconds),
                   1 + static_cast<int>(gen() % 11)});
    // Matches of one first entry come together, as the pair matching makes them.
    if (round % 2) std::stable_sort(m.begin(), m.end(), [](const M& a, const M& b) { return a.first < b.first; });
    ASSERT_EQ(Score(m, firsts, seconds), LiteralClusters(m)) << "round " << round;
  }
}

}  // namespace
