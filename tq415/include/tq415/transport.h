// The card reader's transport: the caller's handle variable, finding the reader among the HID
// interfaces, and one request frame exchanged for one answer frame over 64-byte report payloads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq415 {

constexpr uint16_t kReaderVendorId = 0x5131;
constexpr uint16_t kReaderProductId = 0x2007;
constexpr int32_t kNoReader = -1;

enum Result : int {
  kOk = 0,
  kClassMismatch = -1,  // also an argument refused before any I/O
  kNoCaps = -101,
  kBadAnswerLength = -102,
  kNullHandle = -103,
  kCloseFailed = -104,
  kWriteTimedOut = -105,
  kReadTimedOut = -106,
  kAlreadyOpen = -107,
  kBadStart = -108,
  kErrorWithoutCode = -109,
  kBadCheck = -113,
  kOutsideCard = -114,
};

constexpr uint8_t kStart = 0x02;
constexpr uint8_t kEnd = 0x03;
constexpr uint8_t kStatusOk = 'P';
constexpr size_t kPayloadBytes = 64;
constexpr size_t kMinReportLength = 1 + kPayloadBytes;
constexpr size_t kAnswerBytes = 1024;
constexpr size_t kResetAnswerBytes = 100;
constexpr size_t kFrameOverhead = 5;   // start, two length bytes, end, check
constexpr size_t kSmallestAnswerL = 3;  // status, class echo, command echo
constexpr uint32_t kWaitMs = 4000;
constexpr uint32_t kPauseAfterFullReportMs = 10;

uint8_t XorChecksum(const uint8_t* bytes, size_t count);

// 0 with the reader open in *handle, or 0 with *handle still -1 when none matched; -101 when an
// interface's path could not be read.
int OpenReader(int32_t* handle, uint16_t vendorId, uint16_t productId);
// 0 (also for -1) or -104, when the variable keeps its value and still names its open reader,
// so a later close can succeed.
int CloseReader(int32_t* handle);

// Sends the request frame (its length taken from its own length field, never more than
// requestSize bytes) and stores the answer frame from answer[0].  An answer that would not fit
// answerSize, or is shorter than the smallest answer frame, is drained and refused with -102.
// Input reports already waiting on the handle are discarded before the request goes out.
int ExchangeFrame(int32_t handle, const uint8_t* request, size_t requestSize, uint8_t* answer,
                  size_t answerSize);

// Handles open through OpenReader and not yet closed (for tests).
int OpenReaderHandles();

}  // namespace tq415
