// A HID bus for tests: simulated devices that answer output reports, a record of every transfer,
// injected failures, and time taken only from the platform clock (a test installs a virtual one,
// so nothing here sleeps for real).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid.h"
#include "platform/sync.h"

namespace platform {

using HidReport = std::vector<uint8_t>;

// The device behind a fake interface.  It sees each output report the host wrote (report number
// in byte 0) and returns the input reports it answers with, queued in order.
class FakeHidPeer {
 public:
  virtual ~FakeHidPeer() = default;
  virtual std::vector<HidReport> OnOutputReport(const HidReport& report) = 0;
};

// Failures of one interface.  Transfer numbers count from 1 over every handle of the interface.
struct FakeHidFaults {
  bool detailUnreadable = false;  // listed, but its path cannot be read
  bool openFails = false;
  bool attributesFail = false;
  bool capsFail = false;
  bool closeFails = false;  // a close is refused and the handle stays open
  int stallWrite = 0;  // this write does not complete within any time-out; without one it completes late
  int failWrite = 0;   // this write completes with an error
  int failRead = 0;    // this read completes with an error
  bool noAnswer = false;  // the device takes the reports but never answers
  uint32_t answerDelayMs = 0;  // each answer is there only this long after the report that asked
};

struct FakeHidTransfer {
  enum Kind { kWrite, kRead, kDiscard } kind;
  uint64_t atMs;         // clock time when the call was made
  uint32_t timeoutMs;
  size_t length;         // length the host asked for; for a discard, the reports dropped
  HidReport bytes;       // written: what the host sent; read: what the host received
  HidIo result;
};

class FakeHidBus : public HidBus {
 public:
  struct Device {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    HidCaps caps{9, 9};
    FakeHidPeer* peer = nullptr;  // not owned; nullptr: the device never answers
  };

  FakeHidBus();
  ~FakeHidBus() override;

  // Adds an interface at the end of the enumeration; returns its number for the calls below.
  int Add(const Device& device);
  // Unplugs it: it leaves the enumeration, and handles still open fail every transfer.
  void Remove(int device);
  void SetFaults(int device, const FakeHidFaults& faults);
  void SetEnumerationFails(bool fails);
  // How long a write that stalls without a time-out takes before it completes.
  void SetLateCompletionMs(uint32_t ms);

  std::vector<FakeHidTransfer> Transfers(int device) const;
  std::vector<HidReport> Written(int device) const;
  void ClearTransfers(int device);
  // Handles opened and not yet closed, over all interfaces.
  int OpenHandles() const;
  int TimesOpened(int device) const;
  // Input reports of the device that nobody read: waiting in the queues of its open handles, or
  // still on their way (an answer with a delay).  A handle's queue goes with its close.
  size_t PendingInput(int device) const;

  bool Enumerate(std::vector<HidInterface>& out) override;
  std::unique_ptr<HidDevice> Open(const std::string& path) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
