// POSIX backend of the HID layer over Linux hidraw: the interfaces are the /dev/hidraw nodes, the
// identifiers come from the raw-info call and the report lengths from the report descriptor.
// Function order mirrors win32/hid_win32.cpp.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/hidraw.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "../device_use.h"
#include "platform/hid.h"
#include "platform/last_error.h"
#include "platform/wiped_buffer.h"

namespace platform {
namespace {

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The descriptor is non-blocking, so no write or read can hold a transfer past its time-out: each
// waits in poll for the descriptor or for the close, whichever comes first.  A close from another
// thread wakes the transfers through a pipe and closes the descriptor only once they have all
// returned, so none of them ever touches a descriptor number that has been given to something else.
class PosixHidDevice : public HidDevice {
 public:
  PosixHidDevice(int fd, int wakeRead, int wakeWrite) : fd_(fd), wakeRead_(wakeRead), wakeWrite_(wakeWrite) {}
  ~PosixHidDevice() override { Close(); }

  bool Attributes(HidAttributes& out) override {
#if defined(__linux__)
    backend::DeviceUse::Scope use(use_);
    if (!use) return false;
    hidraw_devinfo info{};
    if (ioctl(fd_, HIDIOCGRAWINFO, &info) < 0) return false;
    out.vendorId = static_cast<uint16_t>(info.vendor);
    out.productId = static_cast<uint16_t>(info.product);
    out.version = 0;
    return true;
#else
    (void)out;
    return false;
#endif
  }

  bool Caps(HidCaps& out) override {
#if defined(__linux__)
    backend::DeviceUse::Scope use(use_);
    if (!use) return false;
    int size = 0;
    if (ioctl(fd_, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) return false;
    hidraw_report_descriptor desc{};
    desc.size = static_cast<uint32_t>(size);
    if (ioctl(fd_, HIDIOCGRDESC, &desc) < 0) return false;
    return HidReportLengthsFromDescriptor(desc.value, desc.size, out, &numbered_);
#else
    (void)out;
    return false;
#endif
  }

  HidIo Write(const uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) override {
    if (bytesNow) *bytesNow = 0;
    if (length == 0) return HidIo::kFailed;
    backend::DeviceUse::Scope use(use_);
    if (!use) return HidIo::kFailed;
    const Deadline deadline(timeoutMs);
    // hidraw takes the report number in byte 0 and drops it for devices without numbers.
    size_t done = 0;
    bool atOnce = true;
    while (done < length) {
      const ssize_t n = write(fd_, report + done, length - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return HidIo::kFailed;
      atOnce = false;
      const HidIo w = Wait(POLLOUT, deadline);
      if (w != HidIo::kDone) return w;
    }
    if (bytesNow && atOnce) *bytesNow = static_cast<uint32_t>(length);
    return HidIo::kDone;
  }

  HidIo Read(uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) override {
    if (bytesNow) *bytesNow = 0;
    if (length == 0) return HidIo::kFailed;
    backend::DeviceUse::Scope use(use_);
    if (!use) return HidIo::kFailed;
    const Deadline deadline(timeoutMs);
    // Reports without numbers arrive without the number byte; put the 0 in front as Windows does.
    std::memset(report, 0, length);
    uint8_t* dst = numbered_ ? report : report + 1;
    const size_t room = numbered_ ? length : length - 1;
    if (room == 0) return HidIo::kFailed;
    bool atOnce = true;
    for (;;) {
      const ssize_t n = read(fd_, dst, room);
      if (n > 0) {
        if (bytesNow && atOnce) *bytesNow = static_cast<uint32_t>(n + (numbered_ ? 0 : 1));
        return HidIo::kDone;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return HidIo::kFailed;
      atOnce = false;
      const HidIo w = Wait(POLLIN, deadline);
      if (w != HidIo::kDone) return w;
    }
  }

  bool DiscardInput() override {
    backend::DeviceUse::Scope use(use_);
    if (!use) return false;
    // Reads that do not wait, until none is left; a device that never stops sending is given up on.
    uint8_t scratch[4096];
    for (int i = 0; i < 4096; ++i) {
      const ssize_t n = read(fd_, scratch, sizeof scratch);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      const bool empty = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      Wipe(scratch, sizeof scratch);
      return empty;
    }
    Wipe(scratch, sizeof scratch);
    return false;
  }

  bool Close() override {
    return use_.CloseWhenIdle(
        [this] {
          const uint8_t wake = 1;
          while (write(wakeWrite_, &wake, 1) < 0 && errno == EINTR) {
          }
        },
        [this] {
          // Linux releases the descriptor even when close reports an error, so it is never
          // closed twice: the device stays closed either way.
          const int r = close(fd_);
          fd_ = -1;
          close(wakeRead_);
          close(wakeWrite_);
          return r == 0;
        },
        [] { return false; });
  }

 private:
  struct Deadline {
    explicit Deadline(uint32_t ms) : forever(ms == kHidWaitForever), atMs(MonotonicMs() + ms) {}
    // Milliseconds left for poll: -1 without limit, 0 when it has passed.
    int Left() const {
      if (forever) return -1;
      const uint64_t now = MonotonicMs();
      return now >= atMs ? 0 : static_cast<int>(std::min<uint64_t>(atMs - now, INT_MAX));
    }
    bool forever;
    uint64_t atMs;
  };

  // Waits until the descriptor is ready for events, the deadline passes or the device is closed.
  HidIo Wait(short events, const Deadline& deadline) {
    for (;;) {
      pollfd p[2] = {{fd_, events, 0}, {wakeRead_, POLLIN, 0}};
      const int left = deadline.Left();
      const int r = poll(p, 2, left);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || p[1].revents) return HidIo::kFailed;
      if (p[0].revents & events) return HidIo::kDone;
      if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return HidIo::kFailed;
      if (r == 0 && deadline.Left() == 0) return HidIo::kTimedOut;
    }
  }

  int fd_;
  int wakeRead_;
  int wakeWrite_;
  bool numbered_ = false;
  backend::DeviceUse use_;
};

class PosixHidBus : public HidBus {
 public:
  bool Enumerate(std::vector<HidInterface>& out) override {
    out.clear();
    std::error_code ec;
    std::vector<std::pair<long, std::string>> nodes;
    for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("hidraw", 0) != 0 || name.size() == 6) continue;
      char* end = nullptr;
      const long n = std::strtol(name.c_str() + 6, &end, 10);
      if (*end) continue;
      nodes.emplace_back(n, e.path().string());
    }
    if (ec) return false;
    std::sort(nodes.begin(), nodes.end());
    for (auto& n : nodes) out.push_back(HidInterface{std::move(n.second), true});
    return true;
  }

  std::unique_ptr<HidDevice> Open(const std::string& path) override {
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    int wake[2];
    if (pipe(wake) != 0) {
      close(fd);
      return nullptr;
    }
    fcntl(wake[0], F_SETFD, FD_CLOEXEC);
    fcntl(wake[1], F_SETFD, FD_CLOEXEC);
    fcntl(wake[1], F_SETFL, O_NONBLOCK);
    try {
      return std::make_unique<PosixHidDevice>(fd, wake[0], wake[1]);
    } catch (...) {
      close(fd);
      close(wake[0]);
      close(wake[1]);
      throw;
    }
  }
};

}  // namespace

namespace {
thread_local uint32_t t_lastError = 0;
}

void SetLastSystemError(uint32_t code) { t_lastError = code; }

uint32_t LastSystemError() { return t_lastError; }

HidBus& SystemHidBus() {
  static PosixHidBus bus;
  return bus;
}

}  // namespace platform
