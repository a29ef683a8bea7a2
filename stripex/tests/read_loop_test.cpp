// The read loop of the card-data operations, the answers handed out, key material and buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "stripex/commands.h"
#include "stripex_fixture.h"

namespace {

using Payload = std::vector<uint8_t>;

// Payload i (from 1) is eight bytes of value i, so a report lost, doubled or shifted shows.
std::vector<Payload> Numbered(int reports) {
  std::vector<Payload> p;
  for (int i = 1; i <= reports; ++i) p.push_back(Payload(8, static_cast<uint8_t>(i)));
  return p;
}

class ReadLoop : public StripexBus {
 protected:
  // Reads answered, and the clock between the command and the end of the loop.
  size_t Reads() const {
    size_t n = 0;
    for (const auto& t : bus_.Transfers(reader_)) n += t.kind == platform::FakeHidTransfer::kRead;
    return n;
  }
};

struct LoopCase {
  int reports;
  uint8_t countByte;
  size_t reads;  // the 99th answer ends the loop without a further read
};

TEST_F(ReadLoop, CountIsModulo256AndTheLoopStopsAt99Reports) {
  const LoopCase kCases[] = {{0, 0, 1}, {1, 8, 2}, {3, 24, 4}, {32, 0, 33}, {33, 8, 34}, {99, 24, 99}, {120, 24, 99}};
  for (const LoopCase& c : kCases) {
    SCOPED_TRACE(c.reports);
    bus_.ClearTransfers(reader_);
    readerSim_.SetCardReports(Numbered(c.reports));
    std::vector<uint8_t> out(1001 + 8, 0xEE);
    const uint64_t start = clock_.NowMs();
    ASSERT_EQ(stripex::GetDukptData(out.data()), stripex::kOk);
    EXPECT_EQ(out[0], c.countByte);
    const int got = std::min(c.reports, 99);
    for (int i = 0; i < 1000; ++i) {
      const uint8_t want = i / 8 < got ? static_cast<uint8_t>(i / 8 + 1) : 0;
      ASSERT_EQ(out[1 + i], want) << "byte " << i;
    }
    EXPECT_EQ(std::count(out.begin() + 1001, out.end(), 0xEE), 8) << "written past the 1,001 bytes";
    EXPECT_EQ(Reads(), c.reads);
    // 20 ms after each report, and the final time-out when the loop ended on one.
    const uint64_t timeout = c.reports < 99 ? 1000 : 0;
    EXPECT_EQ(clock_.NowMs() - start, 20u * got + timeout);
    // Answers past the 99th go with the close of the operation's handle.
    EXPECT_EQ(bus_.PendingInput(reader_), 0u);
  }
}

TEST_F(ReadLoop, GetDataHandsOutTheWholeAccumulator) {
  readerSim_.SetCardReports(Numbered(3));
  std::vector<uint8_t> out(1024 + 4, 0xEE);
  ASSERT_EQ(stripex::GetData(out.data()), stripex::kOk);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(out[i], i / 8 + 1);
  EXPECT_TRUE(std::all_of(out.begin() + 24, out.begin() + 1024, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(out.begin() + 1024, out.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(ReadLoop, PlainDataWithoutAnswerIsAnEmptyMessage) {
  bus_.SetFaults(reader_, [] {
    platform::FakeHidFaults f;
    f.noAnswer = true;
    return f;
  }());
  std::vector<uint8_t> out(513 + 4, 0xEE);
  EXPECT_EQ(stripex::GetPlainData(out.data()), stripex::kOk);
  EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 513, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(out.begin() + 513, out.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(ReadLoop, PlainDataBeginningFFFFIsRefusedAndLeavesTheOutputAlone) {
  readerSim_.SetCardReports({{0xFF, 0xFF, 1, 2, 3, 4, 5, 6}, {7, 7, 7, 7, 7, 7, 7, 7}});
  std::vector<uint8_t> out(513, 0xEE);
  EXPECT_EQ(stripex::GetPlainData(out.data()), stripex::kRefused);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));

  // One 0xFF alone is data.
  readerSim_.SetCardReports({{0xFF, 0x00, 1, 2, 3, 4, 5, 6}});
  EXPECT_EQ(stripex::GetPlainData(out.data()), stripex::kOk);
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[3], 1);
}

TEST_F(ReadLoop, PlainDataHandsOut512BytesOfA99ReportMessage) {
  readerSim_.SetCardReports(Numbered(99));
  std::vector<uint8_t> out(513 + 4, 0xEE);
  ASSERT_EQ(stripex::GetPlainData(out.data()), stripex::kOk);
  EXPECT_EQ(out[0], 24);  // 792 mod 256
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[512], 64);  // byte 511 of the message: report 64
  EXPECT_TRUE(std::all_of(out.begin() + 513, out.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(ReadLoop, AReadErrorEndsTheMessageLikeATimeOut) {
  readerSim_.SetCardReports(Numbered(5));
  platform::FakeHidFaults f;
  f.failRead = 3;
  bus_.SetFaults(reader_, f);
  std::vector<uint8_t> out(1001, 0xEE);
  ASSERT_EQ(stripex::GetDukptHsmData(out.data()), stripex::kOk);
  EXPECT_EQ(out[0], 16);
  EXPECT_EQ(out[16], 2);
  EXPECT_EQ(out[17], 0);
}

class Answers : public StripexBus {};

TEST_F(Answers, VersionIsCopiedOnlyOnSuccess) {
  readerSim_.SetVersion("SR-9 1.2");
  uint8_t v[10];
  std::memset(v, 0xEE, sizeof v);
  ASSERT_EQ(stripex::GetVersion(v), stripex::kOk);
  EXPECT_EQ(0, std::memcmp(v, "SR-9 1.2", 8));
  EXPECT_EQ(v[8], 0xEE);

  platform::FakeHidFaults f;
  f.noAnswer = true;
  bus_.SetFaults(reader_, f);
  std::memset(v, 0xEE, sizeof v);
  EXPECT_EQ(stripex::GetVersion(v), stripex::kReadFailed);
  EXPECT_EQ(v[0], 0xEE);
}

// An answer that comes 1 ms inside its time-out is taken; 1 ms outside it fails the operation,
// and the late answer never lands in a buffer already freed: it reaches only the handles open when
// it arrives, and with the handle closed, nobody.
TEST_F(Answers, AnswersJustInsideAndJustOutsideTheirTimeOut) {
  struct Case {
    const char* name;
    uint8_t (*call)();
    uint32_t timeoutMs;
  };
  static uint8_t version[8];
  const Case kCases[] = {
      {"getVersion", [] { return stripex::GetVersion(version); }, 550},
      {"setWorkMode", [] { return stripex::SetWorkMode(2); }, 350},
      {"setLock", [] { return stripex::SetLock(); }, 350},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    platform::FakeHidFaults f;
    f.answerDelayMs = c.timeoutMs - 1;
    bus_.SetFaults(reader_, f);
    uint64_t t0 = clock_.NowMs();
    EXPECT_EQ(c.call(), stripex::kOk);
    EXPECT_EQ(clock_.NowMs() - t0, c.timeoutMs - 1);

    f.answerDelayMs = c.timeoutMs + 1;
    bus_.SetFaults(reader_, f);
    t0 = clock_.NowMs();
    EXPECT_EQ(c.call(), stripex::kReadFailed);
    EXPECT_EQ(clock_.NowMs() - t0, c.timeoutMs);
    EXPECT_EQ(platform::LiveBuffers(), 0);
    EXPECT_EQ(bus_.PendingInput(reader_), 1u) << "still on its way";
    clock_.Advance(1);
    EXPECT_EQ(bus_.PendingInput(reader_), 1u);
    bus_.SetFaults(reader_, {});
    EXPECT_EQ(c.call(), stripex::kOk);
    EXPECT_EQ(bus_.PendingInput(reader_), 0u) << "it came while no handle was open";
  }
}

// The version is the version's own answer, even after a read loop that left answers unread
// (they go with the loop's handle) or a version answer that came too late.
TEST_F(Answers, GetVersionReadsItsOwnAnswer) {
  readerSim_.SetCardReports(Numbered(120));
  std::vector<uint8_t> out(1001);
  ASSERT_EQ(stripex::GetDukptData(out.data()), stripex::kOk);
  EXPECT_EQ(out[0], 24);
  EXPECT_EQ(bus_.PendingInput(reader_), 0u) << "the 21 answers past the 99th went with the close";
  readerSim_.SetVersion("SR100 V2");
  uint8_t v[8];
  ASSERT_EQ(stripex::GetVersion(v), stripex::kOk);
  EXPECT_EQ(std::string(v, v + 8), "SR100 V2");

  platform::FakeHidFaults f;
  f.answerDelayMs = 551;
  bus_.SetFaults(reader_, f);
  EXPECT_EQ(stripex::GetVersion(v), stripex::kReadFailed);
  bus_.SetFaults(reader_, {});
  clock_.Advance(5);
  readerSim_.SetVersion("SR100 V3");
  ASSERT_EQ(stripex::GetVersion(v), stripex::kOk);
  EXPECT_EQ(std::string(v, v + 8), "SR100 V3");
  EXPECT_EQ(bus_.PendingInput(reader_), 0u);
}

TEST_F(Answers, DukptStatusIsPayloadByte2AndStatusCommandsByte0) {
  // A key and serial number whose bytes XOR to zero: the check byte is 0.
  uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t ksn[10] = {9, 9, 0, 0, 0, 0, 0, 0, 0x55, 0x55};
  EXPECT_EQ(stripex::WriteDukptKey(key, ksn), stripex::kOk);
  const auto w = bus_.Written(reader_);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[3][1 + 3], 0);  // block byte 27
  EXPECT_EQ(readerSim_.BadCheckBytes(), 0);
  for (uint8_t status : {1, 0x80, 0xFF}) {
    readerSim_.SetStatus('M', status);
    EXPECT_EQ(stripex::WriteDukptKey(key, ksn), stripex::kRefused);
  }
  readerSim_.SetStatus('O', 2);
  EXPECT_EQ(stripex::SetWorkMode(3), stripex::kRefused);
  readerSim_.SetStatus('O', 0);
  EXPECT_EQ(stripex::SetWorkMode(0x1205), stripex::kOk);
  EXPECT_EQ(readerSim_.WorkMode(), 5);
}

TEST_F(Answers, ReaderFollowsTheCommands) {
  EXPECT_EQ(stripex::RedLedOn(), stripex::kOk);
  EXPECT_TRUE(readerSim_.RedLed());
  EXPECT_EQ(stripex::RedLedOff(), stripex::kOk);
  EXPECT_FALSE(readerSim_.RedLed());
  EXPECT_EQ(stripex::TurnBeepOn(), stripex::kOk);
  EXPECT_TRUE(readerSim_.Beeping());
  EXPECT_EQ(stripex::TurnBeepOff(), stripex::kOk);
  EXPECT_FALSE(readerSim_.Beeping());
  EXPECT_EQ(stripex::SetOutputOff(), stripex::kOk);
  EXPECT_FALSE(readerSim_.OutputOn());
  EXPECT_EQ(stripex::SetOutputOn(), stripex::kOk);
  EXPECT_TRUE(readerSim_.OutputOn());
  EXPECT_EQ(readerSim_.ConfigBlocks(), 2);
  EXPECT_EQ(stripex::SetLock(), stripex::kOk);
  EXPECT_TRUE(readerSim_.Locked());
  const uint8_t wrong[10] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
  EXPECT_EQ(stripex::SetUnlock(wrong), stripex::kRefused);
  EXPECT_TRUE(readerSim_.Locked());
  readerSim_.SetUnlockCode({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'});
  EXPECT_EQ(stripex::SetUnlock(wrong), stripex::kOk);
  EXPECT_FALSE(readerSim_.Locked());
  EXPECT_EQ(readerSim_.UnknownCommands(), 0);
  EXPECT_EQ(readerSim_.BadCheckBytes(), 0);
}

TEST_F(Answers, UnpluggedBetweenTwoOperations) {
  EXPECT_EQ(stripex::RedLedOn(), stripex::kOk);
  bus_.Remove(reader_);
  EXPECT_EQ(stripex::RedLedOn(), stripex::kNotFound);
  EXPECT_EQ(bus_.Written(reader_).size(), 1u);
}

TEST_F(Answers, TwoThreadsRunTwoIndependentExchanges) {
  std::vector<uint8_t> results(400, 0xEE);
  platform::Thread a, b;
  ASSERT_TRUE(a.Start([&] {
    for (int i = 0; i < 200; ++i) results[i] = stripex::RedLedOn();
  }));
  ASSERT_TRUE(b.Start([&] {
    for (int i = 0; i < 200; ++i) results[200 + i] = stripex::SetLock();
  }));
  a.Join();
  b.Join();
  EXPECT_TRUE(std::all_of(results.begin(), results.end(), [](uint8_t r) { return r == stripex::kOk; }));
  EXPECT_EQ(bus_.TimesOpened(reader_), 400);
}

TEST_F(Answers, NullBuffersAreRefusedBeforeTheReaderIsOpened) {
  EXPECT_EQ(stripex::GetVersion(nullptr), stripex::kRefused);
  EXPECT_EQ(stripex::GetData(nullptr), stripex::kRefused);
  EXPECT_EQ(stripex::GetPlainData(nullptr), stripex::kRefused);
  EXPECT_EQ(stripex::GetDukptData(nullptr), stripex::kRefused);
  EXPECT_EQ(stripex::Write3DesKey(nullptr, nullptr), stripex::kRefused);
  EXPECT_EQ(stripex::WriteDukptKey(nullptr, nullptr), stripex::kRefused);
  EXPECT_EQ(stripex::SetUnlock(nullptr), stripex::kRefused);
  EXPECT_EQ(bus_.TimesOpened(reader_), 0);
}

}  // namespace
