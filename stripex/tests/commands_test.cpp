// Every operation against the simulated reader on the fake bus: its command reports byte for
// byte, its pauses and time-outs, and its result under each fault.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "stripex/commands.h"
#include "stripex_fixture.h"

namespace {

using platform::FakeHidTransfer;
using platform::HidReport;
using Payload = std::vector<uint8_t>;

constexpr uint32_t kForever = stripex::kInfinite;

enum class AnswerKind { kNone, kOne, kStatus, kLoop };

struct OpCase {
  const char* name;
  std::function<uint8_t()> call;
  std::vector<Payload> payloads;  // the command reports' payloads, in order
  uint32_t writeTimeoutMs;
  AnswerKind answer;
  uint32_t readTimeoutMs;
};

const uint8_t kPrefix[8] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
const uint8_t kKey[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                          0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
const uint8_t kKsn[10] = {0xFF, 0xFF, 0x98, 0x76, 0x54, 0x32, 0x10, 0xE0, 0x00, 0x01};
const uint8_t kUnlock[10] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};

uint8_t g_out[1100];

std::vector<Payload> ConfigPayloads(bool off) {
  std::vector<Payload> p(8, Payload(8, 0));
  p[0] = {0x1B, 0x01, 0x01, 0x01, 0x01, 0x25, 0x3B, 0x2B};
  p[1] = {0x3F, 0x3F, 0x3F, 0x00, 0x03, 0x03, 0x03, 0x07};
  p[2] = {0x15, 0x01, 0, 0, 0, 0, 0, 0};
  if (off) p[3][0] = 0x80;
  return p;
}

uint8_t DukptCheck() {
  uint8_t x = 0;
  for (uint8_t b : kKey) x ^= b;
  for (uint8_t b : kKsn) x ^= b;
  return x;
}

std::vector<OpCase> Ops() {
  return {
      {"getVersion", [] { return stripex::GetVersion(g_out); }, {{'V', 0, 0, 0, 0, 0, 0, 0}}, kForever,
       AnswerKind::kOne, 550},
      {"getData", [] { return stripex::GetData(g_out); }, {{'A', 0, 0, 0, 0, 0, 0, 0}}, kForever,
       AnswerKind::kLoop, 550},
      {"write3DESKey", [] { return stripex::Write3DesKey(kPrefix, kKey); },
       {{'C', 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7},
        {0xA8, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76},
        {0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE},
        {0x0F, 0, 0, 0, 0, 0, 0, 0}},
       30, AnswerKind::kOne, 550},
      {"redLedOn", [] { return stripex::RedLedOn(); }, {{'R', '0', '1', 0, 0, 0, 0, 0}}, kForever,
       AnswerKind::kNone, 0},
      {"redLedOff", [] { return stripex::RedLedOff(); }, {{'R', '0', '0', 0, 0, 0, 0, 0}}, kForever,
       AnswerKind::kNone, 0},
      {"turnBeepOn", [] { return stripex::TurnBeepOn(); }, {{'B', 'Z', '0', '1', 'T', 0, 0, 0}}, kForever,
       AnswerKind::kNone, 0},
      {"turnBeepOff", [] { return stripex::TurnBeepOff(); }, {{'B', 'Z', '0', '0', 0, 0, 0, 0}}, kForever,
       AnswerKind::kNone, 0},
      {"setOutputOn", [] { return stripex::SetOutputOn(); }, ConfigPayloads(false), kForever, AnswerKind::kNone, 0},
      {"setOutputOff", [] { return stripex::SetOutputOff(); }, ConfigPayloads(true), kForever, AnswerKind::kNone,
       0},
      {"writeDUKPTKey", [] { return stripex::WriteDukptKey(kKey, kKsn); },
       {{'M', 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76},
        {0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE},
        {0x0F, 0xFF, 0xFF, 0x98, 0x76, 0x54, 0x32, 0x10},
        {0xE0, 0x00, 0x01, DukptCheck(), 0, 0, 0, 0}},
       30, AnswerKind::kStatus, 550},
      {"getDukptData", [] { return stripex::GetDukptData(g_out); }, {{'T', 0x01, 0, 0, 0, 0, 0, 0}}, kForever,
       AnswerKind::kLoop, 1000},
      {"getDukpt_HSMData", [] { return stripex::GetDukptHsmData(g_out); }, {{'T', 0x07, 0, 0, 0, 0, 0, 0}},
       kForever, AnswerKind::kLoop, 1000},
      {"setWorkMode", [] { return stripex::SetWorkMode(0x1234); }, {{'O', 0x34, 0, 0, 0, 0, 0, 0}}, kForever,
       AnswerKind::kStatus, 350},
      {"setLock", [] { return stripex::SetLock(); }, {{'L', 0x01, 0, 0, 0, 0, 0, 0}}, kForever,
       AnswerKind::kStatus, 350},
      {"setUnLock", [] { return stripex::SetUnlock(kUnlock); },
       {{'L', 0x00, '0', '0', '0', '0', '0', '0'}, {'0', '0', '0', '0', 0, 0, 0, 0}}, 30, AnswerKind::kStatus, 350},
      {"setMaxSpeed", [] { return stripex::SetMaxSpeed(); }, ConfigPayloads(false), kForever, AnswerKind::kNone, 0},
      {"getPlainData", [] { return stripex::GetPlainData(g_out); }, {{'D', 0, 0, 0, 0, 0, 0, 0}}, kForever,
       AnswerKind::kLoop, 550},
  };
}

enum class Fault {
  kNone,
  kNoReader,
  kDetailUnreadable,
  kOpenFails,
  kAttributesFail,
  kCapsFail,
  kShortOutputReport,
  kShortInputReport,
  kFirstWriteStalls,
  kLastWriteStalls,
  kWriteCompletesWithError,
  kNoAnswer,
  kReadCompletesWithError,
  kReaderRefuses,
  kCloseFails,
};

const char* FaultName(Fault f) {
  static const char* kNames[] = {"none",       "no reader",         "detail unreadable", "open fails",
                                 "attributes", "caps",              "short output",      "short input",
                                 "first write stalls", "last write stalls", "write error", "no answer",
                                 "read error", "reader refuses",    "close fails"};
  return kNames[static_cast<int>(f)];
}

// What the operation returns under the fault, and how many reports it writes.
struct Expect {
  uint8_t result;
  size_t writes;
  bool reads;
};

Expect Expected(const OpCase& op, Fault f) {
  const size_t all = op.payloads.size();
  const bool bounded = op.writeTimeoutMs != kForever;
  const bool answered = op.answer != AnswerKind::kNone;
  switch (f) {
    case Fault::kNoReader:
    case Fault::kDetailUnreadable:
    case Fault::kOpenFails:
    case Fault::kAttributesFail:
      return {stripex::kNotFound, 0, false};
    case Fault::kCapsFail:
    case Fault::kShortOutputReport:
      return {stripex::kWriteFailed, 0, false};
    case Fault::kShortInputReport:
      return answered ? Expect{stripex::kReadFailed, 0, false} : Expect{stripex::kOk, all, false};
    case Fault::kFirstWriteStalls:
      // A write without a time-out is only late; one with 30 ms fails.
      if (bounded) return {stripex::kWriteFailed, 1, false};
      return {stripex::kOk, all, answered};
    case Fault::kLastWriteStalls:
      if (bounded) return {stripex::kWriteFailed, all, false};
      return {stripex::kOk, all, answered};
    case Fault::kWriteCompletesWithError:
      return {stripex::kWriteFailed, 1, false};
    case Fault::kNoAnswer:
    case Fault::kReadCompletesWithError:
      if (op.answer == AnswerKind::kOne || op.answer == AnswerKind::kStatus) return {stripex::kReadFailed, all, true};
      return {stripex::kOk, all, answered};
    case Fault::kReaderRefuses:
      return {op.answer == AnswerKind::kStatus ? stripex::kRefused : stripex::kOk, all, answered};
    case Fault::kNone:
    case Fault::kCloseFails:
      return {stripex::kOk, all, answered};
  }
  return {0, 0, false};
}

void Inject(platform::FakeHidBus& bus, int dev, readers::StripeReader& sim, const OpCase& op, Fault f) {
  platform::FakeHidFaults faults;
  switch (f) {
    case Fault::kNoReader: bus.Remove(dev); break;
    case Fault::kDetailUnreadable: faults.detailUnreadable = true; break;
    case Fault::kOpenFails: faults.openFails = true; break;
    case Fault::kAttributesFail: faults.attributesFail = true; break;
    case Fault::kCapsFail: faults.capsFail = true; break;
    case Fault::kFirstWriteStalls: faults.stallWrite = 1; break;
    case Fault::kLastWriteStalls: faults.stallWrite = static_cast<int>(op.payloads.size()); break;
    case Fault::kWriteCompletesWithError: faults.failWrite = 1; break;
    case Fault::kNoAnswer: faults.noAnswer = true; break;
    case Fault::kReadCompletesWithError: faults.failRead = 1; break;
    case Fault::kReaderRefuses:
      sim.SetStatus('M', 0x01);
      sim.SetStatus('O', 0x01);
      sim.SetStatus('L', 0x01);
      break;
    case Fault::kCloseFails: faults.closeFails = true; break;
    default: break;
  }
  bus.SetFaults(dev, faults);
}

const Fault kFaults[] = {Fault::kNone,
                         Fault::kNoReader,
                         Fault::kDetailUnreadable,
                         Fault::kOpenFails,
                         Fault::kAttributesFail,
                         Fault::kCapsFail,
                         Fault::kShortOutputReport,
                         Fault::kShortInputReport,
                         Fault::kFirstWriteStalls,
                         Fault::kLastWriteStalls,
                         Fault::kWriteCompletesWithError,
                         Fault::kNoAnswer,
                         Fault::kReadCompletesWithError,
                         Fault::kReaderRefuses,
                         Fault::kCloseFails};

// The table: each of the 17 operations crossed with each fault, on a bus of its own where another
// device comes first, so the search has to pass it.
TEST(OperationTable, EveryOperationUnderEveryFault) {
  platform::VirtualClock clock(1000);
  platform::ScopedClock clockScope(clock);
  for (const OpCase& op : Ops()) {
    for (Fault f : kFaults) {
      SCOPED_TRACE(std::string(op.name) + " / " + FaultName(f));
      platform::FakeHidBus bus;
      platform::ScopedHidBus scope(bus);
      readers::StripeReader sim;
      sim.SetCardData('A', Payload(20, 0x41));
      sim.SetCardData('D', Payload(20, 0x44));
      sim.SetDukptData(0x01, Payload(20, 0x54));
      sim.SetDukptData(0x07, Payload(20, 0x57));
      platform::HidCaps caps{9, 9};
      if (f == Fault::kShortOutputReport) caps.outputReportLength = 8;
      if (f == Fault::kShortInputReport) caps.inputReportLength = 8;
      bus.Add({"\\\\?\\hid#keyboard", 0x046D, 0xC31C, {9, 9}, nullptr});
      const int dev = bus.Add({"\\\\?\\hid#reader", stripex::kReaderVendorId, stripex::kReaderProductId, caps, &sim});
      Inject(bus, dev, sim, op, f);

      const Expect want = Expected(op, f);
      EXPECT_EQ(op.call(), want.result);
      EXPECT_EQ(bus.OpenHandles(), 0);
      EXPECT_EQ(platform::LiveBuffers(), 0);

      std::vector<FakeHidTransfer> writes, reads;
      for (const auto& t : bus.Transfers(dev)) (t.kind == FakeHidTransfer::kWrite ? writes : reads).push_back(t);
      ASSERT_EQ(writes.size(), want.writes);
      for (size_t i = 0; i < writes.size(); ++i) {
        HidReport expected(9, 0);
        std::memcpy(expected.data() + 1, op.payloads[i].data(), 8);
        EXPECT_EQ(writes[i].bytes, expected) << "report " << i + 1;
        EXPECT_EQ(writes[i].timeoutMs, op.writeTimeoutMs) << "report " << i + 1;
        // Multi-report commands pause 17 ms after each report (a late write takes its time first).
        const uint64_t late = f == Fault::kFirstWriteStalls && i == 1 ? 5000 : 0;
        if (i > 0) {
          EXPECT_EQ(writes[i].atMs - writes[i - 1].atMs, 17u + late) << "report " << i + 1;
        }
      }
      EXPECT_EQ(!reads.empty(), want.reads);
      for (const auto& r : reads) EXPECT_EQ(r.timeoutMs, op.readTimeoutMs);
      if (want.reads && op.payloads.size() > 1) {
        const uint64_t late = f == Fault::kLastWriteStalls ? 5000 : 0;
        EXPECT_EQ(reads[0].atMs - writes.back().atMs, 17u + late);  // the last report is followed by a pause too
      }
    }
  }
}

}  // namespace
