// A call's parameters with a workspace, for tests that drive the matcher's parts one by one.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "fpalgo/match_workspace.h"
#include "fpalgo/matcher.h"
#include "fpalgo/params.h"
#include "fpalgo_testing/minutiae_records.h"
#include "matcher_reference.h"

namespace matcher_test {

using fpalgo_testing::Minutiae;
using fpalgo_testing::Record;

struct ParamsDeleter {
  void operator()(fpalgo::AlgorithmParams* p) const { fpalgo::DestroyCallParams(p); }
};
using ParamsPtr = std::unique_ptr<fpalgo::AlgorithmParams, ParamsDeleter>;

// The per-call parameters, with a workspace when asked for.
inline ParamsPtr CallParams(bool withWorkspace = true) {
  ParamsPtr p(fpalgo::BuildCallParams());
  if (p && withWorkspace) p->workspace = fpalgo::AllocMatchWorkspace(*p);
  return p;
}

class MatcherFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    params_ = CallParams();
    ASSERT_TRUE(params_ && params_->workspace);
  }

  fpalgo::AlgorithmParams& params() { return *params_; }
  fpalgo::MatchWorkspace& ws() { return *params_->workspace; }

  // Loads the minutiae into a slot as a record would carry them.
  void Load(fpalgo::TemplateSlot& slot, const Minutiae& m) {
    const Record r = fpalgo_testing::MakeRecord(m);
    ASSERT_TRUE(fpalgo::LoadRecord(slot, r.data()));
  }

  // Slot A as the first template and slot C as the second, as the forward direction has them.
  void PrepareForward(const Minutiae& first, const Minutiae& second) {
    Load(ws().slotA, first);
    Load(ws().slotB, second);
    fpalgo::PrepareFirstTemplate(params(), ws().slotA);
    fpalgo::CopyTemplate(ws().slotC, ws().slotB);
    fpalgo::PrepareSecondTemplate(params(), ws().slotC, ws().slotA.longest, ws().slotA.hasCore);
  }

  ParamsPtr params_;
};

// A direction's trace against the reference of it (the final score too, when the reference scored
// the clusters).
inline void ExpectDirection(const fpalgo::DirectionTrace& t, const matcher_reference::Direction& r, bool final) {
  EXPECT_EQ(t.stagesRun, r.stagesRun);
  EXPECT_EQ(t.early, r.early);
  EXPECT_EQ(t.matchesFound, r.matchesFound);
  EXPECT_EQ(t.rotation, r.rotation);
  EXPECT_EQ(t.second, r.second);
  EXPECT_EQ(t.kept, r.kept);
  EXPECT_EQ(t.shiftX, r.shiftX);
  EXPECT_EQ(t.shiftY, r.shiftY);
  EXPECT_EQ(t.aligned, r.aligned);
  if (final) {
    EXPECT_EQ(t.final, r.final);
    EXPECT_EQ(t.score, r.score);
  }
}

}  // namespace matcher_test
