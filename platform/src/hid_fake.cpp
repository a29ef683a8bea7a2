/*
 * Simulates HID devices in memory, with settable faults and a log of transfers. Open gives out a
 * handle; its Write passes the report to the device's peer, whose answers wait in flight until
 * their arrival time and are then copied into the queue of each open handle, where Read finds
 * them. The bus and its handles share one State, guarded by its mutex. Write and Read settle their
 * result under that lock but sleep only after releasing it, so other threads can use the bus
 * meanwhile.
 */
#include "platform/hid_fake.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "platform/clock.h"

namespace platform {

struct FakeDeviceState {
  FakeHidBus::Device desc;
  FakeHidFaults faults;
  // Remove clears this instead of erasing the entry, so the indexes held by handles and callers
  // stay valid.
  bool present = true;
  int writes = 0;
  int reads = 0;
  int opened = 0;
  // Reports the device has sent that have not arrived yet, in the order it sent them.
  struct InFlight {
    HidReport report;
    uint64_t readyAtMs;
  };
  // Deliver stops at the first report not yet due, so a later one never overtakes it: with reports
  // ready at 100 and then 50, both arrive at 100.
  std::deque<InFlight> inFlight;
  // The input queue of each open handle, by handle number.
  std::map<int, std::deque<HidReport>> handles;
  int nextHandle = 0;
  std::vector<FakeHidTransfer> transfers;

  // Hands the reports that have arrived by nowMs to the handles open now.  Every open and close
  // delivers first, so these are the handles that were open when each report arrived.
  void Deliver(uint64_t nowMs) {
    while (!inFlight.empty() && inFlight.front().readyAtMs <= nowMs) {
      for (auto& h : handles) h.second.push_back(inFlight.front().report);
      inFlight.pop_front();
    }
  }
};

struct FakeHidBus::State {
  mutable Mutex m;
  std::vector<FakeDeviceState> devices;
  bool enumerationFails = false;
  uint32_t lateCompletionMs = 5000;
  int openHandles = 0;
};

namespace {

class FakeDevice : public HidDevice {
 public:
  FakeDevice(std::shared_ptr<FakeHidBus::State> state, int index, int handle)
      : state_(std::move(state)), index_(index), handle_(handle) {}
  // Releases the handle even when the closeFails fault made Close return false, so the open count
  // still drops.
  ~FakeDevice() override {
    MutexLock lock(state_->m);
    Release();
  }

  bool Attributes(HidAttributes& out) override {
    MutexLock lock(state_->m);
    const FakeDeviceState& d = state_->devices[index_];
    if (!open_ || !d.present || d.faults.attributesFail) return false;
    out.vendorId = d.desc.vendorId;
    out.productId = d.desc.productId;
    out.version = 0x0100;
    return true;
  }

  bool Caps(HidCaps& out) override {
    MutexLock lock(state_->m);
    const FakeDeviceState& d = state_->devices[index_];
    if (!open_ || !d.present || d.faults.capsFail) return false;
    out = d.desc.caps;
    return true;
  }

  HidIo Write(const uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) override {
    if (bytesNow) *bytesNow = 0;
    uint32_t waitMs = 0;
    HidIo result;
    {
      MutexLock lock(state_->m);
      FakeDeviceState& d = state_->devices[index_];
      // Counts from 1 over all handles of the device, failed writes included: failWrite = 2 fails
      // the device's second write, whichever handle makes it.
      const int n = ++d.writes;
      FakeHidTransfer t{FakeHidTransfer::kWrite, NowMs(), timeoutMs, length,
                        HidReport(report, report + length), HidIo::kDone};
      // A failed or timed-out write never reaches the peer, but is logged like the others.
      if (!open_ || !d.present || n == d.faults.failWrite || length != d.desc.caps.outputReportLength) {
        result = HidIo::kFailed;
      } else if (n == d.faults.stallWrite && timeoutMs != kHidWaitForever) {
        result = HidIo::kTimedOut;
        waitMs = timeoutMs;
      } else {
        // A stall without a time-out is a late completion: the write ends, only later.
        if (n == d.faults.stallWrite) waitMs = state_->lateCompletionMs;
        result = HidIo::kDone;
        if (d.desc.peer && !d.faults.noAnswer) {
          // The delay runs from the end of the write: started at 1000, with a late completion of
          // 5000 and an answer delay of 20, the answer is ready at 6020.
          const uint64_t ready = t.atMs + waitMs + d.faults.answerDelayMs;
          // The peer runs with the bus lock held, and that lock is not recursive, so it must not
          // call back into the bus or its handles.
          for (HidReport& r : d.desc.peer->OnOutputReport(t.bytes)) d.inFlight.push_back({std::move(r), ready});
          d.Deliver(t.atMs);
        }
      }
      t.result = result;
      d.transfers.push_back(std::move(t));
    }
    if (waitMs) SleepMs(waitMs);
    return result;
  }

