// The whole codec: an 8-bit grey image into a new WSQ stream at a bit rate, and a stream back into
// pixels.  Buffers handed out are owned by the caller (free with fpalgo::Release).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wsq/bit_io.h"
#include "wsq/huffman.h"
#include "wsq/wavelet.h"

namespace fpalgo {
namespace wsq {

constexpr int kMaxFrameSide = 32767;   // subband positions and sizes are 16-bit fields

// 0 or a negative code; the two places are written only on success.  depth is not used.
int wsq_encode_1(uint8_t** data, int* length, float bitRate, const uint8_t* pixels, int width,
                 int height, int depth, int ppi, const char* comment);

// What an encoding does before the bit rate matters: the transform, the variances and the
// subbands' largest magnitudes.  Encodings
// of one image at several bit rates share it and give the bytes of separate encodings.
struct WsqAnalysis {
  float* fdata = nullptr;   // the transformed image, width × height
  int width = 0, height = 0;
  float m_shift = 0, r_scale = 1;
  WaveletTree tree;
  SubbandTree bands;
  float var[kMaxSubbands];
  float largest[kCodedSubbands];   // each coded subband's largest coefficient magnitude
};

int wsq_analyse(WsqAnalysis& analysis, const uint8_t* pixels, int width, int height);  // -10, -94
void wsq_release_analysis(WsqAnalysis& analysis);
int wsq_encode_analysed(uint8_t** data, int* length, float bitRate, const WsqAnalysis& analysis, int ppi,
                        const char* comment);

// An encoding at one bit rate taken up to its coded blocks: the coefficients quantised, the
// segments before the first table written, both tables built.  The symbol counts and the code
// lengths give what the blocks take without the zero bytes stuffed after 0xFF, so a caller that
// only needs to know whether the stream is short enough can stop here.
struct WsqPreparedEncoding {
  WsqPreparedEncoding() = default;
  ~WsqPreparedEncoding();
  WsqPreparedEncoding(const WsqPreparedEncoding&) = delete;
  WsqPreparedEncoding& operator=(const WsqPreparedEncoding&) = delete;

  // The finished stream's length without any stuffed zero; it is at least this long.
  int minLength = 0;
  // True when finishing cannot fail: every symbol has a code, and the stream stays inside its
  // buffer even with a zero stuffed after every coded byte.
  bool finishes = false;

  int16_t* quantised = nullptr;
  uint8_t* stream = nullptr;
  uint8_t* scratch = nullptr;
  OutputBuffer out{nullptr, 0, 0};
  int sizes[3] = {0, 0, 0};
  EncoderHuffTable tables[2];
  int secondTable = 0;   // its failure, which the stream meets only after block 1 is written
};

// wsq_encode_analysed is the one followed by the other; the codes are its own.
int wsq_prepare_encoding(WsqPreparedEncoding& encoding, float bitRate, const WsqAnalysis& analysis, int ppi,
                         const char* comment);
int wsq_finish_encoding(uint8_t** data, int* length, WsqPreparedEncoding& encoding);

// No limit on the decoded image size other than the frame's 16-bit sides.
constexpr int64_t kNoPixelLimit = -1;

// 0 or a negative code; every place is written only on success.  A frame with more pixels than
// maxPixels (when not kNoPixelLimit) is refused with -23 before anything is allocated for it.
int wsq_decode_mem(uint8_t** pixels, int* width, int* height, int* depth, int* ppi, int* lossy,
                   int* encoder, int* software, const uint8_t* data, size_t length,
                   int64_t maxPixels = kNoPixelLimit);

// Decoded coefficients of the stream's blocks into qdata (room for `expected` values before the
// zero-width subbands are taken away); *decoded receives their number.
int huffman_decode_data_mem(int32_t* qdata, int64_t* decoded, DecoderTables& tables,
                            const SubbandTree& bands, int64_t expected, InputCursor& in);

}  // namespace wsq
}  // namespace fpalgo
