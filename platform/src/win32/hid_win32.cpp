// Win32 backend of the HID layer: device-setup enumeration, HID attributes and capabilities, and
// overlapped transfers.  Function order mirrors posix/hid_posix.cpp.
#include <windows.h>
#include <setupapi.h>
// The HID headers of the toolchain declare C functions without a C++ guard.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

#include <vector>

#include "../device_use.h"
#include "platform/hid.h"
#include "platform/last_error.h"

namespace platform {
namespace {

// A close from another thread sets the close event, which ends every transfer's wait: the
// transfer cancels its own I/O and returns, and only then is the handle closed, so no transfer
// ever uses a handle value that has been given to something else.
class Win32HidDevice : public HidDevice {
 public:
  Win32HidDevice(HANDLE h, HANDLE closing) : h_(h), closing_(closing) {}
  ~Win32HidDevice() override {
    Close();
    CloseHandle(closing_);
  }

  bool Attributes(HidAttributes& out) override {
    backend::DeviceUse::Scope use(use_);
    if (!use) return false;
    HIDD_ATTRIBUTES a{};
    a.Size = sizeof a;
    if (!HidD_GetAttributes(h_, &a)) return false;
    out.vendorId = a.VendorID;
    out.productId = a.ProductID;
    out.version = a.VersionNumber;
    return true;
  }

  bool Caps(HidCaps& out) override {
    backend::DeviceUse::Scope use(use_);
    if (!use) return false;
    PHIDP_PREPARSED_DATA pp = nullptr;
    if (!HidD_GetPreparsedData(h_, &pp)) return false;
    HIDP_CAPS caps{};
    const bool ok = HidP_GetCaps(pp, &caps) == HIDP_STATUS_SUCCESS;
    HidD_FreePreparsedData(pp);
    if (!ok) return false;
    out.inputReportLength = caps.InputReportByteLength;
    out.outputReportLength = caps.OutputReportByteLength;
    return true;
  }

  HidIo Write(const uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) override {
    return Transfer(const_cast<uint8_t*>(report), length, timeoutMs, bytesNow, true);
  }

  HidIo Read(uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) override {
    return Transfer(report, length, timeoutMs, bytesNow, false);
  }

  bool DiscardInput() override {
    backend::DeviceUse::Scope use(use_);
    return use && HidD_FlushQueue(h_);
  }

  bool Close() override {
    return use_.CloseWhenIdle([this] { SetEvent(closing_); },
                              [this] { return CloseHandle(h_) != FALSE; },
                              [this] {
                                // The system keeps the handle: the device stays usable and a
                                // later close may succeed.
                                ResetEvent(closing_);
                                return true;
                              });
  }

 private:
  // One overlapped transfer with an event of its own.  After a time-out or a close the transfer
  // is cancelled and waited for, so the buffer is no longer the system's when this returns.
  HidIo Transfer(uint8_t* buf, size_t length, uint32_t timeoutMs, uint32_t* bytesNow, bool write) {
    if (bytesNow) *bytesNow = 0;
    if (length > 0xFFFFFFFFu) return HidIo::kFailed;
    backend::DeviceUse::Scope use(use_);
    if (!use) return HidIo::kFailed;
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ev) return HidIo::kFailed;
    OVERLAPPED ov{};
    ov.hEvent = ev;
    DWORD n = 0;
    const DWORD len = static_cast<DWORD>(length);
    const BOOL done = write ? WriteFile(h_, buf, len, &n, &ov) : ReadFile(h_, buf, len, &n, &ov);
    HidIo result = HidIo::kFailed;
    if (done) {
      if (bytesNow) *bytesNow = n;
      result = HidIo::kDone;
    } else if (GetLastError() == ERROR_IO_PENDING) {
      const HANDLE waits[2] = {ev, closing_};
      const DWORD wait =
          WaitForMultipleObjects(2, waits, FALSE, timeoutMs == kHidWaitForever ? INFINITE : timeoutMs);
      if (wait == WAIT_OBJECT_0) {
        // Signalled is not success: the completion status decides.
        result = GetOverlappedResult(h_, &ov, &n, FALSE) ? HidIo::kDone : HidIo::kFailed;
      } else {
        CancelIo(h_);
        const BOOL finished = GetOverlappedResult(h_, &ov, &n, TRUE);  // the cancelled transfer ends here
        result = finished ? HidIo::kDone : HidIo::kTimedOut;
        if (wait != WAIT_TIMEOUT && !finished) result = HidIo::kFailed;
      }
    }
    CloseHandle(ev);
    return result;
  }

  HANDLE h_;
  HANDLE closing_;  // manual reset, set by Close
  backend::DeviceUse use_;
};

class Win32HidBus : public HidBus {
 public:
  bool Enumerate(std::vector<HidInterface>& out) override {
    out.clear();
    GUID guid;
    HidD_GetHidGuid(&guid);
    HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return false;
    for (DWORD i = 0;; ++i) {
      SP_DEVICE_INTERFACE_DATA ifd{};
      ifd.cbSize = sizeof ifd;
      if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &ifd)) break;
      out.push_back(HidInterface{std::string(), false});
      DWORD size = 0;
      SetupDiGetDeviceInterfaceDetailA(set, &ifd, nullptr, 0, &size, nullptr);
      if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
      // The detail lives in a vector, so it is freed once on every path.
      std::vector<unsigned char> block(size);
      auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(block.data());
      detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
      if (!SetupDiGetDeviceInterfaceDetailA(set, &ifd, detail, size, nullptr, nullptr)) continue;
      const size_t pathRoom = size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
      size_t len = 0;
      while (len < pathRoom && detail->DevicePath[len]) ++len;
      out.back().path.assign(detail->DevicePath, len);
      out.back().detailReadable = true;
    }
    SetupDiDestroyDeviceInfoList(set);
    return true;
  }

  std::unique_ptr<HidDevice> Open(const std::string& path) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE closing = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!closing) {
      CloseHandle(h);
      return nullptr;
    }
    try {
      return std::make_unique<Win32HidDevice>(h, closing);
    } catch (...) {
      CloseHandle(h);
      CloseHandle(closing);
      throw;
    }
  }
};

}  // namespace

void SetLastSystemError(uint32_t code) { SetLastError(code); }

uint32_t LastSystemError() { return GetLastError(); }

HidBus& SystemHidBus() {
  static Win32HidBus bus;
  return bus;
}

}  // namespace platform
