#include "stripex/commands.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/wiped_buffer.h"
#include "stripex/transport.h"

namespace stripex {
namespace {

using platform::WipedBuffer;

enum class Answer {
  kNone,
  kIgnored,      // one report, its content not looked at
  kCopyPayload,  // one report, its payload is the output
  kStatusByte2,  // one report, payload byte 2 not 0 is a refusal
  kStatusByte0,  // one report, payload byte 0 not 0 is a refusal
  kLoop,         // reports until none comes, at most 99
};

struct Command {
  const uint8_t* block;
  size_t blockBytes;  // a multiple of 8
  uint32_t writeTimeoutMs;
  Answer answer;
  uint32_t answerTimeoutMs;
};

// The outcome of the exchange: the result, and what the answer brought.
struct Received {
  uint8_t payload[kPayloadBytes] = {};
  WipedBuffer* accumulator = nullptr;  // the read loop's, when it has one
  uint32_t count = 0;                  // bytes of the read loop's message
};

// The reader is closed and the report buffer freed by their owners on every return.
class ReaderScope {
 public:
  explicit ReaderScope(std::unique_ptr<platform::HidDevice> d) : device_(std::move(d)) {}
  ~ReaderScope() {
    if (device_) device_->Close();
  }
  platform::HidDevice* get() { return device_.get(); }