  HidIo Read(uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) override {
    if (bytesNow) *bytesNow = 0;
    uint32_t waitMs = 0;
    HidIo result;
    {
      MutexLock lock(state_->m);
      FakeDeviceState& d = state_->devices[index_];
      const int n = ++d.reads;
      FakeHidTransfer t{FakeHidTransfer::kRead, NowMs(), timeoutMs, length, {}, HidIo::kDone};
      d.Deliver(t.atMs);
      std::deque<HidReport>* queue = open_ ? &d.handles.at(handle_) : nullptr;
      // The outcome is settled before the sleep: at 1000 with a time-out of 50, a report due at
      // 1020 is delivered now and the read then sleeps 20.
      if (queue && queue->empty() && !d.inFlight.empty() &&
          (timeoutMs == kHidWaitForever || d.inFlight.front().readyAtMs <= t.atMs + timeoutMs)) {
        // The next report arrives within the wait: it reaches every handle open by then, this one too.
        waitMs = static_cast<uint32_t>(d.inFlight.front().readyAtMs - t.atMs);
        d.Deliver(d.inFlight.front().readyAtMs);
      }
      // The test for a closed handle comes first because queue is null then. A failing read does
      // not wait, and reports delivered above stay queued for a later read.
      if (!open_ || !d.present || n == d.faults.failRead || length != d.desc.caps.inputReportLength) {
        result = HidIo::kFailed;
        waitMs = 0;
      } else if (queue->empty()) {
        // Nothing comes in time: the wait runs out, and an answer that comes later reaches the
        // handles open when it arrives (a read without limit is given up after the late-completion
        // time, so a test always ends).
        result = timeoutMs == kHidWaitForever ? HidIo::kFailed : HidIo::kTimedOut;
        waitMs = timeoutMs == kHidWaitForever ? state_->lateCompletionMs : timeoutMs;
      } else {
        HidReport r = std::move(queue->front());
        queue->pop_front();
        // Fits the report to the caller's length: a 3-byte report read into 8 bytes gains five
        // zeros, a longer one loses its tail.
        r.resize(length, 0);
        std::memcpy(report, r.data(), length);
        t.bytes = std::move(r);
        result = HidIo::kDone;
      }
      t.result = result;
      d.transfers.push_back(std::move(t));
    }
    if (waitMs) SleepMs(waitMs);
    return result;
  }

  bool DiscardInput() override {
    MutexLock lock(state_->m);
    FakeDeviceState& d = state_->devices[index_];
    if (!open_ || !d.present) return false;
    const uint64_t now = NowMs();
    d.Deliver(now);
    std::deque<HidReport>& queue = d.handles.at(handle_);
    // The size logged here is the number of reports dropped. Reports still in flight, and the
    // copies in other handles' queues, survive.
    d.transfers.push_back({FakeHidTransfer::kDiscard, now, 0, queue.size(), {}, HidIo::kDone});
    queue.clear();
    return true;
  }

  bool Close() override {
    MutexLock lock(state_->m);
    if (!open_) return true;
    if (state_->devices[index_].faults.closeFails) return false;
    Release();
    return true;
  }

