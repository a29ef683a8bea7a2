#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/callconv.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "testing/exports.h"

namespace {

using platform::ManualResetEvent;
using platform::Mutex;
using platform::Thread;

TEST(Mutex, SerialisesIncrementsFromSeveralThreads) {
  Mutex m;
  long counter = 0;  // deliberately not atomic: only the lock keeps it exact
  std::vector<std::unique_ptr<Thread>> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(std::make_unique<Thread>());
    ASSERT_TRUE(threads.back()->Start([&] {
      for (int i = 0; i < 20000; ++i) {
        platform::MutexLock lock(m);
        ++counter;
      }
    }));
  }
  for (auto& t : threads) t->Join();
  EXPECT_EQ(counter, 80000);
}

TEST(ManualResetEvent, StaysSetUntilResetAndReleasesEveryWaiter) {
  ManualResetEvent ev;
  EXPECT_FALSE(ev.IsSet());
  EXPECT_FALSE(ev.Wait(0));
  EXPECT_FALSE(ev.Wait(20));  // times out: nobody sets it

  std::atomic<int> released{0};
  std::vector<std::unique_ptr<Thread>> waiters;
  for (int t = 0; t < 3; ++t) {
    waiters.push_back(std::make_unique<Thread>());
    ASSERT_TRUE(waiters.back()->Start([&] {
      if (ev.Wait(platform::kWaitForever)) ++released;
    }));
  }
  ev.Set();
  for (auto& t : waiters) t->Join();
  EXPECT_EQ(released.load(), 3);
  EXPECT_TRUE(ev.Wait(0));  // manual reset: still set after releasing the waiters
  EXPECT_TRUE(ev.Wait(0));

  ev.Reset();
  EXPECT_FALSE(ev.Wait(0));
  ManualResetEvent initially(true);
  EXPECT_TRUE(initially.Wait(0));
}

TEST(Thread, RunsItsBodyOnceAndRefusesASecondStartWhileJoinable) {
  ManualResetEvent go;
  std::atomic<int> runs{0};
  Thread t;
  EXPECT_FALSE(t.Joinable());
  ASSERT_TRUE(t.Start([&] {
    go.Wait(platform::kWaitForever);
    ++runs;
  }));
  EXPECT_TRUE(t.Joinable());
  EXPECT_FALSE(t.Start([&] { ++runs; }));
  go.Set();
  t.Join();
  EXPECT_FALSE(t.Joinable());
  EXPECT_EQ(runs.load(), 1);
  t.Join();  // joining again is harmless

  ASSERT_TRUE(t.Start([&] { ++runs; }));  // reusable after a join
  t.Join();
  EXPECT_EQ(runs.load(), 2);
  EXPECT_FALSE(t.Start(nullptr));
}

TEST(Clock, SystemClockNeverGoesBackwards) {
  uint64_t last = platform::NowMs();
  for (int i = 0; i < 1000; ++i) {
    uint64_t now = platform::NowMs();
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(Clock, VirtualClockReplacesSleepAndTimeUntilRemoved) {
  platform::VirtualClock virt(1000);
  {
    platform::ScopedClock use(virt);
    EXPECT_EQ(platform::NowMs(), 1000u);
    platform::SleepMs(3600000);  // an hour, returned at once
    EXPECT_EQ(platform::NowMs(), 3601000u);
    virt.Advance(5);
    EXPECT_EQ(platform::NowMs(), 3601005u);
    EXPECT_EQ(virt.TotalSleptMs(), 3600000u);
  }
  // System clock again: far from the virtual hour, and sleeping really happens (briefly).
  EXPECT_EQ(platform::SetClock(nullptr), nullptr);
  platform::SleepMs(1);
  EXPECT_EQ(virt.NowMs(), 3601005u);
}

std::filesystem::path ProbePath() {
  static int anchor;
  return platform::ModulePathOf(&anchor).parent_path() /
         platform::SharedLibraryFileName("platform_probe");
}

TEST(DynamicLibrary, OpensBindsAndCloses) {
  using AddFn = int PLATFORM_STDCALL(int, int);
  using AddrFn = const void* PLATFORM_STDCALL();
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.Open(ProbePath())) << lib.LastError();
  AddFn* add = nullptr;
  AddrFn* addr = nullptr;
  ASSERT_TRUE(lib.Bind("ProbeAdd", add));
  ASSERT_TRUE(lib.Bind("ProbeAddress", addr));
  EXPECT_EQ(add(40, 2), 42);

  // The module path of a function inside the library is the library's own file.
  EXPECT_TRUE(std::filesystem::equivalent(platform::ModulePathOf(addr()), ProbePath()));

  EXPECT_EQ(lib.Symbol("NoSuchExport"), nullptr);
  AddFn* missing = add;
  EXPECT_FALSE(lib.Bind("NoSuchExport", missing));
  EXPECT_EQ(missing, nullptr);

  platform::DynamicLibrary moved(std::move(lib));
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_EQ(moved.Symbol("ProbeAdd"), nullptr);
}

TEST(DynamicLibrary, ReportsALibraryThatIsNotThere) {
  platform::DynamicLibrary lib;
  EXPECT_FALSE(lib.Open(ProbePath().parent_path() / platform::SharedLibraryFileName("NoSuchLibrary")));
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_FALSE(lib.LastError().empty());
}

TEST(ModulePath, OfTheTestProgramItself) {
  static int anchor;
  std::filesystem::path self = platform::ModulePathOf(&anchor);
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(self.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(self));
  EXPECT_EQ(self.stem().string(), "platform_test");
}

TEST(Exports, ProbeExportsExactlyItsTwoNames) {
  auto names = testing_support::ReadExportedNames(ProbePath());
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, (std::vector<std::string>{"ProbeAdd", "ProbeAddress"}));
}

}  // namespace
