// A simulated smart-card reader behind the fake HID bus.  It gathers the request frame from the
// output reports (report number 0, 64 payload bytes), checks its framing, padding and the pauses
// between full reports, and answers with a frame split over input reports: from a queue of
// scripted answers, or else from small card models (a Mifare S50 or S70 card with value blocks, an
// ISO 15693 card with block locks, Type A and Type B cards taking APDUs, secure memory cards with
// codes).  Fault switches spoil the next answers in the ways a real link can.
//
// The secure memory cards.  Every code has 3 attempts; a wrong one also undoes its verification,
// a reset undoes every verification.  Memory starts erased (0xFF), codes as FF bytes.
//   SLE4442 'C'     256 bytes.  Bytes 0..31 are protectable, reported as 32 bytes, 1 writable, 0
//                   protected for good; WriteProtectBit writes its bytes and protects them, and
//                   a write touching a protected byte is refused whole.  Security memory: the
//                   attempts left as bits (07, 03, 01, 00), then the code, 00 00 00 unless verified.
//   AT88SC102 '@'   160 bytes: issuer zone 0x00..0x1F, application zone 1 0x20..0x5F, zone 2
//                   0x60..0x9F.  Code '0' is the security code (2 bytes), which every write,
//                   erasure, code change, SetMode and DisableEC2 needs; '1' and '2' are the erase
//                   keys of zones 1 (6 bytes) and 2 (4 bytes), which erase their zone whole.  The
//                   first erasure's p1 and p2 are an address and a length; the second's p is unused;
//                   DisableEC2 stops zone 2's key from counting attempts.
//   AT88SC1604 'A'  five zones of 256 bytes at zone * 256; zone byte 0..4 picks its 2-byte code,
//                   which a write, erasure or code change of that zone needs; Personalization
//                   needs code 0 and is taken once.
//   AT88SC1608 'B'  eight zones of 256 bytes; zone and p 0..7 pick a zone and its 3-byte code;
//                   three fuses (1 intact, 0 blown) blown one by one under code 0; VerifyAuth wants
//                   the q of the last InitAuth XOR the card's 8-byte secret and takes that q once.
// Reads need no code and are refused, never cut, when they reach past the memory or the zone.
// Error bytes are the card_error constants below.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "platform/hid_fake.h"

namespace readers {

// Error bytes of the memory-card models.
namespace card_error {
constexpr uint8_t kBadRequest = 0x01;   // parameters that do not fit the command, a selector out of range
constexpr uint8_t kOutside = 0x02;      // address and length reach past the memory or the zone
constexpr uint8_t kNotVerified = 0x03;  // the command needs a code not verified since the last reset
constexpr uint8_t kWrongCode = 0x04;    // wrong code or key; an attempt used up where they count
constexpr uint8_t kLocked = 0x05;       // no attempts left: even the right code is refused
constexpr uint8_t kFixed = 0x06;        // a protected byte, no fuse left, a second personalisation
constexpr uint8_t kAuthFailed = 0x07;   // VerifyAuth without a fresh InitAuth, or the wrong answer
constexpr uint8_t kNoCommand = 0x1E;    // a command or card the reader does not have
}  // namespace card_error

// A card code and its attempts counter: a wrong code uses up an attempt (when counted), the right
// one gives them all back and verifies; with none left even the right code is refused.
struct CardCode {
  std::vector<uint8_t> value;
  int attempts = 3;
  bool counted = true;
  bool verified = false;
};

// One memory card: what each card model keeps (the fields a card does not have stay empty).
struct MemoryCard {
  std::vector<uint8_t> memory;
  std::vector<CardCode> codes;      // by code zone or selector
  std::vector<uint8_t> protection;  // SLE4442
  std::vector<uint8_t> fuses;       // AT88SC1608
  std::vector<uint8_t> secret;      // AT88SC1608
  std::vector<uint8_t> challenge;   // AT88SC1608: the q of InitAuth until a VerifyAuth takes it
  int mode = -1;                    // AT88SC102: the last SetMode byte
  int personalised = -1;            // AT88SC1604: the Personalization byte, once given
};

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
  // A memory card by its class byte: 'C', '@', 'A' or 'B'.
  MemoryCard& Card(uint8_t cls) { return cards_.at(cls); }

  std::vector<platform::HidReport> OnOutputReport(const platform::HidReport& report) override;

 private:
  std::vector<platform::HidReport> Answer(const std::vector<uint8_t>& request);
  std::vector<uint8_t> FromModels(const std::vector<uint8_t>& request);
  std::vector<platform::HidReport> Split(std::vector<uint8_t> frame);
  std::vector<uint8_t> AnswerMemoryCard(uint8_t cls, uint8_t cmd, const std::vector<uint8_t>& p);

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
  std::map<uint8_t, MemoryCard> cards_;
};

}  // namespace readers
