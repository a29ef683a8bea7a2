// The serial frame: built and read back, junk before it, length limits, and the round trip over
// a pseudo-terminal (natively) or a COM port that the prefix links to one (under wine).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "platform/serial.h"
#include "stripex/serial_frame.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ComFrame, BuildsTheFrameAroundTheData) {
  Bytes out;
  const uint8_t ab[] = {0x41, 0x42};
  ASSERT_TRUE(stripex::BuildComFrame(ab, 2, out));
  EXPECT_EQ(out, (Bytes{0x02, 0x00, 0x02, 0x41, 0x42, 0x01}));
  ASSERT_TRUE(stripex::BuildComFrame(nullptr, 0, out));
  EXPECT_EQ(out, (Bytes{0x02, 0x00, 0x00, 0x00}));
  // The longest frame: the length bytes 07 F6 enter the check byte too.
  Bytes data(2038, 0);
  ASSERT_TRUE(stripex::BuildComFrame(data.data(), data.size(), out));
  EXPECT_EQ(out.size(), 2042u);
  EXPECT_EQ(out[1], 0x07);
  EXPECT_EQ(out[2], 0xF6);
  EXPECT_EQ(out.back(), 0x07 ^ 0xF6);
  Bytes kept = out;
  data.push_back(0);
  EXPECT_FALSE(stripex::BuildComFrame(data.data(), data.size(), out));
  EXPECT_EQ(out, kept);
}

// A byte source over a vector; reading past its end is "no byte came".
struct Source {
  Bytes bytes;
  size_t pos = 0;
  bool operator()(uint8_t& b) {
    if (pos >= bytes.size()) return false;
    b = bytes[pos++];
    return true;
  }
};

struct ReadCase {
  const char* name;
  Bytes wire;
  size_t bufferSize;
  int result;
  uint32_t storedLength;  // 0xFFFFFFFF: not stored
  Bytes buffer;           // what the buffer holds afterwards (first bytes)
};

TEST(ComFrame, ReadsFramesSkipsJunkAndRefusesBadOnes) {
  const uint32_t kNone = 0xFFFFFFFFu;
  const ReadCase kCases[] = {
      {"the example", {0x02, 0x00, 0x02, 0x41, 0x42, 0x01}, 16, 0, 2, {0x41, 0x42, 0x01}},
      {"junk first", {0x41, 0xFF, 0x00, 0x03, 0x02, 0x00, 0x02, 0x41, 0x42, 0x01}, 16, 0, 2, {0x41, 0x42, 0x01}},
      {"empty frame", {0x02, 0x00, 0x00, 0x00}, 16, 0, 0, {0x00}},
      {"bad check byte", {0x02, 0x00, 0x02, 0x41, 0x42, 0x02}, 16, -1, 2, {0x41, 0x42, 0x02}},
      {"no start byte", {0x41, 0x42, 0x43}, 16, -1, kNone, {0xEE}},
      {"cut after the length", {0x02, 0x00, 0x05, 0x41}, 16, -1, 5, {0x41, 0xEE}},
      {"cut in the length", {0x02, 0x00}, 16, -1, kNone, {0xEE}},
      // Data and check byte need L + 1 bytes: a frame that does not fit is refused untouched.
      {"just fits", {0x02, 0x00, 0x02, 0x41, 0x42, 0x01}, 3, 0, 2, {0x41, 0x42, 0x01}},
      {"one byte too long", {0x02, 0x00, 0x02, 0x41, 0x42, 0x01}, 2, -1, 2, {0xEE, 0xEE}},
      {"announces 65535", {0x02, 0xFF, 0xFF, 0x41}, 2048, -1, 65535, {0xEE}},
  };
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes buffer(c.bufferSize + 8, 0xEE);
    uint32_t length = kNone;
    Source src{c.wire};
    EXPECT_EQ(stripex::ReadComFrame(std::ref(src), buffer.data(), c.bufferSize, &length), c.result);
    EXPECT_EQ(length, c.storedLength);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.buffer.size()), c.buffer);
    for (size_t i = c.bufferSize; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "past the buffer at " << i;
  }
}

TEST(ComPorts, NumbersOutsideTheTableAreRefused) {
  EXPECT_EQ(stripex::OpenComPort(0, 9600, 8, 0), -1);
  EXPECT_EQ(stripex::OpenComPort(201, 9600, 8, 0), -1);
  EXPECT_EQ(stripex::SendComFrame(0, nullptr, 0, 10), -1);
  EXPECT_EQ(stripex::SendComFrame(7, nullptr, 0, 10), -1);  // not open
  uint8_t b;
  EXPECT_EQ(stripex::ReceiveComByte(201, &b, 10), -1);
  stripex::CloseComPort(0);
  stripex::CloseComPort(201);
}

