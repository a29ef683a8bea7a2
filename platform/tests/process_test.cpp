// Loading a library beside its own dependencies, asking whether one is loaded, and the ids and
// number of the process's threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/dynlib.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

std::filesystem::path Probe() {
  static int anchor;
  return platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("platform_probe");
}

TEST(DynamicLibrary, OpensBesideOnlyByAnAbsolutePathAndTellsWhetherALibraryIsLoaded) {
  EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(Probe()));
  platform::DynamicLibrary lib;
  EXPECT_FALSE(lib.OpenBeside(Probe().filename()));
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_FALSE(lib.LastError().empty());
  EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(Probe()));  // the relative name was never tried

  ASSERT_TRUE(lib.OpenBeside(Probe())) << lib.LastError();
  EXPECT_NE(lib.Symbol("ProbeAdd"), nullptr);
  EXPECT_TRUE(platform::DynamicLibrary::IsLoaded(Probe()));
  lib.Close();
  EXPECT_FALSE(platform::DynamicLibrary::IsLoaded(Probe()));
}

// The process may start or end threads of its own at any moment (wine does), so one round in which
// the counts move by exactly our worker is enough; a count that does not see threads never gets one.
TEST(Threads, HaveTheirOwnIdsAndAreCounted) {
  bool counted = false;
  int before = 0, during = 0, after = 0;
  uint64_t seenId = 0;
  for (int round = 0; round < 10 && !counted; ++round) {
    before = platform::ProcessThreadCount();
    ASSERT_GT(before, 0);
    platform::ManualResetEvent started, release;
    std::atomic<uint64_t> workerId{0};
    {
      platform::Thread worker;
      ASSERT_TRUE(worker.Start([&] {
        workerId = platform::CurrentThreadId();
        started.Set();
        release.Wait(platform::kWaitForever);
      }));
      ASSERT_TRUE(started.Wait(10000));
      during = platform::ProcessThreadCount();
      release.Set();
      worker.Join();
    }
    after = platform::ProcessThreadCount();
    seenId = workerId.load();
    counted = during == before + 1 && after == before;
  }
  EXPECT_TRUE(counted) << "last round: " << before << " before, " << during << " during, " << after << " after";
  EXPECT_NE(seenId, 0u);
  EXPECT_NE(seenId, platform::CurrentThreadId());
  EXPECT_EQ(platform::CurrentThreadId(), platform::CurrentThreadId());
}

}  // namespace
