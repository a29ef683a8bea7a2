/*
 * Runs the whole WSQ encoder and decoder on generated images and checks the streams byte by byte.
 * Encode and Decode wrap the library calls, copy the results into vectors and release the
 * library's buffers, so the tests handle plain values. FindSegment and Segment use the length
 * fields to locate and cut out parts of a stream, which the refusal and reordering tests then edit
 * and decode again. Other tests cover failed allocations, output that does not fit, and the length
 * predicted before the blocks are written.
 */
#include "wsq/codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fpalgo/alloc.h"
#include "messages.h"
#include "testing/images.h"
#include "wsq/segments.h"

using namespace fpalgo::wsq;

namespace {

// Returns an empty vector when encoding fails; pass result to learn the code. The image is always
// given as 8 bits deep at 500 ppi.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& px, int w, int h, float rate, const char* comment,
                            int* result = nullptr) {
  uint8_t* data = nullptr;
  int length = -1;
  const int ret = wsq_encode_1(&data, &length, rate, px.data(), w, h, 8, 500, comment);
  if (result) *result = ret;
  if (ret) return {};
  std::vector<uint8_t> out(data, data + length);
  fpalgo::Release(data);
  return out;
}

struct Decoded {
  int ret;
  std::vector<uint8_t> pixels;
  // The encoder and software numbers start at -1 because 0 is a value the tests expect, so a field
  // left unset would be noticed.
  int w = 0, h = 0, depth = 0, ppi = 0, lossy = 0, encoder = -1, software = -1;
};

Decoded Decode(const std::vector<uint8_t>& s, int64_t limit = kNoPixelLimit) {
  Decoded d;
  uint8_t* px = nullptr;
  d.ret = wsq_decode_mem(&px, &d.w, &d.h, &d.depth, &d.ppi, &d.lossy, &d.encoder, &d.software, s.data(),
                         s.size(), limit);
  if (d.ret == 0) {
    // One byte per pixel. Width is widened before the multiplication so the product is formed in
    // size_t.
    d.pixels.assign(px, px + static_cast<size_t>(d.w) * d.h);
    fpalgo::Release(px);
  }
  return d;
}

// Offset of the first marker m at or after from, walking segments.
size_t FindSegment(const std::vector<uint8_t>& s, uint16_t m, size_t from = 2) {
  size_t at = from;
  while (at + 4 <= s.size()) {
    const uint16_t here = static_cast<uint16_t>(s[at] << 8 | s[at + 1]);
    if (here == m) return at;
    // Compared after the match test, so SOB itself can be searched for. The walk must stop here
    // because coded data follows the block header and carries no length.
    if (here == SOB_WSQ) return std::string::npos;
    // The length counts its own two bytes but not the marker, hence the extra 2: a comment at 126
    // with length 8 leads to 136.
    at += 2 + (s[at + 2] << 8 | s[at + 3]);
  }
  return std::string::npos;
}

class WsqCodec : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, and the fixed seed gives each the same image.
  std::vector<uint8_t> image_ = testing_support::FingerprintLikeImage(256, 360, 1);
};

