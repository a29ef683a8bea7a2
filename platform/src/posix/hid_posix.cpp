// POSIX backend of the HID layer over Linux hidraw: the interfaces are the /dev/hidraw nodes, the
// identifiers come from the raw-info call and the report lengths from the report descriptor.
// Function order mirrors win32/hid_win32.cpp.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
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

#include "platform/hid.h"
#include "platform/last_error.h"

namespace platform {
namespace {

int PollTimeout(uint32_t ms) { return ms == kHidWaitForever ? -1 : static_cast<int>(std::min<uint32_t>(ms, INT_MAX)); }

class PosixHidDevice : public HidDevice {
 public:
  explicit PosixHidDevice(int fd) : fd_(fd) {}
  ~PosixHidDevice() override {
    if (fd_ >= 0) Close();
  }

  bool Attributes(HidAttributes& out) override {
#if defined(__linux__)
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
    pollfd p{fd_, POLLOUT, 0};
    const int r = poll(&p, 1, PollTimeout(timeoutMs));
    if (r == 0) return HidIo::kTimedOut;
    if (r < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return HidIo::kFailed;
    // hidraw takes the report number in byte 0 and drops it for devices without numbers.
    const ssize_t n = write(fd_, report, length);
    if (n < 0 || static_cast<size_t>(n) != length) return HidIo::kFailed;
    if (bytesNow) *bytesNow = static_cast<uint32_t>(n);
    return HidIo::kDone;
  }

  HidIo Read(uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) override {
    if (bytesNow) *bytesNow = 0;
    if (length == 0) return HidIo::kFailed;
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, PollTimeout(timeoutMs));
    if (r == 0) return HidIo::kTimedOut;
    if (r < 0 || !(p.revents & POLLIN)) return HidIo::kFailed;
    // Reports without numbers arrive without the number byte; put the 0 in front as Windows does.
    std::memset(report, 0, length);
    uint8_t* dst = numbered_ ? report : report + 1;
    const size_t room = numbered_ ? length : length - 1;
    if (room == 0) return HidIo::kFailed;
    const ssize_t n = read(fd_, dst, room);
    if (n <= 0) return HidIo::kFailed;
    if (bytesNow) *bytesNow = static_cast<uint32_t>(n + (numbered_ ? 0 : 1));
    return HidIo::kDone;
  }

  bool Close() override {
    if (fd_ < 0) return false;
    const int r = close(fd_);
    fd_ = -1;
    return r == 0;
  }

 private:
  int fd_;
  bool numbered_ = false;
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
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixHidDevice>(fd);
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
