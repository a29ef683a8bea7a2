// Serial ports: open by port number, line settings, queues, time-outs, purge, byte reads and
// writes.  The time-outs follow the Windows rules on every backend (SerialTimeouts below), so a
// caller reads the same on both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

constexpr uint32_t kSerialMaxDword = 0xFFFFFFFFu;

// Milliseconds.  A read returns once it has its bytes, or when the total (multiplier × bytes +
// constant) runs out; with interval = kSerialMaxDword and both read totals 0 it returns at once
// with what has arrived; with interval = kSerialMaxDword, multiplier = kSerialMaxDword and a
// constant c it returns at once when bytes are there, else waits up to c for the first one.  All
// read fields 0: no time-out.  A write ends when its bytes are out or its total runs out (both
// write fields 0: no time-out).
struct SerialTimeouts {
  uint32_t readInterval = 0;
  uint32_t readMultiplier = 0;
  uint32_t readConstant = 0;
  uint32_t writeMultiplier = 0;
  uint32_t writeConstant = 0;
};

enum SerialParity : uint8_t { kParityNone = 0, kParityOdd = 1, kParityEven = 2, kParityMark = 3, kParitySpace = 4 };

class SerialPort {
 public:
  SerialPort();
  ~SerialPort();  // closes
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Port n (1 and up): "\\.\COMn" on Windows; elsewhere the device that SetSerialPortDevice
  // named for n, else /dev/ttyS<n-1>.  Exclusive, not overlapped.  False when it cannot be opened.
  bool Open(int n);
  bool IsOpen() const;
  // False when the system refused (the port is closed all the same).
  bool Close();

  bool SetupQueues(uint32_t inputBytes, uint32_t outputBytes);
  // True when the current line settings can be read.
  bool ReadLine();
  // The settings kept apart from the four below: one stop bit, no CTS/DSR output flow control,
  // DTR on, binary mode and parity checking.  False when they cannot be read or set.
  bool SetLine(uint32_t baud, uint8_t byteSize, uint8_t parity);
  bool SetTimeouts(const SerialTimeouts& t);
  // Drops both queues and ends pending transfers.
  bool Purge();
  // False on a failure the system reports; got holds what came (possibly 0 on a time-out).
  bool Read(uint8_t* buffer, uint32_t size, uint32_t& got);
  bool Write(const uint8_t* data, uint32_t size, uint32_t& put);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Where a port number leads on backends without COM names (ignored on Windows, where the system's
// device names hold).  An empty path restores the default.
void SetSerialPortDevice(int n, const std::string& path);

}  // namespace platform
