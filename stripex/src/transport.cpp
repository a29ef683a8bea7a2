#include "stripex/transport.h"

#include <vector>

#include "platform/last_error.h"

namespace stripex {

std::unique_ptr<platform::HidDevice> OpenHidDeviceByIndex(uint16_t vendorId, uint16_t productId, uint16_t n) {
  if (n == 0) {
    platform::SetLastSystemError(platform::kErrorInvalidParameter);
    return nullptr;
  }
  platform::HidBus& bus = platform::CurrentHidBus();
  std::vector<platform::HidInterface> interfaces;
  if (!bus.Enumerate(interfaces)) return nullptr;
  for (const platform::HidInterface& itf : interfaces) {
    if (!itf.detailReadable) continue;
    std::unique_ptr<platform::HidDevice> device = bus.Open(itf.path);
    if (!device) continue;  // counts as an interface whose attributes cannot be read
    platform::HidAttributes a;
    const bool match = device->Attributes(a) && a.vendorId == vendorId && a.productId == productId;
    if (match && --n == 0) return device;
    device->Close();
  }
  return nullptr;
}

std::unique_ptr<platform::HidDevice> OpenHidDevice(uint16_t vendorId, uint16_t productId) {
  return OpenHidDeviceByIndex(vendorId, productId, 1);
}

uint16_t GetOutputReportLength(platform::HidDevice& device) {
  platform::HidCaps caps;
  return device.Caps(caps) ? caps.outputReportLength : 0;
}

uint16_t GetInputReportLength(platform::HidDevice& device) {
  platform::HidCaps caps;
  return device.Caps(caps) ? caps.inputReportLength : 0;
}

bool HidWriteTimed(platform::HidDevice& device, const uint8_t* report, size_t length, uint32_t* bytesNow,
                   uint32_t timeoutMs) {
  return device.Write(report, length, timeoutMs, bytesNow) == platform::HidIo::kDone;
}

bool HidReadTimed(platform::HidDevice& device, uint8_t* report, size_t length, uint32_t* bytesNow,
                  uint32_t timeoutMs) {
  return device.Read(report, length, timeoutMs, bytesNow) == platform::HidIo::kDone;
}

}  // namespace stripex
