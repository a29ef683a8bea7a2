// A pseudo-terminal pair for tests of serial code: the far end is a serial port device that
// SerialPort can open (through SetSerialPortDevice), the near end is read and written here.
// Windows has none; Open says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // False with the reason in why when no pair can be made.
  bool Open(std::string& why);
  // The device path of the far end.
  const std::string& DevicePath() const { return path_; }
  bool Write(const uint8_t* data, size_t size);
  // Up to size bytes, waiting at most timeoutMs real milliseconds for the first; the count read.
  size_t Read(uint8_t* buffer, size_t size, uint32_t timeoutMs);

 private:
  int near_ = -1;
  std::string path_;
};

}  // namespace platform