 private:
  // Under the bus lock: the handle and its queue go.
  void Release() {
    if (!open_) return;
    open_ = false;
    --state_->openHandles;
    FakeDeviceState& d = state_->devices[index_];
    // Without this, a report already due would stay in flight after the last handle closes and
    // still count as pending.
    d.Deliver(NowMs());
    d.handles.erase(handle_);
  }

  std::shared_ptr<FakeHidBus::State> state_;
  int index_;
  int handle_;
  bool open_ = true;
};

}  // namespace

FakeHidBus::FakeHidBus() : state_(std::make_shared<State>()) {}
FakeHidBus::~FakeHidBus() = default;

int FakeHidBus::Add(const Device& device) {
  MutexLock lock(state_->m);
  FakeDeviceState d;
  d.desc = device;
  state_->devices.push_back(std::move(d));
  return static_cast<int>(state_->devices.size()) - 1;
}

void FakeHidBus::Remove(int device) {
  MutexLock lock(state_->m);
  state_->devices.at(device).present = false;
}

void FakeHidBus::SetFaults(int device, const FakeHidFaults& faults) {
  MutexLock lock(state_->m);
  state_->devices.at(device).faults = faults;
}

void FakeHidBus::SetEnumerationFails(bool fails) {
  MutexLock lock(state_->m);
  state_->enumerationFails = fails;
}

void FakeHidBus::SetLateCompletionMs(uint32_t ms) {
  MutexLock lock(state_->m);
  state_->lateCompletionMs = ms;
}

std::vector<FakeHidTransfer> FakeHidBus::Transfers(int device) const {
  MutexLock lock(state_->m);
  return state_->devices.at(device).transfers;
}

std::vector<HidReport> FakeHidBus::Written(int device) const {
  MutexLock lock(state_->m);
  std::vector<HidReport> out;
  for (const auto& t : state_->devices.at(device).transfers)
    if (t.kind == FakeHidTransfer::kWrite) out.push_back(t.bytes);
  return out;
}

void FakeHidBus::ClearTransfers(int device) {
  MutexLock lock(state_->m);
  state_->devices.at(device).transfers.clear();
}

int FakeHidBus::OpenHandles() const {
  MutexLock lock(state_->m);
  return state_->openHandles;
}

int FakeHidBus::TimesOpened(int device) const {
  MutexLock lock(state_->m);
  return state_->devices.at(device).opened;
}

// A report in flight counts once, a delivered one once for each handle that has not read it: with
// two handles open, delivery turns 1 into 2.
size_t FakeHidBus::PendingInput(int device) const {
  MutexLock lock(state_->m);
  const FakeDeviceState& d = state_->devices.at(device);
  size_t n = d.inFlight.size();
  for (const auto& h : d.handles) n += h.second.size();
  return n;
}

bool FakeHidBus::Enumerate(std::vector<HidInterface>& out) {
  MutexLock lock(state_->m);
  out.clear();
  if (state_->enumerationFails) return false;
  for (const auto& d : state_->devices) {
    if (!d.present) continue;
    out.push_back(HidInterface{d.faults.detailUnreadable ? std::string() : d.desc.path,
                               !d.faults.detailUnreadable});
  }
  return true;
}

std::unique_ptr<HidDevice> FakeHidBus::Open(const std::string& path) {
  MutexLock lock(state_->m);
  for (size_t i = 0; i < state_->devices.size(); ++i) {
    FakeDeviceState& d = state_->devices[i];
    if (!d.present || d.desc.path != path) continue;
    // The first present device with this path decides: a fault ends the search even if another
    // device has the same path.
    if (d.faults.openFails || d.faults.detailUnreadable) return nullptr;
    const int handle = d.nextHandle++;
    auto device = std::make_unique<FakeDevice>(state_, static_cast<int>(i), handle);
    // Comes before the new queue is added, so a report due at 100 does not reach a handle opened
    // at 150.
    d.Deliver(NowMs());
    d.handles[handle];
    ++d.opened;
    ++state_->openHandles;
    return device;
  }
  return nullptr;
}

}  // namespace platform