TEST_F(WsqCodec, StreamLayoutAtRatioTen) {
  const std::vector<uint8_t> s = Encode(image_, 256, 360, 1.125f, "Pelnox");
  ASSERT_FALSE(s.empty());
  const std::vector<uint8_t> head = {0xFF, 0xA0, 0xFF, 0xA8, 0x00, 0x7A};
  EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 6), head);
  // The offsets follow from the lengths: the first comment is 0x7A = 122 long, so the next segment
  // starts at 2 + 2 + 122 = 126, then 126 + 10 = 136, 136 + 60 = 196, 196 + 391 = 587 and 587 + 19
  // = 606. In the last row height 0x0168 = 360 stands before width 0x0100 = 256.
  struct Row {
    size_t offset;
    std::vector<uint8_t> bytes;
  } const rows[] = {
      {126, {0xFF, 0xA8, 0x00, 0x08, 'P', 'e', 'l', 'n', 'o', 'x'}},
      {136, {0xFF, 0xA4, 0x00, 0x3A, 0x09, 0x07}},
      {196, {0xFF, 0xA5, 0x01, 0x85}},
      {587, {0xFF, 0xA2, 0x00, 0x11, 0x00, 0xFF, 0x01, 0x68, 0x01, 0x00}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    ASSERT_LE(r.offset + r.bytes.size(), s.size());
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + r.offset, s.begin() + r.offset + r.bytes.size()), r.bytes);
  }
  const size_t dht0 = 606;
  ASSERT_EQ(s[dht0], 0xFF);
  ASSERT_EQ(s[dht0 + 1], 0xA6);
  EXPECT_EQ(s[dht0 + 4], 0);   // table number 0
  const size_t sob0 = dht0 + 2 + (s[dht0 + 2] << 8 | s[dht0 + 3]);
  EXPECT_EQ(std::vector<uint8_t>(s.begin() + sob0, s.begin() + sob0 + 5),
            (std::vector<uint8_t>{0xFF, 0xA3, 0x00, 0x03, 0x00}));
  EXPECT_EQ(s[s.size() - 2], 0xFF);
  EXPECT_EQ(s[s.size() - 1], 0xA1);
  // Two block headers naming table 1 after the second DHT.
  int headers1 = 0;
  // Searches raw bytes, since segments cannot be walked through coded data. A 0xFF packed there is
  // followed by 0x00, so it cannot pass for a block header.
  for (size_t i = sob0 + 5; i + 4 < s.size(); ++i)
    if (s[i] == 0xFF && s[i + 1] == 0xA3 && s[i + 2] == 0 && s[i + 3] == 3 && s[i + 4] == 1) ++headers1;
  EXPECT_EQ(headers1, 2);
  // Encoding is repeatable: the same input gives the same bytes.
  EXPECT_EQ(Encode(image_, 256, 360, 1.125f, "Pelnox"), s);
}

TEST_F(WsqCodec, DecodesWhatItEncodes) {
  const std::vector<uint8_t> s = Encode(image_, 256, 360, 1.125f, "Pelnox");
  const Decoded d = Decode(s);
  ASSERT_EQ(d.ret, 0);
  EXPECT_EQ(d.w, 256);
  EXPECT_EQ(d.h, 360);
  EXPECT_EQ(d.depth, 8);
  EXPECT_EQ(d.ppi, 500);
  EXPECT_EQ(d.lossy, 1);
  EXPECT_EQ(d.encoder, 0);
  EXPECT_EQ(d.software, 0);
  double err = 0;
  // Compression is lossy, so the mean absolute difference is bounded, here to under 12 grey
  // levels, instead of asking for equal pixels.
  for (size_t i = 0; i < image_.size(); ++i) err += std::abs(d.pixels[i] - image_[i]);
  EXPECT_LT(err / image_.size(), 12.0);
}

TEST_F(WsqCodec, NistcomCommentGivesOneSegment) {
  const std::vector<uint8_t> s = Encode(image_, 256, 360, 1.125f, "NIST_COM 3\nEXTRA 1");
  const size_t com = FindSegment(s, COM_WSQ);
  ASSERT_NE(com, std::string::npos);
  // The second search begins right after the first comment. Text starting with NIST_COM yields one
  // comment segment, where plain text such as Pelnox yields two.
  EXPECT_EQ(FindSegment(s, COM_WSQ, com + 2 + (s[com + 2] << 8 | s[com + 3])), std::string::npos);
}

TEST_F(WsqCodec, FlatImageDecodesFlat) {
  const std::vector<uint8_t> flat(256 * 360, 93);
  const Decoded d = Decode(Encode(flat, 256, 360, 0.75f, nullptr));
  ASSERT_EQ(d.ret, 0);
  EXPECT_EQ(d.pixels, flat);
}

TEST_F(WsqCodec, OddSizesRoundTrip) {
  // Odd widths and heights cannot be halved evenly when the image is split into subbands.
  for (int w : {129, 257}) {
    for (int h : {181, 361}) {
      const std::vector<uint8_t> px = testing_support::FingerprintLikeImage(w, h, 5);
      int ret = 0;
      const std::vector<uint8_t> s = Encode(px, w, h, 2.0f, nullptr, &ret);
      ASSERT_EQ(ret, 0) << w << " x " << h;
      const Decoded d = Decode(s);
      ASSERT_EQ(d.ret, 0) << w << " x " << h;
      EXPECT_EQ(d.w, w);
      EXPECT_EQ(d.h, h);
    }
  }
}

