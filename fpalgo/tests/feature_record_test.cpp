/*
 * Checks a fixed-size fingerprint feature record byte by byte, together with the CRC-8 that closes
 * it and the conversion between its angles and the template's directions. Templates are built in
 * zeroed memory, written to a record, compared with hand-computed bytes, and parsed back into a
 * second template. The opposite path starts from a hand-packed record and expects parsing and
 * rewriting to give the same bytes. Further cases cover the cap on minutiae, records without any,
 * the choice of singular points, and which bytes the reader ignores.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fpalgo/crc8.h"
#include "fpalgo/feature_record.h"

namespace {

using fpalgo::MinutiaeTemplate;
using Record = std::array<uint8_t, fpalgo::kFeatureRecordSize>;

// The memset spans the whole object, so both counts start at 0 and any padding is equal in every
// template. The byte comparison of two parsed templates in
// ReaderLooksOnlyAtTypeCountSlotsAndMinutiae depends on that.
std::unique_ptr<MinutiaeTemplate> EmptyTemplate() {
  auto t = std::make_unique<MinutiaeTemplate>();
  std::memset(t.get(), 0, sizeof(MinutiaeTemplate));
  return t;
}

// Appends at index `count` without a bounds check, so the caller must stay within the template's
// arrays. The record has no room for type or reliability: the 200 set here comes back from a round
// trip as -1.
void AddMinutia(MinutiaeTemplate& t, int x, int y, int d) {
  const int i = t.count++;
  t.x[i] = x;
  t.y[i] = y;
  t.direction[i] = d;
  t.type[i] = fpalgo::kBifurcation;
  t.reliability[i] = 200;
}

// Appends like AddMinutia. The direction 17 is a marker that must be lost: the record stores only
// a position, and the reader returns direction 0.
void AddSingular(MinutiaeTemplate& t, int x, int y, int type) {
  const int i = t.singularCount++;
  t.singularX[i] = x;
  t.singularY[i] = y;
  t.singularDirection[i] = 17;
  t.singularType[i] = type;
}

// The reference for the table-driven Crc8: highest bit first, starting from 0, with no final XOR.
// For the single byte 0x01, seven shifts give 0x80 and the eighth pushes that bit out and XORs in
// 0xD5, so the result is 0xD5, the table's entry 1.
uint8_t BitwiseCrc8(const uint8_t* data, size_t n) {
  uint8_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0xD5 : crc << 1);
  }
  return crc;
}

TEST(Crc8, PublishedCheckValuesAndTable) {
  const std::string check = "123456789", abc = "abc";
  EXPECT_EQ(fpalgo::Crc8(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xBC);
  EXPECT_EQ(fpalgo::Crc8(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()), 0x5A);
  EXPECT_EQ(fpalgo::Crc8(nullptr, 0), 0x00);
  EXPECT_EQ(fpalgo::Crc8Table()[0], 0x00);
  EXPECT_EQ(fpalgo::Crc8Table()[1], 0xD5);
  for (int i = 0; i < 256; ++i) {
    const uint8_t b = static_cast<uint8_t>(i);
    ASSERT_EQ(fpalgo::Crc8Table()[i], BitwiseCrc8(&b, 1)) << i;
  }

  std::mt19937 gen(7);
  std::vector<uint8_t> data(1000);
  for (auto& b : data) b = static_cast<uint8_t>(gen());
  // 511 is the number of bytes the CRC covers in a record.
  for (size_t n : {1u, 2u, 511u, 1000u}) EXPECT_EQ(fpalgo::Crc8(data.data(), n), BitwiseCrc8(data.data(), n)) << n;
}

TEST(FeatureRecord, AnglesOfTheTwoDirectionConventions) {
  // Directions count 240 steps of 1.5 degrees and run the opposite way to angles. Direction 60 is
  // 90 degrees, hence angle 360 - 90 = 270; direction 1 gives 358.5, which is stored as 359.
  const struct {
    int direction, angle;
  } cases[] = {{0, 0}, {1, 359}, {2, 357}, {60, 270}, {120, 180}, {180, 90}, {238, 3}, {239, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(fpalgo::DirectionToRecordAngle(c.direction), c.angle) << c.direction;
    EXPECT_EQ(fpalgo::RecordAngleToDirection(c.angle), c.direction) << c.angle;
  }
  // Only 240 of the 360 angles are ever written, and every one reads back exactly.
  std::vector<bool> written(360, false);
  for (int d = 0; d < 240; ++d) {
    const int a = fpalgo::DirectionToRecordAngle(d);
    ASSERT_GE(a, 0);
    ASSERT_LT(a, 360);
    // A flag already set would mean that two directions share an angle, and one of them could not
    // be read back.
    EXPECT_FALSE(written[a]) << a;
    written[a] = true;
    EXPECT_EQ(fpalgo::RecordAngleToDirection(a), d);
  }
  // Angle 1 falls in a gap: direction 0 writes 0 and its neighbour 239 writes 2.
  EXPECT_FALSE(written[1]);
  EXPECT_FALSE(written[4]);
  // Angles the 9-bit field allows beyond 359 are reduced modulo 360, so the reader never leaves 0..239.
  for (int a = 0; a < 512; ++a) {
    const int d = fpalgo::RecordAngleToDirection(a);
    EXPECT_TRUE(d >= 0 && d < 240) << a;
    EXPECT_EQ(d, fpalgo::RecordAngleToDirection(a % 360)) << a;
  }
}

TEST(FeatureRecord, LayoutOfATypeOneRecord) {
  auto t = EmptyTemplate();
  AddMinutia(*t, 255, 300, 1);   // row 300: bit 8 set; direction 1: angle 359, bit 8 set
  AddMinutia(*t, 0, 0, 0);
  AddSingular(*t, 10, 300, fpalgo::kCore);
  Record r{};
  ASSERT_EQ(fpalgo::WriteFeatureRecord(r.data(), t.get(), 1, 7, 99, 87), 2);

  // The arguments 1, 7, 99 and 87 land in bytes 4, 2, 5 and 6.
  const uint8_t head[] = {0x43, 0x03, 7, 0x0E, 1, 99, 87};
  EXPECT_EQ(0, std::memcmp(r.data(), head, sizeof head));
  for (int i = 7; i < 19; ++i) EXPECT_EQ(r[i], 0xFF) << i;
  EXPECT_EQ(r[19], 2);
  EXPECT_EQ(r[20], 0x00);
  // For two minutiae 4 × 2 + 9 = 17, which equals the 9 slot bytes from 22 plus two 4-byte
  // minutiae, ending at byte 38.
  EXPECT_EQ(r[21], 17);  // 4n + 9
  // Row 300 is 0x12C: the low byte 0x2C comes second, and bit 8 is the lowest bit of the third
  // byte, whose other bits are set. A used slot with a row below 256 therefore ends in 0xFE, while
  // an unused slot is all zeros.
  const uint8_t slot[] = {10, 0x2C, 0xFF, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(r.data() + 22, slot, sizeof slot));
  // Each minutia is column, low byte of the row, low byte of the angle, then 0xFC with bit 8 of
  // the angle in bit 1 and bit 8 of the row in bit 0. Both are set for the first minutia (0xFF)
  // and neither for the second (0xFC).
  const uint8_t minutiae[] = {255, 0x2C, 359 & 0xFF, 0xFF, 0, 0, 0, 0xFC};
  EXPECT_EQ(0, std::memcmp(r.data() + 31, minutiae, sizeof minutiae));
  for (int i = 39; i < 511; ++i) ASSERT_EQ(r[i], 0) << i;
  EXPECT_EQ(r[511], fpalgo::Crc8(r.data(), 511));
  EXPECT_EQ(r[511], BitwiseCrc8(r.data(), 511));
}

TEST(FeatureRecord, MinutiaeCountIsCappedAt120AndTheLengthFollows) {
  // At the cap the length is 4 × 120 + 9 = 489 = 0x01E9. The minutiae then fill bytes 31 to 510,
  // right up to the CRC, so one more would not fit.
  const struct {
    int count, stored, hi, lo;
  } cases[] = {{0, 0, 0x00, 0x09}, {1, 1, 0x00, 0x0D}, {120, 120, 0x01, 0xE9}, {130, 120, 0x01, 0xE9},
               {1024, 120, 0x01, 0xE9}};
  for (const auto& c : cases) {
    auto t = EmptyTemplate();
    for (int i = 0; i < c.count; ++i) AddMinutia(*t, i % 256, i % 360, i % 240);
    Record r{};
    EXPECT_EQ(fpalgo::WriteFeatureRecord(r.data(), t.get(), 1, 7, 99, 50), c.stored);
    EXPECT_EQ(r[19], c.stored);
    EXPECT_EQ(r[20], c.hi);
    EXPECT_EQ(r[21], c.lo);
    EXPECT_EQ(r[511], fpalgo::Crc8(r.data(), 511));
    auto back = EmptyTemplate();
    // A type 1 record without minutiae is well formed, yet the reader rejects it.
    EXPECT_EQ(fpalgo::ParseFeatureRecord(r.data(), *back), c.stored ? 1 : -1) << c.count;
  }
}

TEST(FeatureRecord, EmptyRecordsHoldOnlyTheHeaderAndTheCrc) {
  auto t = EmptyTemplate();
  AddMinutia(*t, 5, 5, 5);  // ignored by the empty types
  for (int type : {2, 3}) {
    Record r;
    // A nonzero fill shows that the writer clears the unused bytes itself and does not rely on a
    // zeroed buffer.
    r.fill(0xAA);
    EXPECT_EQ(fpalgo::WriteFeatureRecord(r.data(), t.get(), type, 0xFF, 5, 77), 0);
    // The last argument, 77, is not stored for these types: byte 6 is 0.
    const uint8_t head[] = {0x43, 0x03, 0xFF, 0x0E, static_cast<uint8_t>(type), 0x05, 0x00};
    EXPECT_EQ(0, std::memcmp(r.data(), head, sizeof head));
    for (int i = 7; i < 19; ++i) EXPECT_EQ(r[i], 0xFF);
    for (int i = 19; i < 511; ++i) ASSERT_EQ(r[i], 0) << i;
    EXPECT_EQ(r[511], fpalgo::Crc8(r.data(), 511));
    auto back = EmptyTemplate();
    EXPECT_EQ(fpalgo::ParseFeatureRecord(r.data(), *back), -1);
  }
}

TEST(FeatureRecord, WriteThenParseKeepsEveryDirectionAndEdgePosition) {
  const int xs[] = {0, 1, 127, 254, 255};
  const int ys[] = {0, 1, 255, 256, 300, 358, 359};
  // A record holds 120 minutiae, so the 240 directions take two passes.
  for (int first = 0; first < 240; first += 120) {
    auto t = EmptyTemplate();
    for (int k = 0; k < 120; ++k) {
      const int i = first + k;
      // 5 and 7 have no common factor, so any 35 consecutive minutiae pair every column with every
      // row.
      AddMinutia(*t, xs[i % 5], ys[i % 7], i);
    }
    AddSingular(*t, 255, 359, fpalgo::kCore);
    Record r{};
    ASSERT_EQ(fpalgo::WriteFeatureRecord(r.data(), t.get(), 1, 7, 99, 1), 120);
    auto back = EmptyTemplate();
    ASSERT_EQ(fpalgo::ParseFeatureRecord(r.data(), *back), 1);
    ASSERT_EQ(back->count, 120);
    for (int k = 0; k < 120; ++k) {
      EXPECT_EQ(back->x[k], t->x[k]) << k;
      EXPECT_EQ(back->y[k], t->y[k]) << k;
      EXPECT_EQ(back->direction[k], t->direction[k]) << k;
      EXPECT_EQ(back->type[k], 0);
      EXPECT_EQ(back->reliability[k], -1);
    }
    ASSERT_EQ(back->singularCount, 1);
    EXPECT_EQ(back->singularX[0], 255);
    EXPECT_EQ(back->singularY[0], 359);
    EXPECT_EQ(back->singularDirection[0], 0);
    EXPECT_EQ(back->singularType[0], 1);
  }
}

TEST(FeatureRecord, ParseThenWriteReproducesACanonicalRecord) {
  // Records built byte by byte, as another writer of the format would, with every written angle.
  std::mt19937 gen(2024);
  for (int first = 0; first < 240; first += 120) {
    Record r{};
    const uint8_t head[] = {0x43, 0x03, 7, 0x0E, 1, 99, 64};
    std::memcpy(r.data(), head, sizeof head);
    std::memset(r.data() + 7, 0xFF, 12);
    r[19] = 120;
    r[20] = 0x01;
    r[21] = 0xE9;
    const uint8_t slots[] = {3, 200, 0xFE, 9, 44, 0xFF};  // cores at (3, 200) and (9, 300)
    std::memcpy(r.data() + 22, slots, sizeof slots);
    for (int k = 0; k < 120; ++k) {
      // Only angles the writer itself produces can survive the rewrite unchanged, so they are
      // taken from the directions.
      const int a = fpalgo::DirectionToRecordAngle(first + k);
      const int y = static_cast<int>(gen() % 360);
      uint8_t* m = r.data() + 31 + 4 * k;
      m[0] = static_cast<uint8_t>(gen());
      m[1] = static_cast<uint8_t>(y & 0xFF);
      m[2] = static_cast<uint8_t>(a & 0xFF);
      m[3] = static_cast<uint8_t>(0xFC | ((a >> 8) << 1) | (y >> 8));
    }
    // Computed last, since it covers every byte set above.
    r[511] = fpalgo::Crc8(r.data(), 511);

    auto t = EmptyTemplate();
    ASSERT_EQ(fpalgo::ParseFeatureRecord(r.data(), *t), 1);
    Record again{};
    fpalgo::WriteFeatureRecord(again.data(), t.get(), 1, 7, 99, 64);
    EXPECT_EQ(again, r);
  }
}

TEST(FeatureRecord, WriterFillsSlotsWithTheCoresAmongTheFirstThreeSingularPoints) {
  auto t = EmptyTemplate();
  AddMinutia(*t, 1, 1, 1);
  AddSingular(*t, 20, 30, fpalgo::kCore);
  AddSingular(*t, 40, 50, fpalgo::kDelta);  // not a core
  AddSingular(*t, 60, 360, fpalgo::kCore);  // row outside the image
  AddSingular(*t, 80, 90, fpalgo::kCore);   // fourth point: never looked at
  Record r{};
  fpalgo::WriteFeatureRecord(r.data(), t.get(), 1, 7, 99, 1);
  // Of four points only the first gets a slot, and the places of the rejected ones are not filled
  // from the fourth.
  const uint8_t slots[] = {20, 30, 0xFE, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(r.data() + 22, slots, sizeof slots));

  t->singularCount = 0;
  AddSingular(*t, 20, 30, fpalgo::kCore);
  AddSingular(*t, 0, 0, fpalgo::kCore);  // writes as an empty slot: unreadable as a core
  AddSingular(*t, 7, 8, fpalgo::kCore);
  fpalgo::WriteFeatureRecord(r.data(), t.get(), 1, 7, 99, 1);
  auto back = EmptyTemplate();
  ASSERT_EQ(fpalgo::ParseFeatureRecord(r.data(), *back), 1);
  ASSERT_EQ(back->singularCount, 2);
  EXPECT_EQ(back->singularX[0], 20);
  EXPECT_EQ(back->singularX[1], 7);  // consecutive entries, the empty slot skipped
}

TEST(FeatureRecord, ReaderLooksOnlyAtTypeCountSlotsAndMinutiae) {
  auto t = EmptyTemplate();
  for (int i = 0; i < 10; ++i) AddMinutia(*t, 10 * i, 30 * i, 20 * i);
  AddSingular(*t, 100, 100, fpalgo::kCore);
  Record r{};
  fpalgo::WriteFeatureRecord(r.data(), t.get(), 1, 7, 99, 50);
  auto reference = EmptyTemplate();
  ASSERT_EQ(fpalgo::ParseFeatureRecord(r.data(), *reference), 1);

  // Bytes outside type, count, slots and the stored minutiae: magic, length, CRC, tail.
  for (int byte : {0, 1, 2, 3, 5, 6, 10, 20, 21, 31 + 40, 300, 511}) {
    Record changed = r;
    changed[byte] ^= 0x5A;
    auto t2 = EmptyTemplate();
    ASSERT_EQ(fpalgo::ParseFeatureRecord(changed.data(), *t2), 1) << byte;
    EXPECT_EQ(0, std::memcmp(t2.get(), reference.get(), sizeof(MinutiaeTemplate))) << byte;
  }

  Record wrongType = r;
  wrongType[4] = 2;
  EXPECT_EQ(fpalgo::ParseFeatureRecord(wrongType.data(), *t), -1);

  Record many = r;
  many[19] = 200;  // more than the record can hold: read as 120
  // The template still holds minutiae from before; a count of exactly 120 shows that parsing
  // replaces them instead of appending.
  ASSERT_EQ(fpalgo::ParseFeatureRecord(many.data(), *t), 1);
  EXPECT_EQ(t->count, 120);
}

TEST(FeatureRecord, StoredAnglesAbove359ReadModulo360) {
  Record r{};
  // An empty type needs no template, so null is accepted here. Type and count are then patched by
  // hand, and the CRC left outdated, which the reader does not check.
  fpalgo::WriteFeatureRecord(r.data(), nullptr, 2, 0, 0, 0);
  r[4] = 1;
  r[19] = 2;
  // 0xFE sets bit 8 of the angle and leaves bit 8 of the row clear: 256 + 104 = 360 and 256 + 255
  // = 511.
  const uint8_t m[] = {1, 2, 360 & 0xFF, 0xFE, 3, 4, 511 & 0xFF, 0xFE};  // angles 360 and 511
  std::memcpy(r.data() + 31, m, sizeof m);
  auto t = EmptyTemplate();
  ASSERT_EQ(fpalgo::ParseFeatureRecord(r.data(), *t), 1);
  EXPECT_EQ(t->direction[0], 0);    // 360 -> 0
  EXPECT_EQ(t->direction[1], 139);  // 511 -> 151 -> 240 - 101
}

}  // namespace
