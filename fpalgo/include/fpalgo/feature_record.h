// The 512-byte feature record: how a template's minutiae are stored and exchanged.
#pragma once

#include <cstdint>

#include "fpalgo/template.h"

namespace fpalgo {

constexpr int kFeatureRecordSize = 512;
constexpr int kRecordMaxMinutiae = 120;
constexpr int kRecordSingularSlots = 3;

// Record types (byte 4).
constexpr int kRecordWithMinutiae = 1;
constexpr int kRecordEmpty = 2;
constexpr int kRecordEmptyNoHeader = 3;

// Byte offsets of the layout.
namespace record_offset {
constexpr int kMagic = 0;          // 0x43
constexpr int kVersion = 1;        // 0x03
constexpr int kHeader2 = 2;        // caller's header byte
constexpr int kFormat = 3;         // 0x0E
constexpr int kType = 4;
constexpr int kHeader5 = 5;        // caller's header byte
constexpr int kScore = 6;
constexpr int kFiller = 7;         // 12 bytes of 0xFF
constexpr int kFillerSize = 12;
constexpr int kCount = 19;
constexpr int kLength = 20;        // 4n + 9, big-endian
constexpr int kSlots = 22;         // 3 slots of 3 bytes
constexpr int kMinutiae = 31;      // n minutiae of 4 bytes
constexpr int kCrc = 511;
}  // namespace record_offset

// Fills all 512 bytes of record.  Type 1 stores the first 120 minutiae of tmpl and its cores;
// types 2 and 3 are empty records (tmpl is not read).  Returns the number of minutiae stored.
int WriteFeatureRecord(uint8_t* record, const MinutiaeTemplate* tmpl, int type, uint8_t header2,
                       uint8_t header5, int score);

// Reads a type-1 record into tmpl: 1, or -1 when the record is of another type or holds no minutiae.
// Neither the CRC nor the fixed header bytes are checked.
int ParseFeatureRecord(const uint8_t* record, MinutiaeTemplate& tmpl);

// Conversions between template directions (0..239, 1.5° steps, clockwise) and record angles
// (whole degrees 0..359, counter-clockwise).
int DirectionToRecordAngle(int direction);
int RecordAngleToDirection(int angle);

}  // namespace fpalgo