TEST_F(WsqCodec, EveryFailedAllocationFailsCleanly) {
  // The leak checker sees anything a failing stage leaves behind.
  const std::vector<uint8_t> good = Encode(image_, 256, 360, 1.125f, "Pelnox");
  CapturedMessages messages;
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    // The allowance is set once for both calls, so the decoder starts with whatever the encoder
    // left of it.
    fpalgo::FailAllocationsAfter(k);
    int ret = 0;
    const std::vector<uint8_t> s = Encode(image_, 256, 360, 1.125f, "Pelnox", &ret);
    const Decoded d = Decode(good);
    // Turned off before the checks, so that neither they nor later tests meet a forced failure.
    fpalgo::FailAllocationsAfter(-1);
    // Success is accepted too, as k may exceed the allocations needed, but then the stream must be
    // identical to the good one.
    EXPECT_TRUE(ret < 0 || s == good) << ret;
    EXPECT_TRUE(d.ret < 0 || d.w == 256) << d.ret;
  }
}

TEST_F(WsqCodec, OverflowingOutputFails) {
  const std::vector<uint8_t> noise = testing_support::RandomImage(256, 360, 9);
  CapturedMessages messages;
  int ret = 0;
  EXPECT_TRUE(Encode(noise, 256, 360, 40.0f, nullptr, &ret).empty());
  // Either code may come first: -32 is the refusal of a one-byte write, -33 that of a longer one.
  EXPECT_TRUE(ret == -32 || ret == -33) << ret;
}

// The zero bytes stuffed after 0xFF in a stream's coded data, which follows each block header up
// to the next marker.
int StuffedZeros(const std::vector<uint8_t>& s) {
  int zeros = 0;
  size_t at = 2;   // past SOI
  while (at + 4 <= s.size()) {
    const uint16_t marker = static_cast<uint16_t>(s[at] << 8 | s[at + 1]);
    if (marker == EOI_WSQ) break;
    // For a block header this lands on the first byte of coded data; for other segments it lands
    // on the next marker.
    at += 2 + static_cast<size_t>(s[at + 2] << 8 | s[at + 3]);
    if (marker != SOB_WSQ) continue;
    // Steps over a 0xFF and its zero as a pair. In FF 00 12 FF A3 it counts one zero, passes 12
    // and stops at the FF of the marker, where the outer loop resumes.
    while (at + 1 < s.size() && !(s[at] == 0xFF && s[at + 1] != 0x00)) {
      if (s[at] == 0xFF) ++zeros;
      at += s[at] == 0xFF ? 2 : 1;
    }
  }
  return zeros;
}

