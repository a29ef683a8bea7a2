// The reader's HID transport: finding it among the present interfaces, its report lengths, and
// one report written or read with a time-out.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/hid.h"

namespace stripex {

constexpr uint16_t kReaderVendorId = 0x0801;
constexpr uint16_t kReaderProductId = 0x0005;
constexpr uint32_t kInfinite = platform::kHidWaitForever;

// The n-th (from 1) present interface whose attributes can be read and carry both identifiers;
// nullptr when there is none or n is 0 (then with the thread's last error 87, invalid parameter).  Interfaces that cannot be queried or opened are skipped,
// and every interface opened on the way and not taken is closed.
std::unique_ptr<platform::HidDevice> OpenHidDeviceByIndex(uint16_t vendorId, uint16_t productId, uint16_t n);
std::unique_ptr<platform::HidDevice> OpenHidDevice(uint16_t vendorId, uint16_t productId);
// Report lengths (report number included); 0 when they cannot be read.
uint16_t GetOutputReportLength(platform::HidDevice& device);
uint16_t GetInputReportLength(platform::HidDevice& device);
// True when the report went out, or one came in, within the time-out, with a completion that
// says it succeeded.
bool HidWriteTimed(platform::HidDevice& device, const uint8_t* report, size_t length, uint32_t* bytesNow,
                   uint32_t timeoutMs);
bool HidReadTimed(platform::HidDevice& device, uint8_t* report, size_t length, uint32_t* bytesNow,
                  uint32_t timeoutMs);

}  // namespace stripex
