// The HID layer: report lengths from report descriptors, the fake bus that the driver tests stand
// on, and the system bus answering on a machine without HID devices of ours.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/hid.h"
#include "platform/hid_fake.h"

namespace {

using platform::HidCaps;
using Bytes = std::vector<uint8_t>;

struct DescriptorCase {
  const char* name;
  Bytes descriptor;
  bool ok;
  uint16_t in, out;
  bool numbered;
};

TEST(HidDescriptor, ReportLengthsAsTheSystemCountsThem) {
  // Vendor page, an 8-byte input and an 8-byte output report without numbers.
  const Bytes plain = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                       0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0x95, 0x08, 0x09, 0x02, 0x91, 0x02, 0xC0};
  // Two numbered input reports of 3 and 64 bytes, one output of 63 bytes in 4-byte size items.
  const Bytes numbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x85, 0x01, 0x95, 0x03, 0x81,
                          0x02, 0x85, 0x02, 0x97, 0x40, 0x00, 0x00, 0x00, 0x81, 0x02, 0x95, 0x3F, 0x91, 0x02, 0xC0};
  // Bits that do not fill a byte round up; Push and Pop keep the report size.
  const Bytes bits = {0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0xA4, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xB4,
                      0x95, 0x05, 0x81, 0x03};
  const DescriptorCase kCases[] = {
      {"plain 8 and 8", plain, true, 9, 9, false},
      {"numbered reports", numbered, true, 65, 64, true},
      {"bits, push and pop", bits, true, 4, 0, false},
      {"long item skipped", {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x02, 0x91, 0x02}, true, 0, 3, false},
      {"empty", {}, true, 0, 0, false},
      {"cut in an item", {0x75, 0x08, 0x96, 0x01}, false, 0, 0, false},
      {"cut long item", {0xFE, 0x05, 0x10, 0xAA}, false, 0, 0, false},
      {"report number 0", {0x85, 0x00}, false, 0, 0, false},
      {"pop without push", {0xB4}, false, 0, 0, false},
      {"report too long", {0x75, 0xFF, 0x97, 0xFF, 0xFF, 0x00, 0x00, 0x81, 0x02}, false, 0, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    HidCaps caps{7, 7};
    bool numberedOut = !c.numbered;
    EXPECT_EQ(platform::HidReportLengthsFromDescriptor(c.descriptor.data(), c.descriptor.size(), caps, &numberedOut),
              c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(caps.inputReportLength, c.in);
    EXPECT_EQ(caps.outputReportLength, c.out);
    EXPECT_EQ(numberedOut, c.numbered);
  }
}

class FakeBus : public ::testing::Test {
 protected:
  struct Echo : platform::FakeHidPeer {
    std::vector<platform::HidReport> OnOutputReport(const platform::HidReport& r) override { return {r}; }
  } echo_;
  platform::VirtualClock clock_{500};
  platform::ScopedClock scope_{clock_};
  platform::FakeHidBus bus_;
};

TEST_F(FakeBus, RecordsTransfersAndTakesItsTimeFromTheClock) {
  const int dev = bus_.Add({"a", 1, 2, {9, 9}, &echo_});
  auto d = bus_.Open("a");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(bus_.Open("missing"), nullptr);
  const uint8_t out[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t in[9] = {};
  EXPECT_EQ(d->Write(out, 9, 30, nullptr), platform::HidIo::kDone);
  EXPECT_EQ(d->Write(out, 8, 30, nullptr), platform::HidIo::kFailed);  // not the report length
  EXPECT_EQ(d->Read(in, 9, 550, nullptr), platform::HidIo::kDone);
  EXPECT_EQ(Bytes(in, in + 9), Bytes(out, out + 9));
  EXPECT_EQ(d->Read(in, 9, 550, nullptr), platform::HidIo::kTimedOut);
  EXPECT_EQ(clock_.NowMs(), 1050u);
  const auto t = bus_.Transfers(dev);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[3].atMs, 500u);
  EXPECT_EQ(t[3].timeoutMs, 550u);
  EXPECT_EQ(t[3].result, platform::HidIo::kTimedOut);
}

TEST_F(FakeBus, AStallWithoutTimeOutIsALateCompletion) {
  bus_.Add({"a", 1, 2, {9, 9}, &echo_});
  platform::FakeHidFaults f;
  f.stallWrite = 1;
  bus_.SetFaults(0, f);
  bus_.SetLateCompletionMs(1234);
  auto d = bus_.Open("a");
  const uint8_t out[9] = {};
  EXPECT_EQ(d->Write(out, 9, platform::kHidWaitForever, nullptr), platform::HidIo::kDone);
  EXPECT_EQ(clock_.NowMs(), 500u + 1234u);
  // A read without limit and nothing to read ends too, as a failure.
  uint8_t in[9];
  EXPECT_EQ(d->Read(in, 9, platform::kHidWaitForever, nullptr), platform::HidIo::kDone);  // the echo
  EXPECT_EQ(d->Read(in, 9, platform::kHidWaitForever, nullptr), platform::HidIo::kFailed);
}

TEST_F(FakeBus, UnpluggedDevicesFailAndCloseFailuresAreReported) {
  bus_.Add({"a", 1, 2, {9, 9}, &echo_});
  auto d = bus_.Open("a");
  platform::FakeHidFaults f;
  f.closeFails = true;
  bus_.SetFaults(0, f);
  bus_.Remove(0);
  std::vector<platform::HidInterface> list;
  EXPECT_TRUE(bus_.Enumerate(list));
  EXPECT_TRUE(list.empty());
  platform::HidAttributes a;
  EXPECT_FALSE(d->Attributes(a));
  const uint8_t out[9] = {};
  EXPECT_EQ(d->Write(out, 9, 30, nullptr), platform::HidIo::kFailed);
  EXPECT_EQ(bus_.OpenHandles(), 1);
  EXPECT_FALSE(d->Close());
  EXPECT_EQ(bus_.OpenHandles(), 1) << "a refused close leaves the handle open";
  bus_.SetFaults(0, {});
  EXPECT_TRUE(d->Close());
  EXPECT_EQ(bus_.OpenHandles(), 0);
}

// Each handle has its own input queue: a report reaches every handle open when it arrives, a
// handle opened later never sees it, and what waits in a queue goes with its close or a discard.
TEST_F(FakeBus, InputQueuesBelongToTheOpenHandles) {
  const int dev = bus_.Add({"a", 1, 2, {9, 9}, &echo_});
  auto first = bus_.Open("a");
  auto second = bus_.Open("a");
  const uint8_t one[9] = {0, 1}, two[9] = {0, 2};
  uint8_t in[9] = {};
  ASSERT_EQ(first->Write(one, 9, 30, nullptr), platform::HidIo::kDone);
  auto third = bus_.Open("a");
  EXPECT_EQ(bus_.PendingInput(dev), 2u) << "queued for the first and the second";
  ASSERT_EQ(second->Read(in, 9, 0, nullptr), platform::HidIo::kDone);
  EXPECT_EQ(in[1], 1);
  EXPECT_EQ(third->Read(in, 9, 0, nullptr), platform::HidIo::kTimedOut);
  first.reset();
  EXPECT_EQ(bus_.PendingInput(dev), 0u) << "the first's copy went with its close";

  // A delayed report goes to the handles open when it arrives.
  platform::FakeHidFaults f;
  f.answerDelayMs = 100;
  bus_.SetFaults(dev, f);
  ASSERT_EQ(second->Write(two, 9, 30, nullptr), platform::HidIo::kDone);
  third.reset();
  clock_.Advance(50);
  auto fourth = bus_.Open("a");
  clock_.Advance(50);
  auto fifth = bus_.Open("a");
  EXPECT_EQ(fourth->Read(in, 9, 0, nullptr), platform::HidIo::kDone);
  EXPECT_EQ(in[1], 2);
  EXPECT_EQ(fifth->Read(in, 9, 0, nullptr), platform::HidIo::kTimedOut);
  EXPECT_TRUE(second->DiscardInput());
  EXPECT_EQ(second->Read(in, 9, 0, nullptr), platform::HidIo::kTimedOut);
  const auto t = bus_.Transfers(dev);
  size_t discarded = 0;
  for (const auto& x : t) discarded += x.kind == platform::FakeHidTransfer::kDiscard ? x.length : 0;
  EXPECT_EQ(discarded, 1u);
}

TEST(SystemHidBus, EnumeratesAndIsTheDefault) {
  std::vector<platform::HidInterface> list;
  EXPECT_TRUE(platform::SystemHidBus().Enumerate(list));
  EXPECT_EQ(&platform::CurrentHidBus(), &platform::SystemHidBus());
  platform::FakeHidBus fake;
  {
    platform::ScopedHidBus scope(fake);
    EXPECT_EQ(&platform::CurrentHidBus(), &fake);
  }
  EXPECT_EQ(&platform::CurrentHidBus(), &platform::SystemHidBus());
}

}  // namespace
