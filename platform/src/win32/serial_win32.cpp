// Win32 backend of the serial ports.  Function order mirrors posix/serial_posix.cpp.
#include <windows.h>

#include <cstdio>

#include "platform/serial.h"

namespace platform {

struct SerialPort::Impl {
  HANDLE h = INVALID_HANDLE_VALUE;
};

SerialPort::SerialPort() : impl_(new Impl) {}
SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(int n) {
  Close();
  if (n < 1) return false;
  char name[32];
  std::snprintf(name, sizeof name, "\\\\.\\COM%01d", n);
  impl_->h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  return impl_->h != INVALID_HANDLE_VALUE;
}

bool SerialPort::IsOpen() const { return impl_->h != INVALID_HANDLE_VALUE; }

bool SerialPort::Close() {
  if (impl_->h == INVALID_HANDLE_VALUE) return true;
  const BOOL ok = CloseHandle(impl_->h);
  impl_->h = INVALID_HANDLE_VALUE;
  return ok != FALSE;
}

bool SerialPort::SetupQueues(uint32_t inputBytes, uint32_t outputBytes) {
  return SetupComm(impl_->h, inputBytes, outputBytes) != FALSE;
}

bool SerialPort::ReadLine() {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  return GetCommState(impl_->h, &dcb) != FALSE;
}

bool SerialPort::SetLine(uint32_t baud, uint8_t byteSize, uint8_t parity) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(impl_->h, &dcb)) return false;
  dcb.BaudRate = baud;
  dcb.ByteSize = byteSize;
  dcb.Parity = parity;
  dcb.StopBits = ONESTOPBIT;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fBinary = TRUE;
  dcb.fParity = TRUE;
  return SetCommState(impl_->h, &dcb) != FALSE;
}

bool SerialPort::SetTimeouts(const SerialTimeouts& t) {
  COMMTIMEOUTS ct{t.readInterval, t.readMultiplier, t.readConstant, t.writeMultiplier, t.writeConstant};
  return SetCommTimeouts(impl_->h, &ct) != FALSE;
}

bool SerialPort::Purge() {
  return PurgeComm(impl_->h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR) != FALSE;
}

bool SerialPort::Read(uint8_t* buffer, uint32_t size, uint32_t& got) {
  DWORD n = 0;
  const BOOL ok = ReadFile(impl_->h, buffer, size, &n, nullptr);
  got = n;
  return ok || GetLastError() == ERROR_IO_INCOMPLETE;
}

bool SerialPort::Write(const uint8_t* data, uint32_t size, uint32_t& put) {
  DWORD n = 0;
  const BOOL ok = WriteFile(impl_->h, data, size, &n, nullptr);
  put = n;
  return ok || GetLastError() == ERROR_IO_INCOMPLETE;
}

void SetSerialPortDevice(int, const std::string&) {}

}  // namespace platform
