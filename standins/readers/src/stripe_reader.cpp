/*
 * Answers 8-byte HID output reports from preset data. OnOutputReport checks the leading zero byte,
 * gathers the payloads of a longer command in pending_ and passes the finished block to Command,
 * which chooses the answer by the block's first byte. The setters load what Command returns, with
 * card and DUKPT messages cut into reports as they are set. SetCardReports puts one scripted list
 * in place of the A, D and T answers until SetCardData or SetDukptData switches back.
 */
#include "readers/stripe_reader.h"

#include <cstring>

namespace readers {
namespace {
constexpr size_t kPayload = 8;

uint8_t Xor(const uint8_t* p, size_t n) {
  uint8_t x = 0;
  for (size_t i = 0; i < n; ++i) x ^= p[i];
  return x;
}

// Reports a block takes, told by its first payload bytes; 1 for single-report commands.
size_t BlockReports(const uint8_t* payload) {
  // Command indexes its block by fixed offsets, so these counts must cover them: 4 reports give 32
  // bytes for b[27], 8 give 64 for b[24], and an unlocking L needs 2 for the code in bytes 2 to
  // 11.
  switch (payload[0]) {
    case 'C':
    case 'M':
      return 4;
    case 0x1B:
      return 8;
    case 'L':
      return payload[1] == 0x00 ? 2 : 1;
    default:
      return 1;
  }
}
}  // namespace

StripeReader::StripeReader() = default;

void StripeReader::SetVersion(const std::string& eightChars) { version_ = eightChars; }

void StripeReader::SetCardData(char command, const std::vector<uint8_t>& message) {
  (command == 'A' ? cardA_ : cardD_) = Split(message);
  useScripted_ = false;
}

void StripeReader::SetDukptData(uint8_t variant, const std::vector<uint8_t>& message) {
  (variant == 0x07 ? dukpt7_ : dukpt1_) = Split(message);
  useScripted_ = false;
}

void StripeReader::SetCardReports(const std::vector<std::vector<uint8_t>>& payloads) {
  scripted_.clear();
  for (const auto& p : payloads) {
    uint8_t b[kPayload] = {};
    std::memcpy(b, p.data(), p.size() < kPayload ? p.size() : kPayload);
    scripted_.push_back(Report(b));
  }
  useScripted_ = true;
}

void StripeReader::SetStatus(char command, uint8_t status) {
  if (command == 'M') statusM_ = status;
  if (command == 'O') statusO_ = status;
  if (command == 'L') statusL_ = status;
}

void StripeReader::SetUnlockCode(const std::vector<uint8_t>& code) { unlockCode_ = code; }

platform::HidReport StripeReader::Report(const uint8_t* payload) {
  platform::HidReport r(1 + kPayload, 0);
  std::memcpy(r.data() + 1, payload, kPayload);
  return r;
}

std::vector<platform::HidReport> StripeReader::Split(const std::vector<uint8_t>& message) {
  std::vector<platform::HidReport> out;
  // A 20-byte message gives three reports, the last with 4 data bytes and 4 zeros; an empty one
  // gives none.
  for (size_t off = 0; off < message.size(); off += kPayload) {
    uint8_t b[kPayload] = {};
    const size_t n = message.size() - off < kPayload ? message.size() - off : kPayload;
    std::memcpy(b, message.data() + off, n);
    out.push_back(Report(b));
  }
  return out;
}

std::vector<platform::HidReport> StripeReader::OnOutputReport(const platform::HidReport& report) {
  if (report.size() < 1 + kPayload || report[0] != 0) {
    ++unknown_;
    return {};
  }
  const uint8_t* payload = report.data() + 1;
  // The first report alone fixes the block's length; later payloads are data, whatever byte they
  // begin with.
  if (pending_.empty()) pendingWant_ = BlockReports(payload) * kPayload;
  pending_.insert(pending_.end(), payload, payload + kPayload);
  if (pending_.size() < pendingWant_) return {};
  std::vector<uint8_t> block;
  // The swap empties pending_, so the next report starts a new block.
  block.swap(pending_);
  return Command(block);
}

std::vector<platform::HidReport> StripeReader::Command(const std::vector<uint8_t>& b) {
  uint8_t answer[kPayload] = {};
  switch (b[0]) {
    case 'V':
      std::memcpy(answer, version_.data(), version_.size() < kPayload ? version_.size() : kPayload);
      return {Report(answer)};
    case 'A':
      return useScripted_ ? scripted_ : cardA_;
    case 'D':
      return useScripted_ ? scripted_ : cardD_;
    case 'T':
      if (useScripted_) return scripted_;
      return b[1] == 0x07 ? dukpt7_ : dukpt1_;
    case 'C':
      return {Report(answer)};
    case 'M':
      answer[2] = Xor(&b[1], 26) != b[27] ? 1 : statusM_;
      if (answer[2]) ++badChecks_;
      return {Report(answer)};
    case 'R':
      redLed_ = b[1] == '0' && b[2] == '1';
      return {};
    case 'B':
      beep_ = b[1] == 'Z' && b[2] == '0' && b[3] == '1';
      return {};
    case 0x1B:
      // Byte 16 must be the XOR of bytes 0 to 15; a mismatch is counted but sends no answer.
      if (Xor(b.data(), 16) != b[16]) {
        ++badChecks_;
        return {};
      }
      ++configBlocks_;
      outputOn_ = b[24] != 0x80;
      return {};
    case 'O':
      answer[0] = statusO_;
      if (!statusO_) workMode_ = b[1];
      return {Report(answer)};
    case 'L':
      if (b[1] == 0x01) {
        answer[0] = statusL_;
        if (!statusL_) locked_ = true;
      } else {
        // With no 10-byte code set nothing matches. A nonzero statusL_ overrides even a match and
        // leaves the lock as it was.
        const bool match = unlockCode_.size() == 10 && std::memcmp(&b[2], unlockCode_.data(), 10) == 0;
        answer[0] = statusL_ ? statusL_ : (match ? 0 : 1);
        if (!answer[0]) locked_ = false;
      }
      return {Report(answer)};
    default:
      ++unknown_;
      return {};
  }
}

}  // namespace readers
