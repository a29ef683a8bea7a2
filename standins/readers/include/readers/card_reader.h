// A simulated smart-card reader behind the fake HID bus.  It gathers the request frame from the
// output reports (report number 0, 64 payload bytes), checks its framing, padding and the pauses
// between full reports, and answers with a frame split over input reports: from a queue of
// scripted answers, or else from small card models (a Mifare S50 or S70 card with value blocks, an
// ISO 15693 card with block locks, Type A and Type B cards taking APDUs).  Fault switches spoil
// the next answers in the ways a real link can.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/hid_fake.h"

namespace readers {

struct CardReaderFaults {
  bool noAnswer = false;            // takes the request, answers nothing
  bool missingLaterReport = false;  // the second report of the answer never comes
  bool badCheck = false;
  bool badStart = false;
  bool wrongClass = false;          // the class echo is the request's class + 1
  int errorStatus = -1;             // 0..255: answer with status 'E' and this error byte
  bool oversize = false;            // announces L = 1020 (a 1025-byte frame)
  bool undersize = false;           // announces L = 2, a frame without its command echo
  bool staleExtraReport = false;    // one more full report follows the answer
};

class CardReader : public platform::FakeHidPeer {
 public:
  CardReader();

  // The next answers, one per request, before the card models: status and data (the echoes,
  // length and check byte are filled in), or a frame given byte for byte.
  void Script(uint8_t status, const std::vector<uint8_t>& data);
  void ScriptFrame(const std::vector<uint8_t>& frame);
  void SetFaults(const CardReaderFaults& faults) { faults_ = faults; }

  // The whole request frames received, in order.
  const std::vector<std::vector<uint8_t>>& Requests() const { return requests_; }
  // Report counts of each request.
  const std::vector<int>& RequestReports() const { return requestReports_; }
  void ClearRequests();
  int FramingErrors() const { return framingErrors_; }  // start, end, check byte, report number, padding
  int PauseErrors() const { return pauseErrors_; }      // a report less than 10 ms after a full one

  // The card models.
  std::vector<uint8_t>& MifareBlock(int absolute) { return mifare_[absolute]; }
  std::vector<uint8_t>& VicinityBlock(int block) { return vicinity_[block]; }
  bool VicinityLocked(int block) const { return vicinityLocked_[block]; }
  const std::vector<uint8_t>& LoadedKey() const { return key_; }

  std::vector<platform::HidReport> OnOutputReport(const platform::HidReport& report) override;

 private:
  std::vector<platform::HidReport> Answer(const std::vector<uint8_t>& request);
  std::vector<uint8_t> FromModels(const std::vector<uint8_t>& request);
  std::vector<platform::HidReport> Split(std::vector<uint8_t> frame);

  CardReaderFaults faults_;
  std::deque<std::vector<uint8_t>> scripted_;  // status + data, or a whole frame
  std::deque<bool> scriptedWhole_;
  std::vector<uint8_t> pending_;
  size_t expected_ = 0;
  int reports_ = 0;
  uint64_t lastFullAtMs_ = 0;
  bool lastWasFull_ = false;
  std::vector<std::vector<uint8_t>> requests_;
  std::vector<int> requestReports_;
  int framingErrors_ = 0;
  int pauseErrors_ = 0;

  std::vector<std::vector<uint8_t>> mifare_;
  std::vector<uint8_t> key_;
  std::vector<std::vector<uint8_t>> vicinity_;
  std::vector<bool> vicinityLocked_;
};

}  // namespace readers
