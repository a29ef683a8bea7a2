// The library's memory as a program sees it: no block it frees still holds a card code, key or
// authentication value (every free is searched, with the allocation functions of this program),
// and an allocation that fails inside an export gives its failure result instead of ending the host.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "testing/freed_memory.h"
#include "tq415.h"
#include "tq415_fixture.h"

namespace {

// The card reader's bus, reached through a bus whose calls run as outside the library.
class LibraryMemory : public CardReaderBus {
 protected:
  testing_support::OutsideHidBus outside_{bus_};
  platform::ScopedHidBus outsideScope_{outside_};
};

// Invented values, each a pattern that no frame byte, length or padding makes by chance.
const uint8_t kMifareKey[6] = {0xC1, 0x7E, 0x93, 0x5D, 0xA8, 0x36};
const uint8_t kSle4442Code[3] = {0xD4, 0x2B, 0x97};
const uint8_t kSle4428Code[2] = {0xE6, 0x59};
const uint8_t kEraseKey[6] = {0xB3, 0x4C, 0xF1, 0x0E, 0x6A, 0x95};
const uint8_t kAt1604Code[2] = {0xA7, 0x1D};
const uint8_t kAuth[8] = {0x8E, 0x71, 0xC5, 0x3A, 0x9D, 0x62, 0xF4, 0x0B};
const uint8_t kReadBack[4] = {0x07, 0xD4, 0x2B, 0x97};  // attempts, then the SLE4442 code

std::vector<Bytes> Secrets() {
  return {Bytes(kMifareKey, kMifareKey + 6), Bytes(kSle4442Code, kSle4442Code + 3),
          Bytes(kSle4428Code, kSle4428Code + 2), Bytes(kEraseKey, kEraseKey + 6),
          Bytes(kAt1604Code, kAt1604Code + 2), Bytes(kAuth, kAuth + 8)};
}

struct CodeCase {
  const char* name;
  std::function<int(int)> call;
  Bytes answer;
};

std::vector<CodeCase> CodeCases() {
  static uint8_t out[4];
  return {
      {"Mifare key", [](int h) { return TQ415_S50LoadSecKey(h, 0x60, 0, kMifareKey); }, {}},
      {"SLE4442 code", [](int h) { return TQ415_SLE4442VerifyPWD(h, kSle4442Code); }, {}},
      {"SLE4442 code read back", [](int h) { return TQ415_SLE4442ReadSafety(h, out); },
       Bytes(kReadBack, kReadBack + 4)},
      {"SLE4428 new code", [](int h) { return TQ415_Sle4428ChangePWD(h, kSle4428Code); }, {}},
      {"AT88SC102 erase key", [](int h) { return TQ415_AT88SC102WritePWD(h, '1', kEraseKey); }, {}},
      {"AT88SC1604 code", [](int h) { return TQ415_AT88SC1604VerifyPWD(h, 1, kAt1604Code); }, {}},
      {"AT88SC1608 authentication", [](int h) { return TQ415_AT88SC1608VerifyAuth(h, kAuth); }, {}},
  };
}

TEST_F(LibraryMemory, NoFreedBlockHoldsACodeAKeyOrAnAuthenticationValue) {
  ASSERT_EQ(TQ415_OpenRU(&handle_), 0);
  for (const CodeCase& c : CodeCases()) {
    SCOPED_TRACE(c.name);
    sim_.ClearRequests();
    sim_.Script('P', c.answer);
    int r;
    int scanned, holding;
    {
      testing_support::FreedMemoryScan scan(Secrets());
      r = c.call(handle_);
      scanned = scan.Scanned();
      holding = scan.Holding();
    }
    EXPECT_EQ(r, 0);
    ASSERT_EQ(sim_.Requests().size(), 1u) << "the code went out";
    EXPECT_GE(scanned, 3) << "request frame, output report, input report and answer area were freed";
    EXPECT_EQ(holding, 0);
  }
  // A write that times out leaves the key in no freed block either.
  int writes = 0;
  for (const auto& t : bus_.Transfers(reader_)) writes += t.kind == platform::FakeHidTransfer::kWrite ? 1 : 0;
  platform::FakeHidFaults stall;
  stall.stallWrite = writes + 1;
  bus_.SetFaults(reader_, stall);
  testing_support::FreedMemoryScan scan(Secrets());
  EXPECT_EQ(TQ415_S50LoadSecKey(handle_, 0x60, 0, kMifareKey), TQ415_WRITE_TIMED_OUT);
  EXPECT_EQ(scan.Holding(), 0);
}

// Every allocation of the call fails in turn, from the first on: the export gives its failure
// result (-1) and leaves nothing behind, until the call needs no more than were allowed.
TEST_F(LibraryMemory, AFailedAllocationInAnExportGivesItsFailureResult) {
  struct Case {
    const char* name;
    std::function<int()> call;
    int success;
    bool allocates;
  };
  uint8_t out[16];
  const Case cases[] = {
      {"TQ415_OpenRU",
       [&] {
         if (handle_ != -1) TQ415_CloseRU(&handle_);
         return TQ415_OpenRU(&handle_);
       },
       0, true},
      {"TQ415_S50LoadSecKey", [&] { return TQ415_S50LoadSecKey(handle_, 0x60, 0, kMifareKey); }, 0, true},
      {"TQ415_SLE4442Read", [&] { return TQ415_SLE4442Read(handle_, 0, 4, out); }, 0, true},
      {"TQ415_CloseRU", [&] { return TQ415_CloseRU(&handle_); }, 0, false},
  };
  for (const Case& c : cases) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.name) + " failing from allocation " + std::to_string(n));
      if (handle_ == -1 && std::string(c.name) != "TQ415_OpenRU") {
        ASSERT_EQ(TQ415_OpenRU(&handle_), 0);
      }
      sim_.Script('P', {0x11, 0x22, 0x33, 0x44});
      testing_support::FailAllocationsFrom(n);
      const int r = c.call();
      const int failed = testing_support::FailAllocationsFrom(0);
      EXPECT_EQ(platform::LiveBuffers(), 0);
      if (failed == 0) {
        EXPECT_EQ(r, c.success);
        if (c.allocates) {
          EXPECT_GT(n, 1) << "no allocation was made to fail";
        }
        break;
      }
      EXPECT_EQ(r, TQ415_REFUSED);
      // Whatever the call had reached, the handle variable still tells the truth.
      EXPECT_EQ(tq415::OpenReaderHandles(), handle_ == -1 ? 0 : 1);
      EXPECT_EQ(bus_.OpenHandles(), tq415::OpenReaderHandles());
      ASSERT_LT(n, 50);
    }
  }
}

}  // namespace
