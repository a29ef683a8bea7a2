#include "stripex/serial_frame.h"

#include <array>
#include <memory>

#include "platform/clock.h"
#include "platform/serial.h"

namespace stripex {
namespace {

// Slot 0 is not used; a null slot is a closed port.  Shared and unlocked: one thread a port.
std::array<std::unique_ptr<platform::SerialPort>, kMaxComPort + 1>& Ports() {
  static std::array<std::unique_ptr<platform::SerialPort>, kMaxComPort + 1> ports;
  return ports;
}

platform::SerialPort* PortOf(int n) {
  if (n < 1 || n > kMaxComPort) return nullptr;
  return Ports()[n].get();
}

// Each read returns at once with what has come, or waits up to ms for the first byte.
bool SetReadTimeouts(platform::SerialPort& port, uint32_t ms) {
  platform::SerialTimeouts t;
  t.readInterval = platform::kSerialMaxDword;
  t.readMultiplier = platform::kSerialMaxDword;
  t.readConstant = ms;
  return port.SetTimeouts(t);
}

}  // namespace

bool BuildComFrame(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
  if (length > kMaxFrameData || (length && !data)) return false;
  out.clear();
  out.push_back(kFrameStart);                               // start
  out.push_back(static_cast<uint8_t>(length >> 8));         // length, high byte
  out.push_back(static_cast<uint8_t>(length & 0xFF));       // length, low byte
  out.insert(out.end(), data, data + length);               // data
  uint8_t check = 0;
  for (size_t i = 1; i < out.size(); ++i) check ^= out[i];
  out.push_back(check);                                     // XOR of both length bytes and the data
  return out.size() == length + 4;
}

int ReadComFrame(const std::function<bool(uint8_t&)>& readByte, uint8_t* buffer, size_t bufferSize,
                 uint32_t* length) {
  uint8_t b = 0;
  do {
    if (!readByte(b)) return -1;
  } while (b != kFrameStart);
  uint8_t hi = 0, lo = 0;
  if (!readByte(hi) || !readByte(lo)) return -1;
  const uint32_t len = static_cast<uint32_t>(hi) << 8 | lo;
  if (length) *length = len;
  if (!buffer || bufferSize < static_cast<size_t>(len) + 1) return -1;
  uint8_t check = hi ^ lo;
  for (uint32_t i = 0; i <= len; ++i) {
    if (!readByte(buffer[i])) return -1;
    check ^= buffer[i];
  }
  return check == 0 ? 0 : -1;
}

int OpenComPort(int n, uint32_t baud, uint8_t byteSize, uint8_t parity) {
  if (n < 1 || n > kMaxComPort) return -1;
  auto& slot = Ports()[n];
  slot.reset();
  auto port = std::make_unique<platform::SerialPort>();
  if (!port->Open(n)) return -1;
  port->SetupQueues(kComQueueBytes, kComQueueBytes);
  slot = std::move(port);
  // A port whose settings cannot be read stays open in its slot; one that refuses the new
  // settings is closed.
  if (!slot->ReadLine()) return -1;
  if (!slot->SetLine(baud, byteSize, parity)) {
    slot.reset();
    return -1;
  }
  slot->Purge();
  return 0;
}

void CloseComPort(int n) {
  if (n >= 1 && n <= kMaxComPort) Ports()[n].reset();
}

void CloseFirstComPort() { CloseComPort(1); }

bool ComPortOpen(int n) { return PortOf(n) != nullptr; }

int SendComFrame(int n, const uint8_t* data, uint32_t length, uint32_t timeoutMs) {
  if (length > kMaxFrameData) return -1;
  platform::SerialPort* port = PortOf(n);
  std::vector<uint8_t> frame;
  if (!port || !BuildComFrame(data, length, frame)) return -1;
  platform::SerialTimeouts t;
  t.readInterval = platform::kSerialMaxDword;
  t.writeMultiplier = platform::kSerialMaxDword;
  t.writeConstant = timeoutMs;
  if (!port->SetTimeouts(t)) return -1;
  size_t sent = 0;
  while (sent < frame.size()) {
    uint32_t put = 0;
    if (!port->Write(frame.data() + sent, static_cast<uint32_t>(frame.size() - sent), put) || put == 0) return -1;
    sent += put;
  }
  return 0;
}

int ReceiveComFrame(int n, uint8_t* buffer, size_t bufferSize, uint32_t* length, uint32_t timeoutMs) {
  platform::SerialPort* port = PortOf(n);
  if (!port || !SetReadTimeouts(*port, timeoutMs)) return -1;
  return ReadComFrame(
      [port](uint8_t& b) {
        uint32_t got = 0;
        return port->Read(&b, 1, got) && got == 1;
      },
      buffer, bufferSize, length);
}

int SendComByte(int n, uint8_t byte) {
  platform::SerialPort* port = PortOf(n);
  if (!port || !port->SetupQueues(kComQueueBytes, kComQueueBytes)) return -1;
  const uint64_t deadline = platform::NowMs() + kByteWriteDeadlineMs;
  for (;;) {
    uint32_t put = 0;
    if (!port->Write(&byte, 1, put)) return -1;
    if (put == 1) return 0;
    if (platform::NowMs() > deadline) return -1;
  }
}

int ReceiveComByte(int n, uint8_t* byte, uint32_t timeoutMs) {
  platform::SerialPort* port = PortOf(n);
  if (!port || !byte || !SetReadTimeouts(*port, timeoutMs)) return -1;
  const uint64_t deadline = platform::NowMs() + timeoutMs;
  for (;;) {
    uint32_t got = 0;
    if (!port->Read(byte, 1, got) || got == 0) return -1;
    if (got == 1) return 0;
    if (platform::NowMs() > deadline) return -1;
  }
}

}  // namespace stripex
