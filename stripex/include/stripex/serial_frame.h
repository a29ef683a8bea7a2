// The reader's serial transport: a table of open COM ports, framed messages with an XOR check
// byte (02, length high, length low, data, check), and single bytes against a deadline.  Results
// are 0 for success and -1 for any failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace stripex {

constexpr int kMaxComPort = 200;
constexpr size_t kMaxFrameData = 2038;
constexpr size_t kMaxFrameBytes = kMaxFrameData + 4;
constexpr uint8_t kFrameStart = 0x02;
constexpr uint32_t kByteWriteDeadlineMs = 3500;
constexpr uint32_t kComQueueBytes = 2048;

// The frame of data; false (out untouched) when there are more than kMaxFrameData bytes.
bool BuildComFrame(const uint8_t* data, size_t length, std::vector<uint8_t>& out);

// Reads one frame through readByte (true with a byte, false when none came or the read failed):
// bytes before the start byte are dropped; the announced length is stored in *length before the
// data are read; data and check byte go to buffer, which must hold length + 1 bytes (a longer
// frame is refused before anything is stored in buffer).  0 when the check byte is right.
int ReadComFrame(const std::function<bool(uint8_t&)>& readByte, uint8_t* buffer, size_t bufferSize,
                 uint32_t* length);

int OpenComPort(int n, uint32_t baud, uint8_t byteSize, uint8_t parity);
void CloseComPort(int n);
void CloseFirstComPort();
int SendComFrame(int n, const uint8_t* data, uint32_t length, uint32_t timeoutMs);
int ReceiveComFrame(int n, uint8_t* buffer, size_t bufferSize, uint32_t* length, uint32_t timeoutMs);
int SendComByte(int n, uint8_t byte);
int ReceiveComByte(int n, uint8_t* byte, uint32_t timeoutMs);
// Whether the table holds an open port n (for tests).
bool ComPortOpen(int n);

}  // namespace stripex
