// QVXridgelImpl2 built into the test: a worker start that fails, and start-up from a folder that
// is not known whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "platform/dynlib.h"
#include "platform/module.h"
#include "qv_sim.h"
#include "tirmune2/impl2.h"

namespace ridgel_test {
namespace {

using Lines = std::vector<std::pair<int, std::string>>;

TEST(Impl2StartUp, AFolderNotKnownWholeLoadsNothing) {
  qvSim_Reset();
  DecoyFolder current;
  current.Plant(Built("decoy_dactalg", "Dactalg"), "Dactalg");
  current.Plant(StandInDactalgCap(), "DactalgCap");
  for (const char* folder : {"", "."}) {
    tirmune2::QVXridgelImpl2 impl{std::filesystem::path(folder)};
    EXPECT_EQ(impl.Init(), -1) << "folder '" << folder << "'";
  }
  const std::string line = "(QVXridgelImpl2::Init) load library Dactalg.dll failed";
  EXPECT_EQ(QvLines(), (Lines{{1, line}, {1, line}}));  // and no line of the decoy's load hook
  EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(current.Path() / platform::SharedLibraryFileName("Dactalg")));
}

class Impl2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    qvSim_Reset();
    ASSERT_TRUE(CopyLibrary(FakeDactalg(), folder_.Path(), "Dactalg"));
    ASSERT_TRUE(CopyLibrary(StandInDactalgCap(), folder_.Path(), "DactalgCap"));
    ASSERT_TRUE(cap_.Open(folder_.Path() / platform::SharedLibraryFileName("DactalgCap")));
    ASSERT_TRUE(fake_.Open(folder_.Path() / platform::SharedLibraryFileName("Dactalg")));
    cap_.Reset();
    fake_.Reset();
    cap_.HoldCaptures(1);
  }

  testing_support::TempFolder folder_;
  CapSim cap_;
  FakeSim fake_;
};

TEST_F(Impl2Test, AWorkerThatCannotBeMadeUndoesItsStart) {
  bool threadsAllowed = false;
  tirmune2::QVXridgelImpl2 impl(folder_.Path(), [&](platform::Thread& thread, std::function<void()> body) {
    return threadsAllowed && thread.Start(std::move(body));
  });
  ASSERT_EQ(impl.Init(), 0);
  Recorder refused, accepted;
  EXPECT_EQ(impl.GetRidgelTemplate(Recorder::Callback, &refused), -1);
  EXPECT_EQ(impl.StopGetRidgelTemplate(), -1);  // nothing runs

  threadsAllowed = true;
  ASSERT_EQ(impl.GetRidgelFeature(Recorder::Callback, &accepted), 0);
  const auto frame = ScriptedFrame(5, 1);
  ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1);
  ASSERT_EQ(cap_.Release(frame.data()), 1);
  ASSERT_TRUE(accepted.WaitFor(1));
  // The next capture is held only after the worker has finished with the frame; had the refused
  // start left its template flag set, a template step would have run and called back.
  ASSERT_EQ(cap_.WaitHeld(0, kWaitMs), 1);
  cap_.SetHoldTimeout(0);
  EXPECT_EQ(impl.StopGetRidgelFeature(), 0);
  EXPECT_EQ(accepted.Events().size(), 1u);
  EXPECT_EQ(accepted.Events()[0].code, RIDGEL_FEATURE_READY);
  EXPECT_TRUE(refused.Events().empty());
  EXPECT_EQ(fake_.Count(FAKE_QUALITY), 1);
  EXPECT_EQ(impl.Deinit(), 0);
}

}  // namespace
}  // namespace ridgel_test
