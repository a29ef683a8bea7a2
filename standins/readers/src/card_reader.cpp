#include "readers/card_reader.h"

#include <cstring>

#include "card_answers.h"
#include "platform/clock.h"

namespace readers {
namespace {

constexpr size_t kPayload = 64;
constexpr uint32_t kPauseMs = 10;
const std::vector<uint8_t> kUid = {0xE0, 0x04, 0x01, 0x50, 0x12, 0x34, 0x56, 0x78};

uint8_t Xor(const std::vector<uint8_t>& b, size_t n) {
  uint8_t x = 0;
  for (size_t i = 0; i < n; ++i) x ^= b[i];
  return x;
}

std::vector<uint8_t> Bytes16() { return std::vector<uint8_t>(16, 0); }

bool ValueBlock(const std::vector<uint8_t>& b) {
  for (int i = 0; i < 4; ++i) {
    if (b[i] != b[8 + i] || b[i] != static_cast<uint8_t>(~b[4 + i])) return false;
  }
  return true;
}

}  // namespace

CardReader::CardReader()
    : mifare_(256, std::vector<uint8_t>(16, 0)),
      vicinity_(28, std::vector<uint8_t>(4, 0)),
      vicinityLocked_(28),
      cards_(NewMemoryCards()) {}

void CardReader::Script(uint8_t status, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> s{status};
  s.insert(s.end(), data.begin(), data.end());
  scripted_.push_back(s);
  scriptedWhole_.push_back(false);
}

void CardReader::ScriptFrame(const std::vector<uint8_t>& frame) {
  scripted_.push_back(frame);
  scriptedWhole_.push_back(true);
}

void CardReader::ClearRequests() {
  requests_.clear();
  requestReports_.clear();
}

std::vector<platform::HidReport> CardReader::OnOutputReport(const platform::HidReport& report) {
  const uint64_t now = platform::NowMs();
  if (report.size() < 1 + kPayload || report[0] != 0) {
    ++framingErrors_;
    return {};
  }
  if (lastWasFull_ && now - lastFullAtMs_ < kPauseMs) ++pauseErrors_;
  if (pending_.empty()) {
    expected_ = (static_cast<size_t>(report[2]) << 8 | report[3]) + 5;
    reports_ = 0;
  }
  ++reports_;
  const size_t take = expected_ - pending_.size() < kPayload ? expected_ - pending_.size() : kPayload;
  pending_.insert(pending_.end(), report.begin() + 1, report.begin() + 1 + static_cast<long>(take));
  for (size_t i = 1 + take; i < 1 + kPayload; ++i) {
    if (report[i] != 0) {
      ++framingErrors_;
      break;
    }
  }
  lastWasFull_ = take == kPayload;
  lastFullAtMs_ = now;
  if (pending_.size() < expected_) return {};

  std::vector<uint8_t> request;
  request.swap(pending_);
  requests_.push_back(request);
  requestReports_.push_back(reports_);
  const size_t t = request.size();
  if (request[0] != 0x02 || t < 7 || request[t - 2] != 0x03 || Xor(request, t - 1) != request[t - 1]) {
    ++framingErrors_;
  }
  if (faults_.noAnswer) return {};
  return Answer(request);
}

std::vector<platform::HidReport> CardReader::Answer(const std::vector<uint8_t>& request) {
  const uint8_t cls = request.size() > 3 ? request[3] : 0;
  const uint8_t cmd = request.size() > 4 ? request[4] : 0;
  std::vector<uint8_t> frame;
  if (!scripted_.empty()) {
    std::vector<uint8_t> s = scripted_.front();
    const bool whole = scriptedWhole_.front();
    scripted_.pop_front();
    scriptedWhole_.pop_front();
    if (whole) return Split(s);
    frame = s;
  } else {
    frame = FromModels(request);
  }
  if (faults_.errorStatus >= 0) frame = {'E', static_cast<uint8_t>(faults_.errorStatus)};
  // frame holds status and data; add framing around it.
  std::vector<uint8_t> out{0x02, 0, 0, frame[0], static_cast<uint8_t>(faults_.wrongClass ? cls + 1 : cls), cmd};
  out.insert(out.end(), frame.begin() + 1, frame.end());
  size_t l = out.size() - 3;
  if (faults_.oversize) {
    l = 1020;
    out.resize(l + 3, 0x5A);
  }
  if (faults_.undersize) {
    l = 2;
    out.resize(5);
  }
  out[1] = static_cast<uint8_t>(l >> 8);
  out[2] = static_cast<uint8_t>(l);
  out.push_back(0x03);
  out.push_back(Xor(out, out.size()));
  if (faults_.badCheck) out.back() ^= 0x01;
  if (faults_.badStart) {
    out[0] = 0x12;
    out.back() ^= 0x10;  // keep the check byte right, so the start byte is what is wrong
  }
  return Split(out);
}

std::vector<platform::HidReport> CardReader::Split(std::vector<uint8_t> frame) {
  std::vector<platform::HidReport> reports;
  for (size_t at = 0; at < frame.size(); at += kPayload) {
    platform::HidReport r(1 + kPayload, 0);
    const size_t n = frame.size() - at < kPayload ? frame.size() - at : kPayload;
    std::memcpy(r.data() + 1, frame.data() + at, n);
    reports.push_back(r);
  }
  if (faults_.missingLaterReport && reports.size() > 1) reports.erase(reports.begin() + 1);
  if (faults_.staleExtraReport) reports.push_back(platform::HidReport(1 + kPayload, 0x77));
  return reports;
}

std::vector<uint8_t> CardReader::FromModels(const std::vector<uint8_t>& request) {
  if (request.size() < 7) return Err(card_error::kBadRequest);  // no room for class, command and end
  const uint8_t cls = request[3], cmd = request[4];
  const std::vector<uint8_t> p(request.begin() + 5, request.end() - 2);
  switch (cls) {
    case '0': return Ok({0x01, 0x02});
    case '7':
    case '8':
    case 'E': return Ok();
    case '4': return Ok({0x00});
    case '1':  // Mifare UltraLight: a 7-byte serial number, four 4-byte pages per read
      if (cmd == '1') return Ok({0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
      if (cmd == '2') return Ok(Bytes16());
      return Ok();
    case 'I':  // the second-generation ID card
      if (cmd == '0' || cmd == '1') return Ok({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
      return Ok();
    case '2':
    case '3': {  // Mifare S50 (64 blocks) and S70 (256 blocks) share one card store
      const int a = p.empty() ? 0 : p[0];
      const int blocks = cls == '2' ? 64 : 256;
      if (cmd == '0' || cmd == '8') return Ok();
      if (cmd == '1') return Ok({0xA1, 0xB2, 0xC3, 0xD4});
      if (cmd == '2') {
        if (p.size() != 8) return Err(2);
        key_.assign(p.begin() + 2, p.end());
        return Ok();
      }
      if (a >= blocks) return Err(3);
      if (cmd == '3') return Ok(mifare_[a]);
      if (cmd == '4' && p.size() == 17) {
        mifare_[a].assign(p.begin() + 1, p.end());
        return Ok();
      }
      if (cmd == '5' && p.size() == 17) {
        mifare_[a].assign(p.begin() + 1, p.end());
        return Ok();
      }
      if ((cmd == '6' || cmd == '7') && p.size() == 5) {
        std::vector<uint8_t>& b = mifare_[a];
        if (!ValueBlock(b)) return Err(4);
        uint32_t v = 0, d = 0;
        for (int i = 3; i >= 0; --i) {
          v = v << 8 | b[i];
          d = d << 8 | p[1 + i];
        }
        v = cmd == '6' ? v + d : v - d;
        for (int i = 0; i < 4; ++i) {
          b[i] = b[8 + i] = static_cast<uint8_t>(v >> (8 * i));
          b[4 + i] = static_cast<uint8_t>(~b[i]);
        }
        return Ok();
      }
      return Err(5);
    }
    case '6': {  // ISO 15693; addressed requests must name this card
      if (cmd == '0') return Ok(kUid);
      size_t at = 1;
      if (!p.empty() && p[0] == 0x22) {
        if (p.size() < 9 || !std::equal(kUid.begin(), kUid.end(), p.begin() + 1)) return Err(1, 0x0F);
        at = 9;
      }
      if (cmd == '1' || cmd == '5') {
        if (p.size() < at + 2 || p[at] + p[at + 1] > 28) return Err(1, 0x10);
        std::vector<uint8_t> d;
        for (int b = p[at]; b < p[at] + p[at + 1]; ++b) {
          if (cmd == '1') d.insert(d.end(), vicinity_[b].begin(), vicinity_[b].end());
          else d.push_back(vicinityLocked_[b] ? 1 : 0);
        }
        d.push_back(0x00);
        return Ok(d);
      }
      if (cmd == '2') {
        if (p.size() < at + 2 || p[at] + p[at + 1] > 28 || p.size() != at + 2 + 4u * p[at + 1]) return Err(1, 0x10);
        for (int k = 0; k < p[at + 1]; ++k) {
          if (vicinityLocked_[p[at] + k]) return Err(1, 0x12);
        }
        for (int k = 0; k < p[at + 1]; ++k) {
          vicinity_[p[at] + k].assign(p.begin() + static_cast<long>(at + 2 + 4 * k),
                                      p.begin() + static_cast<long>(at + 6 + 4 * k));
        }
        return Ok();
      }
      if (cmd == ':') {
        if (p.size() < at + 1 || p[at] >= 28) return Err(1, 0x10);
        vicinityLocked_[p[at]] = true;
        return Ok();
      }
      if (cmd == '4') return Ok({0x0F, kUid[0], kUid[1], kUid[2], kUid[3], kUid[4], kUid[5], kUid[6], kUid[7]});
      return Ok();
    }
    case '5':
    case 'H':  // Type A and Type B cards: an APDU is answered with status word 90 00
      if (cmd == '3') return Ok({0x00, 0x90, 0x00});
      if (cmd == '0' || cmd == '1') return Ok({0x3B, 0x8F, 0x80});
      return Ok();
    case '9':
    case ':':  // contact CPU and SIM cards: an ATR of a count and its bytes, APDUs answered 90 00
      if (cmd == '0' || (cmd == '2' && p.size() == 1 && p[0] >= '0' && p[0] <= '2')) {
        return Ok({0x04, 0x3B, cls == '9' ? uint8_t{0x21} : uint8_t{0x31}, 0x00, 0x42});
      }
      if (cmd == '3' || cmd == '4') return Ok({0x00, 0x02, 0x90, 0x00});
      if (cmd == '1' || (cls == ':' && cmd == '5')) return Ok();
      return Err(card_error::kNoCommand);
    case 'C':
    case '@':
    case 'A':
    case 'B': return AnswerMemoryCard(cls, cmd, p);
    default: return Err(card_error::kNoCommand);
  }
}

}  // namespace readers
