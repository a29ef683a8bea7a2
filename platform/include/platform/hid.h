// HID interfaces: the present interfaces in enumeration order, opening one, its identifiers and
// report lengths, and one report written or read with a time-out.
//
// A report always carries its report number in byte 0, on every backend, so a buffer is as long
// as the device's report length.  Each open handle has an input queue of its own, as on Windows
// and hidraw: a report the device sends reaches every handle open at that moment, and what waits
// in a handle's queue goes with its close.  The bus in use can be replaced for the whole process (tests put
// a fake bus there, platform/hid_fake.h); code that talks to HID devices reaches them only
// through CurrentHidBus().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct HidAttributes {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t version = 0;
};

// Report lengths in bytes, the report number included.
struct HidCaps {
  uint16_t inputReportLength = 0;
  uint16_t outputReportLength = 0;
};

enum class HidIo {
  kDone,      // the transfer completed and its completion status said it succeeded
  kTimedOut,  // not complete within the time-out; it was cancelled and has ended
  kFailed,    // refused at once, or completed with an error
};

// One present interface as the search sees it.  detailReadable is false when the system listed
// the interface but could not tell its path; such an interface cannot be opened.
struct HidInterface {
  std::string path;
  bool detailReadable = true;
};

// An open interface.  The destructor closes it when Close was not called.
class HidDevice {
 public:
  virtual ~HidDevice() = default;
  // False when the attributes or capabilities cannot be read.
  virtual bool Attributes(HidAttributes& out) = 0;
  virtual bool Caps(HidCaps& out) = 0;
  // Writes length bytes of report and waits for the completion up to timeoutMs (kHidWaitForever:
  // no limit).  On a time-out the transfer is cancelled and has completed before this returns, so
  // the buffer is free again.  bytesNow receives the count the system reported at once (0 when
  // the transfer went pending).
  virtual HidIo Write(const uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) = 0;
  // Reads one report of length bytes into report, with the same rules.
  virtual HidIo Read(uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) = 0;
  // Drops the input reports already waiting in this handle's queue; false when the system refused.
  virtual bool DiscardInput() = 0;
  // Closes the handle.  A transfer running on another thread is ended first (it fails) and the
  // handle is closed only once it has returned, so it never reaches whatever reuses the handle.
  // False when the system refused: where the system keeps the handle then (Windows) the device
  // stays usable and Close may be called again; where it released it all the same (POSIX) every
  // later call returns true.  On a device already closed it returns true.
  virtual bool Close() = 0;
};

constexpr uint32_t kHidWaitForever = 0xFFFFFFFFu;

class HidBus {
 public:
  virtual ~HidBus() = default;
  // The present interfaces; false when the system could not make the list.
  virtual bool Enumerate(std::vector<HidInterface>& out) = 0;
  // Opens an interface for reading and writing, shared; nullptr when it cannot be opened.
  virtual std::unique_ptr<HidDevice> Open(const std::string& path) = 0;
};

// The operating system's HID devices.
HidBus& SystemHidBus();
// The bus in use: the replacement when one is set, else the system's.
HidBus& CurrentHidBus();
// Replaces the bus for the whole process; nullptr restores the system's.  Returns the previous
// replacement.
HidBus* SetHidBus(HidBus* bus);

class ScopedHidBus {
 public:
  explicit ScopedHidBus(HidBus& bus) : previous_(SetHidBus(&bus)) {}
  ~ScopedHidBus() { SetHidBus(previous_); }
  ScopedHidBus(const ScopedHidBus&) = delete;
  ScopedHidBus& operator=(const ScopedHidBus&) = delete;

 private:
  HidBus* previous_;
};

// Report lengths (report number included) of a HID report descriptor, as the system would give
// them: for each direction the longest report over all report numbers.  Used where the system
// gives only the descriptor.  numbered (may be null) tells whether the reports carry report
// numbers of their own.  False when the descriptor is malformed.
bool HidReportLengthsFromDescriptor(const uint8_t* descriptor, size_t size, HidCaps& out,
                                    bool* numbered = nullptr);

}  // namespace platform
