// The Windows HID backend's handle and overlapped transfers, run against a named pipe: the same
// calls (CreateFileA shared and overlapped, WriteFile/ReadFile with an event, the wait, CancelIo
// and the wait for the cancelled transfer) on an object that answers when the test says so.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/hid.h"
#include "platform/thread.h"

namespace {

class PipeDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = "\\\\.\\pipe\\ws_hid_test_" + std::to_string(GetCurrentProcessId());
    server_ = CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1,
                               4096, 4096, 0, nullptr);
    ASSERT_NE(server_, INVALID_HANDLE_VALUE);
    device_ = platform::SystemHidBus().Open(name_);
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    device_.reset();
    if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
  }
  std::string name_;
  HANDLE server_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<platform::HidDevice> device_;
};

TEST_F(PipeDevice, TransfersCompleteTimeOutAndAreCancelled) {
  // Not a HID device: neither attributes nor capabilities.
  platform::HidAttributes a;
  platform::HidCaps c;
  EXPECT_FALSE(device_->Attributes(a));
  EXPECT_FALSE(device_->Caps(c));

  uint8_t in[9] = {};
  EXPECT_EQ(device_->Read(in, sizeof in, 40, nullptr), platform::HidIo::kTimedOut);

  const uint8_t answer[9] = {0, 'S', 'R', '1', 0, 0, 0, 0, 7};
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(server_, answer, sizeof answer, &n, nullptr));
  // The cancelled read took nothing: the answer is read whole by the next one.
  EXPECT_EQ(device_->Read(in, sizeof in, 1000, nullptr), platform::HidIo::kDone);
  EXPECT_EQ(0, memcmp(in, answer, sizeof in));

  const uint8_t command[9] = {0, 'V'};
  EXPECT_EQ(device_->Write(command, sizeof command, platform::kHidWaitForever, nullptr), platform::HidIo::kDone);
  uint8_t got[16] = {};
  ASSERT_TRUE(ReadFile(server_, got, sizeof got, &n, nullptr));
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(got[1], 'V');

  EXPECT_TRUE(device_->Close());
  EXPECT_EQ(device_->Write(command, sizeof command, 30, nullptr), platform::HidIo::kFailed);
}

// A close from another thread ends a read that waits, instead of closing the handle under it.
TEST_F(PipeDevice, ACloseEndsATransferWaitingOnAnotherThread) {
  std::vector<uint8_t> in(9, 0xEE);
  std::atomic<int> result{-1};
  platform::Thread reader;
  ASSERT_TRUE(reader.Start([&] { result = static_cast<int>(device_->Read(in.data(), in.size(), 3000, nullptr)); }));
  Sleep(100);  // the read is waiting by now
  EXPECT_TRUE(device_->Close());
  const uint8_t late[9] = {0, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};
  DWORD n = 0;
  WriteFile(server_, late, sizeof late, &n, nullptr);
  reader.Join();
  EXPECT_EQ(result.load(), static_cast<int>(platform::HidIo::kFailed)) << "ended by the close, not by its time-out";
  EXPECT_NE(in[1], 0x77);
  EXPECT_EQ(device_->Read(in.data(), in.size(), 10, nullptr), platform::HidIo::kFailed);
}

TEST(Win32HidBus, PathsThatCannotBeOpenedGiveNoDevice) {
  EXPECT_EQ(platform::SystemHidBus().Open("\\\\.\\pipe\\ws_hid_test_nobody_listens"), nullptr);
}

}  // namespace
