// The markers and segments of a WSQ stream: writers that produce each segment's exact bytes, and
// readers that take them apart again with every length and table number checked.
#pragma once

#include <cstdint>

#include "wsq/bit_io.h"
#include "wsq/text.h"

namespace fpalgo {
namespace wsq {

constexpr uint16_t SOI_WSQ = 0xFFA0;
constexpr uint16_t EOI_WSQ = 0xFFA1;
constexpr uint16_t SOF_WSQ = 0xFFA2;
constexpr uint16_t SOB_WSQ = 0xFFA3;
constexpr uint16_t DTT_WSQ = 0xFFA4;
constexpr uint16_t DQT_WSQ = 0xFFA5;
constexpr uint16_t DHT_WSQ = 0xFFA6;
constexpr uint16_t DRT_WSQ = 0xFFA7;  // valid, never expected
constexpr uint16_t COM_WSQ = 0xFFA8;

constexpr int kMaxSubbands = 64;
constexpr int kMaxHuffTables = 8;
constexpr int kMaxHuffBits = 16;
constexpr int kMaxHuffCounts = 257;   // symbols 0..255 and the reserved code point
constexpr int kMaxFilterTaps = 255;   // a filter length is one byte

enum class MarkerSet { kSoi, kTablesOrSof, kTablesOrSob, kAny };

// A real value as scale E and integer R meaning R / 10^E.  limit is 65,535 (16-bit fields) or
// 4,294,967,295 (32-bit fields); v must lie in (0, limit), 0 or below gives E = 0, R = 0.
void ScaleNumber(double v, uint32_t limit, uint8_t* scale, uint32_t* raw);
float UnscaleNumber(uint8_t scale, uint32_t raw);

struct FrameHeader {
  uint8_t black;
  uint8_t white;
  uint16_t height;
  uint16_t width;
  float m_shift;
  float r_scale;
  uint8_t wsq_encoder;
  uint16_t software;
};

// Synthesis filters, as the decoder derives them from the stored analysis halves.
struct TransformTable {
  float lofilt[kMaxFilterTaps];
  float hifilt[kMaxFilterTaps];
  int lolen;
  int hilen;
  bool loDefined;
  bool hiDefined;
};

struct QuantizationTable {
  float binCenter;
  float q[kMaxSubbands];
  float z[kMaxSubbands];
  bool defined;
};

struct HuffmanTable {
  bool defined;
  uint8_t bits[kMaxHuffBits];         // number of codes of length 1..16
  uint8_t values[kMaxHuffCounts];
  int valueCount;
};

// Everything the table segments of one decoding define; starts all undefined (zero-filled).
struct DecoderTables {
  TransformTable dtt;
  QuantizationTable dqt;
  HuffmanTable dht[kMaxHuffTables];
};

// Writers: each appends its marker and segment; failures -32/-33 (and those listed).
int putc_frame_header(int width, int height, float m_shift, float r_scale, OutputBuffer& out);
// -82 / -83 for a tap too large to store.
int putc_transform_table(const float* lofilt, int lolen, const float* hifilt, int hilen,
                         OutputBuffer& out);
// q and z of 64 subbands; -86 / -87 for a value too large to store.
int putc_quantization_table(const float* q, const float* z, OutputBuffer& out);
// bits: 16 code counts; values: as many as their sum.
int putc_huffman_table(uint16_t marker, int tableId, const uint8_t* bits, const uint8_t* values,
                       OutputBuffer& out);
int putc_block_header(int tableId, OutputBuffer& out);
// -2 for a text that does not fit a segment length.
int putc_comment(uint16_t marker, const char* text, int length, OutputBuffer& out);

// Readers.
int getc_marker_wsq(uint16_t* marker, MarkerSet set, InputCursor& in);
int getc_table_wsq(uint16_t marker, DecoderTables& tables, InputCursor& in);
int getc_transform_table(TransformTable& dtt, InputCursor& in);
int getc_quantization_table(QuantizationTable& dqt, InputCursor& in);
int getc_dht_tables(HuffmanTable* slots, InputCursor& in);   // kMaxHuffTables slots
int getc_frame_header(FrameHeader& header, InputCursor& in);
int getc_block_header(int* tableId, InputCursor& in);
int getc_comment(Text& text, InputCursor& in);
int getc_skip_marker_segment(uint16_t marker, InputCursor& in);

}  // namespace wsq
}  // namespace fpalgo
