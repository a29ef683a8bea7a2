#include "fpalgo/feature_record.h"

#include <algorithm>
#include <cstring>

#include "fpalgo/crc8.h"

namespace fpalgo {
namespace {

constexpr uint8_t kMagicByte = 0x43;
constexpr uint8_t kVersionByte = 0x03;
constexpr uint8_t kFormatByte = 0x0E;
constexpr uint8_t kSlotMark = 0xFE;      // bit 0 carries bit 8 of the row
constexpr uint8_t kMinutiaMark = 0xFC;   // bit 1: bit 8 of the angle, bit 0: bit 8 of the row

constexpr int kMinutiaSize = 4;
constexpr int kSlotSize = 3;
static_assert(record_offset::kSlots + kRecordSingularSlots * kSlotSize == record_offset::kMinutiae);
static_assert(record_offset::kMinutiae + kRecordMaxMinutiae * kMinutiaSize == record_offset::kCrc);

void WriteSlot(uint8_t* slot, int x, int y) {
  slot[0] = static_cast<uint8_t>(x & 0xFF);
  slot[1] = static_cast<uint8_t>(y & 0xFF);
  slot[2] = static_cast<uint8_t>(kSlotMark | ((y >> 8) & 0x01));
}

// A core at column 0, row 0 writes as an all-zero slot, which reads back as no core at all.
bool SlotPresent(const uint8_t* slot) { return slot[0] != 0 || slot[1] != 0 || (slot[2] & 0x01) != 0; }

}  // namespace

int DirectionToRecordAngle(int direction) {
  const int d = ((direction % 240) + 240) % 240;
  const int a = static_cast<int>((240 - d) * 1.5 + 0.5);
  return a == 360 ? 0 : a;
}

int RecordAngleToDirection(int angle) {
  // The 9-bit field can hold up to 511; reducing it keeps every direction read in 0..239.
  const int a = ((angle % 360) + 360) % 360;
  const int d = 240 - static_cast<int>(a * 0.6666666666666666 + 0.5);
  return d == 240 ? 0 : d;
}

int WriteFeatureRecord(uint8_t* record, const MinutiaeTemplate* tmpl, int type, uint8_t header2,
                       uint8_t header5, int score) {
  namespace off = record_offset;
  std::memset(record, 0, kFeatureRecordSize);
  record[off::kMagic] = kMagicByte;
  record[off::kVersion] = kVersionByte;
  record[off::kHeader2] = header2;
  record[off::kFormat] = kFormatByte;
  record[off::kType] = static_cast<uint8_t>(type);
  record[off::kHeader5] = header5;
  std::memset(record + off::kFiller, 0xFF, off::kFillerSize);

  int n = 0;
  if (type == kRecordWithMinutiae && tmpl) {
    n = std::clamp(tmpl->count, 0, kRecordMaxMinutiae);
    const int length = kMinutiaSize * n + 9;
    record[off::kScore] = static_cast<uint8_t>(score);
    record[off::kCount] = static_cast<uint8_t>(n);
    record[off::kLength] = static_cast<uint8_t>(length >> 8);
    record[off::kLength + 1] = static_cast<uint8_t>(length & 0xFF);

    // Each core among the first three singular points gets a slot of its own, in order.
    const int considered = std::clamp(tmpl->singularCount, 0, kRecordSingularSlots);
    int slot = 0;
    for (int i = 0; i < considered; ++i) {
      const int y = tmpl->singularY[i];
      if (tmpl->singularType[i] != kCore || y < 0 || y >= 360) continue;
      WriteSlot(record + off::kSlots + kSlotSize * slot++, tmpl->singularX[i], y);
    }

    for (int i = 0; i < n; ++i) {
      uint8_t* m = record + off::kMinutiae + kMinutiaSize * i;
      const int a = DirectionToRecordAngle(tmpl->direction[i]);
      const int y = tmpl->y[i];
      m[0] = static_cast<uint8_t>(tmpl->x[i] & 0xFF);
      m[1] = static_cast<uint8_t>(y & 0xFF);
      m[2] = static_cast<uint8_t>(a & 0xFF);
      m[3] = static_cast<uint8_t>(kMinutiaMark | (((a >> 8) & 0x01) << 1) | ((y >> 8) & 0x01));
    }
  }

  record[off::kCrc] = Crc8(record, off::kCrc);
  return n;
}

int ParseFeatureRecord(const uint8_t* record, MinutiaeTemplate& tmpl) {
  namespace off = record_offset;
  if (record[off::kType] != kRecordWithMinutiae) return -1;
  const int n = std::min<int>(record[off::kCount], kRecordMaxMinutiae);
  if (n == 0) return -1;

  tmpl.singularCount = 0;
  for (int s = 0; s < kRecordSingularSlots; ++s) {
    const uint8_t* slot = record + off::kSlots + kSlotSize * s;
    if (!SlotPresent(slot)) continue;
    const int i = tmpl.singularCount++;
    tmpl.singularX[i] = slot[0];
    tmpl.singularY[i] = slot[1] + 256 * (slot[2] & 0x01);
    tmpl.singularDirection[i] = 0;
    tmpl.singularType[i] = kCore;
  }

  tmpl.count = n;
  for (int i = 0; i < n; ++i) {
    const uint8_t* m = record + off::kMinutiae + kMinutiaSize * i;
    tmpl.x[i] = m[0];
    tmpl.y[i] = m[1] + 256 * (m[3] & 0x01);
    tmpl.direction[i] = RecordAngleToDirection(m[2] + 256 * ((m[3] >> 1) & 0x01));
    tmpl.type[i] = kRidgeEnding;
    tmpl.reliability[i] = -1;
  }
  return 1;
}

}  // namespace fpalgo
