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

TEST(Threads, HaveTheirOwnIdsAndAreCounted) {
  const int before = platform::ProcessThreadCount();
  ASSERT_GT(before, 0);
  platform::ManualResetEvent started, release;
  std::atomic<uint64_t> workerId{0};
  int during = 0;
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
  EXPECT_EQ(during, before + 1);
  EXPECT_EQ(platform::ProcessThreadCount(), before);
  EXPECT_NE(workerId.load(), 0u);
  EXPECT_NE(workerId.load(), platform::CurrentThreadId());
  EXPECT_EQ(platform::CurrentThreadId(), platform::CurrentThreadId());
}

}  // namespace
