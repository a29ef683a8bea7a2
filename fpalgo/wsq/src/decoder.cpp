/*
 * Turns a WSQ stream back into 8-bit pixels. wsq_decode_mem reads segments up to the frame header
 * and checks the frame's size, then passes the data through Huffman decoding, unquantising,
 * wavelet reconstruction and conversion to bytes. All stages share one DecoderTables, which
 * segments between blocks can still change, so unquantising and reconstruction use the tables as
 * they stand after the last block. A failing stage returns its code at once, and scoped owners
 * release the buffers held so far.
 */
#include <cstdint>
#include <cstring>

#include "fpalgo/alloc.h"
#include "wsq/codec.h"
#include "wsq/diagnostics.h"
#include "wsq/huffman.h"
#include "wsq/nistcom.h"
#include "wsq/segments.h"
#include "wsq/text.h"
#include "wsq/wavelet.h"

namespace fpalgo {
namespace wsq {

namespace {

// Releases its block on every way out of the scope. Whoever releases the block earlier must set p
// to nullptr, or it would be freed twice.
struct Owned {
  void* p = nullptr;
  explicit Owned(void* block) : p(block) {}
  ~Owned() { Release(p); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

// The tag tells which kind of symbol overran: 1 a single coefficient, 2 a directly coded zero run,
// 3 and 4 runs with an 8-bit and a 16-bit length.
int PastImage(int tag) {
  Report("ERROR : huffman_decode_data_mem [%d]: Decoded data extends past image buffer. "
         "Encoded data appears corrupt or non-standard.\n",
         tag);
  return -51;
}

void* AllocateItems(uint64_t count, size_t itemSize) {
  // A count of 0 still asks for one item, and the division keeps the byte size from wrapping
  // around.
  if (count == 0) count = 1;
  if (count > SIZE_MAX / itemSize) return nullptr;
  return AllocateZeroed(static_cast<size_t>(count) * itemSize);
}

}  // namespace

// Handles one symbol per pass. While pending is set, marker holds a marker not yet acted on: EOI
// ends the loop, anything else leads through table segments to the next block header. Coefficients
// run on in qdata from block to block, and expected bounds them all.
int huffman_decode_data_mem(int32_t* qdata, int64_t* decodedOut, DecoderTables& tables,
                            const SubbandTree& bands, int64_t expected, InputCursor& in) {
  uint16_t marker = 0;
  if (int ret = getc_marker_wsq(&marker, MarkerSet::kTablesOrSob, in)) return ret;
  int64_t decoded = 0;
  int blocks = 0;
  bool adjusted = false;
  bool pending = true;
  int tableId = 0;
  DecodeTables dt;
  BitReader reader;
  for (;;) {
    if (pending) {
      if (marker == EOI_WSQ) break;
      ++blocks;
      while (marker != SOB_WSQ) {
        if (int ret = getc_table_wsq(marker, tables, in)) return ret;
        if (int ret = getc_marker_wsq(&marker, MarkerSet::kTablesOrSob, in)) return ret;
      }
      // Zero-width subbands have no coefficients in the stream, so their areas come off the limit:
      // 92,160 pixels with 5,760 in such subbands leave 86,400. adjusted keeps a later block from
      // subtracting them again.
      if (tables.dqt.defined && !adjusted) {
        for (int k = 0; k < kMaxSubbands; ++k)
          if (tables.dqt.q[k] == 0.0f) expected -= static_cast<int64_t>(bands.band[k].lx) * bands.band[k].ly;
        if (expected < 0) expected = 0;
        adjusted = true;
      }
      if (int ret = getc_block_header(&tableId, in)) return ret;
      if (int ret = prepare_decode_table(dt, tables.dht, tableId)) return ret;
      // Each block starts on a fresh byte, so no bits of the previous one may carry over.
      reader = BitReader();
      pending = false;
    }
    int symbol = 0;
    if (int ret = decode_huffman_code(&symbol, &marker, dt, tables.dht[tableId], reader, in)) return ret;
    if (symbol < 0) {
      // Comments after the third block are dropped here, and the marker behind them is handled at
      // the top of the loop.
      while (marker == COM_WSQ && blocks == 3) {
        Text dropped;
        if (int ret = getc_comment(dropped, in)) return ret;
        if (int ret = getc_marker_wsq(&marker, MarkerSet::kAny, in)) return ret;
      }
      pending = true;
      continue;
    }
    uint16_t bits = 0;
    if (symbol >= 1 && symbol <= kMaxHuffZeroRun) {
      // The whole run is checked before its first zero is written, so qdata is never overrun.
      if (decoded + symbol > expected) return PastImage(2);
      for (int i = 0; i < symbol; ++i) qdata[decoded++] = 0;
    } else if (symbol == 105 || symbol == 106) {
      if (int ret = getc_nextbits_wsq(&bits, nullptr, reader, in, symbol == 105 ? 8 : 16)) return ret;
      if (decoded + bits > expected) return PastImage(symbol == 105 ? 3 : 4);
      for (int i = 0; i < bits; ++i) qdata[decoded++] = 0;
    } else if ((symbol >= 101 && symbol <= 104) || (symbol >= 107 && symbol <= 254)) {
      if (decoded == expected) return PastImage(1);
      if (symbol >= 107) {
        // Symbols 107 to 254 stand for the values -73 to 74; 180 is a lone zero.
        qdata[decoded++] = symbol - 180;
      } else {
        if (int ret = getc_nextbits_wsq(&bits, nullptr, reader, in, symbol <= 102 ? 8 : 16)) return ret;
        // Odd symbols are positive and even ones negative, with the magnitude in the extra bits:
        // 102 followed by 200 gives -200.
        qdata[decoded++] = symbol % 2 ? static_cast<int32_t>(bits) : -static_cast<int32_t>(bits);
      }
    } else {
      Report("ERROR: huffman_decode_data_mem : Invalid code %d (%x).\n", symbol, static_cast<unsigned>(symbol));
      return -52;
    }
  }
  *decodedOut = decoded;
  return 0;
}

int wsq_decode_mem(uint8_t** pixels, int* width, int* height, int* depth, int* ppi, int* lossy,
                   int* encoder, int* software, const uint8_t* data, size_t length, int64_t maxPixels) {
  InputCursor in = MakeCursor(data, length);
  DecoderTables* tables = AllocateObject<DecoderTables>();
  if (!tables) {
    Report("ERROR: wsq_decode_mem : malloc : tables\n");
    return -20;
  }
  struct TablesOwner {
    DecoderTables* t;
    ~TablesOwner() { ReleaseObject(t); }
  } tablesOwner{tables};

  uint16_t marker = 0;
  if (int ret = getc_marker_wsq(&marker, MarkerSet::kSoi, in)) return ret;
  if (int ret = getc_marker_wsq(&marker, MarkerSet::kTablesOrSof, in)) return ret;
  while (marker != SOF_WSQ) {
    if (int ret = getc_table_wsq(marker, *tables, in)) return ret;
    if (int ret = getc_marker_wsq(&marker, MarkerSet::kTablesOrSof, in)) return ret;
  }
  FrameHeader frame;
  if (int ret = getc_frame_header(frame, in)) return ret;
  const int w = frame.width, h = frame.height;
  if (w == 0 || h == 0 || w > kMaxFrameSide || h > kMaxFrameSide) {
    Report("ERROR: wsq_decode_mem : frame of %d x %d pixels not supported\n", w, h);
    return -22;
  }
  const int64_t n = static_cast<int64_t>(w) * h;
  if (maxPixels != kNoPixelLimit && n > maxPixels) {
    Report("ERROR: wsq_decode_mem : frame of %d x %d pixels exceeds the limit\n", w, h);
    return -23;
  }
  int resolution = -1;
  // Searches data from its start and leaves the cursor in alone. Without a NISTCOM comment the
  // resolution is -1, but a comment that lacks PPI ends the decoding with -2.
  if (int ret = getc_ppi(&resolution, data, length)) return ret;
  WaveletTree tree;
  SubbandTree bands;
  build_trees(tree, bands, w, h);

  Owned qdata(AllocateItems(static_cast<uint64_t>(n), sizeof(int32_t)));
  // The second test covers the float image of the same n values that unquantize makes later.
  if (!qdata.p || static_cast<uint64_t>(n) > SIZE_MAX / sizeof(float)) {
    Report("ERROR: wsq_decode_mem : malloc : qdata1\n");
    return -20;
  }
  int64_t decoded = 0;
  if (int ret = huffman_decode_data_mem(static_cast<int32_t*>(qdata.p), &decoded, *tables, bands, n, in))
    return ret;
  float* fdataRaw = nullptr;
  if (int ret = unquantize(&fdataRaw, tables->dqt, bands, static_cast<int32_t*>(qdata.p), decoded, w, h))
    return ret;
  Owned fdata(fdataRaw);
  // The coefficients are no longer needed, so they go before the pixel buffer is allocated, which
  // lowers the peak memory.
  Release(qdata.p);
  qdata.p = nullptr;
  if (int ret = wsq_reconstruct(fdataRaw, w, h, tree, tables->dtt)) return ret;
  // out has no owner, so no step that can fail may come between here and handing it to the caller.
  uint8_t* out = static_cast<uint8_t*>(AllocateItems(static_cast<uint64_t>(n), 1));
  if (!out) {
    Report("ERROR: wsq_decode_mem : malloc : cdata\n");
    return -21;
  }
  float_to_image(out, fdataRaw, w, h, frame.m_shift, frame.r_scale);
  *pixels = out;
  *width = w;
  *height = h;
  *depth = 8;
  *ppi = resolution;
  *lossy = 1;
  *encoder = frame.wsq_encoder;
  *software = frame.software;
  return 0;
}

}  // namespace wsq
}  // namespace fpalgo
