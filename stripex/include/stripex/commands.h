// The reader's commands.  Each opens the reader, writes its command reports, reads its answer
// where it has one, releases the reader and its buffers, and returns one result byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stripex {

enum Result : uint8_t {
  kOk = 0,
  kNotFound = 1,
  kWriteFailed = 2,
  kReadFailed = 3,
  kRefused = 0xFF,
};

constexpr size_t kPayloadBytes = 8;
constexpr size_t kMinReportLength = 1 + kPayloadBytes;  // report number and payload
constexpr size_t kAccumulatorBytes = 1024;
constexpr int kMaxAnswerReports = 99;

constexpr uint32_t kWriteTimeoutKeyMs = 30;
constexpr uint32_t kAnswerStatusMs = 350;
constexpr uint32_t kAnswerMs = 550;
constexpr uint32_t kAnswerDukptMs = 1000;
constexpr uint32_t kPauseAfterReportMs = 17;
constexpr uint32_t kPauseAfterAnswerMs = 20;

constexpr size_t kConfigBlockBytes = 64;
// The output configuration block; outputOff sets byte 24 to 0x80.
void BuildConfigBlock(uint8_t block[kConfigBlockBytes], bool outputOff);

uint8_t GetVersion(uint8_t* version /* 8 */);
uint8_t GetData(uint8_t* data /* 1024 */);
uint8_t Write3DesKey(const uint8_t* prefix /* 8 */, const uint8_t* key /* 16 */);
uint8_t RedLedOn();
uint8_t RedLedOff();
uint8_t TurnBeepOn();
uint8_t TurnBeepOff();
uint8_t SetOutputOn();
uint8_t SetOutputOff();
uint8_t WriteDukptKey(const uint8_t* key /* 16 */, const uint8_t* ksn /* 10 */);
uint8_t GetDukptData(uint8_t* data /* 1001 */);
uint8_t GetDukptHsmData(uint8_t* data /* 1001 */);
uint8_t SetWorkMode(int mode);
uint8_t SetLock();
uint8_t SetUnlock(const uint8_t* code /* 10 */);
uint8_t SetMaxSpeed();
uint8_t GetPlainData(uint8_t* data /* 513 */);

}  // namespace stripex
