// Serial ports over a pseudo-terminal pair: the Windows time-out rules on the POSIX backend.
// (Under wine the same calls go through a COM port that the stripe reader's tests link to one.)
#include <gtest/gtest.h>

#include <string>

#include "platform/pseudo_terminal.h"
#include "platform/serial.h"

namespace {

class PtySerial : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!pty_.Open(why)) GTEST_SKIP() << why;
    platform::SetSerialPortDevice(kPort, pty_.DevicePath());
    ASSERT_TRUE(port_.Open(kPort));
    ASSERT_TRUE(port_.SetupQueues(2048, 2048));
    ASSERT_TRUE(port_.SetLine(9600, 8, platform::kParityNone));
    ASSERT_TRUE(port_.Purge());
  }
  void TearDown() override { platform::SetSerialPortDevice(kPort, ""); }
  static constexpr int kPort = 17;
  platform::PseudoTerminal pty_;
  platform::SerialPort port_;
};

TEST_F(PtySerial, ReadsReturnWhatHasComeUnderEachTimeOutRule) {
  platform::SerialTimeouts t;
  t.readInterval = platform::kSerialMaxDword;  // return at once with what is there
  ASSERT_TRUE(port_.SetTimeouts(t));
  uint8_t buf[8] = {};
  uint32_t got = 99;
  EXPECT_TRUE(port_.Read(buf, sizeof buf, got));
  EXPECT_EQ(got, 0u);

  const uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_TRUE(pty_.Write(abc, 3));
  t.readMultiplier = platform::kSerialMaxDword;  // wait for the first byte, then return
  t.readConstant = 2000;
  ASSERT_TRUE(port_.SetTimeouts(t));
  got = 0;
  uint32_t total = 0;
  while (total < 3 && port_.Read(buf + total, sizeof buf - total, got) && got) total += got;
  EXPECT_EQ(total, 3u);
  EXPECT_EQ(std::string(buf, buf + 3), "abc");

  t.readConstant = 20;
  ASSERT_TRUE(port_.SetTimeouts(t));
  EXPECT_TRUE(port_.Read(buf, 1, got));  // nothing within 20 ms
  EXPECT_EQ(got, 0u);
}

TEST_F(PtySerial, WritesReachTheFarEndAndTheLineRefusesOddSettings) {
  const uint8_t data[] = {0x00, 0x02, 0xFF, 0x0D, 0x0A};
  uint32_t put = 0;
  ASSERT_TRUE(port_.Write(data, sizeof data, put));
  EXPECT_EQ(put, sizeof data);
  uint8_t back[8] = {};
  size_t n = 0;
  while (n < sizeof data) {
    const size_t r = pty_.Read(back + n, sizeof back - n, 2000);
    if (!r) break;
    n += r;
  }
  EXPECT_EQ(std::string(back, back + n), std::string(data, data + sizeof data));  // raw: no CR/LF changes
  EXPECT_FALSE(port_.SetLine(12345, 8, 0));
  EXPECT_FALSE(port_.SetLine(9600, 9, 0));
  EXPECT_TRUE(port_.SetLine(19200, 7, platform::kParityEven));
  EXPECT_TRUE(port_.Close());
  EXPECT_FALSE(port_.IsOpen());
}

}  // namespace