 private:
  std::unique_ptr<platform::HidDevice> device_;
};

uint8_t Exchange(const Command& c, Received& got) {
  ReaderScope reader(OpenHidDevice(kReaderVendorId, kReaderProductId));
  platform::HidDevice* device = reader.get();
  if (!device) return kNotFound;

  // Reports too short for a report number and eight payload bytes are refused before anything
  // is sent, rather than built or read past their end.
  const uint16_t outLen = GetOutputReportLength(*device);
  const uint16_t inLen = GetInputReportLength(*device);
  if (outLen < kMinReportLength) return kWriteFailed;
  if (c.answer != Answer::kNone && inLen < kMinReportLength) return kReadFailed;

  WipedBuffer report(std::max(outLen, inLen));
  const size_t reports = c.blockBytes / kPayloadBytes;
  for (size_t r = 0; r < reports; ++r) {
    report.Zero();
    report[0] = 0;
    std::memcpy(&report[1], c.block + r * kPayloadBytes, kPayloadBytes);
    uint32_t n = 0;
    if (!HidWriteTimed(*device, report.data(), outLen, &n, c.writeTimeoutMs)) return kWriteFailed;
    if (reports > 1) platform::SleepMs(kPauseAfterReportMs);
  }

  switch (c.answer) {
    case Answer::kNone:
      return kOk;
    case Answer::kLoop: {
      got.accumulator->Zero();
      got.count = 0;
      for (int i = 1; i <= kMaxAnswerReports; ++i) {
        report.Zero();
        uint32_t n = 0;
        if (!HidReadTimed(*device, report.data(), inLen, &n, c.answerTimeoutMs)) break;
        std::memcpy(got.accumulator->data() + (i - 1) * kPayloadBytes, &report[1], kPayloadBytes);
        got.count = static_cast<uint32_t>(i) * kPayloadBytes;
        platform::SleepMs(kPauseAfterAnswerMs);
      }
      return kOk;
    }
    default: {
      report.Zero();
      uint32_t n = 0;
      if (!HidReadTimed(*device, report.data(), inLen, &n, c.answerTimeoutMs)) return kReadFailed;
      std::memcpy(got.payload, &report[1], kPayloadBytes);
      if (c.answer == Answer::kStatusByte2 && got.payload[2] != 0) return kRefused;
      if (c.answer == Answer::kStatusByte0 && got.payload[0] != 0) return kRefused;
      return kOk;
    }
  }
}

uint8_t Simple(std::initializer_list<uint8_t> letters, Answer answer = Answer::kNone, uint32_t answerMs = 0) {
  uint8_t block[kPayloadBytes] = {};
  std::copy(letters.begin(), letters.end(), block);
  Received got;
  return Exchange(Command{block, sizeof block, kInfinite, answer, answerMs}, got);
}

uint8_t Config(bool outputOff) {
  uint8_t block[kConfigBlockBytes];
  BuildConfigBlock(block, outputOff);
  Received got;
  return Exchange(Command{block, sizeof block, kInfinite, Answer::kNone, 0}, got);
}

// Sends the command and runs the read loop; the message is in acc, its length in count.
uint8_t ReadLoop(uint8_t letter, int variant, uint32_t perReportMs, WipedBuffer& acc, uint32_t& count) {
  uint8_t block[kPayloadBytes] = {letter};
  if (variant >= 0) block[1] = static_cast<uint8_t>(variant);
  Received got;
  got.accumulator = &acc;
  const uint8_t r = Exchange(Command{block, sizeof block, kInfinite, Answer::kLoop, perReportMs}, got);
  count = got.count;
  return r;
}

uint8_t DukptRead(uint8_t variant, uint8_t* data) {
  if (!data) return kRefused;
  WipedBuffer acc(kAccumulatorBytes);
  uint32_t count = 0;
  const uint8_t r = ReadLoop('T', variant, kAnswerDukptMs, acc, count);
  if (r != kOk) return r;
  data[0] = static_cast<uint8_t>(count % 256);
  std::memcpy(data + 1, acc.data(), 1000);
  return kOk;
}

}  // namespace

void BuildConfigBlock(uint8_t block[kConfigBlockBytes], bool outputOff) {
  static const uint8_t kSettings[14] = {0x01, 0x01, 0x01, 0x25, 0x3B, 0x2B, 0x3F,
                                        0x3F, 0x3F, 0x00, 0x03, 0x03, 0x03, 0x07};
  std::memset(block, 0, kConfigBlockBytes);
  block[0] = 0x1B;
  block[1] = 0x01;
  std::memcpy(block + 2, kSettings, sizeof kSettings);
  uint8_t check = 0;
  for (int i = 0; i < 16; ++i) check ^= block[i];
  block[16] = check;
  block[17] = 0x01;
  if (outputOff) block[24] = 0x80;
}

uint8_t GetVersion(uint8_t* version) {
  if (!version) return kRefused;
  uint8_t block[kPayloadBytes] = {'V'};
  Received got;
  const uint8_t r = Exchange(Command{block, sizeof block, kInfinite, Answer::kCopyPayload, kAnswerMs}, got);
  if (r == kOk) std::memcpy(version, got.payload, kPayloadBytes);
  return r;
}

uint8_t GetData(uint8_t* data) {
  if (!data) return kRefused;
  WipedBuffer acc(kAccumulatorBytes);
  uint32_t count = 0;
  const uint8_t r = ReadLoop('A', -1, kAnswerMs, acc, count);
  if (r == kOk) std::memcpy(data, acc.data(), kAccumulatorBytes);
  return r;
}

uint8_t Write3DesKey(const uint8_t* prefix, const uint8_t* key) {
  if (!prefix || !key) return kRefused;
  WipedBuffer block(32);
  block[0] = 'C';
  std::memcpy(&block[1], prefix, 8);
  std::memcpy(&block[9], key, 16);
  Received got;
  return Exchange(Command{block.data(), block.size(), kWriteTimeoutKeyMs, Answer::kIgnored, kAnswerMs}, got);
}

uint8_t RedLedOn() { return Simple({'R', '0', '1'}); }
uint8_t RedLedOff() { return Simple({'R', '0', '0'}); }
// The three bytes after 'T' stay zero, as every unused payload byte.
uint8_t TurnBeepOn() { return Simple({'B', 'Z', '0', '1', 'T'}); }
uint8_t TurnBeepOff() { return Simple({'B', 'Z', '0', '0'}); }
uint8_t SetOutputOn() { return Config(false); }
uint8_t SetOutputOff() { return Config(true); }

uint8_t WriteDukptKey(const uint8_t* key, const uint8_t* ksn) {
  if (!key || !ksn) return kRefused;
  WipedBuffer block(32);
  block[0] = 'M';
  std::memcpy(&block[1], key, 16);
  std::memcpy(&block[17], ksn, 10);
  uint8_t check = 0;
  for (int i = 1; i <= 26; ++i) check ^= block[i];
  block[27] = check;
  Received got;
  return Exchange(Command{block.data(), block.size(), kWriteTimeoutKeyMs, Answer::kStatusByte2, kAnswerMs}, got);
}

uint8_t GetDukptData(uint8_t* data) { return DukptRead(0x01, data); }
uint8_t GetDukptHsmData(uint8_t* data) { return DukptRead(0x07, data); }

uint8_t SetWorkMode(int mode) {
  return Simple({'O', static_cast<uint8_t>(mode & 0xFF)}, Answer::kStatusByte0, kAnswerStatusMs);
}

uint8_t SetLock() { return Simple({'L', 0x01}, Answer::kStatusByte0, kAnswerStatusMs); }

uint8_t SetUnlock(const uint8_t* code) {
  if (!code) return kRefused;
  WipedBuffer block(16);
  block[0] = 'L';
  block[1] = 0x00;
  std::memcpy(&block[2], code, 10);
  Received got;
  return Exchange(Command{block.data(), block.size(), kWriteTimeoutKeyMs, Answer::kStatusByte0, kAnswerStatusMs},
                  got);
}

uint8_t SetMaxSpeed() { return Config(false); }

uint8_t GetPlainData(uint8_t* data) {
  if (!data) return kRefused;
  WipedBuffer acc(kAccumulatorBytes);
  uint32_t count = 0;
  const uint8_t r = ReadLoop('D', -1, kAnswerMs, acc, count);
  if (r != kOk) return r;
  if (acc[0] == 0xFF && acc[1] == 0xFF) return kRefused;
  data[0] = static_cast<uint8_t>(count % 256);
  std::memcpy(data + 1, acc.data(), 512);
  return kOk;
}

}  // namespace stripex
