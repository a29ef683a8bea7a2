/*
 * Checks the functions that write and read the marker segments of a WSQ stream: transform,
 * quantisation and Huffman tables, frame and block headers, comments and the markers themselves.
 * Most tests write a segment through a Writer, compare it with bytes worked out by hand, then read
 * it back through an InputCursor. The putc functions write the marker too, while the getc
 * functions for segments start at the length field, so a test steps over two bytes or calls
 * getc_marker_wsq first. Refused input is checked by return code and by the exact text caught in
 * CapturedMessages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fpalgo/alloc.h"
#include "messages.h"
#include "wsq/segments.h"
#include "wsq_fixtures.h"

namespace {

using namespace fpalgo::wsq;
using Bytes = std::vector<uint8_t>;

using wsq_test::Writer;

// High byte first, as in the stream: 12750 becomes 0x31, 0xCE.
void AppendU16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void AppendU32(Bytes& b, uint32_t v) {
  AppendU16(b, v >> 16);
  AppendU16(b, v & 0xFFFF);
}

// The pointer carries ReleaseObject as its deleter, so the tables go back to the allocator they
// came from. They start with no table defined.
std::unique_ptr<DecoderTables, void (*)(DecoderTables*)> EmptyTables() {
  return {fpalgo::AllocateObject<DecoderTables>(), fpalgo::ReleaseObject<DecoderTables>};
}

TEST(ScaledNumber, TellingValues) {
  struct Case {
    double v;
    uint32_t limit;
    int scale;
    uint32_t raw;
  };
  // The scale is the largest power of ten that keeps the scaled value within the limit. 127.5
  // gives 12750 at scale 2, as 127500 would exceed 65535; 0.44 gets as far as 44000 at scale 5.
  // Zero and negative values become 0 at scale 0. The 32-bit rows are filter taps, whose raw
  // values show the digits of the float beyond those written in the source.
  const Case cases[] = {
      {127.5, 0xFFFF, 2, 12750},        {1.0, 0xFFFF, 4, 10000},
      {0.44, 0xFFFF, 5, 44000},         {0.0, 0xFFFF, 0, 0},
      {-3.0, 0xFFFF, 0, 0},             {65534.0, 0xFFFF, 0, 65534},
      {0.8526987f, 0xFFFFFFFFu, 9, 852698684u},   {0.37740284f, 0xFFFFFFFFu, 10, 3774028420u},
      {0.1106244f, 0xFFFFFFFFu, 10, 1106244028u}, {0.023849465f, 0xFFFFFFFFu, 11, 2384946495u},
      {0.037828457f, 0xFFFFFFFFu, 11, 3782845661u}, {0.7884856f, 0xFFFFFFFFu, 9, 788485587u},
      {0.41809228f, 0xFFFFFFFFu, 10, 4180922806u}, {0.040689416f, 0xFFFFFFFFu, 11, 4068941623u},
      {0.06453888f, 0xFFFFFFFFu, 10, 645388812u},
  };
  for (const Case& c : cases) {
    // Starting values that no row expects, so an output that was not written is noticed.
    uint8_t scale = 99;
    uint32_t raw = 99;
    ScaleNumber(c.v, c.limit, &scale, &raw);
    EXPECT_EQ(scale, c.scale) << c.v;
    EXPECT_EQ(raw, c.raw) << c.v;
  }
  EXPECT_EQ(UnscaleNumber(2, 12750), 127.5f);
  EXPECT_EQ(UnscaleNumber(0, 0), 0.0f);
}

TEST(ScaledNumber, RoundTripsWithinSinglePrecision) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(0.001f, 60000.0f);
  for (int i = 0; i < 2000; ++i) {
    const float v = dist(rng);
    uint8_t scale;
    uint32_t raw;
    ScaleNumber(v, 0xFFFF, &scale, &raw);
    // If raw were smaller, another factor of ten would still fit into 16 bits. Rounding by half a
    // unit in 6553 is an error of about 0.00008, which is why the tolerance of 0.0001 below holds.
    ASSERT_GE(raw, 6553u) << v;  // at least 4 to 5 significant digits kept
    EXPECT_NEAR(UnscaleNumber(scale, raw), v, v * 1e-4) << v;
  }
}

TEST(TransformTable, EncoderBytesAreExact) {
  Writer w;
  ASSERT_EQ(putc_transform_table(wsq_test::kLowpass, 9, wsq_test::kHighpass, 7, w.out), 0);
  // The length 0x3A is 58: two bytes for itself, two tap counts and nine taps of six bytes. Only
  // the centre and right half are stored, five taps of the nine and four of the seven.
  Bytes expected = {0xFF, 0xA4, 0x00, 0x3A, 0x09, 0x07};
  const struct {
    int sign, scale;
    uint32_t magnitude;
  } fields[] = {{0, 9, 852698684u},   {0, 10, 3774028420u}, {1, 10, 1106244028u},
                {1, 11, 2384946495u}, {0, 11, 3782845661u}, {0, 9, 788485587u},
                {1, 10, 4180922806u}, {1, 11, 4068941623u}, {0, 10, 645388812u}};
  // Each tap is a sign byte (1 for negative), a scale byte and a 32-bit magnitude.
  for (const auto& f : fields) {
    expected.push_back(static_cast<uint8_t>(f.sign));
    expected.push_back(static_cast<uint8_t>(f.scale));
    AppendU32(expected, f.magnitude);
  }
  ASSERT_EQ(expected.size(), 60u);
  EXPECT_EQ(w.bytes(), expected);
}

TEST(TransformTable, ReadsBackAsTheSynthesisFilters) {
  Writer w;
  ASSERT_EQ(putc_transform_table(wsq_test::kLowpass, 9, wsq_test::kHighpass, 7, w.out), 0);
  const Bytes bytes = w.bytes();
  // Steps over the marker, since getc_transform_table begins at the length field.
  InputCursor in = MakeCursor(bytes.data() + 2, bytes.size() - 2);
  auto tables = EmptyTables();
  ASSERT_EQ(getc_transform_table(tables->dtt, in), 0);
  EXPECT_EQ(in.cur, in.end);
  const TransformTable& t = tables->dtt;
  ASSERT_TRUE(t.loDefined && t.hiDefined);
  // The roles swap on reading: the nine lowpass taps become the highpass synthesis filter, and the
  // seven highpass taps the lowpass one.
  ASSERT_EQ(t.hilen, 9);
  ASSERT_EQ(t.lolen, 7);
  // The filter is symmetric about tap 4, and taps at an odd distance from it change sign:
  // hifilt[3] and hifilt[5] are both the negative of kLowpass[5], about -0.377.
  for (int n = 0; n < 9; ++n) {
    const int i = std::abs(n - 4);
    const float expect = (i % 2 ? -1.0f : 1.0f) * wsq_test::kLowpass[4 + i];
    EXPECT_NEAR(t.hifilt[n], expect, 1e-7) << n;
  }
  // The same rule around tap 3. kHighpass[4] is about -0.418, so lofilt[2] and lofilt[4] come out
  // positive.
  for (int n = 0; n < 7; ++n) {
    const int j = std::abs(n - 3);
    const float expect = (j % 2 ? -1.0f : 1.0f) * wsq_test::kHighpass[3 + j];
    EXPECT_NEAR(t.lofilt[n], expect, 1e-7) << n;
  }
}

TEST(TransformTable, EvenLengthsFollowTheirSignRules) {
  // Even lengths: the stored halves are the right halves, mirrored by negation (highpass) or copy.
  Bytes b;
  // The length counts itself, the two tap counts and three taps of six bytes, 22 in all. No marker
  // is written, so the cursor can start at the first byte.
  AppendU16(b, 4 + 6 * 3);
  b.push_back(4);  // lowpass length 4: two stored taps 0.5, 0.25
  b.push_back(2);  // highpass length 2: one stored tap 0.75
  for (uint32_t raw : {5u, 25u}) {
    b.push_back(0);
    // 5 at scale 1 is 0.5, and 25 at scale 2 is 0.25.
    b.push_back(raw == 5 ? 1 : 2);
    AppendU32(b, raw);
  }
  b.push_back(0);
  b.push_back(2);
  AppendU32(b, 75);
  InputCursor in = MakeCursor(b.data(), b.size());
  auto tables = EmptyTables();
  ASSERT_EQ(getc_transform_table(tables->dtt, in), 0);
  const TransformTable& t = tables->dtt;
  // The whole filter is 0.25, -0.5, 0.5, -0.25: signs alternate from the centre outwards, and the
  // left half is the negated mirror of the right.
  ASSERT_EQ(t.hilen, 4);
  EXPECT_FLOAT_EQ(t.hifilt[2], 0.5f);
  EXPECT_FLOAT_EQ(t.hifilt[3], -0.25f);
  EXPECT_FLOAT_EQ(t.hifilt[1], -0.5f);
  EXPECT_FLOAT_EQ(t.hifilt[0], 0.25f);
  // Here the left half is a plain copy, so both taps have the same sign.
  ASSERT_EQ(t.lolen, 2);
  EXPECT_FLOAT_EQ(t.lofilt[1], -0.75f);
  EXPECT_FLOAT_EQ(t.lofilt[0], -0.75f);
}

TEST(TransformTable, TapsTooLargeAreRefused) {
  float lo[9], hi[7];
  std::memcpy(lo, wsq_test::kLowpass, sizeof lo);
  std::memcpy(hi, wsq_test::kHighpass, sizeof hi);
  // The magnitude counts, not the sign: 5e9 exceeds the largest 32-bit value, 4294967295. The
  // index has to lie in the right half, since only that half is stored.
  lo[6] = -5e9f;
  Writer w;
  CapturedMessages messages;
  EXPECT_EQ(putc_transform_table(lo, 9, hi, 7, w.out), -82);
  EXPECT_EQ(messages.text(), "ERROR: putc_transform_table : lofilt[6] to high at -5000000000.000000\n");
  // The lowpass filter is put back first; otherwise the call would stop there with -82 and not
  // reach the highpass taps.
  std::memcpy(lo, wsq_test::kLowpass, sizeof lo);
  // 2^32 is one more than the field can hold, and a float represents it exactly.
  hi[5] = 4294967296.0f;
  messages.clear();
  Writer w2;
  EXPECT_EQ(putc_transform_table(lo, 9, hi, 7, w2.out), -83);
  EXPECT_EQ(messages.text(), "ERROR: putc_transform_table : hifilt[5] to high at 4294967296.000000\n");
}

TEST(QuantizationTable, HeaderBinCentreAndZeroSubbands) {
  float q[64], z[64];
  for (int k = 0; k < 64; ++k) {
    q[k] = 10.5f;
    z[k] = 12.6f;
  }
  // A width of zero marks a subband that is not coded. Its z is written as zero as well, although
  // z[7] is 12.6 here.
  q[7] = 0.0f;
  Writer w;
  ASSERT_EQ(putc_quantization_table(q, z, w.out), 0);
  const Bytes bytes = w.bytes();
  // Marker, length and bin centre take 7 bytes, and 64 subbands of 6 bytes make 384. The length
  // field holds 389, as it leaves out the marker; the bin centre 0.44 is stored as 44 at scale 2.
  ASSERT_EQ(bytes.size(), 391u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), (Bytes{0xFF, 0xA5, 0x01, 0x85, 0x02, 0x00, 44}));
  const Bytes coded = {3, 0x29, 0x04, 3, 0x31, 0x38};  // 10500 and 12600 per 10^3
  const Bytes zeros(6, 0);
  for (int k = 0; k < 64; ++k) {
    const Bytes field(bytes.begin() + 7 + 6 * k, bytes.begin() + 13 + 6 * k);
    // Subbands 60 to 63 have their place in the segment but are written as zeros whatever the
    // arrays contain.
    EXPECT_EQ(field, (k == 7 || k >= 60) ? zeros : coded) << k;
  }

  InputCursor in = MakeCursor(bytes.data() + 2, bytes.size() - 2);
  auto tables = EmptyTables();
  ASSERT_EQ(getc_quantization_table(tables->dqt, in), 0);
  EXPECT_TRUE(tables->dqt.defined);
  EXPECT_FLOAT_EQ(tables->dqt.binCenter, 0.44f);
  EXPECT_FLOAT_EQ(tables->dqt.q[0], 10.5f);
  EXPECT_FLOAT_EQ(tables->dqt.z[59], 12.6f);
  EXPECT_EQ(tables->dqt.q[7], 0.0f);
  EXPECT_EQ(tables->dqt.q[60], 0.0f);
}

TEST(QuantizationTable, RandomWidthsRoundTripWithinTheirPrecision) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(0.01f, 60000.0f);
  float q[64], z[64];
  for (int k = 0; k < 64; ++k) {
    // About one width in five is zero, so coded and empty subbands are mixed.
    q[k] = rng() % 5 == 0 ? 0.0f : dist(rng);
    // 1.2 times 60000 would be 72000, which does not fit into 16 bits and would be refused; the
    // cap keeps z valid.
    z[k] = std::min(1.2f * q[k], 65000.0f);
  }
  Writer w;
  ASSERT_EQ(putc_quantization_table(q, z, w.out), 0);
  const Bytes b = w.bytes();
  InputCursor in = MakeCursor(b.data() + 2, b.size() - 2);
  auto tables = EmptyTables();
  ASSERT_EQ(getc_quantization_table(tables->dqt, in), 0);
  for (int k = 0; k < 64; ++k) {
    // Where zero is expected the tolerance is zero too, so empty subbands must read back exactly.
    const float wantQ = k < 60 ? q[k] : 0.0f, wantZ = k < 60 && q[k] != 0.0f ? z[k] : 0.0f;
    EXPECT_NEAR(tables->dqt.q[k], wantQ, wantQ * 1e-4) << k;
    EXPECT_NEAR(tables->dqt.z[k], wantZ, wantZ * 1e-4) << k;
  }
}

TEST(QuantizationTable, WidthsTooLargeAreRefused) {
  float q[64] = {}, z[64] = {};
  // Both values exceed 65535, and the message shows that q is checked before z.
  q[3] = 70000.0f;
  z[3] = 84000.0f;
  Writer w;
  CapturedMessages messages;
  EXPECT_EQ(putc_quantization_table(q, z, w.out), -86);
  EXPECT_EQ(messages.text(), "ERROR : putc_quantization_table : Q[3] to high at 70000.000000\n");
  // q[3] must be valid to get past the first check, and not zero, because z is ignored for a
  // subband without a width.
  q[3] = 100.0f;
  messages.clear();
  Writer w2;
  EXPECT_EQ(putc_quantization_table(q, z, w2.out), -87);
  EXPECT_EQ(messages.text(), "ERROR : putc_quantization_table : Z[3] to high at 84000.000000\n");
}

TEST(FrameHeader, EncoderBytesAndRoundTrip) {
  Writer w;
  ASSERT_EQ(putc_frame_header(256, 360, 127.5f, 1.0f, w.out), 0);
  // The arguments are width then height, but the segment stores the height first: 0x0168 is 360,
  // then 0x0100 is 256. Shift 127.5 is stored as 12750 at scale 2, and scale 1.0 as 10000 at scale
  // 4.
  EXPECT_EQ(w.bytes(), (Bytes{0xFF, 0xA2, 0x00, 0x11, 0x00, 0xFF, 0x01, 0x68, 0x01, 0x00, 2, 0x31,
                              0xCE, 4, 0x27, 0x10, 0, 0, 0}));
  std::mt19937 rng(11);
  for (int i = 0; i < 200; ++i) {
    // 1 to 65535, the sizes other than zero that the 16-bit fields can hold.
    const int width = 1 + static_cast<int>(rng() % 65535), height = 1 + static_cast<int>(rng() % 65535);
    // Some shifts are negative on purpose. ScaleNumber turns these into 0, so the value read back
    // is expected to be 0.
    const float shift = std::uniform_real_distribution<float>(-10.0f, 255.0f)(rng);
    const float scale = std::uniform_real_distribution<float>(0.0f, 128.0f)(rng);
    Writer wi;
    ASSERT_EQ(putc_frame_header(width, height, shift, scale, wi.out), 0);
    const Bytes b = wi.bytes();
    InputCursor in = MakeCursor(b.data() + 2, b.size() - 2);
    FrameHeader h;
    ASSERT_EQ(getc_frame_header(h, in), 0);
    EXPECT_EQ(in.cur, in.end);
    EXPECT_EQ(h.width, width);
    EXPECT_EQ(h.height, height);
    EXPECT_EQ(h.black, 0);
    EXPECT_EQ(h.white, 255);
    // A 16-bit scaled number keeps close to five significant digits.
    EXPECT_NEAR(h.m_shift, shift > 0 ? shift : 0.0f, 1e-4 * (shift > 1 ? shift : 1));
    EXPECT_NEAR(h.r_scale, scale, 1e-4 * (scale > 1 ? scale : 1));
    EXPECT_EQ(h.wsq_encoder, 0);
    EXPECT_EQ(h.software, 0);
  }
}

TEST(HuffmanSegment, WritesAndReadsBothTablesOfOneSegment) {
  // Entry i counts the codes of i + 1 bits: two codes of two bits and one of three, so three
  // values follow.
  const uint8_t bits0[16] = {0, 2, 1};
  const uint8_t values0[3] = {7, 9, 200};
  Writer w;
  ASSERT_EQ(putc_huffman_table(DHT_WSQ, 0, bits0, values0, w.out), 0);
  Bytes b = w.bytes();
  // The length 22 is made of two bytes for itself, one for the table number, 16 counts and three
  // values.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{0xFF, 0xA6, 0x00, 22, 0x00}));
  // Both tables in one segment: the second table follows the first inside its length.
  Bytes seg;
  AppendU16(seg, 2 + 2 * 20);
  seg.insert(seg.end(), b.begin() + 4, b.end());
  seg.push_back(1);
  // Copies the counts and values from behind the table number, so table 1 has the content of table
  // 0. Each table takes 20 bytes.
  seg.insert(seg.end(), b.begin() + 5, b.end());
  InputCursor in = MakeCursor(seg.data(), seg.size());
  auto tables = EmptyTables();
  ASSERT_EQ(getc_dht_tables(tables->dht, in), 0);
  EXPECT_EQ(in.cur, in.end);
  for (int id : {0, 1}) {
    const HuffmanTable& t = tables->dht[id];
    EXPECT_TRUE(t.defined) << id;
    EXPECT_EQ(t.valueCount, 3);
    EXPECT_EQ(Bytes(t.bits, t.bits + 16), Bytes(bits0, bits0 + 16));
    EXPECT_EQ(Bytes(t.values, t.values + 3), Bytes(values0, values0 + 3));
  }
  EXPECT_FALSE(tables->dht[2].defined);

  // Only the first table of a segment may replace a defined slot.
  auto fresh = EmptyTables();
  Bytes twice = seg;
  // Byte 22 is the number of the second table. With 0 there, the segment defines slot 0 twice, and
  // the second definition is refused even though the tables were empty before.
  twice[2 + 20] = 0;
  InputCursor again = MakeCursor(twice.data(), twice.size());
  EXPECT_EQ(getc_dht_tables(fresh->dht, again), -2);
  // Both slots are defined by now. The first table may replace its slot, but the second may not,
  // so the segment fails as a whole.
  InputCursor resent = MakeCursor(seg.data(), seg.size());
  EXPECT_EQ(getc_dht_tables(tables->dht, resent), -2);
  InputCursor replace = MakeCursor(b.data() + 2, b.size() - 2);
  EXPECT_EQ(getc_dht_tables(tables->dht, replace), 0);
}

// Without codes the segment holds its length, the table number and 16 zero counts, 2 + 1 + 16 =
// 19. No value is read, so the value pointer may be null. Reading it back must still mark the
// table as defined.
TEST(HuffmanSegment, TableWithoutCodesHasLength19) {
  const uint8_t bits[16] = {};
  Writer w;
  ASSERT_EQ(putc_huffman_table(DHT_WSQ, 1, bits, nullptr, w.out), 0);
  const Bytes b = w.bytes();
  ASSERT_EQ(b.size(), 21u);
  EXPECT_EQ(b[3], 19);
  InputCursor in = MakeCursor(b.data() + 2, b.size() - 2);
  auto tables = EmptyTables();
  ASSERT_EQ(getc_dht_tables(tables->dht, in), 0);
  EXPECT_TRUE(tables->dht[1].defined);
  EXPECT_EQ(tables->dht[1].valueCount, 0);
}

TEST(BlockHeaderAndComment, RoundTrip) {
  Writer w;
  ASSERT_EQ(putc_block_header(1, w.out), 0);
  const std::string text = "Pelnox";
  ASSERT_EQ(putc_comment(COM_WSQ, text.data(), static_cast<int>(text.size()), w.out), 0);
  ASSERT_EQ(putc_comment(COM_WSQ, "", 0, w.out), 0);
  const Bytes b = w.bytes();
  // A comment's length counts its own two bytes: 8 for six characters and 2 for an empty text.
  EXPECT_EQ(b, (Bytes{0xFF, 0xA3, 0, 3, 1, 0xFF, 0xA8, 0, 8, 'P', 'e', 'l', 'n', 'o', 'x', 0xFF, 0xA8, 0, 2}));
  InputCursor in = MakeCursor(b.data(), b.size());
  uint16_t marker;
  int table = -1;
  ASSERT_EQ(getc_marker_wsq(&marker, MarkerSet::kTablesOrSob, in), 0);
  EXPECT_EQ(marker, SOB_WSQ);
  ASSERT_EQ(getc_block_header(&table, in), 0);
  EXPECT_EQ(table, 1);
  Text comment;
  ASSERT_EQ(getc_marker_wsq(&marker, MarkerSet::kTablesOrSob, in), 0);
  ASSERT_EQ(getc_comment(comment, in), 0);
  EXPECT_STREQ(comment.c_str(), "Pelnox");
  ASSERT_EQ(getc_marker_wsq(&marker, MarkerSet::kAny, in), 0);
  // The same Text is used again, so this also checks that a new comment replaces the old one and
  // is not added to it.
  ASSERT_EQ(getc_comment(comment, in), 0);
  EXPECT_STREQ(comment.c_str(), "");
  EXPECT_EQ(comment.size(), 0u);
  EXPECT_EQ(in.cur, in.end);

  CapturedMessages messages;
  // Five bytes of block header and two of comment marker come before this comment's length field.
  InputCursor again = MakeCursor(b.data() + 7, b.size() - 7);
  fpalgo::FailAllocationsAfter(0);
  EXPECT_EQ(getc_comment(comment, again), -2);
  fpalgo::FailAllocationsAfter(-1);
  EXPECT_EQ(messages.text(), "ERROR : getc_comment : malloc : comment\n");
  std::vector<char> huge(70000, 'x');
  Writer w2;
  // 65534 characters plus the two length bytes make 65536, one more than the 16-bit field can
  // carry. The size is checked before the marker goes out, so the output stays empty.
  EXPECT_EQ(putc_comment(COM_WSQ, huge.data(), 65534, w2.out), -2);
  EXPECT_EQ(w2.out.length, 0);
}

TEST(Markers, EachSetAcceptsItsMarkers) {
  struct Case {
    uint16_t marker;
    MarkerSet set;
    int code;
    const char* message;
  };
  // FFA7 is valid for kAny but not where tables or a frame are expected. FF9F and FFA9 lie just
  // outside the range of known markers and give -92, whereas 12A0 lacks the leading FF byte and
  // gives -91. Accepted markers must leave the message text empty.
  const Case cases[] = {
      {0xFFA0, MarkerSet::kSoi, 0, ""},
      {0xFFA1, MarkerSet::kSoi, -88, "ERROR : getc_marker_wsq : No SOI marker. {FFA1}\n"},
      {0xFFA2, MarkerSet::kTablesOrSof, 0, ""},
      {0xFFA8, MarkerSet::kTablesOrSof, 0, ""},
      {0xFFA3, MarkerSet::kTablesOrSof, -89, "ERROR : getc_marker_wsq : No SOF, Table, or comment markers.\n"},
      {0xFFA7, MarkerSet::kTablesOrSof, -89, "ERROR : getc_marker_wsq : No SOF, Table, or comment markers.\n"},
      {0xFFA8, MarkerSet::kTablesOrSob, 0, ""},
      {0xFFA6, MarkerSet::kTablesOrSob, 0, ""},
      {0xFFA2, MarkerSet::kTablesOrSob, -90, "ERROR : getc_marker_wsq : No SOB, Table, or comment markers.{FFA2}\n"},
      {0xFFA7, MarkerSet::kAny, 0, ""},
      {0xFFA0, MarkerSet::kAny, 0, ""},
      {0x12A0, MarkerSet::kAny, -91, "ERROR : getc_marker_wsq : no marker found {12A0}\n"},
      {0xFFA9, MarkerSet::kAny, -92, "ERROR : getc_marker_wsq : {FFA9} not a valid marker\n"},
      {0xFF9F, MarkerSet::kAny, -92, "ERROR : getc_marker_wsq : {FF9F} not a valid marker\n"},
  };
  for (const Case& c : cases) {
    const uint8_t b[2] = {static_cast<uint8_t>(c.marker >> 8), static_cast<uint8_t>(c.marker)};
    InputCursor in = MakeCursor(b, 2);
    uint16_t got = 0;
    CapturedMessages messages;
    EXPECT_EQ(getc_marker_wsq(&got, c.set, in), c.code) << std::hex << c.marker;
    EXPECT_EQ(messages.text(), c.message) << std::hex << c.marker;
    // The value handed back is checked only for accepted markers.
    if (c.code == 0) {
      EXPECT_EQ(got, c.marker);
    }
  }
}

TEST(Markers, SkippingNeedsAMarkerAfterTheSegment) {
  const Bytes b = {0x00, 0x06, 1, 2, 3, 4, 0xFF, 0xA3};
  InputCursor in = MakeCursor(b.data(), b.size());
  // The length 6 covers its own two bytes and four of data, so the cursor stops at offset 6, on
  // the next marker.
  ASSERT_EQ(getc_skip_marker_segment(DRT_WSQ, in), 0);
  EXPECT_EQ(in.cur, b.data() + 6);

  // The same segment with nothing after it: the segment itself is complete, but the missing marker
  // makes the skip fail. The message gives the marker in decimal, 65448 for FFA8, and the length
  // without its own two bytes.
  InputCursor atEnd = MakeCursor(b.data(), 6);
  CapturedMessages messages;
  EXPECT_EQ(getc_skip_marker_segment(COM_WSQ, atEnd), -2);
  EXPECT_EQ(messages.text(),
            "ERROR : getc_skip_marker_segment : unexpected end of buffer when parsing marker 65448 "
            "segment of length 4\n");
}

}  // namespace
