// POSIX backend of the serial ports over termios, with the Windows time-out rules done by poll.
// Function order mirrors win32/serial_win32.cpp.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "../backend.h"
#include "platform/serial.h"
#include "platform/sync.h"

namespace platform {

namespace {
// Guards the map behind Devices(); callers take it before calling that function and hold it while
// they use an entry.
Mutex g_devicesLock;
std::map<int, std::string>& Devices() {
  static std::map<int, std::string> m;
  return m;
}

// termios takes B constants, not plain numbers, so a rate missing from the table is refused and
// out is left alone.
bool SpeedOf(uint32_t baud, speed_t& out) {
  static const struct {
    uint32_t baud;
    speed_t speed;
  } kSpeeds[] = {{110, B110},       {300, B300},       {600, B600},       {1200, B1200},
                 {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
                 {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400}};
  for (const auto& s : kSpeeds)
    if (s.baud == baud) {
      out = s.speed;
      return true;
    }
  return false;
}

// The port's own waits run on the system clock: they are real device waits.
// Waits until fd is ready for events, up to ms (kSerialMaxDword: without limit); false on time-out
// or failure, with failed telling which.
bool WaitReady(int fd, short events, uint64_t ms, bool& failed) {
  failed = false;
  pollfd p{fd, events, 0};
  // poll takes an int; longer waits become -1, which waits without limit.
  const int timeout = ms >= 0x7FFFFFFF ? -1 : static_cast<int>(ms);
  int r;
  do {
    // A signal restarts the wait with the full time-out; Read and Write measure the total
    // themselves.
    r = poll(&p, 1, timeout);
  } while (r < 0 && errno == EINTR);
  if (r < 0 || (p.revents & (POLLERR | POLLNVAL))) failed = true;
  return r > 0 && (p.revents & events);
}
}  // namespace

struct SerialPort::Impl {
  int fd = -1;
  // Not reset by Close, so time-outs set once also hold after the port is opened again.
  SerialTimeouts timeouts;
};

SerialPort::SerialPort() : impl_(new Impl) {}
SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(int n) {
  Close();
  if (n < 1) return false;
  std::string path;
  {
    // Held only for the lookup. The path is copied, so the open below runs without the lock.
    MutexLock lock(g_devicesLock);
    auto it = Devices().find(n);
    // Ports count from 1 and the devices from 0: port 3 is /dev/ttyS2 unless SetSerialPortDevice
    // named another path.
    path = it != Devices().end() ? it->second : "/dev/ttyS" + std::to_string(n - 1);
  }
  // O_NONBLOCK keeps open from waiting for a carrier and lets Read and Write do their own timed
  // waits through WaitReady.
  impl_->fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (impl_->fd < 0) return false;
  // Asks for exclusive use of the device. ENOTTY is let through for devices that do not know the
  // request.
  if (ioctl(impl_->fd, TIOCEXCL) != 0 && errno != ENOTTY) {
    Close();
    return false;
  }
  return true;
}

bool SerialPort::IsOpen() const { return impl_->fd >= 0; }

// Closing a port that is not open succeeds. fd is forgotten even when close reports an error, so
// the number is never closed twice.
bool SerialPort::Close() {
  if (impl_->fd < 0) return true;
  const int r = close(impl_->fd);
  impl_->fd = -1;
  return r == 0;
}

// The kernel's queues have fixed sizes; asking for them only needs an open port.
bool SerialPort::SetupQueues(uint32_t, uint32_t) { return impl_->fd >= 0; }

// Fetches no data: it only tells whether the line settings can be read from the device.
bool SerialPort::ReadLine() {
  termios t{};
  return impl_->fd >= 0 && tcgetattr(impl_->fd, &t) == 0;
}

// Everything is checked before tcsetattr, so refused arguments leave the line as it was.
bool SerialPort::SetLine(uint32_t baud, uint8_t byteSize, uint8_t parity) {
  termios t{};
  if (impl_->fd < 0 || tcgetattr(impl_->fd, &t) != 0) return false;
  speed_t speed;
  if (!SpeedOf(baud, speed) || byteSize < 5 || byteSize > 8 || parity > kParitySpace) return false;
  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // Must follow cfmakeraw, which sets 8 bits itself. A byteSize of 7 picks kSizes[2], CS7.
  // Clearing CSTOPB gives one stop bit, clearing CRTSCTS turns hardware flow control off, and
  // CLOCAL ignores the modem lines.
  t.c_cflag = (t.c_cflag & ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS)) | kSizes[byteSize - 5] | CREAD | CLOCAL;
  if (parity == kParityOdd || parity == kParityEven) {
    t.c_cflag |= PARENB | (parity == kParityOdd ? PARODD : 0);
    t.c_iflag |= INPCK;
  }
  // With both at 0 the driver returns at once with what it has; the waiting is left to Read.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(impl_->fd, TCSANOW, &t) != 0) return false;
  int dtr = TIOCM_DTR;
  (void)ioctl(impl_->fd, TIOCMBIS, &dtr);  // a pseudo-terminal has no modem lines
  return true;
}

// Nothing goes to the device; the next Read or Write takes the values up.
bool SerialPort::SetTimeouts(const SerialTimeouts& t) {
  if (impl_->fd < 0) return false;
  impl_->timeouts = t;
  return true;
}

bool SerialPort::Purge() { return impl_->fd >= 0 && tcflush(impl_->fd, TCIOFLUSH) == 0; }

// A time-out is a success with got below size; false means a closed port or a device failure.
// Bytes that came before a failure are still counted in got.
bool SerialPort::Read(uint8_t* buffer, uint32_t size, uint32_t& got) {
  got = 0;
  if (impl_->fd < 0) return false;
  const SerialTimeouts& t = impl_->timeouts;
  // In this mode the first bytes to arrive end the call, even if the buffer is not full.
  const bool anyAtOnce = t.readInterval == kSerialMaxDword;
  uint64_t total = kSerialMaxDword;  // no limit
  // Otherwise the limit grows with the request: multiplier 2, constant 100 and size 50 give 200
  // ms. With both at 0 and no at-once interval the limit stays off.
  if (anyAtOnce && t.readMultiplier == kSerialMaxDword)
    total = t.readConstant;
  else if (anyAtOnce && t.readMultiplier == 0 && t.readConstant == 0)
    total = 0;
  else if (t.readMultiplier || t.readConstant)
    total = static_cast<uint64_t>(t.readMultiplier) * size + t.readConstant;
  const uint64_t start = backend::SystemNowMs();
  while (got < size) {
    const ssize_t n = read(impl_->fd, buffer + got, size - got);
    if (n > 0) {
      got += static_cast<uint32_t>(n);
      if (anyAtOnce) return true;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // Here nothing was waiting, by a return of 0, EAGAIN or EINTR, and a zero limit allows no
    // wait.
    if (total == 0) return true;
    const uint64_t elapsed = backend::SystemNowMs() - start;
    // Also keeps total - elapsed below from wrapping around.
    if (total != kSerialMaxDword && elapsed >= total) return true;
    bool failed;
    const uint64_t left = total == kSerialMaxDword ? kSerialMaxDword : total - elapsed;
    // A plain time-out is no failure: the loop reads once more and then ends at the elapsed test.
    if (!WaitReady(impl_->fd, POLLIN, left, failed) && failed) return false;
  }
  return true;
}

bool SerialPort::Write(const uint8_t* data, uint32_t size, uint32_t& put) {
  put = 0;
  if (impl_->fd < 0) return false;
  const SerialTimeouts& t = impl_->timeouts;
  // Stays without limit when both write values are 0. Multiplier 1, constant 50 and 200 bytes give
  // 250 ms.
  uint64_t total = kSerialMaxDword;
  if (t.writeMultiplier || t.writeConstant)
    total = t.writeMultiplier == kSerialMaxDword ? kSerialMaxDword : static_cast<uint64_t>(t.writeMultiplier) * size + t.writeConstant;
  const uint64_t start = backend::SystemNowMs();
  while (put < size) {
    const ssize_t n = write(impl_->fd, data + put, size - put);
    if (n > 0) {
      put += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const uint64_t elapsed = backend::SystemNowMs() - start;
    if (total != kSerialMaxDword && elapsed >= total) return true;
    bool failed;
    if (!WaitReady(impl_->fd, POLLOUT, total == kSerialMaxDword ? total : total - elapsed, failed) && failed)
      return false;
  }
  return true;
}

// Takes effect at the next Open; a port already open keeps its device. An empty path brings back
// the /dev/ttyS name.
void SetSerialPortDevice(int n, const std::string& path) {
  MutexLock lock(g_devicesLock);
  if (path.empty())
    Devices().erase(n);
  else
    Devices()[n] = path;
}

}  // namespace platform
