/*
 * Builds small WSQ streams with the encoder's own segment writers, damages them in chosen or
 * seeded random ways, and checks what the decoder makes of them. The stream builder records the
 * offset of each piece, and the byte helpers use those offsets to patch, cut or splice a copy.
 * Whole-stream decodes go through one wrapper that also tells whether a failed call wrote to its
 * outputs. One table of cases pins a return code and message for each fault, while the random
 * tests only ask for a non-positive code, untouched outputs on failure and a cursor that stays
 * within its buffer. The generators have fixed seeds, so a failing round can be run again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fpalgo/alloc.h"
#include "messages.h"
#include "wsq/codec.h"
#include "wsq/huffman.h"
#include "wsq/nistcom.h"
#include "wsq/segments.h"
#include "wsq/wavelet.h"
#include "wsq_fixtures.h"

namespace {

using namespace fpalgo::wsq;
using Bytes = std::vector<uint8_t>;
using Coeffs = std::vector<int16_t>;

using wsq_test::Writer;

// The frame of the crafted streams: 64 × 30, every one of its 60 coded subbands with a width.
constexpr int kWidth = 64, kHeight = 30;

// Widths run from 1.5 for subband 0 to 60.5 for subband 59; the last four entries of the 64 are 0.
float WidthOf(int k) { return k < 60 ? 1.5f + static_cast<float>(k) : 0.0f; }

// The three blocks' numbers of coefficients for that frame.
std::vector<int> BlockSizes() {
  // The sizes come from the same frame and widths that ValidStream writes into its SOF and DQT. If
  // the two drifted apart, the blocks would no longer hold the number of coefficients that the
  // stream's own headers imply.
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, kWidth, kHeight);
  float q[64];
  for (int k = 0; k < 64; ++k) q[k] = WidthOf(k);
  int sizes[3];
  quantized_block_sizes(sizes, q, tree, bands);
  return {sizes[0], sizes[1], sizes[2]};
}

// Mixes many small values with a few large ones so that the coder meets direct symbols, zero runs
// and escapes. The small magnitudes are geometric, with 0 at a probability of 0.4; about one draw
// in seven is replaced by a value from -1000 to 999.
Coeffs SomeCoefficients(std::mt19937& rng, int n) {
  Coeffs c(static_cast<size_t>(n));
  std::geometric_distribution<int> g(0.4);
  for (auto& v : c) {
    // Drawn even when the wide value is then chosen, so adding, dropping or moving a draw changes
    // all the coefficients that follow for the same seed.
    const int m = g(rng);
    v = static_cast<int16_t>(rng() % 7 == 0 ? static_cast<int>(rng() % 2000) - 1000 : (rng() % 2 ? m : -m));
  }
  return c;
}

// Where the pieces of a written stream start, so cases can damage one of them.
struct Layout {
  // Each offset is the output length just before the piece is written, so it points at the first
  // byte of a marker; data0 is the exception and points at the first coded byte after the block
  // header. There is no third DHT offset because the last two blocks share table 1. The span from
  // nistcom to dtt holds two comments, which is why SegmentEnd is needed to find the end of the
  // first.
  size_t nistcom, dtt, dqt, sof, dht0, sob0, data0, dht1, sob1, sob2, eoi;
};

// Coefficients of the three blocks of a crafted stream.
std::vector<Coeffs> Blocks(uint32_t seed) {
  // One generator runs through the three blocks in order, so the same seed gives the same blocks
  // on each call. The whole-stream test relies on this to rebuild the coefficients it expects.
  std::mt19937 rng(seed);
  std::vector<Coeffs> blocks;
  for (int n : BlockSizes()) blocks.push_back(SomeCoefficients(rng, n));
  return blocks;
}

// SOI, NISTCOM and "Pelnox", DTT, DQT, SOF of 64 × 30, then the three blocks with tables 0 and 1,
// EOI: a stream the decoder reads whole.
Bytes ValidStream(uint32_t seed, Layout* layout = nullptr) {
  // Every write is checked with EXPECT, which records a failure but still lets the function return
  // its stream.
  const std::vector<Coeffs> blocks = Blocks(seed);
  Writer w;
  Layout l{};
  float q[64] = {}, z[64] = {};
  for (int k = 0; k < 64; ++k) {
    q[k] = WidthOf(k);
    z[k] = 1.2f * q[k];
  }
  EXPECT_EQ(putc_ushort(SOI_WSQ, w.out), 0);
  l.nistcom = static_cast<size_t>(w.out.length);
  EXPECT_EQ(putc_nistcom("Pelnox", kWidth, kHeight, 8, 500, 1, 1.125f, w.out), 0);
  l.dtt = static_cast<size_t>(w.out.length);
  EXPECT_EQ(putc_transform_table(wsq_test::kLowpass, 9, wsq_test::kHighpass, 7, w.out), 0);
  l.dqt = static_cast<size_t>(w.out.length);
  EXPECT_EQ(putc_quantization_table(q, z, w.out), 0);
  l.sof = static_cast<size_t>(w.out.length);
  EXPECT_EQ(putc_frame_header(kWidth, kHeight, 121.5f, 3.25f, w.out), 0);

  std::vector<uint8_t> scratch(8192);
  EncoderHuffTable tables[2];
  const int16_t* first[1] = {blocks[0].data()};
  const int firstSize[1] = {static_cast<int>(blocks[0].size())};
  const int16_t* rest[2] = {blocks[1].data(), blocks[2].data()};
  const int restSizes[2] = {static_cast<int>(blocks[1].size()), static_cast<int>(blocks[2].size())};
  EXPECT_EQ(make_hufftable(tables[0], first, firstSize, 1, kMaxHuffCoeff, kMaxHuffZeroRun), 0);
  // Table 1 is built from the counts of both remaining blocks together, so a symbol that occurs in
  // just one of them still gets a code.
  EXPECT_EQ(make_hufftable(tables[1], rest, restSizes, 2, kMaxHuffCoeff, kMaxHuffZeroRun), 0);
  for (int b = 0; b < 3; ++b) {
    const int id = b == 0 ? 0 : 1;
    // The third block gets a header but no DHT, so the decoder has to keep table 1 from the second
    // block.
    if (b < 2) {
      (b == 0 ? l.dht0 : l.dht1) = static_cast<size_t>(w.out.length);
      EXPECT_EQ(putc_huffman_table(DHT_WSQ, id, tables[id].bits, tables[id].values, w.out), 0);
    }
    (b == 0 ? l.sob0 : b == 1 ? l.sob1 : l.sob2) = static_cast<size_t>(w.out.length);
    EXPECT_EQ(putc_block_header(id, w.out), 0);
    if (b == 0) l.data0 = static_cast<size_t>(w.out.length);
    const int n = compress_block(scratch.data(), static_cast<int>(scratch.size()), blocks[b].data(),
                                 static_cast<int>(blocks[b].size()), kMaxHuffCoeff, kMaxHuffZeroRun,
                                 tables[id].codes);
    // A negative result, such as a block too large for the scratch buffer, and an empty block both
    // fail here.
    EXPECT_GT(n, 0);
    EXPECT_EQ(putc_bytes(scratch.data(), n, w.out), 0);
  }
  l.eoi = static_cast<size_t>(w.out.length);
  EXPECT_EQ(putc_ushort(EOI_WSQ, w.out), 0);
  if (layout) *layout = l;
  return w.bytes();
}

// What the decoder gives for a stream; the places it fills start as sentinels, so that a failure
// shows whether any was touched.
struct Decoded {
  // Width, height, ppi and pixels are filled only when ret is 0; after a failure they stay zero
  // and empty.
  int ret;
  bool untouched;
  int width, height, ppi;
  std::vector<uint8_t> pixels;
};

Decoded Decode(const Bytes& s) {
  // The pixel pointer starts at a local byte rather than null, so a decoder that set it to null on
  // failure would be noticed as well. The -7 in the integers serves the same purpose.
  uint8_t sentinel = 0;
  uint8_t* px = &sentinel;
  int w = -7, h = -7, depth = -7, ppi = -7, lossy = -7, encoder = -7, software = -7;
  Decoded d{};
  d.ret = wsq_decode_mem(&px, &w, &h, &depth, &ppi, &lossy, &encoder, &software, s.data(), s.size(), 256 * 360);
  d.untouched = px == &sentinel && w == -7 && h == -7 && depth == -7 && ppi == -7 && lossy == -7 &&
                encoder == -7 && software == -7;
  if (d.ret == 0) {
    d.width = w;
    d.height = h;
    d.ppi = ppi;
    // The pixels are copied, one byte each, before the decoder's buffer is released, so the result
    // owns its data and callers have nothing to free.
    d.pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h));
    fpalgo::Release(px);
  }
  return d;
}

TEST(WholeStream, ValidStreamsDecodeAndTheirBlocksGiveTheirCoefficients) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    Layout l;
    const Bytes s = ValidStream(seed, &l);
    CapturedMessages messages;
    const Decoded d = Decode(s);
    ASSERT_EQ(d.ret, 0) << messages.text();
    EXPECT_EQ(d.width, kWidth);
    EXPECT_EQ(d.height, kHeight);
    EXPECT_EQ(d.ppi, 500);
    // The coded data from the first table on, through the decoder's data loop.
    std::vector<int32_t> expected;
    for (const Coeffs& block : Blocks(seed)) expected.insert(expected.end(), block.begin(), block.end());
    // The pixels are not compared; the exact check is made on the quantized coefficients. The
    // coded part is decoded a second time from the first DHT, and consumed must equal the whole
    // rest of the stream, EOI included.
    const wsq_test::DecodedData data =
        wsq_test::DecodeData(Bytes(s.begin() + static_cast<long>(l.dht0), s.end()), static_cast<int64_t>(expected.size()));
    ASSERT_EQ(data.ret, 0);
    EXPECT_EQ(data.coefficients, expected);
    EXPECT_EQ(data.consumed, s.size() - l.dht0);
    EXPECT_EQ(messages.text(), "");
  }
}

// Byte by byte: the optimiser of one of the toolchains misreads range inserts of small vectors.
void Append(Bytes& to, const Bytes& from) {
  for (uint8_t b : from) to.push_back(b);
}

// High byte first, as markers and lengths are stored: 0xFFA1 becomes FF, A1. Both at and at + 1
// must lie inside the vector, since nothing is checked.
void Put16(Bytes& s, size_t at, uint16_t v) {
  s[at] = static_cast<uint8_t>(v >> 8);
  s[at + 1] = static_cast<uint8_t>(v);
}

// The stream with the bytes from `from` to `to` replaced by the piece.
Bytes Replaced(const Bytes& s, size_t from, size_t to, const Bytes& piece) {
  Bytes out(s.begin(), s.begin() + static_cast<long>(from));
  Append(out, piece);
  Append(out, Bytes(s.begin() + static_cast<long>(to), s.end()));
  return out;
}

// An empty range replaces nothing, so the piece goes in before the byte at that offset; an offset
// equal to the size appends it.
Bytes Inserted(const Bytes& s, size_t at, const Bytes& piece) { return Replaced(s, at, at, piece); }

// Where the segment at `at` ends.
size_t SegmentEnd(const Bytes& s, size_t at) { return at + 2 + (static_cast<size_t>(s[at + 2]) << 8 | s[at + 3]); }

// SOI, DTT, DQT and SOF of a valid stream, then the given tail.
Bytes WithTail(const Bytes& tail) {
  // Copying starts at the DTT, so both comments are left out and the tail directly follows the
  // frame header.
  Layout l;
  const Bytes s = ValidStream(1, &l);
  Bytes out = {0xFF, 0xA0};
  Append(out, Bytes(s.begin() + static_cast<long>(l.dtt), s.begin() + static_cast<long>(l.dht0)));
  Append(out, tail);
  return out;
}

// SOI, the "Pelnox" comment, DTT, DQT and SOF, then the tail: with no NISTCOM comment ahead of it,
// the decoder's search for the resolution walks on into the tail.
Bytes AfterTheFrame(const Bytes& tail) {
  Layout l;
  const Bytes s = ValidStream(1, &l);
  Bytes out = Replaced(Bytes(s.begin(), s.begin() + static_cast<long>(l.dht0)), l.nistcom, SegmentEnd(s, l.nistcom), {});
  Append(out, tail);
  return out;
}

// A valid stream whose NISTCOM comment is replaced by the given segment.
Bytes WithComment(const Bytes& segment) {
  Layout l;
  const Bytes s = ValidStream(1, &l);
  return Replaced(s, l.nistcom, SegmentEnd(s, l.nistcom), segment);
}

// A DHT whose only code is the one-bit 0, for the given symbol, then SOB table 0.
Bytes OneCodeTable(uint8_t symbol) {
  // The length 20 covers itself (2), the table number (1), the 16 counts and one value. With its
  // marker the DHT takes 22 bytes and the block header 5, so coded data begins at offset 27, the
  // position the cases below insert at.
  Bytes t = {0xFF, 0xA6, 0x00, 20, 0x00, 1};
  for (int i = 0; i < 15; ++i) t.push_back(0);
  t.push_back(symbol);
  Append(t, {0xFF, 0xA3, 0x00, 0x03, 0x00});
  return t;
}

TEST(CorruptInput, EachFaultGivesItsCodeAndMessage) {
  Layout l;
  const Bytes valid = ValidStream(1, &l);
  struct Case {
    const char* name;
    Bytes stream;
    int code;
    const char* message;
  };
  std::vector<Case> cases;
  // The stream is taken by value, so a block can go on changing its copy after adding a case, as
  // the one for table numbers 5 and 200 does.
  auto add = [&](const char* name, Bytes s, int code, const char* message) {
    cases.push_back(Case{name, std::move(s), code, message});
  };
  {
    Bytes s = valid;
    Put16(s, 0, 0xFFA1);
    add("no SOI", s, -88, "ERROR : getc_marker_wsq : No SOI marker. {FFA1}\n");
  }
  add("only SOI", Bytes(valid.begin(), valid.begin() + 2), -40, "ERROR : getc_bytes : premature End Of Buffer\n");
  // One byte decides which reader runs out: at offset 7 the next read is a single byte and gives
  // -39, at offset 8 it is a longer field and gives -40.
  add("cut inside the DQT", Bytes(valid.begin(), valid.begin() + static_cast<long>(l.dqt) + 7), -39,
      "ERROR : getc_byte : premature End Of Buffer\n");
  add("cut inside a DQT field", Bytes(valid.begin(), valid.begin() + static_cast<long>(l.dqt) + 8), -40,
      "ERROR : getc_bytes : premature End Of Buffer\n");
  add("cut inside the coded data", Bytes(valid.begin(), valid.begin() + static_cast<long>(l.data0) + 3), -39,
      "ERROR : getc_byte : premature End Of Buffer\n");
  {
    Bytes s = valid;
    Put16(s, l.sof, 0xFFA3);
    add("block before the frame", s, -89, "ERROR : getc_marker_wsq : No SOF, Table, or comment markers.\n");
  }
  {
    Bytes s = valid;
    Put16(s, l.dht0, 0xFFA2);
    add("second frame header", s, -90, "ERROR : getc_marker_wsq : No SOB, Table, or comment markers.{FFA2}\n");
  }
  {
    Bytes s = valid;
    // A length of 2 covers only the length field itself, leaving nothing for a table.
    Put16(s, l.dht0 + 2, 2);
    add("DHT of length 2", s, -2, "ERROR : getc_huffman_table : no huffman table bytes remaining\n");
  }
  {
    Bytes s = valid;
    s[l.dht0 + 4] = 9;
    add("DHT table number 9", s, -2, "ERROR : getc_huffman_table : huffman table number 9 out of range\n");
  }
  {
    Bytes s = valid;
    // The 16 counts start at offset 5, after marker, length and table number. Two counts of 255
    // make the 510 of the message.
    for (int i = 0; i < 16; ++i) s[l.dht0 + 5 + static_cast<size_t>(i)] = i < 2 ? 255 : 0;
    add("DHT with 510 values", s, -4,
        "ERROR : getc_huffman_table : num_hufvals (510) is largerthan MAX_HUFFCOUNTS (257)\n");
  }
  {
    Bytes s = valid;
    // Offset 4 of a block header is its table number. No DHT has defined table 5, and 200 is
    // beyond the range of table numbers; both must give the same code.
    s[l.sob0 + 4] = 5;
    add("block names table 5", s, -51, "ERROR : huffman_decode_data_mem : huffman table {5} undefined.\n");
    s[l.sob0 + 4] = 200;
    add("block names table 200", s, -51, "ERROR : huffman_decode_data_mem : huffman table {200} undefined.\n");
  }
  for (uint16_t length : {0, 1}) {
    Bytes s = valid;
    Put16(s, l.nistcom + 2, length);
    add(length ? "COM of length 1" : "COM of length 0", s, -2,
        length ? "ERROR : getc_comment : comment length 1 too small\n"
               : "ERROR : getc_comment : comment length 0 too small\n");
  }
  // The printed marker 65448 is 0xFFA8, and the printed length is the stored one less the two
  // bytes of the length field, so 0 and 1 show as -2 and -1. Here the resolution search reports
  // the fault, whereas the two cases above meet it in the comment reader.
  add("resolution search, COM of length 0", AfterTheFrame({0xFF, 0xA8, 0x00, 0x00}), -2,
      "marker 65448 segment of length -2\n");
  add("resolution search, COM of length 1", AfterTheFrame({0xFF, 0xA8, 0x00, 0x01}), -2,
      "marker 65448 segment of length -1\n");
  {
    Bytes s = valid;
    Put16(s, l.nistcom + 2, 0xFFF0);
    add("COM longer than the stream", s, -40, "ERROR : getc_bytes : premature End Of Buffer\n");
  }
  // The inserted comment is well formed and ends after 'x', so the error must come from the marker
  // behind it: 65447 is 0xFFA7.
  add("comment then an unexpected marker between blocks",
      Inserted(valid, l.eoi, {0xFF, 0xA8, 0x00, 0x03, 'x', 0xFF, 0xA7}), -93,
      "ERROR: getc_table_wsq : Invalid table defined -> {65447}\n");
  // The only code is the bit 0, but the data starts 1111 1110. The first bit matches nothing, and
  // by the time a 0 arrives the code is eight bits long, where the table has no codes; the search
  // goes on until 16 bits are used up.
  add("code longer than 16 bits", WithTail(Inserted(OneCodeTable(181), 27, {0xFE, 0xFE, 0xFE, 0xFF, 0xA1})), -52,
      "ERROR : decode_huffman_code : no code matches within 16 bits\n");
  // Symbol 101 announces eight extra bits. The first 0 bit of the data codes the symbol, seven
  // bits are left in that byte, and the eighth has to come from the 0xFF, which is followed by A5
  // instead of a stuffed 00.
  add("marker inside escape bits", WithTail(Inserted(OneCodeTable(101), 27, {0x00, 0xFF, 0xA5})), -41,
      "ERROR: getc_nextbits_wsq : No stuffed zeros\n");
  // The length 12 is its own two bytes plus the ten characters, so the comment is complete and
  // only the feature is absent.
  add("NISTCOM without PPI",
      WithComment({0xFF, 0xA8, 0x00, 12, 'N', 'I', 'S', 'T', '_', 'C', 'O', 'M', ' ', '1'}), -2,
      "ERROR : extractfet_ret : feature PPI not found\n");
  add("NISTCOM cut short", Bytes{0xFF, 0xA0, 0xFF, 0xA8, 0x00, 40, 'N', 'I', 'S', 'T', '_', 'C', 'O', 'M', ' ', '1'},
      -40, "ERROR : getc_bytes : premature End Of Buffer\n");
  // The stored 5 leaves 3 bytes, and all three are present; the segment ends exactly where the
  // input does.
  add("short comment at the end of the input", AfterTheFrame({0xFF, 0xA8, 0x00, 0x05, 'N', 'I', 'S'}), -2,
      "ERROR : getc_skip_marker_segment : unexpected end of buffer when parsing marker 65448 segment of length 3\n");
  // 0x7FFF is 32767, less 2 gives the 32765 of the message, with two bytes of input behind it.
  add("skipped segment past the end", AfterTheFrame({0xFF, 0xA7, 0x7F, 0xFF, 1, 2}), -2,
      "marker 65447 segment of length 32765\n");
  add("invalid marker before the first block", AfterTheFrame({0xFF, 0xB0}), -92,
      "ERROR : getc_marker_wsq : {FFB0} not a valid marker\n");
  add("no marker before the first block", AfterTheFrame({0x12, 0x34}), -91,
      "ERROR : getc_marker_wsq : no marker found {1234}\n");

  // EXPECT rather than ASSERT lets one wrong case be reported without hiding the ones after it.
  // The message is searched for within the captured text, so other lines around it are allowed.
  for (const Case& c : cases) {
    CapturedMessages messages;
    const Decoded d = Decode(c.stream);
    EXPECT_EQ(d.ret, c.code) << c.name;
    EXPECT_TRUE(d.untouched) << c.name;
    EXPECT_NE(messages.text().find(c.message), std::string::npos) << c.name << "\n" << messages.text();
  }
}

TEST(CorruptInput, NistcomTextEndsAtAnEmbeddedNul) {
  // The length 14 covers itself and twelve bytes: the eight of the name, the NUL, two spaces and
  // 'A'. Parsing past the NUL could turn the 'A' into more of the list, which the count of 1 rules
  // out.
  const Bytes s = {0xFF, 0xA0, 0xFF, 0xA8, 0x00, 14, 'N', 'I', 'S', 'T', '_', 'C', 'O', 'M', 0, ' ', ' ', 'A', 0xFF, 0xA3};
  // The comment is a string: what follows a NUL byte is not parsed.
  FetListOwner fet;
  ASSERT_EQ(getc_nistcom(fet.out(), s.data(), s.size()), 0);
  ASSERT_NE(fet.get(), nullptr);
  EXPECT_EQ(fet.get()->num, 1);
}

TEST(CorruptInput, SeededMutationsOfValidStreamsThroughTheDecoder) {
  std::mt19937 rng(20261231);
  std::vector<Bytes> valid;
  for (uint32_t seed = 1; seed <= 5; ++seed) valid.push_back(ValidStream(seed));
  int decoded = 0, failed = 0;
  for (int round = 0; round < 4000; ++round) {
    Bytes s = valid[static_cast<size_t>(round) % valid.size()];
    const int edits = 1 + static_cast<int>(rng() % 4);
    // A truncation at offset 0 empties the stream. The check ends the edits then, since the modulo
    // below would divide by zero; the empty stream is still decoded.
    for (int e = 0; e < edits && !s.empty(); ++e) {
      const size_t at = rng() % s.size();
      switch (rng() % 5) {
        case 0: s[at] = static_cast<uint8_t>(rng()); break;
        case 1: s[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 2: s.resize(at); break;
        case 3: s.insert(s.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
        // Half a marker is a likely way to upset the parser, so 0xFF gets a branch of its own
        // instead of turning up once in 256 random bytes.
        default: s[at] = 0xFF; break;
      }
    }
    CapturedMessages messages;
    const Decoded d = Decode(s);
    ASSERT_LE(d.ret, 0) << round;
    if (d.ret != 0) {
      ASSERT_TRUE(d.untouched) << round;
    }
    (d.ret == 0 ? decoded : failed)++;
    FetListOwner fet;
    // The comment search also runs directly on the damaged bytes, because the decoder may stop
    // before or after the point this function reaches.
    EXPECT_LE(getc_nistcom(fet.out(), s.data(), s.size()), 0);
  }
  // Both outcomes must be common among the 4000 rounds. If nearly all streams failed early or
  // nearly all survived, the test would pass while exercising little of the decoder.
  EXPECT_GT(failed, 500);
  EXPECT_GT(decoded, 500);
}

}  // namespace

namespace {

TEST(CorruptInput, EveryReaderStaysInsideRandomBuffers) {
  std::mt19937 rng(3107);
  // The tables come from the library's allocator, so the matching release function is the deleter.
  // One object serves all rounds.
  std::unique_ptr<DecoderTables, void (*)(DecoderTables*)> tables(fpalgo::AllocateObject<DecoderTables>(),
                                                                  fpalgo::ReleaseObject<DecoderTables>);
  for (int round = 0; round < 4000; ++round) {
    Bytes data(rng() % 64);
    // About a quarter of the bytes are forced to 0xFF, so markers and stuffing turn up often even
    // in buffers of at most 63 bytes.
    for (auto& b : data) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0xFF : rng());
    if (data.size() >= 2 && rng() % 2) {
      data[0] = 0;
      // A big-endian length from 0 to 69 can be too short to cover itself, fit the buffer, or run
      // past its end.
      data[1] = static_cast<uint8_t>(rng() % 70);  // plausible segment lengths
    }
    CapturedMessages messages;
    for (int reader = 0; reader < 9; ++reader) {
      // Each reader gets a new cursor at the first byte, so none depends on how far the one before
      // it read.
      InputCursor in = MakeCursor(data.data(), data.size());
      int ret = 0;
      FrameHeader header;
      Text text;
      int id = 0;
      uint16_t marker = 0;
      switch (reader) {
        case 0: ret = getc_transform_table(tables->dtt, in); break;
        case 1: ret = getc_quantization_table(tables->dqt, in); break;
        case 2: ret = getc_dht_tables(tables->dht, in); break;
        case 3: ret = getc_frame_header(header, in); break;
        case 4: ret = getc_block_header(&id, in); break;
        case 5: ret = getc_comment(text, in); break;
        case 6: ret = getc_skip_marker_segment(COM_WSQ, in); break;
        case 7: ret = getc_marker_wsq(&marker, MarkerSet::kAny, in); break;
        // This reader takes the buffer itself, not the cursor, so for it the position check below
        // holds trivially and only the return code is tested.
        default: {
          int ppi = 0;
          ret = getc_ppi(&ppi, data.data(), data.size());
        }
      }
      ASSERT_LE(ret, 0) << reader;
      ASSERT_TRUE(in.cur >= data.data() && in.cur <= data.data() + data.size()) << reader;
    }
    // Clears the Huffman tables read in this round, so a later round does not start with slots
    // already defined.
    std::memset(tables->dht, 0, sizeof tables->dht);
  }
}

}  // namespace
