/*
 * Codes images to and from WSQ streams, either as allocated buffers of a given size or inside a
 * fixed-length record with a header, a stream length, the stream and a CRC-8. CompressRecord
 * analyses the image once and tries falling bit rates until the stream is small enough, then lays
 * out the record. DecompressRecord reads the length back and passes the stream to DecodeWsqImage,
 * which decodes it and then walks it again for its comment. Success is 1 from these functions but
 * 0 from the wsq_ calls beneath them, so the tests differ.
 */
#include "wsq/record.h"

#include <cstring>

#include "fpalgo/alloc.h"
#include "fpalgo/crc8.h"
#include "fpalgo/library.h"
#include "wsq/codec.h"
#include "wsq/segments.h"
#include "wsq/text.h"

namespace fpalgo {
namespace wsq {

const char kMsgRatioTooLow[] =
    "\xCE\xDE\xB7\xA8\xCA\xB5\xCF\xD6\xD6\xB8\xB6\xA8\xB5\xC4\xD1\xB9\xCB\xF5\xC2\xCA,"
    "\xD7\xEE\xD0\xA1\xD1\xB9\xCB\xF5\xB1\xB6\xCA\xFD"
    "5.";
const char kMsgRatioTooHigh[] =
    "\xCE\xDE\xB7\xA8\xCA\xB5\xCF\xD6\xD6\xB8\xB6\xA8\xB5\xC4\xD1\xB9\xCB\xF5\xC2\xCA,"
    "\xD7\xEE\xB4\xF3\xD1\xB9\xCB\xF5\xB1\xB6\xCA\xFD"
    "50.";
const char kMsgCompressFailed[] = "\xD1\xB9\xCB\xF5\xCD\xBC\xCF\xF1\xCA\xA7\xB0\xDC!";
const char kMsgBadParameter[] = "\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3!";
const char kMsgDecompressFailed[] = "\xBD\xE2\xD1\xB9\xB4\xED\xCE\xF3!";

namespace {

constexpr char kComment[] = "Pelnox";
constexpr int kPpi = 500;

// The copy has no bound, so a non-null message must have room for the longest text above and its
// terminator.
int Fail(char* message, const char* text, int result) {
  if (message) std::strcpy(message, text);
  return result;
}

// The last COM text before the first block; read failures end the walk with what was found.
char* FindComment(const uint8_t* stream, size_t length) {
  // The result belongs to the caller, who must release it; it is null when no comment was read.
  InputCursor in = MakeCursor(stream, length);
  uint16_t marker = 0;
  if (getc_marker_wsq(&marker, MarkerSet::kSoi, in)) return nullptr;
  if (getc_marker_wsq(&marker, MarkerSet::kAny, in)) return nullptr;
  char* found = nullptr;
  while (marker != SOB_WSQ) {
    if (marker == COM_WSQ) {
      Text text;
      if (getc_comment(text, in)) break;
      // DuplicateString measures with strlen, so a comment holding a zero byte is cut there.
      char* copy = DuplicateString(text.c_str());
      if (!copy) break;
      // A later comment replaces an earlier one, but only once its copy exists, so a failed
      // allocation keeps the earlier text.
      Release(found);
      found = copy;
    } else if (getc_skip_marker_segment(marker, in)) {
      break;
    }
    if (getc_marker_wsq(&marker, MarkerSet::kAny, in)) break;
  }
  return found;
}

// As EncodeWsqImage, over an image already transformed.
void EncodeAnalysed(const WsqAnalysis& analysis, double bitRate, int ppi, const char* comment, uint8_t** stream,
                    int* length) {
  *length = 0;
  *stream = nullptr;
  // Locals take the result, so a failed encoding leaves the caller with a null stream and length
  // 0.
  uint8_t* data = nullptr;
  int size = 0;
  if (wsq_encode_analysed(&data, &size, static_cast<float>(bitRate), analysis, ppi, comment) == 0) {
    *stream = data;
    *length = size;
  }
}

}  // namespace

// Returns 1 even when nothing was encoded; callers tell failure by the null stream and zero
// length. A stream that is returned is the caller's to release.
int EncodeWsqImage(const uint8_t* pixels, int width, int height, double bitRate, int ppi,
                   const char* comment, uint8_t** stream, int* length) {
  *length = 0;
  *stream = nullptr;
  WsqAnalysis analysis;
  if (wsq_analyse(analysis, pixels, width, height) == 0) {
    EncodeAnalysed(analysis, bitRate, ppi, comment, stream, length);
    wsq_release_analysis(analysis);
  }
  return 1;
}

// On failure the decoder's own code is returned and no output is written. On success the caller
// owns both pixels and comment, and comment may still be null.
int DecodeWsqImage(const uint8_t* stream, size_t length, uint8_t** pixels, int* width, int* height,
                   int* ppi, char** comment, int64_t maxPixels) {
  int depth, lossy, encoder, software;
  uint8_t* out = nullptr;
  int w = 0, h = 0, resolution = 0;
  if (int ret = wsq_decode_mem(&out, &w, &h, &depth, &resolution, &lossy, &encoder, &software, stream, length,
                               maxPixels))
    return ret;
  *pixels = out;
  *width = w;
  *height = h;
  *ppi = resolution;
  *comment = FindComment(stream, length);
  return 1;
}

int CompressRecord(uint8_t header1, uint8_t header2, uint8_t header3, const uint8_t* image,
                   int ratio, uint8_t* record, char* message) {
  CodecLock lock(CodecLockId::kCompress);
  if (ratio < kMinRatio) return Fail(message, kMsgRatioTooLow, -1);
  if (ratio > kMaxRatio) return Fail(message, kMsgRatioTooHigh, -1);
  // Done after the ratio checks, so a rejected ratio leaves the record as it was. The bytes behind
  // the CRC stay 0.
  std::memset(record, 0, kRecordBytes);
  const uint8_t head[6] = {0x59, 0x03, header1, 0x0E, header2, header3};
  std::memcpy(record, head, sizeof head);
  std::memset(record + 6, 0xFF, 16);   // bytes 6..19, and 20..21 until a stream is stored

  // The transform and the variances do not depend on the bit rate: the retries share them.
  WsqAnalysis analysis;
  if (wsq_analyse(analysis, image, kImageWidth, kImageHeight)) return Fail(message, kMsgCompressFailed, -9);
  // Encodings at 11.25 / (ratio + k), k = 0 to 10, until one meets the ratio; the last is kept
  // whatever its size.  One whose stream misses the ratio even without its stuffed zeros, and
  // which could not fail if written, would only be released: it is passed over unwritten.
  uint8_t* stream = nullptr;
  int length = 0;
  for (int k = 0; k <= kRatioRetries; ++k) {
    WsqPreparedEncoding encoding;
    // For a ratio of 10 the rates run 1.125, 1.0227 and so on down to 0.5625 at k = 10.
    if (wsq_prepare_encoding(encoding, static_cast<float>(11.25 / (ratio + k)), analysis, kPpi, kComment)) break;
    if (k < kRatioRetries && encoding.finishes && kImagePixels / encoding.minLength < ratio) continue;
    uint8_t* data = nullptr;
    int size = 0;
    if (wsq_finish_encoding(&data, &size, encoding)) break;
    stream = data;
    length = size;
    if (kImagePixels / length >= ratio || k == kRatioRetries) break;
    // Clearing both after the release matters: if a later try fails, the loop ends with length 0
    // and the error return below, not with a released pointer.
    Release(stream);
    stream = nullptr;
    length = 0;
  }
  wsq_release_analysis(analysis);
  if (length <= 0) return Fail(message, kMsgCompressFailed, -9);
  if (length > kMaxStreamLength) {   // it and its CRC byte would not fit the record
    Release(stream);
    return Fail(message, kMsgCompressFailed, -9);
  }
  // High byte first, over the 0xFF filler: a length of 1300 is stored as 5 and 20, and 5 * 256 +
  // 20 gives it back.
  record[20] = static_cast<uint8_t>(length >> 8);
  record[21] = static_cast<uint8_t>(length & 0xFF);
  std::memcpy(record + kStreamOffset, stream, static_cast<size_t>(length));
  Release(stream);
  // Must come last, as the sum covers the header, the length and the stream.
  record[kStreamOffset + length] = Crc8(record, static_cast<size_t>(kStreamOffset + length));
  return 1;
}

int DecompressRecord(const uint8_t* record, uint8_t* image, char* message) {
  CodecLock lock(CodecLockId::kDecompress);
  const int length = record[20] * 256 + record[21];
  if (length == 0 || length > kMaxStreamLength) return Fail(message, kMsgBadParameter, -1);
  uint8_t* pixels = nullptr;
  char* comment = nullptr;
  int w = 0, h = 0, ppi = 0;
  if (DecodeWsqImage(record + kStreamOffset, static_cast<size_t>(length), &pixels, &w, &h, &ppi, &comment,
                     kImagePixels) != 1)
    return Fail(message, kMsgDecompressFailed, -3);
  // Widened before multiplying, so the product cannot overflow an int.
  const int64_t n = static_cast<int64_t>(w) * h;
  if (n > kImagePixels) {
    Release(pixels);
    Release(comment);
    return Fail(message, kMsgDecompressFailed, -3);
  }
  // The caller learns neither width nor height; an image smaller than kImagePixels fills only the
  // first n bytes.
  std::memcpy(image, pixels, static_cast<size_t>(n));
  Release(pixels);
  Release(comment);
  return 1;
}

}  // namespace wsq
}  // namespace fpalgo
