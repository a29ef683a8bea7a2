// The hidraw backend against a named pipe standing for a reader node: a write that the node does
// not take is held to its time-out, and a close from another thread ends a waiting transfer
// before the descriptor goes, so the transfer never reads from a descriptor given to someone else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/hid.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "testing/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

class PipeNode : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (folder_.Path() / "hidraw0").string();
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    device_ = platform::SystemHidBus().Open(path_);
    ASSERT_NE(device_, nullptr);
    // The far end, which takes nothing unless the test reads it.
    far_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(far_, 0);
  }
  void TearDown() override {
    device_.reset();
    if (far_ >= 0) close(far_);
  }
  // Reads what waits in the pipe; the count read.
  size_t Drain() {
    std::vector<uint8_t> b(65536);
    size_t total = 0;
    ssize_t n;
    while ((n = read(far_, b.data(), b.size())) > 0) total += static_cast<size_t>(n);
    return total;
  }

  testing_support::TempFolder folder_;
  std::string path_;
  std::unique_ptr<platform::HidDevice> device_;
  int far_ = -1;
};

// The pipe is full but for one page, so poll calls it writable; a report of two pages then takes
// one page and would wait for ever on a blocking descriptor.
TEST_F(PipeNode, AWriteTheNodeDoesNotTakeEndsAtItsTimeOut) {
  const int filler = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  std::vector<uint8_t> page(4096, 0x5A);
  while (write(filler, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
  }
  close(filler);
  ASSERT_EQ(read(far_, page.data(), page.size()), static_cast<ssize_t>(page.size()));

  std::vector<uint8_t> report(8192, 0xA5);
  report[0] = 0;
  std::atomic<int> result{-1};
  platform::ManualResetEvent done;
  platform::Thread writer;
  const auto start = Clock::now();
  ASSERT_TRUE(writer.Start([&] {
    result = static_cast<int>(device_->Write(report.data(), report.size(), 200, nullptr));
    done.Set();
  }));
  const bool ended = done.Wait(5000);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  if (!ended) {
    while (!done.IsSet()) Drain();  // let the stuck write finish, so the thread can be joined
  }
  writer.Join();
  ASSERT_TRUE(ended) << "the write was not held to its time-out";
  EXPECT_EQ(result.load(), static_cast<int>(platform::HidIo::kTimedOut));
  EXPECT_GE(elapsed, 190);
}

TEST_F(PipeNode, ACloseEndsATransferWaitingOnAnotherThread) {
  std::vector<uint8_t> in(65, 0xEE);
  std::atomic<int> result{-1};
  platform::Thread reader;
  ASSERT_TRUE(reader.Start([&] { result = static_cast<int>(device_->Read(in.data(), in.size(), 3000, nullptr)); }));
  platform::ManualResetEvent().Wait(100);  // the read is waiting by now
  EXPECT_TRUE(device_->Close());
  // The numbers the close gave back are taken at once by another node, which has a report waiting.
  const std::string other = (folder_.Path() / "other").string();
  ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
  const int a = open(other.c_str(), O_RDWR | O_NONBLOCK);
  const int b = open(other.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::vector<uint8_t> foreign(65, 0x77);
  EXPECT_EQ(write(a, foreign.data(), foreign.size()), 65);
  reader.Join();
  EXPECT_EQ(result.load(), static_cast<int>(platform::HidIo::kFailed)) << "ended by the close, not by its time-out";
  EXPECT_NE(in[1], 0x77) << "the other node's report was read";
  EXPECT_NE(in[64], 0x77);
  uint8_t again[65];
  EXPECT_EQ(device_->Read(again, sizeof again, 10, nullptr), platform::HidIo::kFailed);
  EXPECT_TRUE(device_->Close());
  close(a);
  close(b);
}

}  // namespace
