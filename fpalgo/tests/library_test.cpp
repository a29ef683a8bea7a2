#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "fpalgo/alloc.h"
#include "fpalgo/library.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

using fpalgo::CodecLock;
using fpalgo::CodecLockId;

TEST(Library, LoadBuildsTheDefaultRecordAndFailsWithoutMemory) {
  fpalgo::LibraryDetach();
  fpalgo::FailAllocationsAfter(0);
  EXPECT_FALSE(fpalgo::LibraryAttach());
  fpalgo::FailAllocationsAfter(-1);
  EXPECT_EQ(fpalgo::DefaultParams(), nullptr);

  ASSERT_TRUE(fpalgo::LibraryAttach());
  const fpalgo::AlgorithmParams* params = fpalgo::DefaultParams();
  ASSERT_NE(params, nullptr);
  fpalgo::AlgorithmParams* fresh = fpalgo::BuildCallParams();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(0, std::memcmp(params, fresh, sizeof *fresh));  // built exactly as every call builds one
  fpalgo::DestroyCallParams(fresh);

  fpalgo::LibraryDetach();
  EXPECT_EQ(fpalgo::DefaultParams(), nullptr);
}

TEST(Library, BeginTurnsLockingOnAfterSettlingAndEndTurnsItOff) {
  platform::VirtualClock clock;
  platform::ScopedClock use(clock);
  EXPECT_FALSE(fpalgo::LockingEnabled());
  { CodecLock unlocked(CodecLockId::kCompress); EXPECT_FALSE(unlocked.held()); }

  EXPECT_EQ(fpalgo::Begin(), 1);
  EXPECT_EQ(clock.TotalSleptMs(), 100u);
  EXPECT_TRUE(fpalgo::LockingEnabled());
  EXPECT_EQ(fpalgo::Begin(), 1);  // a repeated start keeps the locks
  EXPECT_TRUE(fpalgo::LockingEnabled());
  { CodecLock locked(CodecLockId::kDecompress); EXPECT_TRUE(locked.held()); }

  EXPECT_EQ(fpalgo::End(), 1);
  EXPECT_FALSE(fpalgo::LockingEnabled());
  { CodecLock after(CodecLockId::kCompress); EXPECT_FALSE(after.held()); }
}

TEST(Library, ALockExcludesItsOwnKindOnlyAndOutlivesEnd) {
  platform::VirtualClock clock;
  platform::ScopedClock use(clock);
  fpalgo::Begin();

  auto first = std::make_unique<CodecLock>(CodecLockId::kCompress);
  ASSERT_TRUE(first->held());

  // A decompression is not held up by a running compression.
  std::atomic<bool> decompressed{false};
  platform::Thread other;
  ASSERT_TRUE(other.Start([&] {
    CodecLock d(CodecLockId::kDecompress);
    decompressed = d.held();
  }));
  other.Join();
  EXPECT_TRUE(decompressed.load());

  // A second compression waits for the first, even when FP_End comes in between.
  platform::ManualResetEvent entered;
  platform::Thread second;
  ASSERT_TRUE(second.Start([&] {
    CodecLock c(CodecLockId::kCompress);
    entered.Set();
  }));
  EXPECT_FALSE(entered.Wait(50));
  fpalgo::End();
  EXPECT_FALSE(entered.Wait(20));
  first.reset();
  EXPECT_TRUE(entered.Wait(platform::kWaitForever));
  second.Join();
}

}  // namespace
