// Test support for the programs that link testing_freed_memory, which replaces the program's
// global allocation functions: a search of every block freed during an operation for secret
// bytes, and allocations that fail on request.  The simulated devices and the fake HID bus stand
// for what lies outside the library, so what they free is not searched and they never fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid.h"

namespace testing_support {

// While it lives, every block freed outside an OutsideLibrary scope is searched for the
// patterns: a block that still holds any run of min(4, size) consecutive bytes of one counts.
class FreedMemoryScan {
 public:
  explicit FreedMemoryScan(std::vector<std::vector<uint8_t>> patterns);
  ~FreedMemoryScan();
  FreedMemoryScan(const FreedMemoryScan&) = delete;
  FreedMemoryScan& operator=(const FreedMemoryScan&) = delete;

  int Scanned() const;  // blocks freed and searched so far
  int Holding() const;  // of those, blocks that still held a pattern

 private:
  std::vector<std::vector<uint8_t>> patterns_;
};

// On this thread, while it lives: frees are not searched and allocations do not fail.
class OutsideLibrary {
 public:
  OutsideLibrary();
  ~OutsideLibrary();
  OutsideLibrary(const OutsideLibrary&) = delete;
  OutsideLibrary& operator=(const OutsideLibrary&) = delete;
};

// From the n-th allocation (from 1) on this thread outside an OutsideLibrary scope, every
// allocation fails (new throws std::bad_alloc); 0 turns it off.  Returns how many failed since
// the previous call.
int FailAllocationsFrom(int n);

// A bus that runs every call of the bus it wraps, and of the devices it opens, as outside the
// library.
class OutsideHidBus : public platform::HidBus {
 public:
  explicit OutsideHidBus(platform::HidBus& inner) : inner_(inner) {}
  bool Enumerate(std::vector<platform::HidInterface>& out) override;
  std::unique_ptr<platform::HidDevice> Open(const std::string& path) override;

 private:
  platform::HidBus& inner_;
};

}  // namespace testing_support