#if defined(_WIN32)
// Under wine the test runner links COM<n> of the prefix to a pseudo-terminal whose far end echoes
// every byte back, and names n in WS_COM_ECHO_PORT.
TEST(ComPorts, RoundTripThroughTheEchoedPort) {
  const char* env = std::getenv("WS_COM_ECHO_PORT");
  if (!env || !*env) GTEST_SKIP() << "no COM port linked to a pseudo-terminal (WS_COM_ECHO_PORT unset)";
  const int n = std::atoi(env);
  ASSERT_EQ(stripex::OpenComPort(n, 9600, 8, 0), 0);
  const uint8_t data[] = {0x41, 0x42, 0x02, 0x00};
  ASSERT_EQ(stripex::SendComFrame(n, data, sizeof data, 1000), 0);
  uint8_t buffer[16] = {};
  uint32_t length = 0;
  ASSERT_EQ(stripex::ReceiveComFrame(n, buffer, sizeof buffer, &length, 2000), 0);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(0, std::memcmp(buffer, data, sizeof data));
  ASSERT_EQ(stripex::SendComByte(n, 0x5A), 0);
  uint8_t b = 0;
  ASSERT_EQ(stripex::ReceiveComByte(n, &b, 2000), 0);
  EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(stripex::ReceiveComByte(n, &b, 50), -1);  // nothing more comes
  stripex::CloseComPort(n);
  EXPECT_FALSE(stripex::ComPortOpen(n));
}
#else
class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!pty_.Open(why)) GTEST_SKIP() << why;
    platform::SetSerialPortDevice(kPort, pty_.DevicePath());
  }
  void TearDown() override {
    stripex::CloseComPort(kPort);
    platform::SetSerialPortDevice(kPort, "");
  }
  Bytes Drain(size_t want, uint32_t waitMs = 2000) {
    Bytes got;
    uint8_t buf[4096];
    while (got.size() < want) {
      const size_t n = pty_.Read(buf, sizeof buf, waitMs);
      if (n == 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  static constexpr int kPort = 9;
  platform::PseudoTerminal pty_;
};

TEST_F(PtyPort, FramesAndBytesGoBothWays) {
  ASSERT_EQ(stripex::OpenComPort(kPort, 9600, 8, platform::kParityNone), 0);
  const uint8_t ab[] = {0x41, 0x42};
  ASSERT_EQ(stripex::SendComFrame(kPort, ab, 2, 1000), 0);
  EXPECT_EQ(Drain(6), (Bytes{0x02, 0x00, 0x02, 0x41, 0x42, 0x01}));

  const Bytes wire = {0x13, 0x37, 0x02, 0x00, 0x03, 0x10, 0x20, 0x30, 0x03 ^ 0x10 ^ 0x20 ^ 0x30};
  ASSERT_TRUE(pty_.Write(wire.data(), wire.size()));
  uint8_t buffer[8] = {};
  uint32_t length = 0;
  ASSERT_EQ(stripex::ReceiveComFrame(kPort, buffer, sizeof buffer, &length, 2000), 0);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x10, 0x20, 0x30, 0x03 ^ 0x10 ^ 0x20 ^ 0x30}));

  ASSERT_EQ(stripex::SendComByte(kPort, 0xA5), 0);
  EXPECT_EQ(Drain(1), Bytes{0xA5});
  const uint8_t one = 0x5A;
  ASSERT_TRUE(pty_.Write(&one, 1));
  uint8_t b = 0;
  ASSERT_EQ(stripex::ReceiveComByte(kPort, &b, 2000), 0);
  EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(stripex::ReceiveComByte(kPort, &b, 30), -1);
  EXPECT_EQ(stripex::ReceiveComFrame(kPort, buffer, sizeof buffer, &length, 30), -1);
}

TEST_F(PtyPort, LongFramesRoundTripAndOversizedOnesAreNotSent) {
  ASSERT_EQ(stripex::OpenComPort(kPort, 115200, 8, platform::kParityEven), 0);
  Bytes data(2038);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  ASSERT_EQ(stripex::SendComFrame(kPort, data.data(), 2038, 2000), 0);
  const Bytes wire = Drain(2042);
  ASSERT_EQ(wire.size(), 2042u);
  // What went out comes back in as the same frame.
  ASSERT_TRUE(pty_.Write(wire.data(), wire.size()));
  Bytes buffer(2039);
  uint32_t length = 0;
  ASSERT_EQ(stripex::ReceiveComFrame(kPort, buffer.data(), buffer.size(), &length, 2000), 0);
  EXPECT_EQ(length, 2038u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));

  data.push_back(0);
  EXPECT_EQ(stripex::SendComFrame(kPort, data.data(), 2039, 1000), -1);
  EXPECT_TRUE(Drain(1, 50).empty());
}

TEST_F(PtyPort, OpeningAnOpenPortClosesTheOldHandleFirst) {
  // The port is opened exclusively: a second open succeeds only because the first was closed.
  ASSERT_EQ(stripex::OpenComPort(kPort, 9600, 8, 0), 0);
  ASSERT_EQ(stripex::OpenComPort(kPort, 19200, 7, platform::kParityOdd), 0);
  EXPECT_TRUE(stripex::ComPortOpen(kPort));
  stripex::CloseComPort(kPort);
  EXPECT_FALSE(stripex::ComPortOpen(kPort));
  EXPECT_EQ(stripex::OpenComPort(kPort, 12345, 8, 0), -1);  // a rate the line cannot take
  EXPECT_FALSE(stripex::ComPortOpen(kPort));
}

TEST_F(PtyPort, APortWithoutLineSettingsStaysOpenInItsSlot) {
  // Not a terminal: it opens, but has no line settings to read.
  platform::SetSerialPortDevice(kPort + 1, "/dev/null");
  EXPECT_EQ(stripex::OpenComPort(kPort + 1, 9600, 8, 0), -1);
  EXPECT_TRUE(stripex::ComPortOpen(kPort + 1));
  stripex::CloseComPort(kPort + 1);
  EXPECT_FALSE(stripex::ComPortOpen(kPort + 1));
  platform::SetSerialPortDevice(kPort + 1, "");
}
#endif

}  // namespace
