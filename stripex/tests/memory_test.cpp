// The library's memory as a program sees it: no block it frees still holds a key, a key serial
// number, an unlock code or track data (every free is searched, with the allocation functions of
// this program), and an allocation that fails inside an export gives its failure result instead
// of ending the host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/wiped_buffer.h"
#include "stripex.h"
#include "stripex_fixture.h"
#include "testing/freed_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Invented values, each a pattern that no command letter, count or padding makes by chance.
const uint8_t kPrefix[8] = {0x3C, 0xA9, 0x51, 0xE7, 0x0D, 0x86, 0x2F, 0xB4};
const uint8_t kKey[16] = {0x9B, 0x14, 0xE2, 0x6D, 0xC8, 0x37, 0x5A, 0xF1,
                          0x0C, 0xA3, 0x7E, 0x45, 0xD9, 0x28, 0xB6, 0x63};
const uint8_t kKsn[10] = {0xF6, 0x2D, 0x84, 0x1B, 0xCA, 0x57, 0x9E, 0x30, 0xE5, 0x72};
const uint8_t kUnlock[10] = {0x7A, 0xC3, 0x18, 0xE9, 0x54, 0xAF, 0x06, 0xD1, 0x8B, 0x2E};
const uint8_t kTrack[16] = {'%', 'B', 0xD7, 0x61, 0x9C, 0x24, 0xEB, 0x73,
                            0x1F, 0xB8, 0x46, 0xCD, 0x05, 0x9A, 0x6E, '?'};

std::vector<Bytes> Secrets() {
  return {Bytes(kKey, kKey + 16), Bytes(kKsn, kKsn + 10), Bytes(kUnlock, kUnlock + 10), Bytes(kTrack, kTrack + 16)};
}

// The reader's bus, reached through a bus whose calls run as outside the library.
class LibraryMemory : public StripexBus {
 protected:
  LibraryMemory() {
    readerSim_.SetUnlockCode(Bytes(kUnlock, kUnlock + 10));
    readerSim_.SetCardReports({Bytes(kTrack, kTrack + 8), Bytes(kTrack + 8, kTrack + 16)});
  }
  testing_support::OutsideHidBus outside_{bus_};
  platform::ScopedHidBus outsideScope_{outside_};
  uint8_t out_[1024] = {};
};

struct Call {
  const char* name;
  std::function<uint8_t(uint8_t* out)> call;
};

// The operations that carry a key, a serial number, an unlock code or track data.
const Call kCalls[] = {
    {"write3DESKey", [](uint8_t*) { return write3DESKey(kPrefix, kKey); }},
    {"writeDUKPTKey", [](uint8_t*) { return writeDUKPTKey(kKey, kKsn); }},
    {"setUnLock", [](uint8_t*) { return setUnLock(kUnlock); }},
    {"getData", [](uint8_t* out) { return getData(out); }},
    {"getPlainData", [](uint8_t* out) { return getPlainData(out); }},
    {"getDukptData", [](uint8_t* out) { return getDukptData(out); }},
};

TEST_F(LibraryMemory, NoFreedBlockHoldsAKeyACodeOrTrackData) {
  for (const Call& c : kCalls) {
    SCOPED_TRACE(c.name);
    const size_t written = bus_.Written(reader_).size();
    uint8_t r;
    int scanned, holding;
    {
      testing_support::FreedMemoryScan scan(Secrets());
      r = c.call(out_);
      scanned = scan.Scanned();
      holding = scan.Holding();
    }
    EXPECT_EQ(r, STRIPEX_OK);
    EXPECT_GT(bus_.Written(reader_).size(), written);
    EXPECT_GE(scanned, 2) << "the report buffer and the block or accumulator were freed";
    EXPECT_EQ(holding, 0);
  }
  // A write that fails half way leaves the key in no freed block either.
  platform::FakeHidFaults f;
  f.failWrite = static_cast<int>(bus_.Written(reader_).size()) + 2;
  bus_.SetFaults(reader_, f);
  testing_support::FreedMemoryScan scan(Secrets());
  EXPECT_EQ(writeDUKPTKey(kKey, kKsn), STRIPEX_WRITE_FAILED);
  EXPECT_EQ(scan.Holding(), 0);
}

// Every allocation of the call fails in turn, from the first on: the export refuses the call
// (0xFF) and leaves no handle or buffer behind, until the call needs no more than were allowed.
TEST_F(LibraryMemory, AFailedAllocationInAnExportGivesItsFailureResult) {
  const Call calls[] = {kCalls[0], kCalls[3], {"getVersion", [](uint8_t* out) { return getVersion(out); }}};
  for (const Call& c : calls) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.name) + " failing from allocation " + std::to_string(n));
      testing_support::FailAllocationsFrom(n);
      const uint8_t r = c.call(out_);
      const int failed = testing_support::FailAllocationsFrom(0);
      EXPECT_EQ(bus_.OpenHandles(), 0);
      EXPECT_EQ(platform::LiveBuffers(), 0);
      if (failed == 0) {
        EXPECT_EQ(r, STRIPEX_OK);
        EXPECT_GT(n, 1) << "the call allocates";
        break;
      }
      EXPECT_EQ(r, STRIPEX_REFUSED);
      ASSERT_LT(n, 50);
    }
  }
}

}  // namespace
