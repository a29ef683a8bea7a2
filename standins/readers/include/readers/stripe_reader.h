// A simulated magnetic-stripe reader behind the fake HID bus.  It takes the command reports a
// host writes (report number 0, eight payload bytes), gathers multi-report blocks, and answers as
// the reader does: version text, card data in 8-byte reports, status bytes for key loading, work
// mode, lock and unlock.  Scripted answers and statuses let a test drive every path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid_fake.h"

namespace readers {

class StripeReader : public platform::FakeHidPeer {
 public:
  StripeReader();

  // The answers: a message is split into 8-byte reports (the last one padded with zeros).
  void SetVersion(const std::string& eightChars);
  void SetCardData(char command /* 'A', 'D' */, const std::vector<uint8_t>& message);
  void SetDukptData(uint8_t variant /* 0x01, 0x07 */, const std::vector<uint8_t>& message);
  // Answer reports exactly as given (each 8 payload bytes), for the 'A', 'D' and 'T' commands.
  void SetCardReports(const std::vector<std::vector<uint8_t>>& payloads);
  // Status byte for 'M' (payload byte 2), 'O' and 'L' (payload byte 0); 0 by default.
  void SetStatus(char command, uint8_t status);
  // The unlock code the reader accepts; another code is answered with status 1.
  void SetUnlockCode(const std::vector<uint8_t>& code);

  // What the reader was told.
  bool RedLed() const { return redLed_; }
  bool Beeping() const { return beep_; }
  bool Locked() const { return locked_; }
  int WorkMode() const { return workMode_; }
  bool OutputOn() const { return outputOn_; }
  int ConfigBlocks() const { return configBlocks_; }
  int BadCheckBytes() const { return badChecks_; }
  int UnknownCommands() const { return unknown_; }

  std::vector<platform::HidReport> OnOutputReport(const platform::HidReport& report) override;

 private:
  std::vector<platform::HidReport> Command(const std::vector<uint8_t>& block);
  static platform::HidReport Report(const uint8_t* payload);
  static std::vector<platform::HidReport> Split(const std::vector<uint8_t>& message);

  std::string version_ = "SR100 V1";
  std::vector<platform::HidReport> cardA_, cardD_, dukpt1_, dukpt7_;
  std::vector<platform::HidReport> scripted_;
  bool useScripted_ = false;
  uint8_t statusM_ = 0, statusO_ = 0, statusL_ = 0;
  std::vector<uint8_t> unlockCode_ = std::vector<uint8_t>(10, 0x30);
  std::vector<uint8_t> pending_;  // a multi-report block being gathered
  size_t pendingWant_ = 0;
  bool redLed_ = false, beep_ = false, locked_ = false, outputOn_ = false;
  int workMode_ = -1, configBlocks_ = 0, badChecks_ = 0, unknown_ = 0;
};

}  // namespace readers