// An encoding taken up to its blocks knows the finished length but for the stuffed zeros, and
// promises to finish only where it does: on prints, noise and a narrow grey range, at rates from
// ratio 50 to beyond the raw image.
TEST_F(WsqCodec, PreparedEncodingsKnowTheirLength) {
  const std::vector<uint8_t> images[] = {image_, testing_support::RandomImage(256, 360, 9),
                                         testing_support::RandomImage(256, 360, 4, 96, 160)};
  // With 1.125 taken as ratio ten, 0.225 is ratio 50 and 40 is about 0.28, more than the raw
  // image.
  const float rates[] = {0.225f, 0.3f, 0.75f, 1.125f, 2.25f, 3.0f, 40.0f};
  CapturedMessages messages;
  int stuffed = 0, overflowed = 0;
  for (size_t i = 0; i < 3; ++i) {
    // One analysis serves all rates of an image, so it is released only after the last encoding
    // made from it.
    WsqAnalysis analysis;
    ASSERT_EQ(wsq_analyse(analysis, images[i].data(), 256, 360), 0);
    for (float rate : rates) {
      SCOPED_TRACE(testing::Message() << "image " << i << " rate " << rate);
      WsqPreparedEncoding e;
      ASSERT_EQ(wsq_prepare_encoding(e, rate, analysis, 500, "Pelnox"), 0);
      uint8_t* data = nullptr;
      int length = 0;
      const int ret = wsq_finish_encoding(&data, &length, e);
      if (ret != 0) {
        // A failed finish must not have been promised.
        EXPECT_FALSE(e.finishes);
        ++overflowed;
        continue;
      }
      const std::vector<uint8_t> s(data, data + length);
      fpalgo::Release(data);
      const int zeros = StuffedZeros(s);
      // The predicted length leaves out just the stuffed zeros, which are known only once the bits
      // are packed.
      EXPECT_EQ(e.minLength, length - zeros);
      EXPECT_EQ(e.finishes, rate < 40.0f);
      stuffed += zeros;
    }
    wsq_release_analysis(analysis);
  }
  // Guards the test itself: without stuffed zeros and without an overflow somewhere, the checks
  // above would prove little.
  EXPECT_GT(stuffed, 0);
  EXPECT_GT(overflowed, 0);

  // A small image of noise at rates that bring its stream up to the buffer of width × height
  // bytes: some streams fit only without their stuffed zeros, and those must not promise to finish.
  const std::vector<uint8_t> small = testing_support::RandomImage(64, 64, 5);
  WsqAnalysis analysis;
  ASSERT_EQ(wsq_analyse(analysis, small.data(), 64, 64), 0);
  int edge = 0;
  for (int step = 0; step < 400; ++step) {
    const float rate = 5.0f + 0.01f * static_cast<float>(step);
    WsqPreparedEncoding e;
    // Some of these rates, 5.00 to 8.99, may be refused at preparation; they say nothing about
    // finishing and are skipped.
    if (wsq_prepare_encoding(e, rate, analysis, 500, "Pelnox") != 0) continue;
    uint8_t* data = nullptr;
    int length = 0;
    const int ret = wsq_finish_encoding(&data, &length, e);
    fpalgo::Release(data);
    if (ret == 0) continue;
    EXPECT_FALSE(e.finishes) << rate;
    // Counts streams whose length without stuffed zeros fits 4096 bytes but which still failed. At
    // least one must occur, or the edge was not reached.
    if (e.minLength <= 64 * 64) ++edge;
  }
  wsq_release_analysis(analysis);
  EXPECT_GT(edge, 0);
}

// Streams edited by segment: each row names what is removed or changed and the code.
TEST_F(WsqCodec, DecoderRefusals) {
  const std::vector<uint8_t> good = Encode(image_, 256, 360, 1.125f, "Pelnox");
  auto without = [&](uint16_t marker) {
    std::vector<uint8_t> s = good;
    const size_t at = FindSegment(s, marker);
    const size_t len = 2 + (s[at + 2] << 8 | s[at + 3]);
    s.erase(s.begin() + at, s.begin() + at + len);
    return s;
  };
  auto frame = [&](int w, int h) {
    std::vector<uint8_t> s = good;
    const size_t at = FindSegment(s, SOF_WSQ);
    // Height is at offset 6 and width at 8, both high byte first, after marker, length and two
    // other bytes.
    s[at + 6] = static_cast<uint8_t>(h >> 8);
    s[at + 7] = static_cast<uint8_t>(h);
    s[at + 8] = static_cast<uint8_t>(w >> 8);
    s[at + 9] = static_cast<uint8_t>(w);
    return s;
  };
  const size_t dht0 = FindSegment(good, DHT_WSQ);
  const size_t sob0 = dht0 + 2 + (good[dht0 + 2] << 8 | good[dht0 + 3]);
  // The limit 92160 is 256 × 360, and 300 × 400 = 120000 exceeds it. Cutting at 140 ends the
  // stream just after the DTT marker and length (136 to 139), so a one-byte read fails with -39.
  // Cutting at 199 leaves one byte of the DQT length at 198, so a two-byte read fails with -40, as
  // does the first marker of an empty stream.
  struct Row {
    const char* what;
    std::vector<uint8_t> stream;
    int64_t limit;
    int code;
  } const rows[] = {
      {"no DQT", without(DQT_WSQ), kNoPixelLimit, -92},
      {"no DTT", without(DTT_WSQ), kNoPixelLimit, -95},
      {"width 0", frame(0, 360), kNoPixelLimit, -22},
      {"height 0", frame(256, 0), kNoPixelLimit, -22},
      {"side above 32767", frame(40000, 2), kNoPixelLimit, -22},
      {"over the pixel limit", frame(300, 400), 92160, -23},
      {"cut in the data", {good.begin(), good.begin() + sob0 + 40}, kNoPixelLimit, -39},
      {"cut in a one-byte field", {good.begin(), good.begin() + 140}, kNoPixelLimit, -39},
      {"cut in a two-byte field", {good.begin(), good.begin() + 199}, kNoPixelLimit, -40},
      {"empty", {}, kNoPixelLimit, -40},
  };
  CapturedMessages messages;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Decode(r.stream, r.limit).ret, r.code);
  }
}

