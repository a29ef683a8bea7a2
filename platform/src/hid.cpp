#include "platform/hid.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<HidBus*> g_bus{nullptr};
}

HidBus& CurrentHidBus() {
  HidBus* b = g_bus.load();
  return b ? *b : SystemHidBus();
}

HidBus* SetHidBus(HidBus* bus) { return g_bus.exchange(bus); }

// Walks the short items of a report descriptor, keeping the global report size, count and number
// in force, and sums the bits of each Input and Output main item per report number.
bool HidReportLengthsFromDescriptor(const uint8_t* d, size_t size, HidCaps& out, bool* numbered) {
  constexpr size_t kReportIds = 256;
  std::vector<uint32_t> inBits(kReportIds, 0), outBits(kReportIds, 0);
  uint32_t reportSize = 0, reportCount = 0, reportId = 0;
  bool anyId = false;
  // Globals pushed and popped by Push/Pop items; a small fixed stack is enough for real devices.
  struct Globals {
    uint32_t size, count, id;
  } stack[8];
  size_t depth = 0;

  size_t i = 0;
  while (i < size) {
    const uint8_t prefix = d[i];
    if (prefix == 0xFE) {  // long item: size byte, tag byte, data
      if (size - i < 3) return false;
      const size_t len = d[i + 1];
      if (size - i - 3 < len) return false;
      i += 3 + len;
      continue;
    }
    const size_t len = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (size - i - 1 < len) return false;
    uint32_t value = 0;
    for (size_t k = 0; k < len; ++k) value |= static_cast<uint32_t>(d[i + 1 + k]) << (8 * k);
    const uint8_t tag = prefix & 0xFC;
    switch (tag) {
      case 0x74: reportSize = value; break;   // Report Size
      case 0x94: reportCount = value; break;  // Report Count
      case 0x84:                              // Report ID
        if (value == 0 || value >= kReportIds) return false;
        reportId = value;
        anyId = true;
        break;
      case 0xA4:  // Push
        if (depth == sizeof stack / sizeof stack[0]) return false;
        stack[depth++] = {reportSize, reportCount, reportId};
        break;
      case 0xB4:  // Pop
        if (depth == 0) return false;
        --depth;
        reportSize = stack[depth].size;
        reportCount = stack[depth].count;
        reportId = stack[depth].id;
        break;
      case 0x80:  // Input
      case 0x90: {  // Output
        const uint64_t bits = static_cast<uint64_t>(reportSize) * reportCount;
        auto& acc = tag == 0x80 ? inBits : outBits;
        if (bits > 0xFFFFu * 8u || acc[reportId] + bits > 0xFFFFu * 8u) return false;
        acc[reportId] += static_cast<uint32_t>(bits);
        break;
      }
      default: break;
    }
    i += 1 + len;
  }
  uint32_t inMax = 0, outMax = 0;
  for (size_t id = 0; id < kReportIds; ++id) {
    if (inBits[id] > inMax) inMax = inBits[id];
    if (outBits[id] > outMax) outMax = outBits[id];
  }
  // A direction without reports has length 0; otherwise the bytes plus the report number byte.
  const uint32_t inLen = inMax ? (inMax + 7) / 8 + 1 : 0;
  const uint32_t outLen = outMax ? (outMax + 7) / 8 + 1 : 0;
  if (inLen > 0xFFFFu || outLen > 0xFFFFu) return false;
  if (numbered) *numbered = anyId;
  out.inputReportLength = static_cast<uint16_t>(inLen);
  out.outputReportLength = static_cast<uint16_t>(outLen);
  return true;
}

}  // namespace platform
