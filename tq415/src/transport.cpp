#include "tq415/transport.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/hid.h"
#include "platform/sync.h"
#include "platform/wiped_buffer.h"

namespace tq415 {
namespace {

// The caller keeps a 32-bit handle, which cannot hold a device object's address on a 64-bit
// build, so open devices live in a small table and the handle names a slot.  Values stay clear
// of 0 and -1, which mean a null handle and no reader.
constexpr int kSlots = 64;
constexpr int32_t kFirstHandle = 0x4150;

struct HandleTable {
  platform::Mutex mutex;
  // Shared, so a close from another thread cannot free a device in the middle of an exchange.
  std::shared_ptr<platform::HidDevice> devices[kSlots];
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

int SlotOf(int32_t handle) {
  const int64_t slot = static_cast<int64_t>(handle) - kFirstHandle;
  return slot >= 0 && slot < kSlots ? static_cast<int>(slot) : -1;
}

std::shared_ptr<platform::HidDevice> DeviceOf(int32_t handle) {
  const int slot = SlotOf(handle);
  if (slot < 0) return nullptr;
  HandleTable& t = Table();
  platform::MutexLock lock(t.mutex);
  return t.devices[slot];
}

int32_t Keep(std::unique_ptr<platform::HidDevice> device) {
  HandleTable& t = Table();
  platform::MutexLock lock(t.mutex);
  for (int i = 0; i < kSlots; ++i) {
    if (!t.devices[i]) {
      t.devices[i] = std::move(device);
      return kFirstHandle + i;
    }
  }
  device->Close();
  return kNoReader;
}

int WriteReport(platform::HidDevice& device, platform::WipedBuffer& report) {
  uint32_t now = 0;
  return device.Write(report.data(), report.size(), kWaitMs, &now) == platform::HidIo::kDone ? kOk
                                                                                               : kWriteTimedOut;
}

int ReadReport(platform::HidDevice& device, platform::WipedBuffer& report) {
  std::memset(report.data(), 0, report.size());
  uint32_t now = 0;
  return device.Read(report.data(), report.size(), kWaitMs, &now) == platform::HidIo::kDone ? kOk
                                                                                              : kReadTimedOut;
}

}  // namespace

uint8_t XorChecksum(const uint8_t* bytes, size_t count) {
  uint8_t x = 0;
  for (size_t i = 0; i < count; ++i) x ^= bytes[i];
  return x;
}

int OpenReader(int32_t* handle, uint16_t vendorId, uint16_t productId) {
  platform::HidBus& bus = platform::CurrentHidBus();
  std::vector<platform::HidInterface> interfaces;
  if (!bus.Enumerate(interfaces)) return kOk;
  for (const platform::HidInterface& itf : interfaces) {
    if (!itf.detailReadable) return kNoCaps;
    std::unique_ptr<platform::HidDevice> device = bus.Open(itf.path);
    if (!device) continue;
    platform::HidAttributes attributes;
    if (device->Attributes(attributes) && attributes.vendorId == vendorId && attributes.productId == productId) {
      *handle = Keep(std::move(device));
      if (*handle != kNoReader) return kOk;
      continue;
    }
    device->Close();
  }
  return kOk;
}

int CloseReader(int32_t* handle) {
  if (*handle == kNoReader) return kOk;
  const int slot = SlotOf(*handle);
  HandleTable& t = Table();
  std::shared_ptr<platform::HidDevice> device;
  {
    platform::MutexLock lock(t.mutex);
    if (slot >= 0) device = t.devices[slot];
  }
  // A value that names no open device cannot be closed.
  if (!device) return kCloseFailed;
  // The slot is kept until the close succeeds: after a refusal the variable still names its
  // reader, and no other open can be given the same value.
  if (!device->Close()) return kCloseFailed;
  {
    platform::MutexLock lock(t.mutex);
    if (t.devices[slot] == device) t.devices[slot].reset();
  }
  *handle = kNoReader;
  return kOk;
}

int OpenReaderHandles() {
  HandleTable& t = Table();
  platform::MutexLock lock(t.mutex);
  int n = 0;
  for (const auto& d : t.devices) n += d ? 1 : 0;
  return n;
}

int ExchangeFrame(int32_t handle, const uint8_t* request, size_t requestSize, uint8_t* answer,
                  size_t answerSize) {
  if (handle == 0) return kNullHandle;
  const std::shared_ptr<platform::HidDevice> device = DeviceOf(handle);
  platform::HidCaps caps;
  if (!device || !device->Caps(caps)) return kNoCaps;
  if (caps.outputReportLength < kMinReportLength || caps.inputReportLength < kMinReportLength) return kNoCaps;
  if (requestSize < 3) return kClassMismatch;

  size_t total = (static_cast<size_t>(request[1]) << 8 | request[2]) + kFrameOverhead;
  if (total > requestSize) total = requestSize;

  platform::WipedBuffer out(caps.outputReportLength);
  // The handle stays open between commands, so reports left by an earlier answer (one cut short,
  // or one that came after its time-out) would be read as this one's: they are dropped first.
  // A refusal is no reason not to try the exchange.
  device->DiscardInput();
  const size_t full = total / kPayloadBytes;
  const size_t rest = total % kPayloadBytes;
  for (size_t k = 0; k < full; ++k) {
    std::memset(out.data(), 0, out.size());
    std::memcpy(out.data() + 1, request + k * kPayloadBytes, kPayloadBytes);
    if (int r = WriteReport(*device, out)) return r;
    platform::SleepMs(kPauseAfterFullReportMs);
  }
  if (rest != 0) {
    std::memset(out.data(), 0, out.size());
    std::memcpy(out.data() + 1, request + full * kPayloadBytes, rest);
    if (int r = WriteReport(*device, out)) return r;
  }

  platform::WipedBuffer in(caps.inputReportLength);
  if (int r = ReadReport(*device, in)) return r;
  const size_t l = static_cast<size_t>(in[2]) << 8 | in[3];
  const size_t answerTotal = l + kFrameOverhead;
  const bool fits = answerTotal <= answerSize && l >= kSmallestAnswerL;
  if (fits) std::memcpy(answer, in.data() + 1, answerTotal < kPayloadBytes ? answerTotal : kPayloadBytes);
  // The rest of the answer is read even when it cannot be kept, so no stale report stays behind
  // to be taken for the next answer.
  size_t have = kPayloadBytes;
  while (have < answerTotal) {
    // A length that cannot be kept is the fault to report, even when its rest never comes.
    if (int r = ReadReport(*device, in)) return fits ? r : kBadAnswerLength;
    const size_t take = answerTotal - have < kPayloadBytes ? answerTotal - have : kPayloadBytes;
    if (fits) std::memcpy(answer + have, in.data() + 1, take);
    have += take;
  }
  if (!fits) return kBadAnswerLength;
  if (XorChecksum(answer, answerTotal - 1) != answer[answerTotal - 1]) return kBadCheck;
  if (answer[0] != kStart) return kBadStart;
  return kOk;
}

}  // namespace tq415