TEST_F(WsqCodec, UndefinedHuffmanTable) {
  std::vector<uint8_t> s = Encode(image_, 256, 360, 1.125f, "Pelnox");
  const size_t dht0 = FindSegment(s, DHT_WSQ);
  const size_t sob0 = dht0 + 2 + (s[dht0 + 2] << 8 | s[dht0 + 3]);
  // The byte after the block header's marker and length names its Huffman table; no DHT in the
  // stream defines number 5.
  s[sob0 + 4] = 5;
  CapturedMessages messages;
  EXPECT_EQ(Decode(s).ret, -51);
  EXPECT_NE(messages.text().find("huffman table {5} undefined.\n"), std::string::npos);
}

std::vector<uint8_t> Segment(const std::vector<uint8_t>& s, size_t at) {
  return {s.begin() + at, s.begin() + at + 2 + (s[at + 2] << 8 | s[at + 3])};
}

TEST_F(WsqCodec, TablesInAnyOrderAndCommentsBetweenBlocks) {
  const std::vector<uint8_t> good = Encode(image_, 256, 360, 1.125f, "Pelnox");
  const Decoded want = Decode(good);
  ASSERT_EQ(want.ret, 0);
  const std::vector<uint8_t> com = {0xFF, 0xA8, 0x00, 0x05, 'a', 'b', 'c'};

  // DQT before DTT.
  const size_t dtt = FindSegment(good, DTT_WSQ), dqt = FindSegment(good, DQT_WSQ);
  const std::vector<uint8_t> t = Segment(good, dtt), q = Segment(good, dqt);
  std::vector<uint8_t> swapped(good.begin(), good.begin() + dtt);
  swapped.insert(swapped.end(), q.begin(), q.end());
  swapped.insert(swapped.end(), t.begin(), t.end());
  swapped.insert(swapped.end(), good.begin() + dqt + q.size(), good.end());
  // The swap relies on DQT following DTT directly; anything between them would be dropped and show
  // up here as a shorter stream.
  ASSERT_EQ(swapped.size(), good.size());
  EXPECT_EQ(Decode(swapped).pixels, want.pixels);

  // A comment before the last block header, and one before EOI.
  size_t lastSob = 0;
  for (size_t i = 0; i + 4 < good.size(); ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xA3 && good[i + 2] == 0 && good[i + 3] == 3) lastSob = i;
  std::vector<uint8_t> commented(good.begin(), good.begin() + lastSob);
  commented.insert(commented.end(), com.begin(), com.end());
  // Stops before the two EOI bytes, so the last block's data is now ended by a comment marker. Two
  // comments in a row follow before EOI is put back.
  commented.insert(commented.end(), good.begin() + lastSob, good.end() - 2);
  commented.insert(commented.end(), com.begin(), com.end());
  commented.insert(commented.end(), com.begin(), com.end());
  commented.insert(commented.end(), good.end() - 2, good.end());
  const Decoded d = Decode(commented);
  ASSERT_EQ(d.ret, 0);
  EXPECT_EQ(d.pixels, want.pixels);
}

TEST_F(WsqCodec, DataPastTheCodedSubbandsFails) {
  // Q of subband 0 set to 0: the coded data then holds 96 coefficients more than expected.
  std::vector<uint8_t> s = Encode(image_, 256, 360, 1.125f, "Pelnox");
  // Skips the marker and length, 4 bytes, and 3 more that precede the entry for subband 0, whose Q
  // takes the three bytes cleared next.
  const size_t q0 = FindSegment(s, DQT_WSQ) + 4 + 3;
  s[q0] = s[q0 + 1] = s[q0 + 2] = 0;
  CapturedMessages messages;
  EXPECT_EQ(Decode(s).ret, -51);
  // An undefined Huffman table also gives -51, so the text is needed to tell the two failures
  // apart.
  EXPECT_NE(messages.text().find("Decoded data extends past image buffer. Encoded data appears corrupt or "
                                 "non-standard.\n"),
            std::string::npos);
}

}  // namespace
